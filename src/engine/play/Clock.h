#pragma once

// The engine's steady clock and the start time of the current (or last) play.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tq {

using Nanos = std::int64_t;  // steady-clock nanoseconds
using Micros = std::int64_t; // microseconds

inline Nanos steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Steady time of the current play's start; due and sent times of the capture port count from it.
// Written by the program's thread when a play starts (and when the capture port opens), read by any thread.
std::atomic<Nanos>& playStartNs();

} // namespace tq
