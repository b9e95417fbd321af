/*
 * Turns the text of a song sheet into the events of one sequence. Compile resets the running
 * position (seqTicks, seqBar) and takes the chord lines, which begin with a dot, one at a time
 * with the lyric line below. cutChordLine splits a chord line at its "|" marks and writes a bar's
 * lyrics, then its highlight stretches, then its part and chords; only that last step moves
 * seqTicks on, so the order matters. A bar left open at a line's end is carried into the next
 * chord line through tail_.
 */
#include "songsheet/SheetCompiler.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "songsheet/SheetText.h"

#include <cmath>
#include <cstdlib>

namespace zel::sheet {

namespace {

// Characters from column a to column b (from 1, both included) of line; "" when the range is empty.
std::u32string columns(const std::u32string& line, int32_t a, int32_t b)
{
    if (a < 1) a = 1;
    if (b > static_cast<int32_t>(line.size())) b = static_cast<int32_t>(line.size());
    if (b < a) return {};
    return line.substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a + 1));
}

// Column (from 1) of the first blank of line at or after column from; 0 when there is none.
int32_t blankAtOrAfter(const std::u32string& line, int32_t from)
{
    if (from < 1) from = 1;
    for (std::size_t i = static_cast<std::size_t>(from - 1); i < line.size(); ++i)
        if (line[i] == U' ') return static_cast<int32_t>(i + 1);
    return 0;
}

} // namespace

// Reads the number the text begins with: " 120 bpm" and "119.5" both give 120. "fast" gives 0,
// which Compile takes as no tempo to set.
int32_t tempoFromText(const std::string& text)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    char* end = nullptr;
    const double value = std::strtod(s, &end);
    if (end == s || !std::isfinite(value)) return 0;
    // Limited before rounding, so that the result fits into int32_t.
    if (value > 1.0e6) return 1000000;
    if (value < -1.0e6) return -1000000;
    return static_cast<int32_t>(std::lround(value));
}

void SheetCompiler::addEvent(int32_t tick, int32_t status, int32_t v1, int32_t v2, const std::string& eventText)
{
    SmfAddEventNoPointer(seqId_, tick, status, v1, v2, 0, eventText.c_str());
}

void SheetCompiler::Compile(const std::string& sheet, int32_t tempo, const std::string& styleName)
{
    SmfInit(seqId_);
    if (tempo > 0) SmfSetTempo(seqId_, tempo);
    SmfGetTimesig(seqId_, &seqNominator, &seqDenominator, &seqDivision);
    seqTicks = 0;
    seqBar = 1;
    limitMessage.clear();
    // Level and part run on from bar to bar, so a compilation starts them afresh; the empty
    // prevPart makes the first bar write its part.
    level.assign(1, 'A');
    prevPart.clear();
    addEvent(0, -9, 0, 0, "zel");
    addEvent(0, -3, 0, 0, styleName);

    // One undo step for the whole compilation: the sequence keeps no history per event.
    SmfBatchMut(seqId_, "Compile song sheet");
    struct CloseBatch
    {
        int32_t seq;
        // Runs on every way out, a throw included, so the batch begun above is not left open.
        ~CloseBatch() { SmfBatchMut(seq, "Compile song sheet"); }
    } closeBatch{seqId_};

    text = toChars(sheet);
    chordLineBar.clear();
    chordLineNext.clear();
    LyricsPrevTicks = 0;
    lyricSpacePos = 0;
    tail_.clear();
    int32_t position = 1;
    CreateSeqNextChordline(text, position);
    while (!chordLine.empty() && limitMessage.empty()) {
        cutChordLine();
        // What stands behind the last "|" is not a finished bar yet; it opens the first bar of the
        // next chord line.
        tail_ = chordLineBar;
        if (yield) yield();
        CreateSeqNextChordline(text, position);
    }
    // No chord line is left to close the open bar, so it is counted as a full one: ".C|G" gives
    // two bars.
    if (limitMessage.empty() && !trimBlanks(chordLineBar).empty()) CreateSeqProcessBar();
}

// True, with the message set, when an event at tick would lie beyond what a song may hold.
bool SheetCompiler::pastLimit(int64_t tick)
{
    if (tick <= kMaxTick && seqBar <= kMaxBars) return false;
    if (limitMessage.empty())
        limitMessage = "The song sheet is too long: a song holds at most " + std::to_string(kMaxBars) +
                       " bars. It was compiled up to bar " + std::to_string(seqBar - 1) + "; the rest is left out.";
    return true;
}

void SheetCompiler::cutChordLine()
{
    const int32_t L = chordLinePos - 1;
    const int32_t lineLength = static_cast<int32_t>(chordLine.size());
    const int32_t sheetLength = static_cast<int32_t>(text.size());
    int32_t start = 1;
    int32_t col = 2;
    // The bound lineLength + 1 allows one more pass after a closing "|" at the line's end. That
    // pass sets chordLineBar to "", so nothing of the finished bar is carried over as a tail.
    while (col <= lineLength + 1 && limitMessage.empty()) {
        const std::size_t mark = chordLine.find(U'|', static_cast<std::size_t>(col - 1));
        const int32_t closing = mark == std::u32string::npos ? lineLength + 1 : static_cast<int32_t>(mark) + 1;
        chordLineBar = chordLine.substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(closing - col));
        col = closing;

        CreateSeqLyrics(col);

        selStart = L + start;
        selLength = static_cast<int32_t>(chordLineBar.size()) + 1;
        // Joined after the length is taken, because the tail stands on an earlier line, where its
        // stretches were already written at this same tick. Tail "C,G" and bar ",Am" become "C,G
        // ,Am", the beats C, G and Am.
        if (!tail_.empty()) {
            chordLineBar = tail_ + U" " + chordLineBar;
            tail_.clear();
        }
        const int32_t last = selStart + selLength - 1;
        // A mark between two bars is coloured with the later one. In the sheet ".C|G" the stretch
        // of C is position 1, length 1, and that of G is position 2, length 2, after the cut at
        // the sheet's end.
        if (last >= 0 && last < sheetLength && text[static_cast<std::size_t>(last)] == U'|') --selLength;
        if (selStart >= 1 && selStart - 1 < sheetLength && text[static_cast<std::size_t>(selStart - 1)] == U'|') {
            --selStart;
            ++selLength;
        }
        if (selStart + selLength > sheetLength) selLength = sheetLength - selStart;

        CreateSeqHighlightEvents();

        start = col;
        ++col;
        if (col <= lineLength + 1) CreateSeqProcessBar();
    }
}

// Finds the next chord line and the line below it and moves position past both. An empty chordLine
// afterwards tells Compile that the sheet is done.
void SheetCompiler::CreateSeqNextChordline(const std::u32string& sheet, int32_t& position)
{
    zel::guard("zel.CreateSeqNextChordLine", [&] {
        const int32_t len = static_cast<int32_t>(sheet.size());
        // A line starts at pos when pos lies inside the sheet, or just past a carriage return that ends it.
        auto lineAt = [&](int32_t pos) {
            return pos >= 1 &&
                   (pos <= len || (pos == len + 1 && len >= 1 && sheet[static_cast<std::size_t>(len - 1)] == kCR));
        };
        // The line at pos; next is the start of the line after it (len + 2 when none follows).
        auto readLine = [&](int32_t pos, int32_t& next) {
            const std::size_t from = static_cast<std::size_t>(pos - 1);
            const std::size_t cr = from < sheet.size() ? sheet.find(kCR, from) : std::u32string::npos;
            if (cr == std::u32string::npos) {
                next = len + 2;
                return from < sheet.size() ? sheet.substr(from) : std::u32string();
            }
            next = static_cast<int32_t>(cr) + 2;
            return sheet.substr(from, cr - from);
        };

        lyricLine.clear();
        lyricLinePos = 0;
        // The line below the last chord line was a chord line itself. Position has already passed
        // it, so it is taken from here.
        if (!chordLineNext.empty()) {
            chordLine = chordLineNext;
            chordLinePos = lineStartNext;
            chordLineNext.clear();
        } else {
            chordLine.clear();
            while (lineAt(position)) {
                int32_t next = 0;
                std::u32string line = readLine(position, next);
                const int32_t lineStart = position;
                position = next;
                if (!line.empty() && line[0] == U'.') {
                    chordLine = std::move(line);
                    chordLinePos = lineStart;
                    break;
                }
            }
            if (chordLine.empty()) return;
        }
        if (!lineAt(position)) {
            position = len + 2;
            return;
        }
        int32_t next = 0;
        std::u32string below = readLine(position, next);
        if (!below.empty() && below[0] == U'.') {
            chordLineNext = std::move(below);
            lineStartNext = position;
        } else {
            lyricLine = std::move(below);
            lyricLinePos = position;
        }
        position = next;
    });
}

void SheetCompiler::CreateSeqProcessBar()
{
    zel::guard("zel.CreateSeqProcessBar", [&] {
        // Asks for room for four bars from here on; in 64 bits the sum does not wrap.
        if (pastLimit(int64_t(seqTicks) + 4 * int64_t(seqNominator) * seqDivision)) return;
        // Comes before the chords are read, because it cuts the brace group out of chordLineBar;
        // left in, the group would be read as chord text.
        const std::string part = CreateSeqProcessBarPart();
        if (part != prevPart) {
            addEvent(seqTicks, -4, 0, 0, part);
            prevPart = part;
        }
        int32_t beat = 0;
        // The cells between commas are beats: "C,,G" puts C on beat 0 and G on beat 2. What
        // follows the fourth cell is dropped.
        while (!chordLineBar.empty()) {
            const std::u32string chord = CreateSeqProcessBarChord();
            if (!chord.empty()) {
                int32_t id = SmfAddEventNoPointer(seqId_, seqTicks + beat * seqDivision, -2, 0, 0, 0, "");
                SmfSetEventValue1(seqId_, id, toUtf8(chord).c_str());
                // The engine decides whether the text is a chord: the value is read back, and the
                // event is deleted when it comes back empty or as "none".
                const std::string name = GlobalStuff::GetEventValue1(seqId_, id).bytes;
                if (id == -1) GlobalStuff::LogLine(1, "Invalid eventId in Zel.CreateSeqProcessBar");
                if (name.empty() || name == "none") SmfDeleteEvent(seqId_, &id);
            }
            ++beat;
            if (beat == 4) break;
        }
        seqTicks += seqNominator * seqDivision;
        ++seqBar;
    });
}

// Builds the part name from the last brace group and writes the group's star commands as events.
// The level is kept for later bars: "{fB}" gives "Fill In BB", and a next bar without a group
// gives "Main B".
std::string SheetCompiler::CreateSeqProcessBarPart()
{
    std::string result;
    const bool ok = zel::guard("zel.CreateSeqProcessBarPart", [&] {
        const std::size_t open = chordLineBar.rfind(U'{');
        const std::size_t close = chordLineBar.rfind(U'}');
        std::u32string group;
        if (open != std::u32string::npos && close != std::u32string::npos && open < close) {
            group = chordLineBar.substr(open + 1, close - open - 1);
            chordLineBar = chordLineBar.substr(0, open) + chordLineBar.substr(close + 1);
        }
        std::string name;
        for (std::size_t i = 0; i < group.size(); ++i) {
            const char32_t c = group[i];
            const char32_t lower = (c >= U'A' && c <= U'Z') ? c + 32 : c;
            if (lower == U'i')
                name = "Intro";
            else if (lower == U'e')
                name = "Ending";
            else if (lower == U'f')
                name = "Fill In";
            else if (lower >= U'a' && lower <= U'd')
                level = std::string(1, static_cast<char>(lower - 32));
            else if (c == U'*') {
                if (i + 1 >= group.size()) {
                    ++i;
                    continue;
                }
                const char32_t x = group[i + 1];
                const char32_t xl = (x >= U'A' && x <= U'Z') ? x + 32 : x;
                if (xl == U'd' || xl == U'b' || xl == U'i' || xl == U't' || xl == U's' || xl == U'y' || xl == U'o') {
                    std::string command(1, static_cast<char>(x));
                    ++i;
                    // "*t3" becomes the command "t3", while "*d3" becomes "d" and its digit is
                    // passed over.
                    if ((xl == U't' || xl == U's' || xl == U'y' || xl == U'o') && i + 1 < group.size() &&
                        group[i + 1] >= U'1' && group[i + 1] <= U'9') {
                        command += static_cast<char>(group[i + 1]);
                        ++i;
                    }
                    addEvent(seqTicks, -9, 0, 0, command);
                } else {
                    ++i; // "*" and the character after it pass without a command
                }
            }
        }
        if (name == "Intro" || name == "Ending")
            result = name + " " + level;
        else if (name == "Fill In")
            result = "Fill In " + level + level;
        else
            result = "Main " + level;
    });
    return ok ? result : std::string();
}

std::u32string SheetCompiler::CreateSeqProcessBarChord()
{
    std::u32string result;
    zel::guard("zel.CreateSeqProcessBarChord", [&] {
        const std::size_t comma = chordLineBar.find(U',');
        std::u32string chord;
        if (comma != std::u32string::npos) {
            chord = chordLineBar.substr(0, comma);
            chordLineBar.erase(0, comma + 1);
        } else {
            chord = std::move(chordLineBar);
            chordLineBar.clear();
        }
        result = trimBlanks(chord);
    });
    return result;
}

// Writes the words of the bar that ends at column col, while seqTicks is still that bar's start.
// Words are not split: the cut is the first blank at or after the column before the mark. With
// marks in columns 7 and 13, "Hello my world" is cut at column 6, so the first bar gets "Hello"
// and the second "my world".
void SheetCompiler::CreateSeqLyrics(int32_t col)
{
    zel::guard("zel.CreateSeqLyrics", [&] {
        const int32_t lineLength = static_cast<int32_t>(chordLine.size());
        if (col > lineLength) return;
        const int32_t from = col - 1;
        const int32_t lyricLength = static_cast<int32_t>(lyricLine.size());
        const std::size_t before = chordLine.find(U'|');
        const bool firstBar = before == std::u32string::npos || static_cast<int32_t>(before) + 1 >= col;
        int32_t cut = 0;
        if (firstBar) {
            cut = blankAtOrAfter(lyricLine, from);
            if (cut == 0) cut = lyricLength + 1;
            const std::string words = toUtf8(trimBlanks(columns(lyricLine, 1, cut - 1)));
            if (!words.empty()) {
                int32_t tick = seqTicks;
                std::string lyric;
                // The first words of a line carry a leading "/". At the song's start, or when a
                // lyric already stands on this tick, they come one tick later and without it.
                if (seqTicks == 0 || seqTicks == LyricsPrevTicks) {
                    tick = seqTicks + 1;
                    lyric = words + " ";
                } else {
                    lyric = "/" + words + " ";
                }
                addEvent(tick, 5, 0, 0, lyric);
                LyricsPrevTicks = tick;
            }
        } else {
            cut = blankAtOrAfter(lyricLine, from);
            if (cut == 0) cut = lyricLength;
            const std::string words = toUtf8(trimBlanks(columns(lyricLine, lyricSpacePos + 1, cut)));
            if (!words.empty()) {
                addEvent(seqTicks, 5, 0, 0, words + " ");
                LyricsPrevTicks = seqTicks;
            }
        }
        if (chordLine.find(U'|', static_cast<std::size_t>(col)) != std::u32string::npos) {
            lyricSpacePos = cut;
        } else {
            // The words behind the last mark belong to the bar that is still open, so they go to
            // the start of the next bar.
            const std::string rest = toUtf8(trimBlanks(columns(lyricLine, cut + 1, lyricLength)));
            if (!rest.empty()) {
                const int32_t tick = seqTicks + seqNominator * seqDivision;
                addEvent(tick, 5, 0, 0, rest + " ");
                LyricsPrevTicks = tick;
            }
            lyricSpacePos = 0;
        }
    });
}

// Writes one stretch per beat, as position and length in the sheet. For "C,G" at position 1 these
// are position 1, length 1, and one division later position 2, length 2.
void SheetCompiler::CreateSeqHighlightEvents()
{
    zel::guard("zel.CreateSeqHighlightEvents", [&] {
        const int32_t sheetLength = static_cast<int32_t>(text.size());
        int32_t pos = selStart;
        int32_t len = selLength;
        int64_t tick = seqTicks;
        while (len >= 1) {
            if (pastLimit(tick)) break;
            // The search starts one past pos, because a later stretch begins with its own comma;
            // found again, that comma would give length 0 and no progress.
            for (int32_t q = pos + 1; q <= pos + len - 1 && q < sheetLength; ++q) {
                if (q >= 0 && text[static_cast<std::size_t>(q)] == U',') {
                    len = q - pos;
                    break;
                }
            }
            addEvent(int32_t(tick), -8, pos, len, "");
            const int32_t rest = selStart + selLength - (pos + len);
            pos += len;
            len = rest;
            tick += seqDivision;
        }
    });
}

} // namespace zel::sheet
