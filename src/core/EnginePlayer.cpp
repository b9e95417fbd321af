/*
 * Passes playback calls unchanged to the engine's global functions, so callers need not include
 * the engine's header.
 */
#include "core/EnginePlayer.h"

#include "engine/tqseq.h"

namespace zel::player {

int32_t isPlaying()
{
    return IsPlaying();
}

int32_t stopPlaying()
{
    return StopPlaying();
}

void setChannelMute(int32_t channel, int32_t mute)
{
    SetChannelMute(channel, mute);
}

void sendControlData()
{
    SendControlData();
}

} // namespace zel::player
