/*
 * Pins down the text, path, bit, event and drawing helpers of GlobalStuff, mostly through small
 * tables of input and expected output. The tables include the edge cases callers meet: blank text,
 * names without an extension and indexes out of range. The event tests first start the engine with
 * ObjectsInit and SmfInit, then read back events they added. The drawing tests paint into pictures
 * in memory and compare single pixels, so they need no window.
 */
#include "core_test_support.h"

#include "core/Errors.h"
#include "instruments/Instruments.h"

#include <QImage>

#include "platform/Graphics.h"
#include "platform/Picture.h"

using coretest::CoreTest;

namespace {

struct StringCase
{
    std::string in;
    std::string out;
};

} // namespace

using HelpersTest = CoreTest;

TEST_F(HelpersTest, PathWithSeparator)
{
    // Surrounding spaces are trimmed first, and a blank path stays empty instead of turning into
    // "/", which would name the root.
    const StringCase cases[] = {{"", ""},
                                {"   ", ""},
                                {"/Disk/Music", "/Disk/Music/"},
                                {"/Disk/Music/", "/Disk/Music/"},
                                {"  /a/b  ", "/a/b/"}};
    for (const auto& c : cases)
        EXPECT_EQ(GlobalStuff::PathWithSeparator(c.in), c.out) << "'" << c.in << "'";
    EXPECT_EQ(GlobalStuff::PathSeparator(), "/");
}

TEST_F(HelpersTest, FolderPathAndCleanFileName)
{
    EXPECT_EQ(GlobalStuff::FolderPath("/Disk/Music/song.mid"), "/Disk/Music/");
    EXPECT_EQ(GlobalStuff::FolderPath("song.mid"), "");
    // A slash, a backslash and a colon all separate, and the last one of any kind decides:
    // "a/b\c:d.mid" gives "d.mid". A path that ends in a separator has no file name.
    const StringCase clean[] = {{"/Disk/Music/song.mid", "song.mid"},
                                {"C:\\songs/x.mid", "x.mid"},
                                {"Disk:Music:song.mid", "song.mid"},
                                {"a/b\\c:d.mid", "d.mid"},
                                {"song.mid", "song.mid"},
                                {"/Disk/", ""}};
    for (const auto& c : clean)
        EXPECT_EQ(GlobalStuff::CleanFileName(c.in), c.out) << c.in;
}

TEST_F(HelpersTest, StripFileTypeAndFileExtension)
{
    // The cut is at the last dot of the whole text, wherever it stands: "/a.b/readme" becomes
    // "/a". A caller with a full path has to expect that.
    const StringCase strip[] = {{"song.mid", "song"},
                                {"archive.tar.gz", "archive.tar"},
                                {"readme", "readme"},
                                {".mid", ""},
                                {"/a.b/readme", "/a"}};
    for (const auto& c : strip)
        EXPECT_EQ(GlobalStuff::StripFileType(c.in), c.out) << c.in;
    // The result is in lower case and without the dot. Extensions of three or four letters are
    // recognised; the one-letter "a.b" gives an empty text.
    const StringCase ext[] = {{"SONG.MID", "mid"}, {"x.mid", "mid"},    {"abcd", ""},       {"pic.jpeg", "jpeg"},
                              {"a.b", ""},         {"song.mid", "mid"}, {"x.y.sty", "sty"}, {"longname", ""}};
    for (const auto& c : ext)
        EXPECT_EQ(GlobalStuff::FileExtension(c.in), c.out) << c.in;
}

TEST_F(HelpersTest, FileNameCorrectedExtension)
{
    struct Case
    {
        std::string name, ext, out;
    };
    // An existing three-letter extension is kept, even if it is not the wanted one: "song.sty"
    // stays. Four letters do not count as one here, so "song.midi" gets ".mid" added. Spaces
    // around the name are trimmed, and an empty name yields the bare extension.
    const Case cases[] = {
        {"  song  ", ".mid", "song.mid"},
        {"song.sty", ".mid", "song.sty"},
        {"ab", ".mid", "ab.mid"},
        {"song.midi", ".mid", "song.midi.mid"},
        {"/home/u/song", ".sng", "/home/u/song.sng"},
        // Two three-letter extensions: the last one is replaced by the type's own.
        {"song.mid.mid", ".mid", "song.mid.mid"},
        {"song.abc.def", ".mid", "song.abc.mid"},
        {"", ".lst", ".lst"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlobalStuff::FileNameCorrectedExtension(c.name, c.ext), c.out) << c.name;
}

TEST_F(HelpersTest, FileExistsAndIsCorrectFolder)
{
    // A missing item counts as a file that does not exist, and a folder counts as existing.
    EXPECT_FALSE(GlobalStuff::FileExists(std::nullopt));
    EXPECT_TRUE(GlobalStuff::FileExists(plat::FolderItem::FromPath(homePath_ + "/Documents")));
    EXPECT_FALSE(GlobalStuff::FileExists(plat::FolderItem::FromPath(homePath_ + "/none.mid")));

    const std::string root = homePath_ + "/Styles/";
    auto folder = [](const std::string& p) { return plat::FolderItem::FromPath(p); };
    // Only a direct child of the root is accepted, and a name ending in ".app" is refused. None of
    // these folders is made on disk, so the answer rests on the path alone.
    EXPECT_TRUE(GlobalStuff::IsCorrectFolder(root, folder(root + "Pop")));
    EXPECT_FALSE(GlobalStuff::IsCorrectFolder(root, folder(root + "Pop/Deeper")));
    EXPECT_FALSE(GlobalStuff::IsCorrectFolder(root, folder(root + "Thing.app")));
    EXPECT_FALSE(GlobalStuff::IsCorrectFolder(root, folder(homePath_ + "/Other/Pop")));
    EXPECT_FALSE(GlobalStuff::IsCorrectFolder(root, std::nullopt));
}

TEST_F(HelpersTest, ValueTexts)
{
    // Zero gets a plus sign as well.
    EXPECT_EQ(GlobalStuff::PlusMinString(0), "+0");
    EXPECT_EQ(GlobalStuff::PlusMinString(12), "+12");
    EXPECT_EQ(GlobalStuff::PlusMinString(-3), "-3");
    EXPECT_EQ(GlobalStuff::DoubleAmpersand("R&B"), "R&&B");
    EXPECT_EQ(GlobalStuff::DoubleAmpersand("&&"), "&&&&");
    EXPECT_EQ(GlobalStuff::DoubleAmpersand("Rock"), "Rock");

    struct Case
    {
        std::string text;
        int status;
        std::string out;
    };
    // For a status from 176 to 207, in MIDI the control and program changes on all 16 channels,
    // the text is cut at the dash: "7-Volume" gives "7", and "-x" gives nothing. 144 and 208 lie
    // outside that range and return the text whole.
    const Case cases[] = {
        {"7-Volume", 176, "7"}, {"7-Volume", 191, "7"}, {"7-Volume", 144, "7-Volume"}, {"12", 192, "12"},
        {"5-Piano", 207, "5"},  {"-x", 180, ""},        {"7-Volume", 208, "7-Volume"}};
    for (const auto& c : cases)
        EXPECT_EQ(GlobalStuff::CleanValue1(c.text, c.status), c.out) << c.text << " " << c.status;
}

TEST_F(HelpersTest, Bits)
{
    // Bits are numbered from the most significant one: bit 0 has the weight 128 and bit 7 the
    // weight 1. That is why clearing bit 7 of 255 gives 254.
    EXPECT_EQ(GlobalStuff::GetBit(128, 0), 1);
    EXPECT_EQ(GlobalStuff::GetBit(128, 7), 0);
    EXPECT_EQ(GlobalStuff::GetBit(1, 7), 1);
    // An index outside 0 to 7 reads as 0, and setting such a bit returns the value unchanged, as
    // with 5 and bit 9 below.
    EXPECT_EQ(GlobalStuff::GetBit(255, 8), 0);
    EXPECT_EQ(GlobalStuff::GetBit(255, -1), 0);
    EXPECT_EQ(GlobalStuff::SetBit(0, 0, 1), 128);
    EXPECT_EQ(GlobalStuff::SetBit(255, 7, 0), 254);
    EXPECT_EQ(GlobalStuff::SetBit(5, 9, 1), 5);
    EXPECT_EQ(GlobalStuff::SetBit(128, 0, 1), 128);
    // Sets and then clears each position, starting from no bits, mixed bits and all bits, so both
    // directions are tried whatever the bit was before.
    for (int bit = 0; bit < 8; ++bit)
        for (int v : {0, 0x5A, 255}) {
            const uint8_t set = GlobalStuff::SetBit(uint8_t(v), bit, 1);
            EXPECT_EQ(GlobalStuff::GetBit(set, bit), 1);
            EXPECT_EQ(GlobalStuff::GetBit(GlobalStuff::SetBit(set, bit, 0), bit), 0);
        }
}

TEST_F(HelpersTest, GetEventValue1ByStatus)
{
    ObjectsInit(4);
    SmfInit(0);
    // The byte E9 is an accented e in Windows ANSI and becomes the two bytes C3 A9 in UTF-8, so
    // the conversion can be told from a plain copy.
    const int32_t lyric = SmfAddEventNoPointer(0, 0, 5, 0, 0, 0, "caf\xE9");
    ASSERT_GE(lyric, 100);
    int32_t id = lyric;
    GlobalStuff::Unicode = false;
    const plat::EncodedString ansi = GlobalStuff::GetEventValue1(0, id);
    EXPECT_EQ(ansi.bytes, "caf\xE9");
    EXPECT_EQ(ansi.encoding, plat::Encoding::WindowsANSI);
    EXPECT_EQ(ansi.toUtf8(), "caf\xC3\xA9");
    // The event is the same as before; only the program-wide switch changes the encoding the text
    // is labelled with.
    GlobalStuff::Unicode = true;
    EXPECT_EQ(GlobalStuff::GetEventValue1(0, id).encoding, plat::Encoding::UTF8);

    const int32_t style = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, "/styles/pop.sty");
    ASSERT_GE(style, 100);
    id = style;
    // The Unicode switch is still on here, yet the path of a style event comes back with no
    // encoding claimed.
    const plat::EncodedString path = GlobalStuff::GetEventValue1(0, id);
    EXPECT_EQ(path.bytes, "/styles/pop.sty");
    EXPECT_EQ(path.encoding, plat::Encoding::Unknown);
}

TEST_F(HelpersTest, GetEventValue1OfVoiceEventsNamesTheMultiVoice)
{
    ObjectsInit(4);
    SmfInit(0);
    // The event's text holds the voice number; -1 stands for no voice and is shown as "none".
    int32_t none = SmfAddEventNoPointer(0, 0, -5, 0, 0, 0, "-1");
    ASSERT_GE(none, 100);
    EXPECT_EQ(GlobalStuff::GetEventValue1(0, none).bytes, "none");
    int32_t voice = SmfAddEventNoPointer(0, 0, -5, 0, 0, 0, "7");
    ASSERT_GE(voice, 100);
    char name[80] = {};
    // The expected name is asked from the engine, so the test does not depend on the wording of
    // its voice list.
    GetVoiceName(7, name);
    EXPECT_EQ(GlobalStuff::GetEventValue1(0, voice).bytes, std::string(name));
    EXPECT_EQ(GlobalStuff::MultiVoiceName(-1), "none");
}

TEST_F(HelpersTest, DrawRectLeavesLightEdgesAndWhiteForeColour)
{
    // Small cells are drawn from a picture kept for their size and colour, large rectangles directly: each is
    // drawn twice (the second time from what was kept), in two colours, and once through a clipped surface.
    struct Case
    {
        int w, h;
        plat::Color fill;
    };
    // The first two cases share a size and differ in colour, so a picture kept by size alone would
    // show the wrong fill in the second.
    for (const Case& c : {Case{10, 6, plat::Color(0, 0, 255)}, Case{10, 6, plat::Color(255, 0, 0)},
                          Case{300, 120, plat::Color(0, 0, 255)}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.fill.rgb());
        const plat::Color ground(10, 20, 30);
        plat::Picture pic(2 * c.w + 20, c.h + 10);
        plat::Graphics& g = pic.Graphics();
        g.ForeColor(ground);
        g.FillRect(0, 0, pic.Width(), pic.Height());
        // For a width of 10 the cells start at 2 and 15. The first ends at column 11, which leaves
        // column 12 as untouched ground for the check beside it.
        for (const int x : {2, c.w + 5}) {
            // An unusual colour is set before each draw, so the white found afterwards must have
            // been left by DrawRect, also when it draws from a kept picture.
            g.ForeColor(plat::Color(1, 2, 3));
            GlobalStuff::DrawRect(g, x, 1, c.w, c.h, c.fill);
            EXPECT_EQ(pic.Pixel(x, 1).rgb(), 0xDDDDDDu);                        // outer top-left corner
            EXPECT_EQ(pic.Pixel(x + c.w - 1, c.h).rgb(), 0xFFFFFFu);            // outer bottom-right corner
            EXPECT_EQ(pic.Pixel(x + c.w - 1, 3).rgb(), 0xFFFFFFu);              // right edge
            EXPECT_EQ(pic.Pixel(x + c.w - 2, 3).rgb(), 0xBBBBBBu);              // inner right line
            EXPECT_EQ(pic.Pixel(x + 1, 3).rgb(), 0x999999u);                    // inner left line
            EXPECT_EQ(pic.Pixel(x + c.w / 2, c.h / 2 + 1).rgb(), c.fill.rgb()); // fill
            EXPECT_EQ(pic.Pixel(x + c.w, 3), ground) << "nothing beside it";
            EXPECT_EQ(g.ForeColor().rgb(), 0xFFFFFFu);
        }
        // Through a surface clipped to the cell's left half, its origin at the clip.
        plat::Picture clipped(c.w + 10, c.h + 10);
        clipped.Graphics().ForeColor(ground);
        clipped.Graphics().FillRect(0, 0, clipped.Width(), clipped.Height());
        // With a width of 10 the clip covers columns 3 to 7. The cell is drawn at 0, 0 of the
        // clipped surface and lands at 3, 2 of the picture, so column 7 shows the fill and column
        // 8 must keep the ground.
        const std::unique_ptr<plat::Graphics> half = clipped.Graphics().Clip(3, 2, c.w / 2, c.h);
        GlobalStuff::DrawRect(*half, 0, 0, c.w, c.h, c.fill);
        EXPECT_EQ(clipped.Pixel(3, 2).rgb(), 0xDDDDDDu);
        EXPECT_EQ(clipped.Pixel(4, 4).rgb(), 0x999999u);
        EXPECT_EQ(clipped.Pixel(3 + c.w / 2 - 1, 2 + c.h / 2).rgb(), c.fill.rgb());
        EXPECT_EQ(clipped.Pixel(3 + c.w / 2, 2 + c.h / 2), ground) << "clipped off";
        EXPECT_EQ(clipped.Pixel(2, 2), ground) << "left of the origin";
    }
}

TEST_F(HelpersTest, DrawStringCenteredStartsAWideTextAtX)
{
    plat::Picture narrow(200, 40);
    plat::Picture reference(200, 40);
    const std::string text = "A rather long text for a narrow cell";
    // The text is wider than the 30 pixels of the cell, so plain centring would give a start left
    // of 10. The reference draws at 10 itself, and all 8000 pixels have to agree.
    GlobalStuff::DrawStringCentered(text, narrow.Graphics(), 10, 20, 30);
    reference.Graphics().DrawString(text, 10, 20, 30, true);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ(narrow.Pixel(x, y), reference.Pixel(x, y)) << x << "," << y;
}
