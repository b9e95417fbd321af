/*
 * Converts between chord numbers (root, type, bass) and the way musicians write them. Naming joins
 * entries of two tables. Reading trims the text, takes the root note from its start, splits off a
 * bass if a whole note follows the first slash, and rewrites the remaining suffix into one normal
 * spelling that is looked up among the aliases. The type number links both directions: it is the
 * index into the name table and the value stored with each alias. A failure at any step of reading
 * ends in the same default chord with a negative root.
 */
#include "engine/names/Chords.h"

#include <cctype>
#include <optional>

namespace tq::names {

namespace {

// Indexed by semitones above C, with one spelling for each. A text such as "Db" is read as 1 and
// therefore named "C#".
constexpr const char* kRoots[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// clang-format off
// Chosen so that every name is also accepted by the song player's chord-word check.
constexpr const char* kTypes[kChordTypeCount] = {
    "",      "6",    "maj7",   "maj7(#11)", "add9",     "maj9",   //  0..5
    "6(9)",  "aug",  "m",      "m6",        "m7",       "m7b5",   //  6..11
    "m(9)",  "m9",   "m7(11)", "mMaj7",     "mMaj7(9)", "dim",    // 12..17
    "dim7",  "7",    "7sus4",  "7b5",       "9",        "7(#11)", // 18..23
    "7(13)", "7(b9)", "7(b13)", "7(#9)",    "maj7aug",  "7aug",   // 24..29
    "1+8",   "1+5",  "sus4",   "1+2+5"};                          // 30..33
// clang-format on

// Normalised suffixes (see normaliseSuffix) and their types. "^" stands for the triangle,
// "%" for the half-diminished circle, "o" for the diminished circle.
struct Alias
{
    // Must be spelled as normaliseSuffix returns it, or it can never match. An entry "M7" would be
    // dead, because that input arrives here as "maj7".
    std::string_view text;
    // Index into kTypes.
    std::int32_t type;
};

// clang-format off
constexpr Alias kAliases[] = {
    {"", 0},          {"maj", 0},
    {"6", 1},         {"maj6", 1},        {"add6", 1},
    {"maj7", 2},      {"^", 2},           {"^7", 2},
    {"maj7(#11)", 3}, {"maj7#11", 3},     {"^#11", 3},       {"^7#11", 3},     {"^7(#11)", 3},
    {"add9", 4},      {"(9)", 4},         {"(add9)", 4},     {"maj(9)", 4},
    {"maj9", 5},      {"maj7(9)", 5},     {"maj7add9", 5},   {"^9", 5},        {"^7(9)", 5},
    {"6(9)", 6},      {"69", 6},          {"6/9", 6},        {"6add9", 6},     {"6(add9)", 6},  {"maj6(9)", 6},
    {"aug", 7},       {"aug5", 7},        {"#5", 7},         {"(#5)", 7},
    {"m", 8},
    {"m6", 9},
    {"m7", 10},
    {"m7b5", 11},     {"m7(b5)", 11},     {"%", 11},         {"%7", 11},
    {"m(9)", 12},     {"madd9", 12},      {"m(add9)", 12},
    {"m9", 13},       {"m7(9)", 13},      {"m7add9", 13},
    {"m11", 14},      {"m7(11)", 14},     {"m7add11", 14},
    {"mmaj7", 15},    {"mmaj", 15},       {"m(maj7)", 15},   {"m^", 15},       {"m^7", 15},     {"m#7", 15},
    {"mmaj9", 16},    {"mmaj7(9)", 16},   {"m(maj9)", 16},   {"m(maj7)(9)", 16}, {"m^9", 16},
    {"dim", 17},      {"o", 17},
    {"dim7", 18},     {"o7", 18},
    {"7", 19},        {"7th", 19},        {"dom7", 19},
    {"7sus4", 20},    {"7sus", 20},
    {"7b5", 21},      {"7(b5)", 21},
    {"9", 22},        {"7(9)", 22},       {"dom9", 22},
    {"7(#11)", 23},   {"7#11", 23},
    {"13", 24},       {"7(13)", 24},      {"dom13", 24},
    {"7(b9)", 25},    {"7b9", 25},
    {"7(b13)", 26},   {"7b13", 26},
    {"7(#9)", 27},    {"7#9", 27},
    {"maj7aug", 28},  {"maj7#5", 28},     {"maj7(#5)", 28},  {"maj7+", 28},    {"augmaj7", 28}, {"^#5", 28},
    {"^7#5", 28},
    {"7aug", 29},     {"aug7", 29},       {"7#5", 29},       {"7(#5)", 29},    {"7+", 29},
    {"1+8", 30},
    {"1+5", 31},      {"5", 31},
    {"sus4", 32},     {"sus", 32},
    {"1+2+5", 33},    {"sus2", 33},       {"2", 33}};
// clang-format on

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word)
{
    // The caller keeps at within s.size(), since the unsigned subtraction would wrap around
    // otherwise. The word must be in lower case, because only the characters of s are lowered.
    if (s.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != word[i]) return false;
    return true;
}

bool isDigit(std::string_view s, std::size_t at)
{
    // A position past the end counts as no digit, so callers can look ahead without checking the
    // length.
    return at < s.size() && s[at] >= '0' && s[at] <= '9';
}

// Symbols written with special characters, in UTF-8 and in the single-byte Windows code page.
struct Symbol
{
    // One spelling of the symbol, one to three bytes long, compared as a whole.
    std::string_view bytes;
    char replacement;
};

constexpr Symbol kSymbols[] = {
    {"\xCE\x94", '^'},     {"\xE2\x88\x86", '^'}, // triangle (Greek capital delta, increment sign)
    {"\xC3\xB8", '%'},     {"\xC3\x98", '%'},     {"\xF8", '%'}, {"\xD8", '%'}, // slashed o
    {"\xC2\xB0", 'o'},     {"\xC2\xBA", 'o'},     {"\xB0", 'o'}, {"\xBA", 'o'}, // degree sign, ordinal o
    {"\xE2\x99\xAF", '#'}, {"\xE2\x99\xAD", 'b'},                               // sharp and flat signs
};

// Rewrites a type suffix into the lower-case form of kAliases: "min", "mi" and a leading "-" become
// "m"; "M", "Maj", "MA7" become "maj"; a leading "+" becomes "aug"; "-" or "+" before a digit become
// "b" or "#". Returns nothing for a character that no chord suffix holds.
std::optional<std::string> normaliseSuffix(std::string_view s)
{
    // These names use "+" literally. The loop would turn a "+" before a digit into "#", and "1+8"
    // would become "1#8", which no alias has.
    if (s == "1+8" || s == "1+5" || s == "1+2+5") return std::string(s);
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        bool symbol = false;
        // Symbols are tried before letters because their bytes lie outside ASCII and would
        // otherwise reach the character tests below.
        for (const Symbol& sym : kSymbols) {
            if (s.substr(i, sym.bytes.size()) == sym.bytes) {
                out += sym.replacement;
                i += sym.bytes.size();
                symbol = true;
                break;
            }
        }
        // Goes back to the loop condition, since the symbol may have been the last thing in s and
        // s[i] must not be read past the end.
        if (symbol) continue;
        const char c = s[i];
        // Longer words are tested before their own beginnings. If "maj" came before "major", the
        // letters "or" would be left over and the lookup would fail.
        if (startsWithNoCase(s, i, "major")) {
            out += "maj";
            i += 5;
        } else if (startsWithNoCase(s, i, "minor")) {
            out += "m";
            i += 5;
        } else if (startsWithNoCase(s, i, "maj")) {
            out += "maj";
            i += 3;
        } else if (startsWithNoCase(s, i, "min")) {
            out += "m";
            i += 3;
        } else if (startsWithNoCase(s, i, "mi")) {
            out += "m";
            i += 2;
        } else if (startsWithNoCase(s, i, "ma") && (i + 2 == s.size() || isDigit(s, i + 2) || s[i + 2] == '(')) {
            // Taken as "maj" only before a digit, a "(" or the end. Without that condition "madd9"
            // would become "majdd9" instead of "m" followed by "add9".
            out += "maj";
            i += 2;
        } else if (startsWithNoCase(s, i, "dim") || startsWithNoCase(s, i, "aug") || startsWithNoCase(s, i, "sus") ||
                   startsWithNoCase(s, i, "add") || startsWithNoCase(s, i, "dom")) {
            // Copied as a whole word, so that the capital M of "DIM" or "DOM" isn't taken for
            // "maj" by the next test.
            for (int k = 0; k < 3; ++k)
                out += static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + k])));
            i += 3;
        } else if (c == 'M') {
            // Here the case decides: "M7" becomes "maj7", while a small m is copied below and "m7"
            // stays minor.
            out += "maj";
            ++i;
        } else if (c == '-') {
            // "-7" gives "m7" and "7-5" gives "7b5". A "-" elsewhere, as in "7-", rejects the
            // whole suffix.
            if (i == 0)
                out += "m";
            else if (isDigit(s, i + 1))
                out += "b";
            else
                return std::nullopt;
            ++i;
        } else if (c == '+') {
            // "+7" gives "aug7" and "7+5" gives "7#5". In other places the sign is kept, because
            // aliases such as "7+" and "maj7+" hold it.
            if (i == 0)
                out += "aug";
            else if (isDigit(s, i + 1))
                out += "#";
            else
                out += "+";
            ++i;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '#' || c == '(' || c == ')' || c == '/' ||
                   c == '^') {
            // The "/" is let through for "6/9"; parseChord has already split off a slash that
            // introduces a bass.
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<std::int32_t> suffixType(std::string_view suffix)
{
    // A character that can't be normalised and a spelling missing from the table give the same
    // empty result. An empty suffix is valid and matches the first alias, major.
    const auto norm = normaliseSuffix(suffix);
    if (!norm) return std::nullopt;
    for (const Alias& a : kAliases)
        if (a.text == *norm) return a.type;
    return std::nullopt;
}

// A note letter with an optional accidental at the start of s; returns the characters used, 0 if none.
std::size_t readNote(std::string_view s, std::int32_t& pitch)
{
    // Semitones above C, indexed from A.
    static constexpr std::int32_t kLetters[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (s.empty()) return 0;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') return 0;
    // pitch is written only once the letter is known to be valid; when 0 is returned it keeps the
    // caller's value.
    pitch = kLetters[letter - 'A'];
    std::size_t used = 1;
    if (s.size() > 1 && s[1] == '#') {
        pitch += 1;
        used = 2;
    } else if (s.size() > 1 && (s[1] == 'b' || s[1] == 'B')) {
        // A "b" right after the letter is always taken as a flat, never as the start of the type.
        pitch -= 1;
        used = 2;
    } else if (s.substr(1, 3) == "\xE2\x99\xAF") {
        pitch += 1;
        // One byte for the letter and three for the UTF-8 sign.
        used = 4;
    } else if (s.substr(1, 3) == "\xE2\x99\xAD") {
        pitch -= 1;
        used = 4;
    }
    // Wraps at both ends: "Cb" gives -1 and becomes 11, "B#" gives 12 and becomes 0.
    pitch = (pitch + 12) % 12;
    return used;
}

std::string_view trim(std::string_view s)
{
    // Only the view shrinks; the result still points into the caller's text.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

const char* chordRootName(std::int32_t root)
{
    return (root >= 0 && root < 12) ? kRoots[root] : "";
}

const char* chordTypeName(std::int32_t type)
{
    // Major also has an empty name, so "" doesn't tell a caller that the type was out of range.
    return (type >= 0 && type < kChordTypeCount) ? kTypes[type] : "";
}

std::string chordName(std::int32_t root, std::int32_t type, std::int32_t bass)
{
    if (root < 0 || root > 11 || type < 0 || type >= kChordTypeCount) return {};
    std::string s = std::string(kRoots[root]) + kTypes[type];
    // A bass outside 0..11 is left out and doesn't make the name fail. Root 0, type 10 and bass 7
    // give "Cm7/G".
    if (bass >= 0 && bass < 12) s += std::string("/") + kRoots[bass];
    return s;
}

Chord parseChord(std::string_view text)
{
    const Chord none;
    text = trim(text);
    std::int32_t root = 0;
    const std::size_t used = readNote(text, root);
    if (used == 0) return none;
    const std::string_view rest = text.substr(used);

    // "C/Bb": a bass after the first "/"; when what follows is no note ("C6/9"), the "/" belongs
    // to the type.
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view bassText = rest.substr(slash + 1);
        std::int32_t bass = 0;
        const std::size_t bassUsed = readNote(bassText, bass);
        // The note must fill everything after the slash. In "C6/9" the "9" is no note, so control
        // falls through and "6/9" is looked up as a type.
        if (bassUsed > 0 && bassUsed == bassText.size()) {
            // Only the part before the slash is the type. For "C/G" it is empty, which gives C
            // major with bass 7.
            if (const auto type = suffixType(rest.substr(0, slash))) return Chord{root, *type, bass};
            return none;
        }
    }
    if (const auto type = suffixType(rest)) return Chord{root, *type, -1};
    return none;
}

} // namespace tq::names
