#pragma once

#include <cstdint>

namespace plat {
class Thread;
}

namespace GlobalStuff {

// Stops playback (a karaoke playlist ends with it) and returns when it has ended and the play threads have cleared
// their flags, or, when a thread does not clear its flag within StopWaitLimitMs, gives up with a log line (the program
// stays usable).
void StopPlayingAndWait();
// Ends the karaoke pause: unmutes the 16 channels and lets the views show it; nothing when no pause is on.
void EndPause();

} // namespace GlobalStuff

namespace zel::playback {

// Milliseconds of a steady clock, 64-bit: no overflow in any uptime.
int64_t nowMs();
// How long StopPlayingAndWait waits for the play threads before it gives up.
extern int32_t StopWaitLimitMs;

// A thread that follows a play on the screen, for as long as this object lives. Such a thread rests until the next
// change it foresees; wakeFollowers ends that rest for what it cannot foresee (a stop, a locate, a new tempo). While
// a follower lives the engine's play doorbell (a play started or stopped, the song edited) wakes them too, and so
// does each input or window event that may change what the windows show.
class Follower
{
  public:
    explicit Follower(plat::Thread& thread);
    ~Follower();
    Follower(const Follower&) = delete;
    Follower& operator=(const Follower&) = delete;

  private:
    plat::Thread& thread_;
};
// Ends the rest of every follower: each looks at the play again at the next turn of the event loop.
void wakeFollowers();

} // namespace zel::playback
