#pragma once

// Melody harmony: voices under the melody of channel 1 made of the chord tones in force.
//
// Each note of channel 1 that sounds under a chord gets up to three harmony notes on channels 2, 3 and 4: the
// chord tones next below its pitch, the nearest on channel 2. The chords are those the accompaniment follows
// (a chord event of no root changes nothing), and the harmony ends where the accompaniment ends: a note before
// the first chord or from that end on gets none, and a harmony note is cut at that end. Multi-voice events steer the
// number of voices from their tick on: a voice that selects none stops the harmony, a multi voice gives one harmony
// voice per layer set after its first (at least one). Without a multi-voice event there is one harmony voice. A harmony
// note is left out where a note of the song itself sounds on its channel and key, so that the song's notes stay whole.

#include "engine/seq/SequenceData.h"

#include <functional>
#include <vector>

namespace tq::style {

inline constexpr int kMaxHarmonyVoices = 3;

// The harmony voices a multi voice asks for (0 for -1, "none").
using HarmonyVoiceCount = std::function<int(std::int32_t voice)>;

// Appends the harmony of song's melody to out, in tick order; ids and serials left 0. `skip` (may be empty,
// else one flag per event of song) marks events that are not part of the song (an earlier harmony). `until` is
// where the accompaniment ends (accompanimentEnd); a negative value: nowhere.
void generateHarmony(std::vector<Event>& out, const SequenceData& song, const std::vector<bool>& skip,
                     const HarmonyVoiceCount& voicesOf, Ticks until);

// The chord tones next below pitch, nearest first, at most count of them.
std::vector<int> harmonyTonesBelow(int pitch, int root, int type, int count);

} // namespace tq::style
