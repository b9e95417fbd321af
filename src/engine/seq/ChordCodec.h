#pragma once

// Chord names of chord events (status -2): root 0..11 (0 = C), type 0..33 (the style files' chord types,
// 0 = major), bass -1 (none) or 0..11. Names are ASCII: root, type suffix, then "/" and the bass.

#include <cstdint>
#include <string>
#include <string_view>

namespace tq::chords {

inline constexpr int kTypeCount = 34;

// "C", "C#", "D", "Eb", ... ; "" outside 0..11.
std::string rootName(int root);
// The suffix written after a root ("" for major, "m7", "maj7", ...); "" outside 0..33.
std::string typeSuffix(int type);
// "Bbmaj7", "C#m7b5", "C/Bb"; "" when root is not 0..11 (no chord). A bass equal to the root is not written.
std::string chordName(int root, int type, int bass);
// Parses a chord text as musicians write it. Returns false (root -1) for a text that names no chord,
// such as "", "(none)" or "xyz".
bool parseChord(std::string_view text, int& root, int& type, int& bass);

} // namespace tq::chords
