#pragma once

// Chord roots, the 34 chord types and the reading of chord texts as musicians write them.

#include <cstdint>
#include <string>
#include <string_view>

namespace tq::names {

inline constexpr int kChordTypeCount = 34;

struct Chord
{
    std::int32_t root = -1; // 0..11 (0 = C); negative when the text names no chord
    std::int32_t type = 0;  // 0..33, 0 = major
    std::int32_t bass = -1; // 0..11, or -1 for none
    bool operator==(const Chord&) const = default;
};

// "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"; "" outside 0..11.
const char* chordRootName(std::int32_t root);

// The short name written after a root ("m7", "maj7", "7(b9)", ...); "" for 0 (major) and outside 0..33.
const char* chordTypeName(std::int32_t type);

// Root name + type name + "/" + bass name; "" when root or type is out of range.
std::string chordName(std::int32_t root, std::int32_t type, std::int32_t bass);

// Reads a chord text: a root A..G (either case) with an optional "#" or "b", a type suffix and an
// optional "/" bass. Accepts the names above and the usual alternatives ("min", "-", "M7", "Δ", "ø",
// "°", "+", "sus", "(9)", "mMaj7", ...). Surrounding blanks are ignored. A text that names no
// chord (including "" and "(none)...") gives a negative root, type 0 and bass -1.
Chord parseChord(std::string_view text);

} // namespace tq::names
