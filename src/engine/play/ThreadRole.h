#pragma once

// Which engine thread the current code runs on, for the ownership assertions of the player and the ports.

#include <cassert>

namespace tq {

// PortWriter: a port's writer thread (the built-in synthesizer's also loads it).
enum class ThreadRole { Other, Player, MidiIn, PortWriter };

// The role of this thread (Other unless the thread set one).
ThreadRole currentThreadRole();
void setCurrentThreadRole(ThreadRole role);
// Names the calling thread for the system's tools (at most 15 characters are kept); not on the player's
// real-time path.
void nameCurrentThread(const char* name);
// Asks real-time scheduling at that priority for the calling thread, else a raised priority; whether granted.
bool raiseCurrentThreadPriority(int fifoPriority);

} // namespace tq

// Marks code that runs only on the player thread (checked in debug builds).
#define TQ_ASSERT_PLAYER_THREAD() assert(::tq::currentThreadRole() == ::tq::ThreadRole::Player)
// Marks code that never runs on the player thread (it may wait or allocate).
#define TQ_ASSERT_NOT_PLAYER_THREAD() assert(::tq::currentThreadRole() != ::tq::ThreadRole::Player)
