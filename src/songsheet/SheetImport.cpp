/*
 * Turns timed karaoke items into a text song sheet in two stages. annotateBarsAndBeats has to run
 * first, as it rewrites the Chord texts in place; extractSheet then only reads the items and
 * copies whatever marks it finds there. Both count characters rather than bytes, because a chord
 * belongs to the syllable in the same column, and both fetch items through itemAt, which throws on
 * a null entry.
 */
#include "songsheet/SheetImport.h"

#include "core/Errors.h"
#include "songsheet/SheetText.h"

#include <algorithm>
#include <cstdlib>

namespace zel::sheet {

namespace {

CKaraokeText& itemAt(std::span<CKaraokeText* const> items, std::size_t i)
{
    if (i >= items.size() || items[i] == nullptr) throw NilObjectException("karaoke item " + std::to_string(i));
    return *items[i];
}

int32_t decimal(const std::string& s)
{
    return int32_t(std::strtol(s.c_str(), nullptr, 10));
}

std::u32string rightTrimmed(std::u32string s)
{
    while (!s.empty() && s.back() == U' ')
        s.pop_back();
    return s;
}

struct Position
{
    int32_t bar = 0;
    int32_t beat = 0;
    int32_t tick = 0;
};

// Fields left out stay 0: "3:2:120" gives bar 3, beat 2, tick 120, while "3" gives bar 3 and
// zeros.
Position parseTime(const std::string& text)
{
    Position p;
    const std::size_t first = text.find(':');
    p.bar = decimal(text.substr(0, first));
    if (first == std::string::npos) return p;
    const std::string rest = text.substr(first + 1);
    const std::size_t second = rest.find(':');
    p.beat = decimal(rest.substr(0, second));
    if (second != std::string::npos) p.tick = decimal(rest.substr(second + 1));
    return p;
}

} // namespace

// Items are expected in time order, since the bar counter never goes back.
void annotateBarsAndBeats(std::span<CKaraokeText* const> items, int32_t numerator, int32_t division,
                          const TimeOfTicks& timeOf)
{
    int32_t currentBar = 1;
    int32_t currentBeat = 1;
    std::u32string barMarks;
    std::u32string beatMarks;
    for (std::size_t i = 0; i < items.size(); ++i) {
        CKaraokeText& item = itemAt(items, i);
        Position at = parseTime(timeOf(item.Ticks));
        // A tick past half a beat counts as the next beat, carried into the next bar if needed.
        // With 480 ticks and 4 beats, 2:4:241 becomes bar 3 beat 1, but 2:4:240 stays.
        if (double(division) / 2.0 < double(at.tick)) {
            ++at.beat;
            if (at.beat > numerator) {
                ++at.bar;
                at.beat = 1;
            }
        }
        // Beat marks count from the latest bar mark, so a new bar drops the pending ones. Going
        // from 1:3 to 3:2 yields "||,".
        while (currentBar < at.bar) {
            barMarks += U'|';
            beatMarks.clear();
            currentBeat = 1;
            ++currentBar;
        }
        while (currentBeat < at.beat) {
            beatMarks += U',';
            ++currentBeat;
        }
        // Pending beat marks wait for the next item with a chord, unless a bar line comes first
        // and discards them.
        if (item.Chord.empty() && barMarks.empty()) continue;

        std::u32string marks = barMarks + beatMarks;
        barMarks.clear();
        beatMarks.clear();
        if (i > 0) {
            CKaraokeText& prev = itemAt(items, i - 1);
            const std::size_t syllable = toChars(prev.Text).size();
            std::u32string prevChord = rightTrimmed(toChars(prev.Chord));
            // Signed, as the chord may be longer than its syllable. Chord "C" over "Hello" has
            // room 4, so marks "|," make it "C  |,"; over "la" only "|" fits and "," goes before
            // the current item's chord.
            const std::ptrdiff_t room = std::ptrdiff_t(syllable) - std::ptrdiff_t(prevChord.size());
            if (room > 0) {
                const std::size_t k = std::min(std::size_t(room), marks.size());
                // Trailing blanks only: the chord without them is room characters shorter than its syllable.
                prevChord.resize(syllable - k, U' ');
                prevChord += marks.substr(0, k);
                marks.erase(0, k);
            }
            prev.Chord = toUtf8(prevChord);
        }
        item.Chord = toUtf8(marks) + item.Chord;
    }
}

// Both lines are equally long after each item, so a column means the same place in either.
void extractSheet(std::span<CKaraokeText* const> items, std::string& out)
{
    out.clear();
    std::u32string chordLine = U".{a}";
    std::u32string lyricLine = U"    ";
    bool lastChordOnly = false;
    bool lastSegmentsEmpty = true;
    auto writeLines = [&] { out += toUtf8(chordLine + kCR + lyricLine + kCR); };
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        const CKaraokeText& item = itemAt(items, i);
        const std::u32string text = toChars(item.Text);
        const std::u32string chord = toChars(item.Chord);
        const bool isLast = i + 1 == count;
        if (text.empty() && item.LineFeed == 0 && !lyricLine.empty()) {
            // A chord without a syllable: one blank after the chord line's last mark or name.
            const std::size_t noted = chordLine.size();
            chordLine = rightTrimmed(chordLine) + U' ' + chord + U' ';
            if (chordLine.size() < noted) chordLine.resize(noted, U' ');
            // After "C " over "la", a lone "G" gives "C G " over "la--": dashes hold the syllable,
            // while a blank is continued with blanks.
            while (lyricLine.size() < chordLine.size())
                lyricLine += (lyricLine.empty() || lyricLine.back() == U' ') ? U' ' : U'-';
            lastChordOnly = true;
            continue;
        }
        std::u32string chordSeg = chord;
        std::u32string lyricSeg = text;
        std::u32string nextChord;
        std::u32string nextText;
        if (!isLast) {
            const CKaraokeText& next = itemAt(items, i + 1);
            nextChord = toChars(next.Chord);
            nextText = toChars(next.Text);
        }
        // The next chord text brings its own separator or is empty, so this blank would only widen
        // the sheet. If the syllable is longer, the padding below restores it.
        if (!isLast && chordSeg.size() > 1 && chordSeg.back() == U' ' &&
            (nextChord.empty() || nextChord[0] == U' ' || nextChord[0] == U',' || nextChord[0] == U'|'))
            chordSeg.pop_back();
        while (lyricSeg.size() < chordSeg.size()) {
            const bool wordGoesOn = !lyricSeg.empty() && lyricSeg.back() != U' ' && !isLast && !nextText.empty();
            lyricSeg += wordGoesOn ? U'-' : U' ';
        }
        if (chordSeg.size() < lyricSeg.size()) chordSeg.resize(lyricSeg.size(), U' ');
        // Filler is a dash, or a blank behind another blank or a dash. The single blank after a
        // word is kept, or two words would run together.
        auto absorbs = [&lyricLine] {
            if (lyricLine.empty()) return false;
            if (lyricLine.back() == U'-') return true;
            if (lyricLine.back() != U' ' || lyricLine.size() < 2) return false;
            const char32_t before = lyricLine[lyricLine.size() - 2];
            return before == U'-' || before == U' ';
        };
        // One blank and one filler character go together, which keeps the lines level.
        while (!chordSeg.empty() && chordSeg[0] == U' ' && absorbs()) {
            chordSeg.erase(0, 1);
            lyricLine.pop_back();
        }
        chordLine += chordSeg;
        lyricLine += lyricSeg;
        for (int32_t n = 0; n < item.LineFeed; ++n) {
            writeLines();
            chordLine = U".";
            lyricLine = U" ";
        }
        lastChordOnly = false;
        lastSegmentsEmpty = chordSeg.empty() && lyricSeg.empty();
    }
    // The pending lines close the sheet, also after a last chord without a syllable.
    if (count > 0 && (lastChordOnly || !lastSegmentsEmpty)) writeLines();
}

} // namespace zel::sheet
