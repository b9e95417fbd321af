#include "core/PlayStop.h"

#include "core/EnginePlayer.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"

#include "platform/Application.h"
#include "platform/ScreenChange.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace zel::playback {

int32_t StopWaitLimitMs = 5000;

namespace {

std::vector<plat::Thread*>& followers()
{
    static std::vector<plat::Thread*> threads;
    return threads;
}

// The engine's play doorbell: a play started or stopped, or the song changed, inside an engine call.
void playChanged()
{
    plat::runOnUiThread([] { wakeFollowers(); });
}

} // namespace

Follower::Follower(plat::Thread& thread) : thread_(thread)
{
    if (followers().empty()) {
        SetPlayNotify(&playChanged);
        // What the user changes on the screen (a view opened, scrolled or zoomed, a knob, an edit) shows at once.
        plat::OnScreenChange(&wakeFollowers);
    }
    followers().push_back(&thread_);
}

Follower::~Follower()
{
    auto& threads = followers();
    threads.erase(std::find(threads.begin(), threads.end(), &thread_));
    if (threads.empty()) {
        SetPlayNotify(nullptr);
        plat::OnScreenChange({});
    }
}

void wakeFollowers()
{
    for (plat::Thread* thread : followers())
        thread->EndWait();
}

int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace zel::playback

namespace GlobalStuff {

void EndPause()
{
    if (!bPaused) return;
    bPaused = false;
    for (int32_t ch = 0; ch < 16; ++ch) {
        zel::player::setChannelMute(ch, 0);
        plat::Thread::YieldToNext();
    }
    zel::forEachExistingView([](zel::View& v) { v.PauseReleased(); });
}

void StopPlayingAndWait()
{
    zel::guard("Global.StopPlayingAndWait", [] {
        // A stop from any command ends the playlist (or the play thread would go on to its next row) and the karaoke
        // pause, or the play thread would keep following it.
        bPlaylistPlaying = false;
        EndPause();
        if (zel::player::isPlaying() != 1) return;
        StopPlayingAndWaitTime = zel::playback::nowMs();
        const int32_t recorded = zel::player::stopPlaying();
        SequencerRecordedEvents = recorded;
        StyleRecordedEvents = recorded;
        zel::playback::wakeFollowers();
        const int64_t giveUp = zel::playback::nowMs() + zel::playback::StopWaitLimitMs;
        while (bSequencerPlaying || bStylePlaying || bZelPlaying) {
            if (zel::playback::nowMs() >= giveUp) {
                LogLine(1, std::string("Global.StopPlayingAndWait: a play thread did not end in time (") +
                               (bSequencerPlaying ? "sequencer " : "") + (bStylePlaying ? "style " : "") +
                               (bZelPlaying ? "song player" : "") + ")");
                break;
            }
            plat::DoEvents(10);
            plat::Thread::YieldToNext();
        }
        if (zel::View* front = zel::viewOf(plat::Window::front())) front->StoppedInFront();
    });
}

} // namespace GlobalStuff
