/*
 * Checks how text passes between the UTF-8 of the edit fields and the single bytes of the engine.
 * ConvertInit fills the table, Convert turns field text into bytes, and Encode attaches an
 * encoding to bytes without touching them. The global Unicode flag switches both, so each test
 * that converts sets it first.
 */
#include "core_test_support.h"

#include "remote/Ghost.h"

using coretest::CoreTest;

using TextConversionTest = CoreTest;

TEST_F(TextConversionTest, UnicodeOnLeavesTextsAlone)
{
    GlobalStuff::Unicode = true;
    GlobalStuff::ConvertInit();
    // The literal is split because a hex escape takes every hex digit after it: the 5 would
    // otherwise join \xAC.
    const std::string text = "caf\xC3\xA9 \xE2\x82\xAC"
                             "5 \xCE\xB1";
    EXPECT_EQ(GlobalStuff::Convert(text), text);
    const plat::EncodedString e = GlobalStuff::Encode(text);
    EXPECT_EQ(e.bytes, text);
    EXPECT_EQ(e.encoding, plat::Encoding::UTF8);
}

TEST_F(TextConversionTest, TableHoldsWhatTheFieldsMakeOfEachCharacter)
{
    GlobalStuff::ConvertInit();
    EXPECT_EQ(GlobalStuff::ConvertTable[0], "\xE2\x82\xAC"); // euro sign
    // Entry i belongs to byte 128 + i, so 0xE9 is found at index 105.
    EXPECT_EQ(GlobalStuff::ConvertTable[0xE9 - 128], "\xC3\xA9");
    for (int i = 0; i < 128; ++i)
        EXPECT_FALSE(GlobalStuff::ConvertTable[i].empty()) << "entry " << i;
    EXPECT_EQ(GlobalStuff::ConvertTable[128], "");
}

TEST_F(TextConversionTest, EditedTextBecomesSingleBytes)
{
    GlobalStuff::ConvertInit();
    GlobalStuff::Unicode = false;
    EXPECT_EQ(GlobalStuff::Convert("plain ASCII 123"), "plain ASCII 123");
    EXPECT_EQ(GlobalStuff::Convert("caf\xC3\xA9 \xE2\x82\xAC"
                                   "5"),
              std::string("\x63\x61\x66\xE9\x20\x80\x35"));
    // A Greek letter has no Windows ANSI form: dropped, its neighbours stay.
    EXPECT_EQ(GlobalStuff::Convert("a\xCE\xB1"
                                   "b"),
              "ab");
    // An incomplete sequence at the end is dropped byte by byte.
    EXPECT_EQ(GlobalStuff::Convert("ok\xC3"), "ok");
    // Two of the euro sign's three bytes, both dropped.
    EXPECT_EQ(GlobalStuff::Convert("ok\xE2\x82"), "ok");
}

TEST_F(TextConversionTest, EveryWindowsAnsiCharacterRoundTrips)
{
    GlobalStuff::ConvertInit();
    GlobalStuff::Unicode = false;
    std::string all;
    // Starts at 1, leaving the zero byte out.
    for (int b = 1; b < 256; ++b)
        all += char(b);
    // Engine bytes declared, shown (as the field holds them), edited back: the same bytes.
    const std::string shown = GlobalStuff::Encode(all).toUtf8();
    EXPECT_EQ(GlobalStuff::Convert(shown), all);
    // Each upper byte again on its own, so that a failure names the byte.
    for (int b = 128; b < 256; ++b) {
        const std::string one(1, char(b));
        EXPECT_EQ(GlobalStuff::Convert(GlobalStuff::Encode(one).toUtf8()), one) << "byte " << b;
    }
}

TEST_F(TextConversionTest, EncodeDeclaresWithoutChangingBytes)
{
    GlobalStuff::Unicode = false;
    const plat::EncodedString e = GlobalStuff::Encode("\xE9t\xE9");
    EXPECT_EQ(e.bytes, "\xE9t\xE9");
    EXPECT_EQ(e.encoding, plat::Encoding::WindowsANSI);
    EXPECT_EQ(e.toUtf8(), "\xC3\xA9t\xC3\xA9");
}
