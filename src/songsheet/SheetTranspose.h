#pragma once

// Transposition of a structured song sheet: the chord names on its chord lines (lines that start with ".")
// move by semitones; part code groups, bar and beat marks, words that are no chord names and all other lines
// stay as they are.

#include <cstdint>
#include <string>
#include <string_view>

namespace zel::sheet {

// True when the word is a chord name: a capital root A to G, a suffix made only of the known chord tokens
// (maj, dim, aug, sus4, 1+8, 1+5, 1+2+5, add, (#11), (#9), (b9), (b13), (13), (11), (9), b5, 9, 7, 6, m, #, b,
// each at most once, in any case) and optionally "/" with a bass note.
bool isChordName(std::string_view word);

// The chord name moved by delta semitones, its root and a bass note after "/" as the engine names the new
// notes, the rest as written; "" when the word is no chord name or the engine reads no note in its root.
std::u32string moveChordWord(const std::u32string& word, int32_t delta);

// The sheet (UTF-8, lines end with character 13) with every chord name of its chord lines moved by delta
// semitones. A name that gets longer takes up the blanks after it and one that gets shorter gives blanks
// back, so that the bar and beat marks keep their columns over the lyric line wherever there is room (one
// blank stays between two words); where there is none the rest of the line moves.
std::string transposeSheet(const std::string& sheet, int32_t delta);

} // namespace zel::sheet
