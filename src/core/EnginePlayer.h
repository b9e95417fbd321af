#pragma once

// The engine's playback calls the views and windows use.

#include <cstdint>

namespace zel::player {

int32_t isPlaying();
int32_t stopPlaying();
void setChannelMute(int32_t channel, int32_t mute);
void sendControlData();

} // namespace zel::player
