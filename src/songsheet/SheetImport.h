#pragma once

// The two stages that turn the karaoke items of an imported file into a song sheet: bar and beat marks written
// into the items' chord texts, then the chord lines and lyric lines laid out from the items.

#include "karaoke/CKaraokeText.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace zel::sheet {

// The position text of a tick: "bar:beat:tick", bar and beat counted from 1, the tick within the beat.
using TimeOfTicks = std::function<std::string(int32_t ticks)>;

// Writes bar marks "|" and beat marks "," into the items' Chord texts (numerator beats per bar, division ticks
// per quarter note), and pads or trims the previous item's chord so that the marks that fit end where its
// syllable ends. A null item ends the run with NilObjectException; the items before it keep their marks.
void annotateBarsAndBeats(std::span<CKaraokeText* const> items, int32_t numerator, int32_t division,
                          const TimeOfTicks& timeOf);

// Lays the annotated items out as a sheet: a chord line ".{a}..." over a lyric line, each line closed by
// character 13, a new pair after every line feed of an item. The sheet is built into out, so that on an error
// (a null item: NilObjectException) the lines finished so far are there.
void extractSheet(std::span<CKaraokeText* const> items, std::string& out);

} // namespace zel::sheet
