#pragma once

// Note generators and percussion definitions, and the notes they make over one bar.
//
// A bar is divided into beats and each beat into steps (ticks per beat). At every step a generator plays with a
// chance given by its frequency step (0..8: 0%, 3%, 8%, 20%, 50%, 80%, 92%, 97%, 100%): the bar frequency for the
// bar's first step, the beat frequency for the other beats' first steps, the tick frequency for the rest. The
// chance is drawn from a seed made of the arrangement's bar number and the row, so a bar made again sounds the same.
// Note generators play the chord sounding at the step, within their lowest and highest notes:
//   type 1 chord: the chord's tones in the octave from the lowest chord tone in range;
//   type 2 arpeggio: one chord tone; subtype 1 random, 2 up and down, 3 one pitch for the whole bar;
//   type 3 bass: the bass note (the root without a slash chord), a fifth on some off-bar steps;
//   type 4 melody: a tone of the chord's scale, moving by small steps.
// A note lasts until the generator's next note in the bar or the bar's end.

#include "engine/seq/Event.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tq::vor {

struct NoteGen
{
    int id = -1; // -1: deleted
    int program = 0, msb = 0, lsb = 0;
    int type = 2, subtype = 1;
    int lowest = 36, highest = 72;
    int bar = 0, beat = 5, tick = 0;
    int volume = 90, velocity = 90;
};

struct PercDef
{
    int tag = -1;
    int drum = 42;
    int bar = 0, beat = 8, tick = 0;
    int velocity = 90;
};

struct ChordNow
{
    int root = 0;  // 0..11
    int type = 0;  // 0..33
    int bass = -1; // -1 or 0..11
};

struct BarGrid
{
    Ticks start = 0;
    int beats = 4;
    int steps = 4; // steps per beat
    Ticks beatTicks = 480;
    std::int64_t number = 0; // bar number of the arrangement, from 0 (seeds the chances)
};

// The percentage of a frequency step; 0 outside 0..8.
int frequencyPercent(int step);

// A small deterministic generator of chances.
class Chance
{
  public:
    explicit Chance(std::uint64_t seed) : s_(seed ? seed : 0x9e3779b97f4a7c15ULL) {}
    std::uint32_t next();
    bool percent(int p) { return p >= 100 || (p > 0 && static_cast<int>(next() % 100) < p); }
    int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

  private:
    std::uint64_t s_;
};

std::uint64_t seedOf(std::uint64_t base, std::int64_t bar, int row);

using ChordAtTick = std::function<ChordNow(Ticks)>;

// The notes of a note generator on `channel` over one bar (note-on events with their lengths; ids left 0).
void generateNotes(const NoteGen& gen, int channel, const BarGrid& bar, const ChordAtTick& chordAt, std::uint64_t seed,
                   std::vector<Event>& out);
// The strokes of a percussion definition over one bar, on MIDI channel 10 (status 153).
void generatePercussion(const PercDef& def, const BarGrid& bar, std::uint64_t seed, std::vector<Event>& out);

// The pitches of the chord's tones within [lowest, highest] (swapped when given the wrong way round), ascending.
std::vector<int> chordPitches(const ChordNow& chord, int lowest, int highest);

} // namespace tq::vor
