/*
 * Finds chord names in a song sheet and writes timing marks before a chord. Lines after the
 * starting one are read twice if they qualify: nextChordName notes in the shared ChordScan whether
 * the words are chords, and nextChordWord then goes back to the line's start to hand them out.
 * insertTimingMarks works apart from the scan, on the text itself.
 */
#include "songsheet/SheetChordFinder.h"

#include "songsheet/SheetText.h"
#include "songsheet/SheetTranspose.h"

#include <algorithm>

namespace zel::sheet {

namespace {

bool isWordChar(char32_t c)
{
    return c > 32;
}

void yieldOnce(const YieldFn& yield)
{
    if (yield) yield();
}

} // namespace

std::u32string nextChordWord(const std::u32string& text, ChordScan& scan, const YieldFn& yield)
{
    const int32_t length = int32_t(text.size());
    if (scan.textPos < 0) scan.textPos = 0;
    while (scan.textPos <= length && (scan.textPos == length || !isWordChar(text[std::size_t(scan.textPos)]))) {
        if (scan.textPos == length || text[std::size_t(scan.textPos)] == kCR) {
            if (scan.textLineStart >= 0 && scan.textChordLine) {
                scan.textPos = scan.textLineStart;
                // -1 marks the line as accepted. Its end, met a second time, then starts the test
                // of the next line instead of going back once more.
                scan.textLineStart = -1;
            } else {
                scan.textLineStart = scan.textPos;
                scan.textChordLine = true;
            }
        }
        ++scan.textPos;
        yieldOnce(yield);
    }
    if (scan.textPos >= length) return {};
    std::u32string word;
    scan.textLen = 0;
    while (scan.textPos + scan.textLen < length && isWordChar(text[std::size_t(scan.textPos + scan.textLen)])) {
        word += text[std::size_t(scan.textPos + scan.textLen)];
        ++scan.textLen;
        yieldOnce(yield);
    }
    return word;
}

std::u32string nextChordName(const std::u32string& text, ChordScan& scan, const YieldFn& yield)
{
    const int32_t length = int32_t(text.size());
    scan.textLineStart = -1;
    std::u32string word = nextChordWord(text, scan, yield);
    bool chord = isChordName(toUtf8(word));
    if (!chord) scan.textChordLine = false;
    // A chord on a line still under test is not returned yet. With "la" above "C G", the scan
    // reads C and G, meets the end of the text, goes back and only then returns C, at position 3.
    while ((!chord || scan.textLineStart >= 0) && scan.textPos < length) {
        scan.textPos += scan.textLen;
        word = nextChordWord(text, scan, yield);
        chord = isChordName(toUtf8(word));
        if (!chord) scan.textChordLine = false;
        yieldOnce(yield);
    }
    return word;
}

void insertTimingMarks(std::u32string& text, int32_t& textPos, int32_t textLen, int32_t bar, int32_t beat,
                       int32_t& prevBar, int32_t& prevBeat, const YieldFn& yield)
{
    textPos = std::clamp(textPos, 0, int32_t(text.size()));
    int32_t inserted = 0;
    auto at = [&text](int32_t p) { return p >= 0 && p < int32_t(text.size()) ? text[std::size_t(p)] : char32_t(0); };
    auto insertAt = [&](int32_t p, char32_t c) {
        text.insert(std::size_t(p), 1, c);
        ++inserted;
        ++textPos;
    };

    int32_t p = textPos;
    while (p > 0 && at(p - 1) != kCR) {
        --p;
        yieldOnce(yield);
    }
    if (at(p) != U'.') insertAt(p, U'.');

    p = textPos;
    const int32_t barDiff = bar - prevBar;
    prevBar = bar;
    // Beats start over in a new bar: from bar 1, beat 3 to bar 2, beat 2 gives one "|" and two
    // ",".
    if (barDiff > 0) prevBeat = 0;
    const int32_t beatDiff = beat - prevBeat;
    prevBeat = beat;

    auto marks = [&](int32_t count, char32_t mark) {
        for (int32_t n = 0; n < count; ++n) {
            // A blank is overwritten only when another stands before it, so one remains. In ".
            // C" one beat and one bar give ". |,C" and the chord does not move.
            if (p > 1 && at(p - 2) == U' ') {
                text[std::size_t(p - 1)] = mark;
                --p;
            } else {
                insertAt(p, mark);
            }
            yieldOnce(yield);
        }
    };
    // A new mark lands left of the one before it, so the beats are written first to end up next to
    // the chord.
    marks(beatDiff, U',');
    marks(barDiff, U'|');

    while (inserted > 0 && at(textPos + textLen) == U' ' && at(textPos + textLen + 1) == U' ') {
        text.erase(std::size_t(textPos + textLen), 1);
        --inserted;
        yieldOnce(yield);
    }
}

} // namespace zel::sheet
