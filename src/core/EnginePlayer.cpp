#include "core/EnginePlayer.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"

// The player's functions are referenced weakly: a library without them leaves their addresses null.
#pragma weak IsPlaying
#pragma weak StopPlaying
#pragma weak SetChannelMute
#pragma weak SendControlData

namespace zel::player {

namespace {
void reportMissing()
{
    static bool reported = false;
    if (!reported) {
        reported = true;
        GlobalStuff::LogLine(1, "The engine's player is not available: nothing plays");
    }
}
} // namespace

bool available()
{
    return &IsPlaying != nullptr && &StopPlaying != nullptr && &SetChannelMute != nullptr &&
           &SendControlData != nullptr;
}

int32_t isPlaying()
{
    return &IsPlaying != nullptr ? IsPlaying() : 0;
}

int32_t stopPlaying()
{
    if (&StopPlaying == nullptr) {
        reportMissing();
        return 0;
    }
    return StopPlaying();
}

void setChannelMute(int32_t channel, int32_t mute)
{
    if (&SetChannelMute == nullptr) {
        reportMissing();
        return;
    }
    SetChannelMute(channel, mute);
}

void sendControlData()
{
    if (&SendControlData == nullptr) {
        reportMissing();
        return;
    }
    SendControlData();
}

} // namespace zel::player
