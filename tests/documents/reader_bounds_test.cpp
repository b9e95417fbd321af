// Every document reader refuses a file far beyond what its format can hold, with a message, before it reads it.

#include "documents_test_support.h"

#include "documents/SafeSave.h"

#include <filesystem>
#include <functional>

namespace {

using namespace GlobalStuff;

class ReaderBoundsTest : public doctest::DocumentsTest
{
  protected:
    // A sparse file of the given size that starts with the bytes.
    std::string sparseFile(const std::string& name, const std::string& start, std::int64_t size)
    {
        // The name is appended to data_ with no separator, so data_ has to end in one.
        const std::string path = data_ + name;
        doctest::writeFile(path, start);
        // resize_file grows the file with zero bytes that take no disk space where the file system
        // supports holes, so even the 256 MiB cases cost little time and space.
        std::filesystem::resize_file(path, std::uintmax_t(size));
        return path;
    }
};

struct Case
{
    const char* name;
    std::int64_t limit;
    const char* start;    // the file's first bytes, as a real file of the kind would start
    const char* kindText; // what the message calls the file
    // Calls the reader and also checks that nothing came of the file, because each reader reports
    // a refusal in its own way.
    std::function<void(const plat::FolderItem&)> read;
};

} // namespace

TEST_F(ReaderBoundsTest, AFileFarBeyondItsFormatIsRefusedWithAMessageBeforeItIsRead)
{
    const std::vector<Case> cases{
        {"big.mid", zel::docs::kMaxMidiFileBytes, "MThd", "too large to be a MIDI file",
         [](const plat::FolderItem& f) { EXPECT_FALSE(LoadMidiFile(f, 0)); }},
        {"big.sty", zel::docs::kMaxStyleFileBytes, "MThd", "too large to be a style file",
         [](const plat::FolderItem& f) {
             // LoadStyle hands the id back through this variable, so -1 afterwards means that no
             // style was loaded.
             int32_t styleId = -1;
             LoadStyle(f, styleId, -1, -1, "");
             EXPECT_EQ(styleId, -1);
         }},
        {"big.cfg", zel::docs::kMaxConfigurationBytes, "TQCF", "too large to be a settings file",
         [](const plat::FolderItem& f) {
             // A value set just before the call, so that a reader which touched this setting
             // before refusing the file would show.
             PianoChannel = 7;
             LoadConfiguration(f);
             EXPECT_EQ(PianoChannel, 7) << "nothing is applied";
         }},
    };
    for (const Case& c : cases) {
        // The first size is the smallest one refused, which for MIDI is 67,108,864 + 1 =
        // 67,108,865 bytes. The second, 268,435,456 bytes, lies far above the limit.
        for (const std::int64_t size : {c.limit + 1, std::int64_t(256) << 20}) {
            SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(size) + " bytes");
            const std::string path = sparseFile(c.name, c.start, size);
            plat::DialogScript::reset();
            plat::DialogScript::expectMessage("OK");
            c.read(item(path));
            const auto shown = plat::DialogScript::shown();
            // An ASSERT, since the lines below read shown[0] and that is undefined on an empty
            // list.
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].text.find(c.kindText), std::string::npos) << shown[0].text;
            EXPECT_NE(shown[0].text.find(zel::docs::byteCountText(size)), std::string::npos) << shown[0].text;
            EXPECT_NE(shown[0].text.find(zel::docs::byteCountText(c.limit)), std::string::npos) << shown[0].text;
        }
    }
    // 64 << 20 is 67,108,864. The loop takes its sizes from the constants and would pass with
    // other values, so the values themselves are pinned here.
    EXPECT_EQ(zel::docs::kMaxMidiFileBytes, 64 << 20);
    EXPECT_EQ(zel::docs::kMaxStyleFileBytes, 64 << 20);
}

TEST_F(ReaderBoundsTest, AFileUpToTheLimitIsReadWholeOneByteMoreIsNot)
{
    const std::string path = data_ + "ten.bin";
    doctest::writeFile(path, "0123456789");
    // The limit is inclusive: ten bytes pass with a limit of 10.
    EXPECT_EQ(zel::docs::readWholeFile(item(path), 10), "0123456789");
    try {
        zel::docs::readWholeFile(item(path), 9);
        // Reached when nothing was thrown. FAIL also leaves the test, so a missing exception
        // cannot pass unnoticed.
        FAIL() << "a file over the limit was read";
    } catch (const zel::docs::FileTooLarge& e) {
        EXPECT_EQ(e.size, 10);
        EXPECT_EQ(e.limit, 9);
        EXPECT_NE(std::string(e.what()).find("10 bytes, more than the 9 bytes"), std::string::npos) << e.what();
    }
    // Digits are grouped in threes by commas and a count of 1 takes the singular. The message
    // checks above rely on this format.
    EXPECT_EQ(zel::docs::byteCountText(131102), "131,102 bytes");
    EXPECT_EQ(zel::docs::byteCountText(1), "1 byte");
    EXPECT_EQ(zel::docs::byteCountText(67108865), "67,108,865 bytes");
}
