#pragma once

// The song-sheet compiler: chord lines (first character ".") with bar marks "|", beat marks "," and part
// code groups "{...}", each followed by the lyric line sung to it, become the events of one engine sequence:
// the opening command, the style reference, per bar its commands, part and chords, the lyrics and the
// text-range highlight events that tie stretches of the sheet to ticks. It works without a window: the
// window hands it the sheet, the tempo and the style path.

#include <cstdint>
#include <functional>
#include <string>

namespace zel::sheet {

class SheetCompiler
{
  public:
    explicit SheetCompiler(int32_t seqId) : seqId_(seqId) {}

    // Initialises the sequence and compiles the sheet (UTF-8, lines end with character 13) into it. A tempo of 0
    // or less leaves the sequence's own (the caller sets the style's). The style is not loaded and no
    // accompaniment is generated here.
    void Compile(const std::string& sheet, int32_t tempo, const std::string& styleName);

    // The most bars a sheet compiles to, and the latest tick of an event: the rest of a longer sheet is left
    // out and limitMessage says so.
    static constexpr int32_t kMaxBars = 5000;
    static constexpr int64_t kMaxTick = int64_t(1) << 24; // past kMaxBars bars of 4/4, far below 32 bits
    // Empty, or why the sheet was compiled only in part.
    std::string limitMessage;

    // Called at the end of each line's pass when set (lets cooperative threads run during a long sheet).
    std::function<void()> yield;

    // Scanning: the next chord line and its lyric line from position (from 1); moves position past them.
    void CreateSeqNextChordline(const std::u32string& sheet, int32_t& position);
    // One bar: the text in chordLineBar at seqTicks; advances seqTicks by one bar.
    void CreateSeqProcessBar();
    // Takes the part code group out of chordLineBar, sets level, writes the command events; the part name.
    std::string CreateSeqProcessBarPart();
    // The next beat's chord text (blanks removed) taken with its beat mark from the front of chordLineBar.
    std::u32string CreateSeqProcessBarChord();
    // Lyric events of the bar closed at column col (the line length + 1 for an open tail).
    void CreateSeqLyrics(int32_t col);
    // Text-range highlight events of selStart / selLength, one per beat, from seqTicks.
    void CreateSeqHighlightEvents();

    // Working state (columns and positions as the grammar counts them).
    std::u32string text;          // the sheet
    std::u32string chordLine;     // the chord line being compiled, "." included
    int32_t chordLinePos = 0;     // position (from 1) of its "."
    std::u32string lyricLine;     // its lyric line
    int32_t lyricLinePos = 0;     // position (from 1) of the lyric line, 0 when none
    std::u32string chordLineNext; // a chord line held for the next scan
    int32_t lineStartNext = 0;
    std::u32string chordLineBar; // the bar text being compiled
    int32_t selStart = 0;        // highlight range: 0-based offset into the sheet
    int32_t selLength = 0;
    int32_t seqTicks = 0;
    int32_t seqBar = 1;
    int32_t seqNominator = 4;
    int32_t seqDenominator = 4;
    int32_t seqDivision = 480;
    std::string level = "A";
    std::string prevPart;
    int32_t lyricSpacePos = 0;
    int32_t LyricsPrevTicks = 0;

  private:
    void cutChordLine();
    bool pastLimit(int64_t tick);
    void addEvent(int32_t tick, int32_t status, int32_t v1, int32_t v2, const std::string& text);

    int32_t seqId_;
    std::u32string tail_;
};

// The tempo field's text as whole beats per minute: the leading decimal number, rounded; 0 without one.
int32_t tempoFromText(const std::string& text);

} // namespace zel::sheet
