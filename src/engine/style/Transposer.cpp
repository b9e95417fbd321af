#include "engine/style/Transposer.h"

#include <algorithm>
#include <array>

namespace tq::style {

namespace {

using Scale = std::array<int, 7>;
using Slots = std::array<int, 4>; // root, third, fifth, seventh

constexpr Scale kIonian = {0, 2, 4, 5, 7, 9, 11};
constexpr Scale kLydian = {0, 2, 4, 6, 7, 9, 11};
constexpr Scale kAug = {0, 2, 4, 5, 8, 9, 11};
constexpr Scale kDorian = {0, 2, 3, 5, 7, 9, 10};
constexpr Scale kMelodicMinor = {0, 2, 3, 5, 7, 9, 11};
constexpr Scale kHarmonicMinor = {0, 2, 3, 5, 7, 8, 11};
constexpr Scale kLocrian2 = {0, 2, 3, 5, 6, 8, 10};
constexpr Scale kDiminished = {0, 2, 3, 5, 6, 8, 9};
constexpr Scale kMixolydian = {0, 2, 4, 5, 7, 9, 10};
constexpr Scale kSus4Dominant = {0, 2, 5, 5, 7, 9, 10};
constexpr Scale k7b5 = {0, 2, 4, 5, 6, 9, 10};
constexpr Scale k7s11 = {0, 2, 4, 6, 7, 9, 10};
constexpr Scale k7b9 = {0, 1, 4, 5, 7, 9, 10};
constexpr Scale k7b13 = {0, 2, 4, 5, 7, 8, 10};
constexpr Scale k7s9 = {0, 3, 4, 5, 7, 9, 10};
constexpr Scale k7aug = {0, 2, 4, 5, 8, 9, 10};
constexpr Scale kSus4 = {0, 2, 5, 5, 7, 9, 11};
constexpr Scale kSus2 = {0, 2, 2, 5, 7, 9, 11};

struct TypeInfo
{
    Scale scale;
    Slots slots;
    std::array<int, 6> tones; // rising from 0; the unused places after them are 0
};

constexpr std::array<TypeInfo, 34> kTypes = {{
    {kIonian, {0, 4, 7, 12}, {0, 4, 7}},              // 0 Maj
    {kIonian, {0, 4, 7, 9}, {0, 4, 7, 9}},            // 1 Maj6
    {kIonian, {0, 4, 7, 11}, {0, 4, 7, 11}},          // 2 Maj7
    {kLydian, {0, 4, 7, 11}, {0, 4, 6, 7, 11}},       // 3 Maj7(#11)
    {kIonian, {0, 4, 7, 14}, {0, 2, 4, 7}},           // 4 Maj(9)
    {kIonian, {0, 4, 7, 11}, {0, 2, 4, 7, 11}},       // 5 Maj7(9)
    {kIonian, {0, 4, 7, 9}, {0, 2, 4, 7, 9}},         // 6 Maj6(9)
    {kAug, {0, 4, 8, 12}, {0, 4, 8}},                 // 7 aug
    {kDorian, {0, 3, 7, 12}, {0, 3, 7}},              // 8 min
    {kDorian, {0, 3, 7, 9}, {0, 3, 7, 9}},            // 9 min6
    {kDorian, {0, 3, 7, 10}, {0, 3, 7, 10}},          // 10 min7
    {kLocrian2, {0, 3, 6, 10}, {0, 3, 6, 10}},        // 11 min7b5
    {kDorian, {0, 3, 7, 14}, {0, 2, 3, 7}},           // 12 min(9)
    {kDorian, {0, 3, 7, 10}, {0, 2, 3, 7, 10}},       // 13 min7(9)
    {kDorian, {0, 3, 7, 10}, {0, 3, 5, 7, 10}},       // 14 min7(11)
    {kMelodicMinor, {0, 3, 7, 11}, {0, 3, 7, 11}},    // 15 minMaj7
    {kMelodicMinor, {0, 3, 7, 11}, {0, 2, 3, 7, 11}}, // 16 minMaj7(9)
    {kDiminished, {0, 3, 6, 12}, {0, 3, 6}},          // 17 dim
    {kDiminished, {0, 3, 6, 9}, {0, 3, 6, 9}},        // 18 dim7
    {kMixolydian, {0, 4, 7, 10}, {0, 4, 7, 10}},      // 19 7th
    {kSus4Dominant, {0, 5, 7, 10}, {0, 5, 7, 10}},    // 20 7sus4
    {k7b5, {0, 4, 6, 10}, {0, 4, 6, 10}},             // 21 7b5
    {kMixolydian, {0, 4, 7, 10}, {0, 2, 4, 7, 10}},   // 22 7(9)
    {k7s11, {0, 4, 7, 10}, {0, 4, 6, 7, 10}},         // 23 7(#11)
    {kMixolydian, {0, 4, 9, 10}, {0, 4, 7, 9, 10}},   // 24 7(13)
    {k7b9, {0, 4, 7, 10}, {0, 1, 4, 7, 10}},          // 25 7(b9)
    {k7b13, {0, 4, 8, 10}, {0, 4, 7, 8, 10}},         // 26 7(b13)
    {k7s9, {0, 4, 7, 10}, {0, 3, 4, 7, 10}},          // 27 7(#9)
    {kAug, {0, 4, 8, 11}, {0, 4, 8, 11}},             // 28 Maj7aug
    {k7aug, {0, 4, 8, 10}, {0, 4, 8, 10}},            // 29 7aug
    {kIonian, {0, 0, 12, 12}, {0}},                   // 30 1+8
    {kIonian, {0, 7, 7, 12}, {0, 7}},                 // 31 1+5
    {kSus4, {0, 5, 7, 12}, {0, 5, 7}},                // 32 sus4
    {kSus2, {0, 2, 7, 12}, {0, 2, 7}},                // 33 1+2+5
}};

const TypeInfo& info(int type)
{
    return kTypes[static_cast<std::size_t>(type >= 0 && type < 34 ? type : 0)];
}

// Minor chords with a perfect fifth (the minor tables apply to them).
bool isMinor(int type)
{
    return type >= 8 && type <= 16 && type != 11;
}

int mod12(int v)
{
    return ((v % 12) + 12) % 12;
}

// Place of a source interval 0..11 by scale degree.
int byDegree(int rel, const Scale& from, const Scale& to)
{
    int best = 0;
    for (int d = 0; d < 7; ++d) {
        if (from[d] == rel) return to[d];
        if (from[d] < rel) best = d;
    }
    return to[best] + (rel - from[best]);
}

int toneBits(const TypeInfo& type)
{
    int tones = 0;
    for (int v : type.tones)
        tones |= 1 << mod12(v);
    return tones;
}

// The places a chord allows over its root, bit i for i semitones: its tones and the notes of the scale that lie a
// semitone above none of them (the fourth over a major chord does not, the ninth does).
int allowedPlaces(const Scale& scale, const TypeInfo& type)
{
    const int tones = toneBits(type);
    int places = tones;
    for (int s : scale)
        if ((tones >> mod12(s - 1) & 1) == 0) places |= 1 << mod12(s);
    return places;
}

// A place that clashes with the chord (a semitone above one of its tones and not allowed) moves up to the next place
// the chord allows; any other place stays.
int clearOfClash(int interval, const Scale& scale, const TypeInfo& type)
{
    const int places = allowedPlaces(scale, type);
    const int at = mod12(interval);
    if ((places >> at & 1) != 0 || (toneBits(type) >> mod12(at - 1) & 1) == 0) return interval;
    for (int step = 1; step < 12; ++step)
        if (places >> mod12(at + step) & 1) return interval + step;
    return interval;
}

// Interval above the chord's root for a note `rel` semitones above the source root.
int mapInterval(const TrackSettings& t, int rel, const ChordSound& chord)
{
    const TypeInfo& src = info(t.chordType);
    const TypeInfo& dst = info(chord.type);
    int table = t.ntt;
    if (t.ntr == NtrGuitar) table = NttChord;
    if (table == NttChord) {
        for (int i = 0; i < 4; ++i)
            if (mod12(src.slots[i]) == rel) return dst.slots[i];
        return clearOfClash(byDegree(rel, src.scale, dst.scale), dst.scale, dst);
    }
    const Scale* scale = &dst.scale;
    if (table == NttMelodicMinor && isMinor(chord.type)) scale = &kMelodicMinor;
    if (table == NttHarmonicMinor && isMinor(chord.type)) scale = &kHarmonicMinor;
    const int target = byDegree(rel, src.scale, *scale);
    // A note the source chord allows does not clash with the chord; a passing note keeps its degree. The bass table
    // leaves the bass line as written.
    if (table != NttBass && (allowedPlaces(src.scale, src) >> rel & 1) != 0) return clearOfClash(target, *scale, dst);
    return target;
}

} // namespace

const std::vector<int>& chordTones(int type)
{
    static const std::array<std::vector<int>, 34> kTones = [] {
        std::array<std::vector<int>, 34> out;
        for (std::size_t i = 0; i < kTypes.size(); ++i) {
            const auto& t = kTypes[i].tones;
            std::size_t n = 1;
            while (n < t.size() && t[n] > t[n - 1])
                ++n;
            out[i].assign(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
        }
        return out;
    }();
    return kTones[static_cast<std::size_t>(type >= 0 && type < 34 ? type : 0)];
}

bool trackSounds(const TrackSettings& track, const ChordSound& chord)
{
    const int root = mod12(chord.root);
    const int type = chord.type >= 0 && chord.type < 34 ? chord.type : 0;
    return (track.noteMute >> root & 1) != 0 && (track.chordMute >> type & 1) != 0;
}

int transposeNote(const TrackSettings& track, int pitch, const ChordSound& chord)
{
    if (track.drum) return pitch;
    const int table = track.ntr == NtrGuitar ? static_cast<int>(NttChord) : track.ntt;
    const bool fixedBypass = table == NttBypass && track.ntr == NtrRootFixed;
    int result = pitch;
    if (!fixedBypass) {
        const int root = mod12(chord.root);
        const int rel = mod12(pitch - track.chordNote);
        const int base = pitch - rel;
        int target = table == NttBypass ? rel : mapInterval(track, rel, chord);
        if (track.bassOn && chord.bass >= 0 && rel == 0) {
            target = mod12(chord.bass - root);
            if (target > 6) target -= 12;
        }
        const int up = mod12(root - track.chordNote);
        result = base + up + target;
        if (track.ntr == NtrRootTrans) {
            if (root > track.highKey) result -= 12;
        } else {
            while (result - pitch > 5)
                result -= 12;
            while (pitch - result > 6)
                result += 12;
        }
    }
    const int low = std::max(0, track.noteLowLimit);
    const int high = std::min(127, track.noteHighLimit);
    if (low > high) return -1;
    while (result < low)
        result += 12;
    while (result > high)
        result -= 12;
    return result >= low && result <= high ? result : -1;
}

std::optional<ChordSound> chordOfEvent(int root, int type, int bass)
{
    if (root < 0 || root > 11) return std::nullopt;
    return ChordSound{root, std::clamp(type, 0, 33), bass >= 0 && bass <= 11 ? bass : -1};
}

} // namespace tq::style
