/*
 * Checks that chord names and their numbers convert both ways: a root from 0 to 11, a type from 0
 * to 33 and a bass, -1 for none. Tables of texts test the parser on its own, then names composed
 * from numbers are parsed back, and at the end the same conversions run through the C calls with
 * their buffers and return codes. The type numbers tie these parts together: the position of a
 * type in the name table must agree with the number the parser returns.
 */
#include "engine/names/Chords.h"
#include "engine/tqseq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

using tq::names::Chord;
using tq::names::parseChord;

namespace {

// One spelling and what it must parse to. Many spellings share one result, which is how the table
// shows that they mean the same chord.
struct ChordCase
{
    const char* text;
    // Root, type and bass in this order, with notes counted in semitones from C: Am7/G is 9, 10,
    // 7. A root of -1 marks a text that must be refused.
    Chord expected;
};

// Types by number: 0 major, 1 6, 2 maj7, 3 maj7(#11), 4 add9, 5 maj9, 6 6(9), 7 aug, 8 m, 9 m6, 10 m7,
// 11 m7b5, 12 m(9), 13 m9, 14 m7(11), 15 mMaj7, 16 mMaj7(9), 17 dim, 18 dim7, 19 7, 20 7sus4, 21 7b5,
// 22 9, 23 7(#11), 24 7(13), 25 7(b9), 26 7(b13), 27 7(#9), 28 maj7aug, 29 7aug, 30 1+8, 31 1+5,
// 32 sus4, 33 1+2+5.
const ChordCase kValid[] = {
    // The chord finder's examples
    {"C#m7", {1, 10, -1}},
    {"Bbmaj7", {10, 2, -1}},
    {"Cm7b5", {0, 11, -1}},
    {"Am(9)", {9, 12, -1}},
    {"C/Bb", {0, 0, 10}},
    // Bare roots with accidentals
    {"C", {0, 0, -1}},
    {"F#", {6, 0, -1}},
    {"Bb", {10, 0, -1}},
    {"Eb", {3, 0, -1}},
    {"EB", {3, 0, -1}}, // as the chord-sheet transposition reads it
    {"Cb", {11, 0, -1}},
    {"B#", {0, 0, -1}},
    {"E#", {5, 0, -1}},
    {"Fb", {4, 0, -1}},
    {"a", {9, 0, -1}},
    {"G\xE2\x99\xAF", {8, 0, -1}}, // sharp sign
    {"D\xE2\x99\xAD"
     "m",
     {1, 8, -1}}, // flat sign
    // Major
    {"CM", {0, 0, -1}},
    {"Cmaj", {0, 0, -1}},
    {"CMaj", {0, 0, -1}},
    {"Cmajor", {0, 0, -1}},
    // Minor spellings
    {"Cm", {0, 8, -1}},
    {"Cmin", {0, 8, -1}},
    {"Cmi", {0, 8, -1}},
    {"C-", {0, 8, -1}},
    {"CMIN", {0, 8, -1}},
    {"Cminor", {0, 8, -1}},
    {"C-7", {0, 10, -1}},
    {"Cmin7", {0, 10, -1}},
    {"Cmi7", {0, 10, -1}},
    {"Cm6", {0, 9, -1}},
    {"Cm9", {0, 13, -1}},
    {"Cm7(9)", {0, 13, -1}},
    {"Cm11", {0, 14, -1}},
    {"Cm7(11)", {0, 14, -1}},
    {"Cmadd9", {0, 12, -1}},
    // Major seventh spellings
    {"Cmaj7", {0, 2, -1}},
    {"CM7", {0, 2, -1}},
    {"CMAJ7", {0, 2, -1}},
    {"CMa7", {0, 2, -1}},
    {"C\xCE\x94", {0, 2, -1}}, // triangle, UTF-8
    {"C\xCE\x94"
     "7",
     {0, 2, -1}},
    {"C\xE2\x88\x86", {0, 2, -1}}, // increment sign
    {"C^7", {0, 2, -1}},
    {"Cmaj9", {0, 5, -1}},
    {"Cmaj7(9)", {0, 5, -1}},
    {"C\xCE\x94"
     "9",
     {0, 5, -1}},
    {"Cmaj7(#11)", {0, 3, -1}},
    {"Cmaj7#11", {0, 3, -1}},
    // Sixths and added ninths
    {"C6", {0, 1, -1}},
    {"Cadd9", {0, 4, -1}},
    {"C(9)", {0, 4, -1}},
    {"C(add9)", {0, 4, -1}},
    {"C6(9)", {0, 6, -1}},
    {"C6/9", {0, 6, -1}},
    {"C69", {0, 6, -1}},
    // Half-diminished and diminished
    {"C\xC3\xB8", {0, 11, -1}}, // slashed o, UTF-8
    {"C\xC3\xB8"
     "7",
     {0, 11, -1}},
    {"C\xF8", {0, 11, -1}}, // slashed o, single-byte code page
    {"Cm7(b5)", {0, 11, -1}},
    {"Cmi7b5", {0, 11, -1}},
    {"C-7b5", {0, 11, -1}},
    {"Cm7-5", {0, 11, -1}},
    {"Cdim", {0, 17, -1}},
    {"Co", {0, 17, -1}},
    {"C\xC2\xB0", {0, 17, -1}}, // degree sign, UTF-8
    {"C\xB0", {0, 17, -1}},     // degree sign, single-byte code page
    {"Cdim7", {0, 18, -1}},
    {"C\xC2\xB0"
     "7",
     {0, 18, -1}},
    {"Co7", {0, 18, -1}},
    // Augmented
    {"Caug", {0, 7, -1}},
    {"C+", {0, 7, -1}},
    {"C#5", {1, 31, -1}}, // C sharp power chord, not C(#5)
    {"C(#5)", {0, 7, -1}},
    {"C7aug", {0, 29, -1}},
    {"C7#5", {0, 29, -1}},
    {"C+7", {0, 29, -1}},
    {"Caug7", {0, 29, -1}},
    {"C7+", {0, 29, -1}},
    {"Cmaj7aug", {0, 28, -1}},
    {"Cmaj7#5", {0, 28, -1}},
    {"C+maj7", {0, 28, -1}},
    // Minor-major
    {"CmMaj7", {0, 15, -1}},
    {"CmM7", {0, 15, -1}},
    {"Cm(maj7)", {0, 15, -1}},
    {"CminMaj7", {0, 15, -1}},
    {"C-maj7", {0, 15, -1}},
    {"CmMaj7(9)", {0, 16, -1}},
    {"CmMaj9", {0, 16, -1}},
    // Dominants
    {"C7", {0, 19, -1}},
    {"C9", {0, 22, -1}},
    {"C7(9)", {0, 22, -1}},
    {"C13", {0, 24, -1}},
    {"C7(13)", {0, 24, -1}},
    {"C7b9", {0, 25, -1}},
    {"C7(b9)", {0, 25, -1}},
    {"C7-9", {0, 25, -1}},
    {"C7#9", {0, 27, -1}},
    {"C7(#9)", {0, 27, -1}},
    {"C7+9", {0, 27, -1}},
    {"C7#11", {0, 23, -1}},
    {"C7(#11)", {0, 23, -1}},
    {"C7b13", {0, 26, -1}},
    {"C7(b13)", {0, 26, -1}},
    {"C7b5", {0, 21, -1}},
    {"C7-5", {0, 21, -1}},
    // Suspended and reduced
    {"Csus4", {0, 32, -1}},
    {"Csus", {0, 32, -1}},
    {"CSUS4", {0, 32, -1}},
    {"C7sus4", {0, 20, -1}},
    {"C7sus", {0, 20, -1}},
    {"Csus2", {0, 33, -1}},
    {"C2", {0, 33, -1}},
    {"C1+2+5", {0, 33, -1}},
    {"C1+5", {0, 31, -1}},
    {"C5", {0, 31, -1}},
    {"C1+8", {0, 30, -1}},
    // Slash basses
    {"Am7/G", {9, 10, 7}},
    {"F#m7b5/C", {6, 11, 0}},
    {"Bb/D", {10, 0, 2}},
    {"Ebmaj7/Bb", {3, 2, 10}},
    {"C/C", {0, 0, 0}},
    {"D/f#", {2, 0, 6}},
    {"C6/9/E", {-1, 0, -1}}, // only one "/" bass; "6/9/E" is nothing known
    // Surrounding blanks
    {"  Dm7 ", {2, 10, -1}},
    {"G7\r\n", {7, 19, -1}},
};

// These texts come close to a chord: a blank inside, a slash with no bass or with too much behind
// it, a suffix given twice, an unclosed bracket, and a UTF-8 character cut off after its first
// byte. The parser has to use up the whole text; a valid beginning such as Cmaj7 is not enough.
const char* const kInvalid[] = {"",       " ",     "(none)", "(none)m7", "(none)/C",  "H",    "H7",      "X",
                                "N.C.",   "1",     "m7",     "/C",       "#",         "Cxyz", "C m7",    "C/",
                                "C/H",    "C/Bbb", "C/Cm",   "Cmaj7/",   "C7sus4sus", "C--",  "Cm7b5b5", "Cmaj7\xC3",
                                "C9sus4", "Ch",    "C\x01",  "C+-",      "C7(",       "Caug9"};

} // namespace

TEST(ChordText, ValidTextsGiveRootTypeAndBass)
{
    for (const ChordCase& c : kValid) {
        const Chord got = parseChord(c.text);
        EXPECT_EQ(got.root, c.expected.root) << "'" << c.text << "'";
        // With no root, type and bass say nothing about the text, so they are not compared here.
        // The next test pins down their values for refused texts.
        if (c.expected.root >= 0) {
            EXPECT_EQ(got.type, c.expected.type) << "'" << c.text << "'";
            EXPECT_EQ(got.bass, c.expected.bass) << "'" << c.text << "'";
        }
    }
}

TEST(ChordText, TextsThatNameNoChordGiveANegativeRoot)
{
    for (const char* text : kInvalid) {
        const Chord got = parseChord(text);
        EXPECT_LT(got.root, 0) << "'" << text << "'";
        // A refused text must not leave half a result: even for C/H, where the root is readable,
        // type and bass come back as 0 and -1.
        EXPECT_EQ(got.type, 0) << "'" << text << "'";
        EXPECT_EQ(got.bass, -1) << "'" << text << "'";
    }
}

TEST(ChordNames, RootNamesAreDistinctAndParseBack)
{
    for (int r = 0; r < 12; ++r) {
        const std::string name = tq::names::chordRootName(r);
        ASSERT_FALSE(name.empty());
        EXPECT_LE(name.size(), 2u);
        // A root name alone reads as the major chord, type 0, because that type has an empty name.
        EXPECT_EQ(parseChord(name), (Chord{r, 0, -1})) << name;
        // Comparing with the smaller numbers only is enough to cover each pair once.
        for (int other = 0; other < r; ++other)
            EXPECT_NE(name, tq::names::chordRootName(other));
    }
    EXPECT_STREQ(tq::names::chordRootName(0), "C");
    // Out of range gives an empty string and not a null pointer, so the result can be put straight
    // into a std::string.
    EXPECT_STREQ(tq::names::chordRootName(-1), "");
    EXPECT_STREQ(tq::names::chordRootName(12), "");
}

// Every text the chord chooser can compose (root, type name, "/" bass) reads back to its numbers.
TEST(ChordNames, EveryComposedTextParsesBack)
{
    for (int type = 0; type < tq::names::kChordTypeCount; ++type) {
        for (int root = 0; root < 12; ++root) {
            // Starting at -1 adds the chord without a bass, 34 * 12 * 13 = 5304 texts in total. A
            // bass equal to the root is included and must survive: C/C is 0, 0, 0 and not 0, 0,
            // -1.
            for (int bass = -1; bass < 12; ++bass) {
                std::string text = tq::names::chordRootName(root);
                text += tq::names::chordTypeName(type);
                if (bass >= 0) text += std::string("/") + tq::names::chordRootName(bass);
                // chordName must build the same text as the separate parts, so callers may use
                // either way.
                EXPECT_EQ(text, tq::names::chordName(root, type, bass));
                EXPECT_EQ(parseChord(text), (Chord{root, type, bass})) << text;
            }
        }
    }
}

TEST(ChordNames, TypeNamesAreDistinctAndOnlyMajorIsEmpty)
{
    EXPECT_STREQ(tq::names::chordTypeName(0), "");
    for (int t = 1; t < tq::names::kChordTypeCount; ++t) {
        const std::string name = tq::names::chordTypeName(t);
        EXPECT_FALSE(name.empty()) << t;
        // The 2 is the longest root and the 3 a slash with the longest bass. A name may have 14
        // characters: 14 + 2 + 3 = 19, and the terminating zero fills the 20th byte.
        EXPECT_LT(name.size() + 2 + 3, 20u) << name; // fits the dashboard's 20-byte chord field with a bass
        for (int other = 0; other < t; ++other)
            EXPECT_NE(name, tq::names::chordTypeName(other));
    }
    EXPECT_STREQ(tq::names::chordTypeName(34), "");
    EXPECT_STREQ(tq::names::chordTypeName(-1), "");
    // One number out of range empties the whole name; no text with only the valid part is
    // returned.
    EXPECT_EQ(tq::names::chordName(12, 0, -1), "");
    EXPECT_EQ(tq::names::chordName(0, 34, -1), "");
}

// The names of the style-file chord table read as the same types.
TEST(ChordNames, StyleFileTypeNamesParse)
{
    // The position in this list is the type number. If kChordTypeCount grows, a name has to be
    // added here as well: a missing entry would be a null pointer, which must not be added to a
    // std::string.
    const char* const styleNames[tq::names::kChordTypeCount] = {
        "Maj",   "Maj6",    "Maj7",   "Maj7(#11)", "Maj(9)",  "Maj7(9)",  "Maj6(9)", "aug",        "min",
        "min6",  "min7",    "min7b5", "min(9)",    "min7(9)", "min7(11)", "minMaj7", "minMaj7(9)", "dim",
        "dim7",  "7th",     "7sus4",  "7b5",       "7(9)",    "7(#11)",   "7(13)",   "7(b9)",      "7(b13)",
        "7(#9)", "Maj7aug", "7aug",   "1+8",       "1+5",     "sus4",     "1+2+5"};
    for (int t = 0; t < tq::names::kChordTypeCount; ++t)
        EXPECT_EQ(parseChord(std::string("D") + styleNames[t]), (Chord{2, t, -1})) << styleNames[t];
}

// The song player's chord-word check deletes these tokens, each once, from the lower-cased suffix; a
// word is a chord when nothing is left. Every name the engine gives must pass it.
TEST(ChordNames, EngineNamesPassTheSongPlayersChordWordCheck)
{
    // The order matters, since each token is removed once and longer ones must come before their
    // parts. From "#m7b5" go "b5", "7", "m" and "#" in turn, and nothing is left. With "b" ahead
    // of "b5" a 5 would remain, and with "m" ahead of "maj" the letters "aj".
    const char* const tokens[] = {"maj",   "dim",  "aug",  "sus4",  "1+8",  "1+5",  "1+2+5", "add",
                                  "(#11)", "(#9)", "(b9)", "(b13)", "(13)", "(11)", "(9)",   "b5",
                                  "9",     "7",    "6",    "m",     "#",    "b"};
    for (int root = 0; root < 12; ++root) {
        for (int type = 0; type < tq::names::kChordTypeCount; ++type) {
            const std::string name = tq::names::chordName(root, type, -1);
            // Only the root's letter is cut off; its sharp or flat stays in the suffix and is
            // taken by the last two tokens. An empty name would make substr throw.
            std::string suffix = name.substr(1);
            std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            for (const char* t : tokens) {
                const auto at = suffix.find(t);
                if (at != std::string::npos) suffix.erase(at, std::string(t).size());
            }
            EXPECT_EQ(suffix, "") << name;
        }
    }
}

// ---- Through the C interface ----

TEST(ChordApi, TextToNumbersWritesAllThree)
{
    // No valid result is -9, so a number the call forgets to write shows up at once.
    std::int32_t root = -9, type = -9, bass = -9;
    EXPECT_EQ(ChordTextToNumbers("F#m7b5/C", &root, &type, &bass), 0);
    EXPECT_EQ(root, 6);
    EXPECT_EQ(type, 11);
    EXPECT_EQ(bass, 0);
    // The variables still hold the bass of the chord before, so -1 here proves that a missing bass
    // is written and not just skipped.
    EXPECT_EQ(ChordTextToNumbers("Am(9)", &root, &type, &bass), 0);
    EXPECT_EQ(root, 9);
    EXPECT_EQ(type, 12);
    EXPECT_EQ(bass, -1);
    // A bass after "(none)" does not rescue the text, and a word that only contains chord letters
    // is refused too.
    for (const char* none : {"", "(none)", "(none)7/C", "Hello"}) {
        EXPECT_EQ(ChordTextToNumbers(none, &root, &type, &bass), -1) << none;
        EXPECT_LT(root, 0) << none;
    }
    EXPECT_EQ(ChordTextToNumbers(nullptr, &root, &type, &bass), -1);
    EXPECT_LT(root, 0);
}

TEST(ChordApi, RootAndTypeNamesAsTheChordChooserComposesThem)
{
    char rootName[512], typeName[512], bassName[512];
    for (int r = 0; r < 12; ++r) {
        ASSERT_EQ(ChordNoteA(r, rootName), 0);
        for (int t = 1; t < 34; ++t) {
            ASSERT_EQ(ChordTypeA(t, typeName), 0);
            // The bass is derived from root and type to avoid a third loop. As the type runs from
            // 1 to 33, each root still meets all 12 basses: root 9 with type 10 gives 19 % 12 = 7,
            // a G.
            const int b = (r + t) % 12;
            ChordNoteA(b, bassName);
            const std::string text = std::string(rootName) + typeName + "/" + bassName;
            std::int32_t root = -9, type = -9, bass = -9;
            ChordTextToNumbers(text.c_str(), &root, &type, &bass);
            EXPECT_EQ(root, r) << text;
            EXPECT_EQ(type, t) << text;
            EXPECT_EQ(bass, b) << text;
        }
    }
    // Type 0 is left out of the loop and checked here: its empty name is a success with return
    // value 0. Type 34 below gives an empty name as well, but returns -1.
    EXPECT_EQ(ChordTypeA(0, typeName), 0);
    EXPECT_STREQ(typeName, "");
    EXPECT_EQ(ChordNoteA(12, rootName), -1);
    EXPECT_STREQ(rootName, "");
    EXPECT_EQ(ChordTypeA(34, typeName), -1);
    EXPECT_STREQ(typeName, "");
}

// The chord-sheet transposition: the root text alone, moved by a semitone and named again.
TEST(ChordApi, TranspositionOfRootTextsWraps)
{
    // The pairs cover the wrap from B to C, both readings of E flat, and the spelling of the
    // answer: a semitone above A is named Bb and not A#.
    const std::pair<const char*, const char*> up[] = {{"C", "C#"}, {"B", "C"},  {"Eb", "E"}, {"EB", "E"},
                                                      {"F#", "G"}, {"Bb", "B"}, {"A", "Bb"}};
    for (const auto& [from, to] : up) {
        std::int32_t note = -1, type = 0, bass = 0;
        ChordTextToNumbers(from, &note, &type, &bass);
        ASSERT_GE(note, 0) << from;
        // The modulo keeps the root in 0 to 11: B is 11, and 12 % 12 gives 0, a C. Without it
        // ChordNoteA would get 12 and return an empty name.
        note = (note + 1) % 12;
        char name[512];
        ChordNoteA(note, name);
        EXPECT_STREQ(name, to) << from;
    }
}
