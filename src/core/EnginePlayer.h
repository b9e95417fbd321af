#pragma once

// The engine's playback calls. The engine library may be built without its player; then nothing plays:
// isPlaying() is 0, a stop stops nothing, and the calls that change the player's state do nothing
// (one log line tells that the player is missing).

#include <cstdint>

namespace zel::player {

bool available();
int32_t isPlaying();
int32_t stopPlaying();
void setChannelMute(int32_t channel, int32_t mute);
void sendControlData();

} // namespace zel::player
