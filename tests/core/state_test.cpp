/*
 * Pins down the values the global state starts with, the sizes of its arrays, and what
 * ResetToDefaults and InitKeyChords make of it. The tests use the common fixture without any
 * set-up of their own and count on finding the defaults when they begin, although some of them
 * change the globals. A default changed on purpose in the program has to be changed here too.
 */
#include "core_test_support.h"

#include "core/CKeyChord.h"
#include "instruments/Instruments.h"
#include "style_tools/CTemplatePart.h"

using coretest::CoreTest;

using StateTest = CoreTest;

TEST_F(StateTest, FreshStateHoldsTheDefaults)
{
    using namespace GlobalStuff;
    EXPECT_EQ(ClipBoardId, -1);
    EXPECT_EQ(foreGroundWindow, -1);
    EXPECT_EQ(KeyChordDown, -1);
    EXPECT_EQ(PickedPatch, -1);
    EXPECT_EQ(SaveCurrentStyleId, -1);
    EXPECT_EQ(PickedNoteLength, 4);
    EXPECT_EQ(TicksPerQuarterNote, 480);
    EXPECT_TRUE(Unicode);
    EXPECT_TRUE(bListEvents);
    EXPECT_TRUE(bPauseDrumloop);
    EXPECT_EQ(KaraokeWallpaper, 1);
    EXPECT_FALSE(SaveUnicode);
    EXPECT_EQ(SaveFontName, "");
    EXPECT_EQ(KaraokeFontName, "Comic Sans MS");
    EXPECT_EQ(ProductCode, 0);
    EXPECT_EQ(ProductName, "Varnolo v11.0");
    EXPECT_EQ(ProductNameShort, "vrn");
    EXPECT_EQ(BufSize, 50);
    EXPECT_EQ(hWndSequencer, -1);
    // Starts with no value at all, which is different from holding an empty one.
    EXPECT_FALSE(fDocuments.has_value());
    EXPECT_EQ(LogFile, nullptr);
}

TEST_F(StateTest, ViewGeometryDefaults)
{
    using namespace GlobalStuff;
    // The four expected numbers and the four in `actual` follow the same order: top, left, width,
    // height. The globals are copied when the table is built, so later changes to them would not
    // be seen by the loop.
    struct Row
    {
        const char* view;
        int top, left, width, height;
        int actual[4];
    };
    const Row rows[] = {
        {"Sequencer", 50, 200, 830, 490, {SequencerTop, SequencerLeft, SequencerWidth, SequencerHeight}},
        {"SeqArranger", 50, 5, 700, 300, {SeqArrangerTop, SeqArrangerLeft, SeqArrangerWidth, SeqArrangerHeight}},
        {"SeqEventList",
         150,
         100,
         500,
         500,
         {seqEventListTop, seqEventListLeft, seqEventListWidth, seqEventListHeight}},
        {"SeqRoll", 250, 200, 800, 400, {seqRollTop, seqRollLeft, seqRollWidth, seqRollHeight}},
        {"SeqStaff", 350, 300, 800, 500, {seqStaffTop, seqStaffLeft, seqStaffWidth, seqStaffHeight}},
        {"SeqKaraoke", 450, 400, 600, 400, {SeqKaraokeTop, SeqKaraokeLeft, SeqKaraokeWidth, SeqKaraokeHeight}},
        {"Live", 50, 50, 960, 650, {LiveTop, LiveLeft, LiveWidth, LiveHeight}},
        {"MultiVoiceDefinition",
         200,
         200,
         745,
         545,
         {MultivoiceDefinitionTop, MultivoiceDefinitionLeft, MultivoiceDefinitionWidth, MultivoiceDefinitionHeight}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.actual[0], r.top) << r.view;
        EXPECT_EQ(r.actual[1], r.left) << r.view;
        EXPECT_EQ(r.actual[2], r.width) << r.view;
        EXPECT_EQ(r.actual[3], r.height) << r.view;
    }
}

TEST_F(StateTest, ArraysHaveOneElementBeyondTheUsedOnes)
{
    using namespace GlobalStuff;
    // A size of 21 means the indexes 0 to 20 are valid. The checks further down read the last
    // element of some of these arrays, at index 20, 16, 128 and 4, and expect it to be there but
    // empty.
    EXPECT_EQ(KeyChord.size(), 21u);
    EXPECT_EQ(SeqChannel.size(), 17u);
    EXPECT_EQ(TemplatePart.size(), 17u);
    EXPECT_EQ(ConvertTable.size(), 129u);
    EXPECT_EQ(VstFile.size(), 5u);
    EXPECT_EQ(VstName.size(), 5u);
    EXPECT_EQ(InsBank.size(), 1001u);
    EXPECT_EQ(InsPatches.size(), 10001u);
    EXPECT_EQ(SequencerKeyDown.size(), 129u);
    EXPECT_EQ(LiveControlKeyDown.size(), 129u);
    EXPECT_EQ(KeyChord[20], nullptr);
    EXPECT_EQ(SeqChannel[16], nullptr);
    EXPECT_EQ(ConvertTable[128], "");
    EXPECT_EQ(VstFile[4], "");
    // The first index past the end: 1001 elements end at index 1000. at() checks the index and
    // throws, where operator[] need not. The cast only discards the result.
    EXPECT_THROW((void)InsBank.at(1001), std::out_of_range);
    EXPECT_THROW((void)SequencerKeyDown.at(129), std::out_of_range);
}

TEST_F(StateTest, DefaultColoursSplitIntoTheirComponents)
{
    using namespace GlobalStuff;
    struct Row
    {
        plat::Color colour;
        int r, g, b;
    };
    const Row rows[] = {{KaraokeColorLyrics, 0x66, 0xCC, 0xEE},
                        {KaraokeColorChords, 0x80, 0x80, 0xFF},
                        {KaraokeColorSung, 255, 68, 68},
                        {KaraokeColorBackground, 0xD0, 0xD0, 0xD0}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.colour.r, r.r);
        EXPECT_EQ(r.colour.g, r.g);
        EXPECT_EQ(r.colour.b, r.b);
    }
    // Red is in the highest byte and blue in the lowest: 255, 68, 68 is FF, 44, 44 in hexadecimal.
    EXPECT_EQ(KaraokeColorSung.rgb(), 0xFF4444u);
}

TEST_F(StateTest, ResetPutsChangedValuesBack)
{
    GlobalStuff::PickedNoteLength = 16;
    GlobalStuff::ProductName = "x";
    // An object in one slot shows that the reset also empties the arrays and does not only restore
    // the plain values.
    GlobalStuff::KeyChord[3] = std::make_shared<CKeyChord>();
    GlobalStuff::ResetToDefaults();
    EXPECT_EQ(GlobalStuff::PickedNoteLength, 4);
    EXPECT_EQ(GlobalStuff::ProductName, "Varnolo v11.0");
    EXPECT_EQ(GlobalStuff::KeyChord[3], nullptr);
}

TEST_F(StateTest, InitKeyChordsMakesTwentyKeysWithTheirCodes)
{
    GlobalStuff::InitKeyChords();
    // The position in this table is the index in KeyChord, so the order matters. The last two
    // chords, 18 and 19, are made like the others but have -1 as their code.
    const int codes[20] = {122, 120, 99,  118, 96,  97,  98,  100, 101, 109,
                           103, 111, 114, 117, 115, 119, 116, 121, -1,  -1};
    for (int i = 0; i < 20; ++i) {
        // An ASSERT, because the lines below go through the pointer and would crash on an empty
        // slot.
        ASSERT_NE(GlobalStuff::KeyChord[i], nullptr) << i;
        EXPECT_EQ(GlobalStuff::KeyChord[i]->KeyCode, codes[i]) << i;
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(GlobalStuff::KeyChord[i]->Key[k], -1);
        EXPECT_FALSE(GlobalStuff::KeyChord[i]->IsDown);
    }
    // Twenty chords fill the indexes 0 to 19; the extra element at the end stays empty.
    EXPECT_EQ(GlobalStuff::KeyChord[20], nullptr);
}
