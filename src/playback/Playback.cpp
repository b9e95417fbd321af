#include "playback/Playback.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "playback/EnginePlayer.h"
#include "songsheet/Zel.h"

namespace GlobalStuff {

void StopPlayingAndWait()
{
    zel::guard("Global.StopPlayingAndWait", [] {
        if (zel::player::isPlaying() != 1)
            return;
        StopPlayingAndWaitTime = int32_t(int64_t(plat::Microseconds() / 1000.0));
        const int32_t recorded = zel::player::stopPlaying();
        SequencerRecordedEvents = recorded;
        StyleRecordedEvents = recorded;
        while (bSequencerPlaying || bStylePlaying || bZelPlaying)
            plat::DoEvents(10);
        if (Zel* zel = Zel::existing(); zel && plat::Window::front() == zel)
            zel->btnPlay.Caption("Play");
    });
}

} // namespace GlobalStuff

namespace GlobalStuff {

void SequencerSetBar(int32_t bar)
{
    LogLine(1, "Global.SequencerSetBar: the channel chase is not available yet (bar " + std::to_string(bar) + ")");
    throw zel::NotAvailableException("Global.SequencerSetBar is not available");
}

void SequencerSendChannels()
{
    LogLine(1, "Global.SequencerSendChannels: sending the chased channels is not available yet");
    throw zel::NotAvailableException("Global.SequencerSendChannels is not available");
}

} // namespace GlobalStuff
