#pragma once

// Reading a song sheet word by word to find the chord names of its chord-name lines (lines whose words are all
// chord names), and writing the bar and beat marks of a chord played live into its line.

#include <cstdint>
#include <functional>
#include <string>

namespace zel::sheet {

// Where the scan stands; positions count characters from 0.
struct ChordScan
{
    int32_t textPos = 0;        // next character to look at; after a word, its first character
    int32_t textLen = 0;        // length of the last word read
    int32_t textLineStart = -1; // -1, or the line end after which the line under test begins
    bool textChordLine = false; // every word of the line under test so far was a chord name
};

// Lets the other cooperative threads run during a long scan.
using YieldFn = std::function<void()>;

// The next word (a run of characters above code 32) at or after scan.textPos; "" at the end of the text.
// At every line end crossed, a line under test that held only chord names sends the scan back to its start;
// otherwise the next line becomes the line under test.
std::u32string nextChordWord(const std::u32string& text, ChordScan& scan, const YieldFn& yield);

// The next chord name that may be taken from scan.textPos on: on the rest of the starting line at once, after
// that only on chord-name lines. "" at the end of the text. scan.textPos and scan.textLen give its place.
std::u32string nextChordName(const std::u32string& text, ChordScan& scan, const YieldFn& yield);

// Writes the timing marks of the chord at textPos (textLen characters long) that the accompaniment reached at
// bar and beat: "." at the start of its line when missing, then "|" per bar and "," per beat since prevBar and
// prevBeat right before the chord, taking the blanks before it where two stand; then gives back blanks after
// the chord so that the rest of the line keeps its columns where it can. textPos stays on the chord.
void insertTimingMarks(std::u32string& text, int32_t& textPos, int32_t textLen, int32_t bar, int32_t beat,
                       int32_t& prevBar, int32_t& prevBeat, const YieldFn& yield);

} // namespace zel::sheet
