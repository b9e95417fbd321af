/*
 * Turns chord numbers into names and typed chord text back into numbers. A type number is the
 * index into the suffix table, which serves both directions, while the alias table only adds
 * spellings for reading. Parsing has a fixed order: symbols and blanks are normalised, the root is
 * read off the front, a bass is cut off the end, and what remains must match a suffix or alias as
 * a whole. Nothing is remembered between calls.
 */
#include "engine/seq/ChordCodec.h"

#include <array>
#include <cctype>
#include <utility>

namespace tq::chords {

namespace {

constexpr std::array<const char*, 12> kRoots = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// The position is the type number, so entries must not be reordered: "m7" stands at index 10, and
// its aliases below carry the same 10.
constexpr std::array<const char*, kTypeCount> kSuffixes = {
    "",        "6",       "maj7",    "maj7(#11)", "add9",   "maj9",     "6(9)",   "aug",      "m",
    "m6",      "m7",      "m7b5",    "m(9)",      "m9",     "m11",      "m(maj7)", "m(maj9)", "dim",
    "dim7",    "7",       "7sus4",   "7b5",       "9",      "7(#11)",   "13",     "7(b9)",    "7(b13)",
    "7(#9)",   "maj7aug", "7aug",    "1+8",       "1+5",    "sus4",     "1+2+5"};

// Other spellings, compared after normalisation (see normalise()).
constexpr std::pair<const char*, int> kAliases[] = {
    {"M", 0},        {"maj", 0},      {"major", 0},     {"M6", 1},         {"maj6", 1},      {"M7", 2},
    {"maj7", 2},     {"ma7", 2},      {"j7", 2},        {"M7(#11)", 3},    {"maj7#11", 3},   {"M7#11", 3},
    {"(9)", 4},      {"add9", 4},     {"add2", 4},      {"M9", 5},         {"maj9", 5},      {"M7(9)", 5},
    {"maj7(9)", 5},  {"69", 6},       {"6/9", 6},       {"6add9", 6},      {"M6(9)", 6},     {"+", 7},
    {"aug", 7},      {"+5", 7},       {"#5", 7},        {"min", 8},        {"mi", 8},        {"-", 8},
    {"min6", 9},     {"-6", 9},       {"min7", 10},     {"mi7", 10},       {"-7", 10},       {"m7-5", 11},
    {"m7(b5)", 11},  {"min7b5", 11},  {"halfdim", 11},  {"madd9", 12},     {"m(add9)", 12},  {"min(9)", 12},
    {"m7(9)", 13},   {"min9", 13},    {"-9", 13},       {"m7(11)", 14},    {"min11", 14},    {"mM7", 15},
    {"mmaj7", 15},   {"m(M7)", 15},   {"minmaj7", 15},  {"m(maj7)", 15},   {"-maj7", 15},    {"mM7(9)", 16},
    {"mmaj9", 16},   {"m(maj9)", 16}, {"minmaj7(9)", 16}, {"o", 17},       {"dim", 17},      {"o7", 18},
    {"dim7", 18},    {"dom7", 19},    {"7sus", 20},     {"7(b5)", 21},     {"7-5", 21},      {"7(9)", 22},
    {"9", 22},       {"7#11", 23},    {"9#11", 23},     {"7(13)", 24},     {"13", 24},       {"7b9", 25},
    {"7-9", 25},     {"7b13", 26},    {"7#9", 27},      {"7+9", 27},       {"M7aug", 28},    {"maj7#5", 28},
    {"M7+5", 28},    {"M7+", 28},     {"7+", 29},       {"7#5", 29},       {"7+5", 29},      {"aug7", 29},
    {"1+8", 30},     {"octave", 30},  {"5", 31},        {"1+5", 31},       {"sus", 32},      {"sus4", 32},
    {"2", 33},       {"sus2", 33},    {"1+2+5", 33},
};

// Removes blanks; maps the usual symbols to ASCII ("ø" -> m7b5, "°" -> dim, "Δ" -> maj7, "♯"/"♭").
std::string normalise(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t')
            continue;
        const std::string_view rest = s.substr(i);
        auto starts = [&](std::string_view p) { return rest.substr(0, p.size()) == p; };
        // Each symbol branch skips one byte less than the symbol's UTF-8 length, because the
        // loop's own step takes the last one. "F♯m7" comes out as "F#m7".
        if (starts("\xC3\xB8")) { // ø
            out += "m7b5";
            ++i;
        } else if (starts("\xC2\xB0")) { // °
            out += "dim";
            ++i;
        } else if (starts("\xCE\x94")) { // Δ
            out += "maj7";
            ++i;
        } else if (starts("\xE2\x99\xAF")) { // ♯
            out += '#';
            i += 2;
        } else if (starts("\xE2\x99\xAD")) { // ♭
            out += 'b';
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Reads a note name at the start of s: letter and accidentals; returns the characters used, 0 when none.
std::size_t readNote(std::string_view s, int& pitch)
{
    // Semitones above C, indexed from A, so A is 9 and C is 0.
    static constexpr int kLetters[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (s.empty())
        return 0;
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (l < 'A' || l > 'G')
        return 0;
    int p = kLetters[l - 'A'];
    std::size_t n = 1;
    // Accidentals are taken greedily, so a "b" after the letter belongs to the root: "Db5" reads
    // as D flat with the suffix "5", not as D with "b5".
    while (n < s.size() && (s[n] == '#' || s[n] == 'b')) {
        p += s[n] == '#' ? 1 : -1;
        ++n;
    }
    // The remainder of a negative number is negative in C++, hence the added 12: "Cb" gives -1 and
    // ends as 11, "B#" gives 12 and ends as 0.
    pitch = ((p % 12) + 12) % 12;
    return n;
}

// Tries the exact suffixes, then the exact aliases, then the aliases in lower case; type is
// written only on a match. The exact passes come first because case carries meaning: "M7" is type
// 2, "m7" type 10.
bool lookupType(const std::string& suffix, int& type)
{
    for (int t = 0; t < kTypeCount; ++t)
        if (suffix == kSuffixes[static_cast<std::size_t>(t)]) {
            type = t;
            return true;
        }
    for (const auto& [alias, t] : kAliases)
        if (suffix == alias) {
            type = t;
            return true;
        }
    // Case-insensitive retry for spellings like "MAJ7", "Dim", "SUS4" (keeping "M" and "m" apart).
    if (suffix.size() > 1) {
        std::string lower;
        for (char c : suffix)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Only the aliases are searched here, so a standard suffix such as "dim7" must be repeated
        // among them for "DIM7" to be found.
        for (const auto& [alias, t] : kAliases)
            if (std::string_view(alias).size() > 1 && lower == alias) {
                type = t;
                return true;
            }
    }
    return false;
}

} // namespace

std::string rootName(int root)
{
    return root >= 0 && root < 12 ? kRoots[static_cast<std::size_t>(root)] : "";
}

std::string typeSuffix(int type)
{
    return type >= 0 && type < kTypeCount ? kSuffixes[static_cast<std::size_t>(type)] : "";
}

std::string chordName(int root, int type, int bass)
{
    if (root < 0 || root > 11)
        return "";
    // A type outside the table adds an empty suffix, so such a chord reads like a major one.
    std::string s = rootName(root) + typeSuffix(type);
    if (bass >= 0 && bass < 12 && bass != root) // a bass on the root is the plain chord
        s += "/" + rootName(bass);
    return s;
}

bool parseChord(std::string_view text, int& root, int& type, int& bass)
{
    // The results are reset first, so a caller sees root -1, type 0 and bass -1 after any failure.
    root = -1;
    type = 0;
    bass = -1;
    const std::string s = normalise(text);
    int r = 0;
    const std::size_t n = readNote(s, r);
    if (n == 0)
        return false;
    std::string rest = s.substr(n);
    int b = -1;
    // The last slash is the candidate, since a suffix may hold one itself: "C6/9/E" gives bass 4
    // and leaves "6/9".
    const std::size_t slash = rest.rfind('/');
    if (slash != std::string::npos) {
        int bp = 0;
        const std::string bassText = rest.substr(slash + 1);
        // The bass must be a note name and nothing more. In "C6/9" the "9" is no note, so "6/9"
        // stays whole and becomes type 6. The test for empty text is needed because for "C/" both
        // lengths are 0 and would compare equal.
        if (readNote(bassText, bp) == bassText.size() && !bassText.empty()) {
            b = bp;
            rest = rest.substr(0, slash);
        }
    }
    int t = 0;
    if (!lookupType(rest, t))
        return false;
    root = r;
    type = t;
    bass = b;
    return true;
}

} // namespace tq::chords
