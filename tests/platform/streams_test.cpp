/*
 * Runs the text and binary streams against real files in a temporary folder and compares the raw
 * bytes on disk with what was written or should be read. Streams from Create keep their output
 * apart from the target until Close or an ordinary release puts it in place, while a failed write
 * or a release during an exception leaves the old file alone. Append and a writable Open are
 * tested separately, since they add to or change an existing file. The fixture names each file
 * twice: item() for the streams, path() for the helpers that read and write it directly.
 */
#include "platform/Streams.h"

#include "platform/io_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace plat;
using namespace iotest;

namespace {

// googletest builds a new fixture for each test, so every test starts with an empty folder, which
// QTemporaryDir removes with its contents afterwards.
class StreamsTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Dereferences the result of FromPath at once, so it relies on getting an item even for a file
    // that does not exist yet.
    FolderItem item(const std::string& name) const { return *FolderItem::FromPath(tempPath(dir) + "/" + name); }
    std::string path(const std::string& name) const { return tempPath(dir) + "/" + name; }

    QTemporaryDir dir;
};

// Asks for Eof before each read, so an empty file gives no lines at all, while a file holding just
// "\n" gives one empty line.
std::vector<std::string> allLines(TextInputStream& in)
{
    std::vector<std::string> lines;
    while (!in.Eof())
        lines.push_back(in.ReadLine());
    return lines;
}

} // namespace

TEST_F(StreamsTest, TextLinesRoundTripWithNewlineEndings)
{
    auto out = TextOutputStream::Create(item("a.txt"));
    out->WriteLine("first");
    // Write adds no line end, so "sec" and the following "ond" share one line, and WriteLine with
    // empty text gives a bare newline.
    out->Write("sec");
    out->WriteLine("ond");
    out->WriteLine("");
    out->WriteLine("/path with blanks/Song.kar");
    out->Close();
    EXPECT_EQ(readFile(path("a.txt")), "first\nsecond\n\n/path with blanks/Song.kar\n");

    auto in = TextInputStream::Open(item("a.txt"));
    EXPECT_EQ(allLines(*in), (std::vector<std::string>{"first", "second", "", "/path with blanks/Song.kar"}));
    EXPECT_TRUE(in->Eof());
    // Reading at the end gives empty text instead of throwing, so only Eof tells it from a blank
    // line.
    EXPECT_EQ(in->ReadLine(), "");
}

TEST_F(StreamsTest, ReadingAcceptsEveryLineEnd)
{
    struct Case
    {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // CR LF counts as one line end, but LF CR as two: in "a\n\rb" the LF ends "a" and the CR ends
    // an empty line before "b". A last line without an end still counts, and a final line end adds
    // no extra line.
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"no end", {"no end"}},
        {"", {}},
        {"\n", {""}},
    };
    for (const Case& c : cases) {
        writeFile(path("in.txt"), c.bytes);
        auto in = TextInputStream::Open(item("in.txt"));
        EXPECT_EQ(allLines(*in), c.lines) << "input: " << testing::PrintToString(c.bytes);
    }
}

TEST_F(StreamsTest, ReadAllGivesTheRest)
{
    writeFile(path("in.txt"), "one\r\ntwo\r\nthree");
    auto in = TextInputStream::Open(item("in.txt"));
    EXPECT_EQ(in->ReadLine(), "one");
    // ReadLine has taken both bytes of its CR LF, so the rest begins at "two". ReadAll keeps the
    // line ends inside the text as they are.
    EXPECT_EQ(in->ReadAll(), "two\r\nthree");
    EXPECT_TRUE(in->Eof());
    EXPECT_EQ(in->ReadAll(), "");
}

TEST_F(StreamsTest, AppendMakesTheFileAndAddsAtItsEnd)
{
    {
        auto out = TextOutputStream::Append(item("log.txt"));
        out->WriteLine("line 1");
        out->Close();
    }
    {
        auto out = TextOutputStream::Append(item("log.txt"));
        out->WriteLine("line 2");
    } // closed when released
    EXPECT_EQ(readFile(path("log.txt")), "line 1\nline 2\n");
}

TEST_F(StreamsTest, CreateReplacesTheOldFileOnlyWhenClosed)
{
    writeFile(path("list.lst"), "old contents\n");
    auto out = TextOutputStream::Create(item("list.lst"));
    out->WriteLine("new contents");
    // Flush must not publish the new contents: a reader sees the complete old file until Close.
    out->Flush();
    EXPECT_EQ(readFile(path("list.lst")), "old contents\n");
    out->Close();
    EXPECT_EQ(readFile(path("list.lst")), "new contents\n");
    out->Close(); // a second close does nothing
}

TEST_F(StreamsTest, FailedCreateKeepsTheOldFile)
{
    writeFile(path("keep.txt"), "precious\n");
    auto out = TextOutputStream::Create(item("keep.txt"));
    {
        FileSizeLimit limit(16);
        try {
            // Buffering may delay the failure, so either WriteLine or Close may throw. Both stand
            // in the try block, and the message must name the target file.
            out->WriteLine(std::string(200000, 'x'));
            out->Close();
            FAIL() << "writing past the file size limit did not fail";
        } catch (const IOException& e) {
            EXPECT_NE(std::string(e.what()).find("keep.txt"), std::string::npos) << e.what();
        }
        // Released while the limit still holds, so that the cleanup after a failed write is tested
        // under it too. It must neither replace the old file nor leave a temporary one.
        out.reset();
    }
    EXPECT_EQ(readFile(path("keep.txt")), "precious\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.txt"}) << "no temporary file is left";
}

TEST_F(StreamsTest, AnErrorWhileWritingANewFileKeepsTheOldOne)
{
    writeFile(path("songs.lst"), "old\n");
    writeFile(path("song.bin"), "old");
    try {
        // Both streams are declared inside the try block, so the throw destroys them during
        // unwinding. That release must drop the half-written contents, unlike the ordinary end of
        // scope further down.
        auto out = TextOutputStream::Create(item("songs.lst"));
        auto bin = BinaryStream::Create(item("song.bin"));
        out->WriteLine("half of the new list");
        bin->WriteBytes("half");
        throw std::runtime_error("failure in the middle of a save");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(readFile(path("songs.lst")), "old\n");
    EXPECT_EQ(readFile(path("song.bin")), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"song.bin", "songs.lst"}));

    {
        auto out = TextOutputStream::Create(item("songs.lst"));
        out->WriteLine("new");
        auto bin = BinaryStream::Create(item("song.bin"));
        bin->WriteBytes("new");
    } // released without Close: both are put in place
    EXPECT_EQ(readFile(path("songs.lst")), "new\n");
    EXPECT_EQ(readFile(path("song.bin")), "new");
}

TEST_F(StreamsTest, OpeningWhatCannotBeOpenedThrows)
{
    writeFile(path("file"), "x");
    EXPECT_THROW(TextInputStream::Open(item("missing.txt")), IOException);
    EXPECT_THROW(TextInputStream::Open(*FolderItem::FromPath(tempPath(dir))), IOException);
    // A path below a regular file can never be created, so these cases fail whatever rights the
    // user running the tests has.
    EXPECT_THROW(TextOutputStream::Create(*FolderItem::FromPath(path("file") + "/child.txt")), IOException);
    EXPECT_THROW(TextOutputStream::Append(*FolderItem::FromPath(path("file") + "/child.txt")), IOException);
    EXPECT_THROW(TextOutputStream::Create(*FolderItem::FromPath(tempPath(dir))), IOException);
    EXPECT_THROW(BinaryStream::Open(item("missing.bin")), IOException);
    EXPECT_THROW(BinaryStream::Create(*FolderItem::FromPath(path("file") + "/child.bin")), IOException);
}

TEST_F(StreamsTest, Windows1252StreamsConvertTheirText)
{
    auto out = TextOutputStream::Create(item("ansi.txt"));
    out->setEncoding(Encoding::WindowsANSI);
    // In Windows-1252 é becomes the byte E9 and the euro sign 80, while the Greek alpha has no
    // byte there and becomes "?". The loss is permanent, as reading back shows. The literal is
    // split because "\xAC5" would be read as a single escape.
    out->WriteLine("caf\xC3\xA9 \xE2\x82\xAC"
                   "5 \xCE\xB1");
    out->Close();
    EXPECT_EQ(readFile(path("ansi.txt")), "caf\xE9 \x80"
                                          "5 ?\n");

    auto in = TextInputStream::Open(item("ansi.txt"));
    in->setEncoding(Encoding::WindowsANSI);
    EXPECT_EQ(in->ReadLine(), "caf\xC3\xA9 \xE2\x82\xAC"
                              "5 ?");

    auto raw = TextInputStream::Open(item("ansi.txt"));
    EXPECT_EQ(raw->encoding(), Encoding::Unknown);
    EXPECT_EQ(raw->ReadLine(), "caf\xE9 \x80"
                               "5 ?")
        << "without an encoding the bytes are as they are";
}

TEST_F(StreamsTest, Utf8StreamSkipsAByteOrderMark)
{
    writeFile(path("bom.txt"), "\xEF\xBB\xBF[Section]\nx\n");
    auto in = TextInputStream::Open(item("bom.txt"));
    // Set before the first read, so that the three bytes EF BB BF are dropped and the first line
    // compares equal to "[Section]".
    in->setEncoding(Encoding::UTF8);
    EXPECT_EQ(in->ReadLine(), "[Section]");
    EXPECT_EQ(in->ReadLine(), "x");
}

TEST_F(StreamsTest, BinaryNumbersInBothByteOrders)
{
    struct Case
    {
        bool little;
        std::string expected;
    };
    // The sizes add up to 17: 1 + 1 + 2 + 2 + 4 + 4 for the numbers and 3 for "xyz". Byte order
    // turns 0x1234 from 12 34 into 34 12, but leaves single bytes and WriteBytes text alone.
    const Case cases[] = {
        {false, std::string("\x81\xFF\x12\x34\xFF\xFE\x12\x34\x56\x78\xFF\xFF\xFF\xFDxyz", 17)},
        {true, std::string("\x81\xFF\x34\x12\xFE\xFF\x78\x56\x34\x12\xFD\xFF\xFF\xFFxyz", 17)},
    };
    for (const Case& c : cases) {
        {
            auto out = BinaryStream::Create(item("n.bin"));
            out->LittleEndian = c.little;
            out->WriteUInt8(0x81);
            out->WriteInt8(-1);
            out->WriteUInt16(0x1234);
            out->WriteInt16(-2);
            out->WriteUInt32(0x12345678);
            out->WriteInt32(-3);
            out->WriteBytes("xyz");
            EXPECT_EQ(out->Position(), 17);
            out->Close();
        }
        EXPECT_EQ(readFile(path("n.bin")), c.expected) << "little endian: " << c.little;

        auto in = BinaryStream::Open(item("n.bin"));
        // The file holds no mark of its byte order, so the reader must be set to the order of the
        // writer.
        in->LittleEndian = c.little;
        EXPECT_EQ(in->Length(), 17);
        EXPECT_EQ(in->ReadUInt8(), 0x81);
        EXPECT_EQ(in->ReadInt8(), -1);
        EXPECT_EQ(in->ReadUInt16(), 0x1234);
        EXPECT_EQ(in->ReadInt16(), -2);
        EXPECT_EQ(in->ReadUInt32(), 0x12345678u);
        EXPECT_EQ(in->ReadInt32(), -3);
        EXPECT_FALSE(in->Eof());
        EXPECT_EQ(in->ReadBytes(3), "xyz");
        EXPECT_TRUE(in->Eof());
    }
}

TEST_F(StreamsTest, ReadingPastTheEndGivesZeroAndStaysAtTheEnd)
{
    writeFile(path("short.bin"), std::string("\x01\x02\x03", 3));
    auto in = BinaryStream::Open(item("short.bin"));
    // Without LittleEndian set, the high byte comes first: 01 02 reads as 0x0102.
    EXPECT_EQ(in->ReadUInt16(), 0x0102);
    // A number that does not fit in the rest gives 0 rather than a partial value, and still moves
    // the position from 2 to the end at 3. ReadBytes differs: it gives the bytes there are.
    EXPECT_EQ(in->ReadUInt32(), 0u) << "only one byte was left";
    EXPECT_TRUE(in->Eof());
    EXPECT_EQ(in->Position(), 3);
    EXPECT_EQ(in->ReadUInt8(), 0);
    EXPECT_EQ(in->ReadInt32(), 0);
    EXPECT_EQ(in->ReadBytes(10), "");

    in->SetPosition(1);
    EXPECT_EQ(in->ReadBytes(10), std::string("\x02\x03", 2)) << "fewer bytes at the end";
    // A negative position is brought up to 0.
    in->SetPosition(-5);
    EXPECT_EQ(in->Position(), 0);
    EXPECT_THROW(in->WriteUInt8(1), IOException) << "a stream opened for reading is not written";
}

TEST_F(StreamsTest, WritableStreamChangesTheFileInPlace)
{
    writeFile(path("w.bin"), "ABCDEF");
    // The second argument opens the file for writing as well. Writing at 2 replaces "CD" without
    // moving what follows, and writing at 6, the end, makes the file one byte longer.
    auto s = BinaryStream::Open(item("w.bin"), true);
    s->SetPosition(2);
    s->WriteBytes("cd");
    s->SetPosition(6);
    s->WriteUInt8('G');
    EXPECT_EQ(s->Length(), 7);
    s->SetPosition(0);
    EXPECT_EQ(s->ReadBytes(7), "ABcdEFG");
    s->Close();
    EXPECT_EQ(readFile(path("w.bin")), "ABcdEFG");
}

TEST_F(StreamsTest, EmptyFileIsAtItsEndAtOnce)
{
    writeFile(path("empty.bin"), "");
    auto in = BinaryStream::Open(item("empty.bin"));
    EXPECT_TRUE(in->Eof());
    EXPECT_EQ(in->Length(), 0);
    EXPECT_EQ(in->ReadUInt16(), 0);
}
