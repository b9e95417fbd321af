#include "songsheet/SheetTranspose.h"

#include "engine/tqseq.h"
#include "songsheet/SheetText.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zel::sheet {

namespace {

bool deleteFirst(std::string& s, std::string_view token)
{
    const std::size_t at = s.find(token);
    if (at == std::string::npos) return false;
    s.erase(at, token.size());
    return true;
}

bool isSeparator(char32_t c)
{
    return c == U' ' || c == U'|' || c == U',' || c == U'{' || c == U'}' || c == kCR;
}

bool isRootLetter(char32_t c)
{
    return (c >= U'A' && c <= U'G') || (c >= U'a' && c <= U'g');
}

// Name of a note text ("C", "F#", "Bb") moved by delta semitones, as the engine names it; "" when the engine
// does not read it as a note.
std::u32string moveNote(const std::string& note, int32_t delta)
{
    int32_t root = -1;
    int32_t type = 0;
    int32_t bass = -1;
    ChordTextToNumbers(note.c_str(), &root, &type, &bass);
    if (root < 0 || root > 11) return {};
    root = ((root + delta) % 12 + 12) % 12;
    std::array<char, 512> name{};
    ChordNoteA(root, name.data());
    return toChars(name.data());
}

// Length of the note at word[i]: the letter and, when one follows, its accidental ("#", "b" or "B").
std::size_t noteLength(const std::u32string& word, std::size_t i)
{
    if (i + 1 < word.size() && (word[i + 1] == U'#' || word[i + 1] == U'b' || word[i + 1] == U'B')) return 2;
    return 1;
}

std::string noteText(const std::u32string& word, std::size_t i, std::size_t n)
{
    std::string s(1, static_cast<char>(word[i] >= U'a' ? word[i] - 32 : word[i]));
    if (n == 2) s += static_cast<char>(word[i + 1] == U'B' ? 'b' : word[i + 1]);
    return s;
}

} // namespace

// The chord word moved by delta; "" when it is not a chord name.
std::u32string moveChordWord(const std::u32string& word, int32_t delta)
{
    if (word.empty() || !isRootLetter(word[0])) return {};
    std::u32string probe = word;
    if (probe[0] >= U'a') probe[0] -= 32;
    if (!isChordName(toUtf8(probe))) return {};
    const std::size_t rootLength = noteLength(word, 0);
    std::u32string root = moveNote(noteText(word, 0, rootLength), delta);
    if (root.empty()) return {};
    const std::size_t slash = word.find(U'/');
    std::u32string middle =
        word.substr(rootLength, slash == std::u32string::npos ? std::u32string::npos : slash - rootLength);
    std::u32string result = root + middle;
    if (slash != std::u32string::npos) {
        std::u32string bassPart = word.substr(slash + 1);
        if (!bassPart.empty() && bassPart[0] >= U'A' && bassPart[0] <= U'G') {
            const std::size_t bassLength = noteLength(bassPart, 0);
            const std::u32string bass = moveNote(noteText(bassPart, 0, bassLength), delta);
            if (!bass.empty()) bassPart = bass + bassPart.substr(bassLength);
        }
        result += U"/" + bassPart;
    }
    return result;
}

namespace {

// The chord line with its names moved. A name that grows takes up blanks after it, one that shrinks gives
// blanks back, so that each bar and beat mark keeps its column (and the lyrics below keep their bars) wherever
// the line has room; one blank always stays between two words.
std::u32string transposeChordLine(const std::u32string& line, int32_t delta)
{
    std::u32string out;
    out.reserve(line.size() + 8);
    out += line[0];
    bool inGroup = false;
    std::ptrdiff_t drift = 0; // how far the rest of the line now stands right of its column
    std::size_t i = 1;
    while (i < line.size()) {
        const char32_t c = line[i];
        if (c == U' ' && !inGroup) {
            std::size_t end = i;
            while (end < line.size() && line[end] == U' ')
                ++end;
            const std::size_t run = end - i;
            const bool wordFollows = end < line.size() && line[end] != U'|' && line[end] != U',';
            const std::size_t spare = wordFollows ? run - 1 : run;
            const std::size_t take = drift > 0 ? std::min(spare, static_cast<std::size_t>(drift)) : 0;
            out.append(run - take, U' ');
            drift -= static_cast<std::ptrdiff_t>(take);
            i = end;
            continue;
        }
        if (c == U'{') {
            inGroup = true;
        } else if (c == U'}') {
            inGroup = false;
        }
        if (isSeparator(c) || inGroup) {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && !isSeparator(line[end]))
            ++end;
        const std::u32string word = line.substr(i, end - i);
        const std::u32string moved = moveChordWord(word, delta);
        i = end;
        if (moved.empty()) {
            out += word;
            continue;
        }
        out += moved;
        drift += static_cast<std::ptrdiff_t>(moved.size()) - static_cast<std::ptrdiff_t>(word.size());
        if (drift < 0 && end < line.size()) {
            out.append(static_cast<std::size_t>(-drift), U' ');
            drift = 0;
        }
    }
    return out;
}

} // namespace

bool isChordName(std::string_view word)
{
    std::string chord(word);
    const std::size_t slash = chord.find('/');
    if (slash != std::string::npos) {
        std::string bass = chord.substr(slash + 1);
        chord.erase(slash);
        deleteFirst(bass, "#");
        deleteFirst(bass, "b");
        if (!bass.empty() && bass[0] >= 'A' && bass[0] <= 'G') bass.erase(0, 1);
        if (!bass.empty()) return false;
    }
    if (chord.empty() || chord[0] < 'A' || chord[0] > 'G') return false;
    std::string suffix = chord.substr(1);
    for (char& ch : suffix)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    static constexpr std::array<std::string_view, 22> kTokens = {
        "maj",   "dim",  "aug",  "sus4", "1+8", "1+5", "1+2+5", "add", "(#11)", "(#9)", "(b9)",
        "(b13)", "(13)", "(11)", "(9)",  "b5",  "9",   "7",     "6",   "m",     "#",    "b"};
    for (std::string_view token : kTokens)
        deleteFirst(suffix, token);
    return suffix.empty();
}

std::string transposeSheet(const std::string& sheet, int32_t delta)
{
    const std::u32string text = toChars(sheet);
    std::u32string out;
    out.reserve(text.size() + 64);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t cr = text.find(kCR, start);
        const std::size_t end = cr == std::u32string::npos ? text.size() : cr;
        const std::u32string line = text.substr(start, end - start);
        if (!line.empty() && line[0] == U'.')
            out += transposeChordLine(line, delta);
        else
            out += line;
        if (cr == std::u32string::npos) break;
        out += kCR;
        start = cr + 1;
    }
    return toUtf8(out);
}

} // namespace zel::sheet
