#pragma once

// Units of the sequence store, named so that a reader sees which number is which.

#include <climits>
#include <cstdint>

namespace tq {

using Ticks = std::int32_t;      // a position or duration in the sequence's own ticks (division per quarter)
using EventId = std::int32_t;    // engine handle of an event: >= 100, never reused within a session
using SeqId = std::int32_t;      // sequence id: 0 song, 11..49 recordings, 94..99, 100 + style id
using BarNumber = std::int32_t;  // bars count from 1; 0 means "no bar"
using BeatNumber = std::int32_t; // beats within a bar count from 1
using Channel0 = std::int32_t;   // MIDI channel 0..15 as stored in a status byte

inline constexpr EventId kFirstEventId = 100;
// A live display that does not change again (before the play ends): the last tick there is.
inline constexpr Ticks kNoLiveChange = INT32_MAX;

// Defaults of a new sequence.
inline constexpr std::int32_t kDefaultDivision = 480;
inline constexpr std::int32_t kDefaultNumerator = 4;
inline constexpr std::int32_t kDefaultDenominator = 4;
inline constexpr std::int32_t kDefaultTempoUs = 500000; // 120 beats per minute
inline constexpr std::int32_t kMaxDivision = 9999;      // keeps the position text's tick field at 4 digits

} // namespace tq
