// The song file: version-2 bytes, the version-1 reader, the 16-bit limits, and the window's open and save.
#include "songsheet_test_support.h"
#include "support/TestData.h"

#include "bundle/BundleFolder.h"
#include "documents/SafeSave.h"
#include "songsheet/SongFile.h"
#include "songsheet/Zel.h"

#include <QDir>
#include <QFile>

#include <filesystem>

using namespace zel::songfile;

namespace {

// Gives the two bytes of a version-2 field, high byte first, so word(100) is 00 64. The tests
// build their expected files from this and not from the encoder, so a wrong byte order in
// encodeSongFile can't cancel itself out.
std::string word(uint16_t v)
{
    return {char(v >> 8), char(v & 0xFF)};
}
// The version-1 counterpart with the low byte first: 40000 is 0x9C40 and becomes 40 9C.
std::string wordLE(uint16_t v)
{
    return {char(v & 0xFF), char(v >> 8)};
}

// Makes a sheet of exactly n bytes. It is plain ASCII, so bytes and characters agree, and a
// carriage return at index 19, 39, 59 and so on breaks it into lines of 19 letters.
std::string sheetOf(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += (i % 20 == 19) ? '\r' : char('a' + i % 26);
    return s;
}

// Fixture for the tests that go through the window. The tests of the bytes alone use plain TEST
// and need neither the window nor a data folder.
class SongFileTest : public sheettest::SheetTest
{
};

} // namespace

// Pins the layout byte by byte. The size is 12 for the signature, 2 each for version and record
// count, 4 + 10 for the style path, 4 for the tempo, 4 + 100 for the sheet and 4 for the song
// type, which makes 142.
TEST(SongFileBytes, TheHundredFortyTwoByteExample)
{
    SongFileData song;
    song.styleName = "/s/Pop.sty";
    // The fixed offsets further down hold only for a path of 10 bytes, so a changed path has to
    // stop the test here.
    ASSERT_EQ(song.styleName.size(), 10u);
    song.tempo = 120;
    song.sheet = sheetOf(100);
    song.songType = 1;
    const std::string bytes = encodeSongFile(song);
    ASSERT_EQ(bytes.size(), 142u);
    // The numbers 1, 2, 3 and 21 are the record tags for style path, tempo, sheet and song type.
    // Path and sheet carry a length word before their bytes; tempo and type are a bare word.
    const std::string expected = std::string("ZEL songfile") + word(2) + word(4) + word(1) + word(10) + "/s/Pop.sty" +
                                 word(2) + word(120) + word(3) + word(100) + song.sheet + word(21) + word(1);
    EXPECT_EQ(bytes, expected);
    // The path fills bytes 20 to 29 and the tempo record 30 to 33, so the sheet's tag stands at
    // 34, its length at 36 and its text from 38 to 137.
    EXPECT_EQ(bytes.substr(36, 2), word(100)) << "the sheet's length word";
    EXPECT_EQ(bytes.substr(38, 100), song.sheet);
    EXPECT_EQ(bytes.substr(138, 2), word(21));
    EXPECT_EQ(bytes.substr(140, 2), word(1));

    // The other direction: the same bytes must decode to the values that went in, with the record
    // count taken from the header.
    const DecodedSongFile back = decodeSongFile(bytes);
    ASSERT_TRUE(back.isSongFile);
    EXPECT_EQ(back.version, 2);
    EXPECT_EQ(back.recordCount, 4);
    EXPECT_EQ(back.styleName, song.styleName);
    EXPECT_EQ(back.tempo, 120);
    EXPECT_EQ(back.sheet, song.sheet);
    EXPECT_EQ(back.songType, 1);
    EXPECT_FALSE(back.truncated);
}

TEST(SongFileBytes, VersionOneIsLittleEndianWithAnEightyBytePath)
{
    // Version 1 stores the path in a fixed field of 80 bytes without a length word. The blanks in
    // front and the padding behind must be stripped, while the blank inside "Songs Style" must
    // stay.
    std::string path = "   /old/Songs Style.sty";
    path.resize(80, ' ');
    const std::string sheet = ".C|G|\rla la";
    // The version bytes are given with an explicit length of 2, since a string built from the bare
    // literal would end at its zero byte and shift every field after it.
    const std::string bytes = std::string("ZEL songfile") + std::string("\x01\x00", 2) + wordLE(4) + wordLE(1) + path +
                              wordLE(2) + wordLE(40000) + wordLE(3) + wordLE(uint16_t(sheet.size())) + sheet +
                              wordLE(21) + wordLE(1);
    const DecodedSongFile song = decodeSongFile(bytes);
    ASSERT_TRUE(song.isSongFile);
    EXPECT_EQ(song.version, 1);
    EXPECT_EQ(song.styleName, "/old/Songs Style.sty");
    // The same stored word reads as -25536 in a version-2 file, so the reader has to choose signed
    // or unsigned by version.
    EXPECT_EQ(song.tempo, 40000) << "version-1 fields are unsigned";
    EXPECT_EQ(song.sheet, sheet);
    EXPECT_EQ(song.songType, 1);
    EXPECT_FALSE(song.truncated);

    // readInteger takes the version as its first argument, reads two bytes at pos and moves pos
    // past them, so pos is set back to 0 before each new string.
    std::size_t pos = 0;
    EXPECT_EQ(readInteger(1, "\x34\x12", pos), 0x1234);
    pos = 0;
    EXPECT_EQ(readInteger(2, "\x12\x34", pos), 0x1234);
    pos = 0;
    // High byte first this is 0xFFFE, which as a signed 16-bit value is -2.
    EXPECT_EQ(readInteger(2, "\xFF\xFE", pos), -2);
    EXPECT_EQ(pos, 2u);
    // pos is still 2 from the read above, at the end of the two bytes, so another read must throw
    // instead of returning a made-up value.
    EXPECT_THROW(readInteger(2, "\xFF\xFE", pos), std::out_of_range);
}

TEST(SongFileBytes, RecordsWithoutPayloadCountsAndSignedValues)
{
    // Tags 4 and 5 carry nothing; the tempo after them is read.
    std::string bytes = std::string("ZEL songfile") + word(2) + word(3) + word(4) + word(5) + word(2) + word(90);
    // The count of 3 includes the two empty records. If the reader took a payload for tag 4 or 5,
    // it would swallow the tempo's tag and lose the 90.
    DecodedSongFile song = decodeSongFile(bytes);
    EXPECT_EQ(song.tempo, 90);
    EXPECT_EQ(song.damage, "");
    // A record that is absent leaves its field without a value, which the window can tell apart
    // from an empty path or sheet that was stored.
    EXPECT_FALSE(song.styleName.has_value());
    EXPECT_FALSE(song.sheet.has_value());

    // Count 0: nothing is read.
    song = decodeSongFile(std::string("ZEL songfile") + word(2) + word(0));
    EXPECT_TRUE(song.isSongFile);
    EXPECT_EQ(song.damage, "");
    EXPECT_FALSE(song.tempo.has_value());
    // The song type is a plain number and not an optional one: without a type record it is 0.
    EXPECT_EQ(song.songType, 0);

    // A stored tempo above 32767 reads back negative in version 2.
    song = decodeSongFile(std::string("ZEL songfile") + word(2) + word(1) + word(2) + word(40000));
    // 40000 doesn't fit a signed 16-bit word, so it comes back as -25536.
    EXPECT_EQ(song.tempo, 40000 - 65536);

    // A record that occurs again overrides the earlier.
    song = decodeSongFile(std::string("ZEL songfile") + word(2) + word(2) + word(2) + word(90) + word(2) + word(95));
    EXPECT_EQ(song.tempo, 95);
}

// Records that do not end where the file ends, or a tag no song file holds: the file is damaged.
TEST(SongFileBytes, LeftOverBytesAndForeignTagsAreDamage)
{
    // Signature and version only. Each case adds its own record count, which lets the count
    // disagree with the records that follow.
    const std::string head = std::string("ZEL songfile") + word(2);
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* damage;
    };
    // Records are numbered from 1 in the messages, so the tag 20 after one good tempo record is
    // record 2. The count 0xFFFF reads as -1 and is treated like 0: no record is read and the 4
    // bytes of the tempo record are left over.
    const Case cases[] = {
        {"bytes after the last record", head + word(1) + word(2) + word(90) + word(3),
         "2 bytes follow the song's last record"},
        {"a count of 0 with records", head + word(0) + word(2) + word(90), "4 bytes follow the song's last record"},
        {"a negative count with records", head + word(0xFFFF) + word(2) + word(90),
         "4 bytes follow the song's last record"},
        {"tag 7", head + word(2) + word(7) + word(2) + word(90), "record 1 has the tag 7, which no song file holds"},
        {"tag 20", head + word(4) + word(2) + word(90) + word(20) + word(1),
         "record 2 has the tag 20, which no song file holds"},
        {"cut inside the tempo", head + word(1) + word(2) + "\x01", "it ends before the song is complete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeSongFile(c.bytes).damage, c.damage);
    }
    // One flipped bit in the first or the last tag of a whole file damages it, but where the bytes read as
    // another song file (tag 1 as 3: the style path read as the sheet, which opens as such a song).
    const std::string whole = encodeSongFile(SongFileData{"/s/Pop.sty", 96, ".C|G|\rla la", 1});
    // The undamaged file has to decode cleanly first, or the flips below would prove nothing.
    ASSERT_EQ(decodeSongFile(whole).damage, "");
    // The first tag follows the 16 bytes of signature, version and count. The last one starts 4
    // bytes before the end, because the type record is a tag and one word.
    for (const std::size_t tagAt : {std::size_t(16), whole.size() - 4}) {
        for (int bit = 0; bit < 16; ++bit) {
            std::string flipped = whole;
            // Tags are stored high byte first, so bits 0 to 7 belong to the second byte and bits 8
            // to 15 to the first. Bit 4 of the last tag turns 21 into 5, which carries no payload,
            // and the type's two bytes are then left over.
            flipped[tagAt + (bit < 8 ? 1 : 0)] = char(flipped[tagAt + (bit < 8 ? 1 : 0)] ^ (1 << (bit % 8)));
            // Bit 1 turns tag 1 into 3. Both records are a length word and that many bytes, so
            // every later record still lines up, and the real sheet record then overrides the path
            // read as a sheet.
            if (tagAt == 16 && bit == 1) continue;
            SCOPED_TRACE("tag at " + std::to_string(tagAt) + ", bit " + std::to_string(bit));
            EXPECT_NE(decodeSongFile(flipped).damage, "");
        }
    }
}

// Two different failures: without the full signature the bytes are no song file at all, while a
// file with the signature that stops early is still recognised and marked truncated.
TEST(SongFileBytes, NotASongFileAndTruncatedFiles)
{
    EXPECT_FALSE(decodeSongFile("").isSongFile);
    EXPECT_FALSE(decodeSongFile(".C|G|\rla la la la la").isSongFile);
    // One character short of the signature: the reader must check the length before it compares.
    EXPECT_FALSE(decodeSongFile("ZEL songfil").isSongFile);

    SongFileData data;
    data.styleName = "/a.sty";
    data.tempo = 88;
    data.sheet = sheetOf(50);
    const std::string whole = encodeSongFile(data);
    // Cut inside the sheet: the style and the tempo are read, the sheet is not taken half.
    const DecodedSongFile song = decodeSongFile(whole.substr(0, whole.size() - 20));
    EXPECT_TRUE(song.truncated);
    EXPECT_EQ(song.styleName, "/a.sty");
    EXPECT_EQ(song.tempo, 88);
    EXPECT_FALSE(song.sheet.has_value());
    // Nothing is compared here. The loop fails only if an exception escapes, so decodeSongFile
    // must turn the out_of_range of a short read into its own result at every length, also inside
    // the signature and the header.
    for (std::size_t n = 0; n < whole.size(); ++n)
        (void)decodeSongFile(whole.substr(0, n)); // every cut is read without a fault
}

TEST(SongFileBytes, SixteenBitLimits)
{
    // The values lie on both sides of the signed limit and at the top of the unsigned one. Read as
    // signed, the length 32768 would become -32768 and the sheet would be lost.
    for (std::size_t n : {std::size_t(32767), std::size_t(32768), std::size_t(40000), std::size_t(65535)}) {
        SCOPED_TRACE(n);
        SongFileData song;
        song.sheet = sheetOf(n);
        const std::string bytes = encodeSongFile(song);
        // The 32 bytes are signature, version and count (16) plus 4 for each of the four records.
        // A path that is empty is still written, as a tag and a length of 0.
        EXPECT_EQ(bytes.size(), 32 + n);
        const DecodedSongFile back = decodeSongFile(bytes);
        EXPECT_EQ(back.sheet, song.sheet) << "lengths are read unsigned";
        EXPECT_FALSE(back.truncated);
    }
    // One byte more than a length word can hold: 65536 would be stored as 0. The encoder must
    // throw so that no file is written whose length word lies.
    SongFileData tooLong;
    tooLong.sheet = sheetOf(65536);
    EXPECT_THROW(encodeSongFile(tooLong), SongFileTooLong);
    // The path has a length word of its own and so the same limit as the sheet.
    SongFileData longPath;
    longPath.styleName = std::string(70000, 'x');
    EXPECT_THROW(encodeSongFile(longPath), SongFileTooLong);
}

// In UTF-8 an é takes two bytes, so the length words must count bytes. Counting characters would
// cut the text short and push the following records out of place.
TEST(SongFileBytes, TextBeyondAscii)
{
    SongFileData song;
    song.styleName = "/Stíl/Pop.sty";
    song.sheet = ".C|\rCafé olé";
    const DecodedSongFile back = decodeSongFile(encodeSongFile(song));
    EXPECT_EQ(back.styleName, song.styleName);
    EXPECT_EQ(back.sheet, song.sheet);
}

// Covers the whole round trip: window fields to file, then file to window fields, with the title
// and the opened file kept in step.
TEST_F(SongFileTest, SaveAndOpenThroughTheWindow)
{
    Zel& w = Zel::instance();
    w.songStyleName = "/styles/Pop.sty";
    w.txtTempo.Text("132");
    w.txtSong.Text("Song\r.C|G|\rla la");
    w.PopType.ListIndex(0);
    const auto file = plat::FolderItem::FromPath(data_ + "My song.sng");
    ASSERT_TRUE(w.SaveSongFile(file));
    EXPECT_EQ(w.Title(), "Zoviva zud Iruroz - My song.sng");
    const std::string bytes = coretest::readFile(data_ + "My song.sng");
    EXPECT_EQ(bytes.size(), 32 + w.songStyleName.size() + w.txtSong.Text().size());

    // Style, tempo, sheet, title and opened file are overwritten between save and open, so the
    // values checked below can come only from the file.
    w.songStyleName = "";
    w.txtTempo.Text("90");
    w.txtSong.Text("");
    w.Title("Zoviva zud Iruroz - Untitled");
    GlobalStuff::OpenedSongFile.reset();
    w.OpenSongFile(file);
    EXPECT_EQ(w.songStyleName, "/styles/Pop.sty");
    // The label shows just the last part of the path, while songStyleName keeps the whole path for
    // the next save.
    EXPECT_EQ(w.lblStyle.Text(), "Pop.sty");
    EXPECT_EQ(w.txtTempo.Text(), "132");
    EXPECT_EQ(w.txtSong.Text(), "Song\r.C|G|\rla la");
    EXPECT_EQ(w.PopType.ListIndex(), 0);
    EXPECT_EQ(w.Title(), "Zoviva zud Iruroz - My song.sng");
    ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedSongFile->AbsolutePath(), file->AbsolutePath());
}

TEST_F(SongFileTest, AnOldFileWithOneByteACharacterOpens)
{
    // The single byte E9 is é in Latin-1 and isn't valid UTF-8 on its own. The window must convert
    // path and sheet, because its text fields hold UTF-8.
    std::string path = "/old/Caf\xE9.sty";
    path.resize(80, ' ');
    const std::string sheet = ".C|\rCaf\xE9";
    // The tempo record comes after the sheet here and the type record is missing, so the reader
    // must go by tags and not by a fixed order.
    doctest::writeFile(data_ + "old.sng", std::string("ZEL songfile") + std::string("\x01\x00", 2) + wordLE(3) +
                                              wordLE(1) + path + wordLE(3) + wordLE(uint16_t(sheet.size())) + sheet +
                                              wordLE(2) + wordLE(101));
    Zel& w = Zel::instance();
    w.OpenSongFile(plat::FolderItem::FromPath(data_ + "old.sng"));
    EXPECT_EQ(w.songStyleName, "/old/Café.sty");
    EXPECT_EQ(w.lblStyle.Text(), "Café.sty");
    EXPECT_EQ(w.txtSong.Text(), ".C|\rCafé");
    EXPECT_EQ(w.txtTempo.Text(), "101");
    // With no type record the song type stays 0, which selects the first entry.
    EXPECT_EQ(w.PopType.ListIndex(), 0);
    EXPECT_EQ(w.Title(), "Zoviva zud Iruroz - old.sng");
}

// Song type 1 takes a different path on opening: the style itself is loaded and brings its own
// tempo, where a structured song keeps the stored one.
TEST_F(SongFileTest, AnUnstructuredSongLoadsItsStyleAndShowsItsTempo)
{
    ZEL_TESTDATA_OR_SKIP(style, "styles/16beat.S556.prs");
    SongFileData data;
    data.styleName = style;
    data.tempo = 77;
    data.sheet = "C G Am F";
    data.songType = 1;
    doctest::writeFile(data_ + "u.sng", encodeSongFile(data));
    Zel& w = Zel::instance();
    GlobalStuff::CurrentStyleId = 0;
    w.OpenSongFile(plat::FolderItem::FromPath(data_ + "u.sng"));
    EXPECT_EQ(w.PopType.ListIndex(), 1);
    EXPECT_GE(GlobalStuff::CurrentStyleId, 0);
    // The expected tempo is asked of the engine, under the style's id plus 100, so the test needs
    // no fixed number for this style file.
    EXPECT_EQ(w.txtTempo.Text(), std::to_string(SmfGetTempo(GlobalStuff::CurrentStyleId + 100)));
    EXPECT_NE(w.txtTempo.Text(), "77") << "the style's tempo replaces the stored one";
}

TEST_F(SongFileTest, AFileThatIsNoSongFileChangesNothing)
{
    doctest::writeFile(data_ + "notes.txt", ".C|G|\rla la");
    Zel& w = Zel::instance();
    w.txtSong.Text("keep");
    // The answer is queued before the call that raises the message. The text shown is read back
    // afterwards with shown().
    plat::DialogScript::expectMessage("OK");
    w.OpenSongFile(plat::FolderItem::FromPath(data_ + "notes.txt"));
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "This is not a Zelmora songfile! If it is a text file with chords and lyrics then paste "
                             "it in the editor using the paste option in the Edit menu.");
    EXPECT_EQ(w.txtSong.Text(), "keep");
    // Nothing in this test clears the opened file, so this relies on the fixture starting with
    // none.
    EXPECT_FALSE(GlobalStuff::OpenedSongFile.has_value());

    // No second answer is queued, in keeping with a missing file raising no message.
    w.OpenSongFile(plat::FolderItem::FromPath(data_ + "missing.sng"));
    EXPECT_EQ(w.txtSong.Text(), "keep") << "a missing file: nothing, no message";
}

// Cut-off copies of the bundle's real song files: each is refused with a message, and the song shown keeps its
// sheet, settings, file and title, so a later Save writes to the right file.
TEST_F(SongFileTest, ACutSongFileIsRefusedAndTheShownSongKeepsItsFile)
{
    const QString folder = bundletest::contentsPath("Songs");
    const QStringList names = QDir(folder).entryList({"*.sng"}, QDir::Files, QDir::Name);
    // The songs come from the bundle, so a build without them skips this test instead of failing
    // it.
    if (names.isEmpty()) GTEST_SKIP() << "no song files in the bundle at " << folder.toStdString();
    Zel& w = Zel::instance();
    w.songStyleName = "/styles/Mine.sty";
    w.txtTempo.Text("97");
    w.txtSong.Text(".C|\rmine");
    w.PopType.ListIndex(0);
    const auto mine = plat::FolderItem::FromPath(data_ + "mine.sng");
    ASSERT_TRUE(w.SaveSongFile(mine));
    // Set by hand so that the checks in the loop have a known file to compare with, whatever the
    // save itself does to it.
    GlobalStuff::OpenedSongFile = mine;

    const std::string cut = data_ + "cut.sng";
    std::size_t refused = 0;
    for (const QString& name : names) {
        const std::string whole = coretest::readFile((folder + "/" + name).toStdString());
        // A bundle song that was already unreadable or short would make its cuts meaningless, so
        // each one must be whole before it is cut.
        ASSERT_TRUE(decodeSongFile(whole).isSongFile) << name.toStdString();
        ASSERT_FALSE(decodeSongFile(whole).truncated) << name.toStdString();
        // The signature alone, every length through the header and the first records, then a stride to the end.
        for (std::size_t n = kSignature.size(); n < whole.size(); n += n < 40 ? 1 : 173) {
            SCOPED_TRACE(name.toStdString() + " cut to " + std::to_string(n) + " bytes");
            doctest::writeFile(cut, whole.substr(0, n));
            // The script is reset for every cut, or shown() would still hold the messages of
            // earlier rounds and the count of one would not hold.
            plat::DialogScript::reset();
            plat::DialogScript::expectMessage("OK");
            w.OpenSongFile(plat::FolderItem::FromPath(cut));
            const auto shown = plat::DialogScript::shown();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].text.find("damaged"), std::string::npos) << shown[0].text;
            // The message must name the file that was refused and not the song still shown in the
            // window.
            EXPECT_NE(shown[0].text.find(cut), std::string::npos) << shown[0].text;
            EXPECT_EQ(w.txtSong.Text(), ".C|\rmine");
            EXPECT_EQ(w.songStyleName, "/styles/Mine.sty");
            EXPECT_EQ(w.txtTempo.Text(), "97");
            ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
            EXPECT_EQ(GlobalStuff::OpenedSongFile->AbsolutePath(), mine->AbsolutePath());
            EXPECT_EQ(w.Title(), "Zoviva zud Iruroz - mine.sng");
            ++refused;
        }
    }
    // The lengths 12 to 39 give 28 cuts for each file, then come 40, 213, 386 and so on. Asking
    // for more than 4 x 28 = 112 refusals catches a loop that hardly ran.
    EXPECT_GT(refused, 4u * 28u);
}

TEST_F(SongFileTest, ASongTooLongForTheFileIsRefusedAndTheOldFileStays)
{
    Zel& w = Zel::instance();
    w.txtSong.Text("old");
    const auto file = plat::FolderItem::FromPath(data_ + "long.sng");
    ASSERT_TRUE(w.SaveSongFile(file));
    // The bytes of the good save are kept to show that a refused save leaves them alone. The
    // length has to be checked before the target is replaced.
    const std::string before = coretest::readFile(data_ + "long.sng");

    std::string sheet(70000, 'x');
    // 70000 bytes is above the 65535 that the sheet's length word can hold, so the encoder refuses
    // it and the window reports that as a message.
    w.txtSong.Text(sheet);
    plat::DialogScript::expectMessage("OK");
    EXPECT_FALSE(w.SaveSongFile(file));
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("too long"), std::string::npos) << shown[0].text;
    EXPECT_EQ(coretest::readFile(data_ + "long.sng"), before);
}

TEST_F(SongFileTest, SaveAsSuggestsUntitledAndAddsTheExtension)
{
    Zel& w = Zel::instance();
    w.txtSong.Text(".C|");
    // The target with its extension exists already, although the dialog below answers with "Tune"
    // alone. The extension must be added before writing, or this file would keep its old contents.
    doctest::writeFile(data_ + "Tune.sng", "old contents");
    GlobalStuff::InitialMidiFolder = data_;
    plat::DialogScript::expectSaveFile(data_ + "Tune");
    EXPECT_TRUE(w.SaveSongFileAs());
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Save a song");
    EXPECT_EQ(shown[0].suggestedName, "untitled.sng");
    const DecodedSongFile song = decodeSongFile(coretest::readFile(data_ + "Tune.sng"));
    EXPECT_EQ(song.sheet, ".C|") << "the existing file is replaced";
    ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedSongFile->Name(), "Tune.sng");
    EXPECT_EQ(w.Title(), "Zoviva zud Iruroz - Tune.sng");

    // The second round starts with Tune.sng open, so the suggested name comes from that song.
    // Cancelling must return false, which tells the caller that nothing was saved.
    plat::DialogScript::reset();
    plat::DialogScript::expectCancel();
    EXPECT_FALSE(w.SaveSongFileAs()) << "cancelled";
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(plat::DialogScript::shown()[0].suggestedName, "Tune.sng") << "the open song's name";
}

// A song that opens shows nothing of the song before it: a record the file lacks takes a new song's value.
TEST_F(SongFileTest, RecordsTheFileLacksTakeANewSongsValues)
{
    // The bytes of one file and what the window must show after opening it: 120 is a new song's
    // tempo, and style and sheet are empty.
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string style, tempo, sheet;
    };
    const std::string head = std::string("ZEL songfile") + word(2);
    const Case cases[] = {
        {"empty.sng", head + word(0), "", "120", ""},
        {"tempo.sng", head + word(1) + word(2) + word(88), "", "88", ""},
        {"sheet.sng", head + word(1) + word(3) + word(3) + ".C|", "", "120", ".C|"},
        {"style.sng", head + word(1) + word(1) + word(10) + "/s/Pop.sty", "/s/Pop.sty", "120", ""},
    };
    Zel& w = Zel::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These values differ from all the expected ones, so a field that the open forgot to set
        // shows up as the old song's value. The list stands at 1 for the same reason, since 0 is
        // expected.
        w.songStyleName = "/keep.sty";
        w.lblStyle.Text("keep");
        w.txtTempo.Text("111");
        w.txtSong.Text(".Am|");
        w.PopType.ListIndex(1);
        doctest::writeFile(data_ + c.name, c.bytes);
        plat::DialogScript::reset();
        w.OpenSongFile(plat::FolderItem::FromPath(data_ + c.name));
        // A file with few records or none is still a complete song file, so it opens without any
        // message.
        EXPECT_TRUE(plat::DialogScript::shown().empty());
        EXPECT_EQ(w.songStyleName, c.style);
        EXPECT_EQ(w.lblStyle.Text(), c.style.empty() ? "" : "Pop.sty");
        EXPECT_EQ(w.txtTempo.Text(), c.tempo);
        EXPECT_EQ(w.txtSong.Text(), c.sheet);
        EXPECT_EQ(w.PopType.ListIndex(), 0) << "opens as a structured song";
        EXPECT_EQ(w.Title(), std::string("Zoviva zud Iruroz - ") + c.name);
        ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
        EXPECT_EQ(GlobalStuff::OpenedSongFile->Name(), c.name);
    }
}

// A real song file with a flipped bit in a tag, or bytes added at its end, is refused with a message; the song
// shown keeps its sheet and its file, so Save does not write it over the damaged file.
TEST_F(SongFileTest, ADamagedSongFileIsRefusedAndTheShownSongKeepsItsFile)
{
    const QString folder = bundletest::contentsPath("Songs");
    const QStringList names = QDir(folder).entryList({"*.sng"}, QDir::Files, QDir::Name);
    if (names.isEmpty()) GTEST_SKIP() << "no song files in the bundle at " << folder.toStdString();
    const std::string whole = coretest::readFile((folder + "/" + names[0]).toStdString());
    ASSERT_EQ(decodeSongFile(whole).damage, "");
    std::string flippedTag = whole;
    // Byte 17 is the low byte of the first tag. Tag 5 is a known tag without payload, so the
    // reader goes on at once and takes the path's length word for the next tag.
    flippedTag[17] = char(flippedTag[17] ^ 0x04); // style path's tag 1 becomes 5
    std::string sheetTag = whole;
    // The path starts at byte 20, its length is in bytes 18 and 19, and the tempo record after it
    // takes 4. With a path of 10 bytes the sheet's tag is at 34. The casts keep a length byte
    // above 127 from turning negative where char is signed.
    const std::size_t sheetAt =
        20 + std::size_t((static_cast<unsigned char>(whole[18]) << 8) | static_cast<unsigned char>(whole[19])) + 4;
    // Confirms that the bundle's file has the order style, tempo, sheet which the offset above
    // assumes. Otherwise the test would change some other byte.
    ASSERT_EQ(sheetTag[sheetAt + 1], 3);
    sheetTag[sheetAt + 1] = 7;
    const std::pair<const char*, std::string> damaged[] = {
        {"flipped style tag", flippedTag}, {"sheet tag 7", sheetTag}, {"bytes added", whole + "\r\r"}};

    Zel& w = Zel::instance();
    w.songStyleName = "/styles/Mine.sty";
    w.txtTempo.Text("97");
    w.txtSong.Text(".C|\rmine");
    w.PopType.ListIndex(0);
    const auto mine = plat::FolderItem::FromPath(data_ + "mine.sng");
    ASSERT_TRUE(w.SaveSongFile(mine));
    GlobalStuff::OpenedSongFile = mine;
    // Each round starts from the same shown song, since a refusal must change nothing. One damaged
    // file that did open would also fail the rounds after it.
    for (const auto& [what, bytes] : damaged) {
        SCOPED_TRACE(what);
        const std::string path = data_ + "damaged.sng";
        doctest::writeFile(path, bytes);
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        w.OpenSongFile(plat::FolderItem::FromPath(path));
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find("The song file " + path + " is damaged: "), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find("It was not opened."), std::string::npos) << shown[0].text;
        EXPECT_EQ(w.txtSong.Text(), ".C|\rmine");
        EXPECT_EQ(w.songStyleName, "/styles/Mine.sty");
        ASSERT_TRUE(GlobalStuff::OpenedSongFile.has_value());
        EXPECT_EQ(GlobalStuff::OpenedSongFile->AbsolutePath(), mine->AbsolutePath());
        EXPECT_EQ(w.Title(), "Zoviva zud Iruroz - mine.sng");
    }
}

// A song file holds at most a head, a style path and a sheet of 65,535 bytes each: a file beyond that is
// refused with a message before it is read, and one of exactly that size opens.
TEST_F(SongFileTest, AFileBeyondASongFilesBoundIsRefusedUnreadAndOneAtTheBoundOpens)
{
    Zel& w = Zel::instance();
    w.txtSong.Text("keep");
    // The sizes are one byte past the bound and 256 MiB. The larger one would be costly if the
    // file were read into memory before its size is checked.
    for (const std::int64_t size : {zel::docs::kMaxSongFileBytes + 1, std::int64_t(256) << 20}) {
        SCOPED_TRACE(size);
        const std::string big = data_ + "big.sng";
        // The file begins as a valid song, so its size is the only ground for refusal. Once read,
        // the added zeros would be reported as damage, and the different message shows that the
        // size check comes first.
        doctest::writeFile(big, encodeSongFile(SongFileData{"/s/Pop.sty", 120, ".C|", 0}));
        std::filesystem::resize_file(big, std::uintmax_t(size)); // sparse: nothing is written
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        w.OpenSongFile(plat::FolderItem::FromPath(big));
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].text.find("is too large to be a song file"), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find(zel::docs::byteCountText(size)), std::string::npos) << shown[0].text;
        EXPECT_EQ(w.txtSong.Text(), "keep");
        EXPECT_FALSE(GlobalStuff::OpenedSongFile.has_value());
    }

    // Both texts fill their length words: "/" and 65534 letters make 65535, as does the sheet.
    // With the 32 bytes of header, tags and words the file has 131102 bytes.
    SongFileData largest;
    largest.styleName = "/" + std::string(65534, 's');
    largest.sheet = sheetOf(65535);
    largest.tempo = 90;
    const std::string bytes = encodeSongFile(largest);
    // Ties the constant to the encoder: if a record is added to the format, the bound must grow
    // with it, or the largest song could be saved but not opened again.
    ASSERT_EQ(std::int64_t(bytes.size()), zel::docs::kMaxSongFileBytes);
    doctest::writeFile(data_ + "largest.sng", bytes);
    plat::DialogScript::reset();
    w.OpenSongFile(plat::FolderItem::FromPath(data_ + "largest.sng"));
    EXPECT_TRUE(plat::DialogScript::shown().empty());
    EXPECT_EQ(w.txtSong.Text(), largest.sheet);
}
