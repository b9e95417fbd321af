// The 14 file types and stored file references.

#include "documents_test_support.h"

#include "documents/FileTypes.h"

#include <functional>

namespace {

using namespace GlobalStuff;

// Pins the exact texts of each type. The row name is what Name must hold, which is not always the
// accessor's name: MidifilesAndStyles is named "MidiFiles".
TEST(FileTypesTest, TheFourteenTypes)
{
    struct Row
    {
        // Pointer to the static accessor, so one loop can call all types and call each twice to
        // compare addresses.
        const plat::FileType& (*accessor)();
        const char* name;
        const char* extensions;
        const char* macType;
        const char* macCreator;
    };
    // The strings are compared as they stand, order included. StyleFiles lists .sst before .pst in
    // macType but after it in the other two columns.
    const Row rows[] = {
        {&FileTypes::AllFiles, "AllFiles", "", "????", ""},
        {&FileTypes::StyleFiles, "StyleFiles", ".sty;.prs;.pst;.sst;.bcs", ".sty;.prs;.sst;.pst;.bcs",
         ".sty;.prs;.pst;.sst;.bcs"},
        {&FileTypes::CfgFiles, "CfgFiles", ".cfg", ".cfg", ".cfg"},
        {&FileTypes::TweakerScheme, "TweakerScheme", ".tws", ".tws", ".tws"},
        {&FileTypes::NoteConversionTable, "NoteConversionTable", ".nct", ".nct", ".nct"},
        {&FileTypes::CtrlConversionTable, "CtrlConversionTable", ".cct", ".cct", ".cct"},
        {&FileTypes::InsFiles, "InsFiles", ".ins", ".ins", ".ins"},
        {&FileTypes::PictureFiles, "PictureFiles", ".jpg;.png;.gif;.bmp", ".jpg;.png;.gif;.bmp", ".jpg;.png;.gif;.bmp"},
        {&FileTypes::DllFiles, "DllFiles", ".dll", ".dll", ".dll"},
        {&FileTypes::MidifilesAndStyles, "MidiFiles", ".mid;.kar;.sty;.prs;.pst;.sst;.bcs",
         ".mid;.kar;.sty;.prs;.pst;.sst;.bcs", ".mid;.kar;.sty;.prs;.pst;.sst;.bcs"},
        {&FileTypes::Playlists, "Playlists", ".lst", ".lst", ".lst"},
        {&FileTypes::SongFiles, "SongFiles", ".sng", ".sng", ".sng"},
        {&FileTypes::MidiAndKarFiles, "MIDI files", ".mid;.kar", ".mid;.kar", ".mid;.kar"},
        {&FileTypes::Template, "Template", ".tmp", ".tmp", ".tmp"},
    };
    FileTypes::_Initialize();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const plat::FileType& t = r.accessor();
        EXPECT_EQ(t.Name, r.name);
        EXPECT_EQ(t.Extensions, r.extensions);
        EXPECT_EQ(t.MacType, r.macType);
        EXPECT_EQ(t.MacCreator, r.macCreator);
        // Compares addresses, not contents: callers may keep the reference, so a second call must
        // not build a new object.
        EXPECT_EQ(&r.accessor(), &t) << "the same object on every call";
    }
    // The filter text turns each extension into a pattern: ".mid;.kar" becomes "*.mid *.kar". An
    // empty extension list becomes a single "*", which matches everything.
    EXPECT_EQ(FileTypes::MidiAndKarFiles().filterText(), "MIDI files (*.mid *.kar)");
    EXPECT_EQ(FileTypes::AllFiles().filterText(), "AllFiles (*)");
}

// Adds nothing to the base; it gives these tests their own suite name with the temporary data
// folder.
class FileReferenceTest : public doctest::DocumentsTest
{
};

TEST_F(FileReferenceTest, TheExistingPathWinsAndGetsItsOwnSaveInformation)
{
    doctest::writeFile(data_ + "a.sty", "a");
    doctest::writeFile(data_ + "b.sty", "b");
    std::string path = data_ + "a.sty";
    // The save information deliberately names another existing file than the path, so the result
    // shows which of the two is followed.
    std::string info = item(data_ + "b.sty").SaveInfo();
    // Both arguments are passed as variables because the call can rewrite them: here info changes
    // from b.sty to a.sty.
    auto found = GetFolderItemWithSaveInfo(path, info);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->AbsolutePath(), data_ + "a.sty");
    EXPECT_EQ(path, data_ + "a.sty");
    EXPECT_EQ(info, item(data_ + "a.sty").SaveInfo());

    std::string empty;
    found = GetFolderItemWithSaveInfo(path, empty);
    EXPECT_FALSE(empty.empty()) << "empty save information is filled in";
}

TEST_F(FileReferenceTest, AMovedFolderOrFileIsFoundByItsSaveInformation)
{
    QDir().mkpath(QString::fromStdString(data_ + "Old"));
    doctest::writeFile(data_ + "Old/s.sty", "s");
    // Save information has to be taken while the folder and file still exist under their old
    // names, before the rename.
    std::string folderInfo = item(data_ + "Old/").SaveInfo();
    std::string fileInfo = item(data_ + "Old/s.sty").SaveInfo();
    ASSERT_TRUE(QDir().rename(QString::fromStdString(data_ + "Old"), QString::fromStdString(data_ + "New")));

    std::string folder = data_ + "Old/";
    auto found = GetFolderItemWithSaveInfo(folder, folderInfo);
    ASSERT_TRUE(FileExists(found));
    // The path variable is updated to the new place, and a folder keeps its trailing "/".
    EXPECT_EQ(folder, data_ + "New/");

    // The file itself was not renamed, only its parent folder, and it must still be found.
    std::string file = data_ + "Old/s.sty";
    found = GetFolderItemWithSaveInfo(file, fileInfo);
    ASSERT_TRUE(FileExists(found));
    EXPECT_EQ(file, data_ + "New/s.sty");
}

TEST_F(FileReferenceTest, NothingLeadsNowhere)
{
    std::string path, info;
    EXPECT_FALSE(FileExists(GetFolderItemWithSaveInfo(path, info)));
    EXPECT_EQ(path, "");
    EXPECT_EQ(info, "");
    // With neither a valid path nor readable save information, both strings stay as they were, so
    // a failed search does not erase the stored reference.
    path = "/no/such/thing/";
    info = "not save information";
    EXPECT_FALSE(FileExists(GetFolderItemWithSaveInfo(path, info)));
    EXPECT_EQ(path, "/no/such/thing/");
    EXPECT_EQ(info, "not save information");
}

} // namespace
