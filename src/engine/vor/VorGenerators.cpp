/*
 * Turns a note generator or a percussion definition into note events for one bar. Both paths lay
 * out the bar's steps with their chances, then draw from a Chance made from the caller's seed to
 * decide which steps sound. A sounding note step asks for the chord at its tick and picks its
 * pitches by the generator's type. Nothing is kept between calls, so equal input gives equal
 * events, and adding or reordering a draw shifts the ones after it. Events are appended to the
 * caller's vector.
 */
#include "engine/vor/VorGenerators.h"

#include "engine/style/Transposer.h"

#include <algorithm>
#include <array>

namespace tq::vor {

namespace {

constexpr std::array<int, 9> kVorPercent = {0, 3, 8, 20, 50, 80, 92, 97, 100};

int vorMod12(int v)
{
    return ((v % 12) + 12) % 12;
}

// The step offsets (ticks from the bar's start) and the frequency of each step.
struct VorStep
{
    Ticks at;
    int percent;
    bool onBeat;
};

std::vector<VorStep> vorSteps(const BarGrid& bar, int barFreq, int beatFreq, int tickFreq)
{
    std::vector<VorStep> steps;
    const int perBeat = std::clamp(bar.steps, 1, 12);
    for (int b = 0; b < bar.beats; ++b)
        for (int s = 0; s < perBeat; ++s) {
            // Multiplying before dividing keeps the rounding from adding up over the beat: with
            // 480 ticks and 7 steps, step 2 falls at 137, not at twice 68.
            const Ticks at = b * bar.beatTicks + s * bar.beatTicks / perBeat;
            const int f = b == 0 && s == 0 ? barFreq : (s == 0 ? beatFreq : tickFreq);
            steps.push_back({at, frequencyPercent(f), s == 0});
        }
    return steps;
}

bool vorMinorish(int type)
{
    const std::vector<int>& tones = style::chordTones(type);
    return std::find(tones.begin(), tones.end(), 3) != tones.end();
}

int vorVelocity(int base, bool accent, Chance& chance)
{
    // The draw varies the velocity by -4 to 4. The result is held at 1 or more because a MIDI
    // note-on with velocity 0 means note-off.
    const int v = std::clamp(base, 0, 127) + (accent ? 6 : 0) + chance.below(9) - 4;
    return std::clamp(v, 1, 127);
}

} // namespace

int frequencyPercent(int step)
{
    return step >= 0 && step <= 8 ? kVorPercent[static_cast<std::size_t>(step)] : 0;
}

std::uint32_t Chance::next()
{
    // splitmix64
    std::uint64_t z = (s_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
}

std::uint64_t seedOf(std::uint64_t base, std::int64_t bar, int row)
{
    // The row is counted from 1 here so that row 0 alters the seed too.
    Chance c(base ^ (static_cast<std::uint64_t>(bar) * 0x100000001b3ULL) ^ (static_cast<std::uint64_t>(row + 1) << 40));
    return (static_cast<std::uint64_t>(c.next()) << 32) | c.next();
}

std::vector<int> chordPitches(const ChordNow& chord, int lowest, int highest)
{
    int lo = std::clamp(std::min(lowest, highest), 0, 127);
    int hi = std::clamp(std::max(lowest, highest), 0, 127);
    const std::vector<int>& tones = style::chordTones(chord.type);
    std::vector<int> out;
    for (int p = lo; p <= hi; ++p) {
        // The interval above the root, whatever the octave: with root 0 and tones 0, 4 and 7, the
        // range 36 to 48 gives 36, 40, 43 and 48.
        const int iv = vorMod12(p - chord.root);
        if (std::find(tones.begin(), tones.end(), iv) != tones.end()) out.push_back(p);
    }
    return out;
}

void generateNotes(const NoteGen& gen, int channel, const BarGrid& bar, const ChordAtTick& chordAt, std::uint64_t seed,
                   std::vector<Event>& out)
{
    Chance chance(seed);
    const std::vector<VorStep> steps = vorSteps(bar, gen.bar, gen.beat, gen.tick);
    // The whole rhythm is drawn before any pitch, since a note's length needs the next hit; it
    // therefore does not depend on the chords.
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (chance.percent(steps[i].percent)) hits.push_back(i);
    const Ticks barLength = bar.beats * bar.beatTicks;
    const int status = status::NoteOn + (channel & 15);
    int fixedIndex = -1;
    int lastMelody = -1;
    for (std::size_t h = 0; h < hits.size(); ++h) {
        const VorStep& step = steps[hits[h]];
        const Ticks at = bar.start + step.at;
        const Ticks next = h + 1 < hits.size() ? steps[hits[h + 1]].at : barLength;
        // Nine tenths of the gap leaves a short rest before the next note: hits at 0 and 480 give
        // 432 ticks.
        const Ticks length = std::max<Ticks>(1, (next - step.at) * 9 / 10);
        const ChordNow chord = chordAt(at);
        std::vector<int> pitches;
        const std::vector<int> tones = chordPitches(chord, gen.lowest, gen.highest);
        switch (gen.type) {
        case 1: // chord
            if (!tones.empty())
                for (int p : tones)
                    if (p < tones.front() + 12 && pitches.size() < 6) pitches.push_back(p);
            break;
        case 3: { // bass
            const int lo = std::clamp(std::min(gen.lowest, gen.highest), 0, 127);
            const int hi = std::clamp(std::max(gen.lowest, gen.highest), 0, 127);
            int pc = chord.bass >= 0 ? chord.bass : chord.root;
            if (step.at != 0 && !step.onBeat && chance.percent(30)) pc = chord.root + 7;
            // The lowest pitch of class pc at or above lo: lo 36 and pc 7 give 43. A range under
            // an octave may lack it, and the lowest chord tone then stands in.
            int p = lo + vorMod12(pc - lo);
            if (p <= hi)
                pitches.push_back(p);
            else if (!tones.empty())
                pitches.push_back(tones.front());
            break;
        }
        case 4: { // melody: the chord's scale, small steps
            static constexpr std::array<int, 7> kMajor = {0, 2, 4, 5, 7, 9, 11};
            static constexpr std::array<int, 7> kMinor = {0, 2, 3, 5, 7, 8, 10};
            const auto& scale = vorMinorish(chord.type) ? kMinor : kMajor;
            std::vector<int> notes;
            const int lo = std::clamp(std::min(gen.lowest, gen.highest), 0, 127);
            const int hi = std::clamp(std::max(gen.lowest, gen.highest), 0, 127);
            for (int p = lo; p <= hi; ++p)
                if (std::find(scale.begin(), scale.end(), vorMod12(p - chord.root)) != scale.end()) notes.push_back(p);
            if (notes.empty()) break;
            // lastMelody is an index into notes, which is rebuilt for the chord at each hit, so a
            // chord change can move the pitch by itself. The walk goes -2 to 2 places, and the
            // clamp also covers a list shorter than the one before.
            int i = lastMelody < 0
                        ? chance.below(static_cast<int>(notes.size()))
                        : std::clamp(lastMelody + chance.below(5) - 2, 0, static_cast<int>(notes.size()) - 1);
            lastMelody = i;
            pitches.push_back(notes[static_cast<std::size_t>(i)]);
            break;
        }
        default: { // arpeggio
            if (tones.empty()) break;
            const int n = static_cast<int>(tones.size());
            int i = 0;
            if (gen.subtype == 3) {
                if (fixedIndex < 0) fixedIndex = chance.below(n);
                // The index, not the pitch, is held for the bar; a later chord may have fewer
                // tones in range, hence the limit.
                i = std::min(fixedIndex, n - 1);
            } else if (gen.subtype == 2) {
                // Up and down along the tones, continued from bar to bar by the step's place in the arrangement.
                const std::int64_t period = n > 1 ? 2 * (n - 1) : 1;
                const std::int64_t k =
                    (bar.number * static_cast<std::int64_t>(steps.size()) + static_cast<std::int64_t>(hits[h])) %
                    period;
                // With 4 tones the period is 6, and k from 0 to 5 gives 0, 1, 2, 3, 2, 1. Since k
                // counts steps rather than hits, silent steps advance the figure too.
                i = static_cast<int>(k < n ? k : period - k);
            } else {
                i = chance.below(n);
            }
            pitches.push_back(tones[static_cast<std::size_t>(i)]);
            break;
        }
        }
        // Drawn once per hit, even when no pitch was found, so the notes of a chord share one
        // velocity.
        const int velocity = vorVelocity(gen.velocity, step.at == 0, chance);
        for (int p : pitches) {
            Event e;
            e.tick = at;
            e.status = status;
            e.d1 = p;
            e.d2 = velocity;
            e.length = length;
            e.offVelocity = 64;
            out.push_back(std::move(e));
        }
    }
}

void generatePercussion(const PercDef& def, const BarGrid& bar, std::uint64_t seed, std::vector<Event>& out)
{
    Chance chance(seed);
    const std::vector<VorStep> steps = vorSteps(bar, def.bar, def.beat, def.tick);
    // Half a step, whatever follows: 480 ticks and 4 steps give 60.
    const Ticks stepLength = std::max<Ticks>(1, bar.beatTicks / std::clamp(bar.steps, 1, 12) / 2);
    for (const VorStep& step : steps) {
        if (!chance.percent(step.percent)) continue;
        Event e;
        e.tick = bar.start + step.at;
        e.status = status::NoteOn + 9;
        e.d1 = std::clamp(def.drum, 0, 127);
        e.d2 = vorVelocity(def.velocity, step.at == 0, chance);
        e.length = stepLength;
        e.offVelocity = 64;
        out.push_back(std::move(e));
    }
}

} // namespace tq::vor
