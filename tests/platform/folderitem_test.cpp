/*
 * Checks file and folder items, safe writing and the special folders against real files in a
 * temporary directory. Items are made from absolute paths and hold only a place, so they may name
 * something that does not exist; operations report success as a bool and leave the reason in
 * LastError() of the same item. Safe writes must either replace a file whole or leave the old one
 * untouched, which is tried with size limits, stale files of killed saves and a full disk.
 * Environment variables and file-size limits are changed only within a scope, so that later tests
 * see the usual ones.
 */
#include "platform/FolderItem.h"
#include "platform/SafeWrite.h"

#include "platform/io_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plat;
using namespace iotest;

namespace {

// Gives each test an empty directory of its own, removed with the fixture. The helpers turn names
// relative to it into absolute paths, since FromPath() refuses others; item() takes the result
// without a check, so it must not be given a name that makes the path invalid.
class FolderItemTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const std::string& name) const { return tempPath(dir) + "/" + name; }
    FolderItem item(const std::string& name) const { return *FolderItem::FromPath(path(name)); }
    FolderItem root() const { return *FolderItem::FromPath(tempPath(dir)); }

    QTemporaryDir dir;
};

// Sets an environment variable for the life of the object.
class EnvVar
{
  public:
    // A null value removes the variable, while an empty but non-null one sets it to nothing. The
    // name is kept as a pointer, not copied, so pass a literal or something that outlives the
    // object.
    EnvVar(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // had_ tells a variable that was not set from one that was, so one that did not exist before
    // is removed again instead of being left behind.
    ~EnvVar()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Keeps the order of the items, so it can be used to compare sorting.
std::vector<std::string> names(const std::vector<FolderItem>& items)
{
    std::vector<std::string> out;
    for (const FolderItem& i : items)
        out.push_back(i.Name());
    return out;
}

} // namespace

// None of these places needs to exist: "." and ".." are resolved in the text of the path, as
// "/a/./b/../c/" becomes "/a/c", and ".." at the root stays at the root. The last case gives its
// length of 4 explicitly, because a string made from the literal alone would stop at the null
// character and become the valid "/a".
TEST(FolderItemPath, AbsolutePathsAreTidiedAndOthersRefused)
{
    struct Case
    {
        std::string in;
        std::string out; // empty: no item
    };
    const Case cases[] = {
        {"/", "/"},
        {"/a/b", "/a/b"},
        {"/a/b/", "/a/b"},
        {"/a//b///", "/a/b"},
        {"/a/./b/../c/", "/a/c"},
        {"/..", "/"},
        {"//x", "/x"},
        {"", ""},
        {"relative/path", ""},
        {"name", ""},
        {std::string("/a\0b", 4), ""},
    };
    for (const Case& c : cases) {
        const auto f = FolderItem::FromPath(c.in);
        if (c.out.empty())
            EXPECT_FALSE(f.has_value()) << c.in;
        else
            EXPECT_EQ(f ? f->AbsolutePath() : "<none>", c.out) << c.in;
    }
}

// The extension is what follows the last dot, with its case kept, but a dot that begins the name
// does not start one: ".hidden" has none while ".config.cfg" has "cfg". The same leading dot makes
// an item invisible.
TEST(FolderItemPath, NamesExtensionsAndVisibility)
{
    struct Case
    {
        std::string path;
        std::string name;
        std::string extension;
        bool visible;
    };
    const Case cases[] = {
        {"/x/Song.MID", "Song.MID", "MID", true},
        {"/x/archive.tar.gz", "archive.tar.gz", "gz", true},
        {"/x/noext", "noext", "", true},
        {"/x/.hidden", ".hidden", "", false},
        {"/x/.config.cfg", ".config.cfg", "cfg", false},
        {"/x/Styles/", "Styles", "", true},
        {"/", "/", "", true},
    };
    for (const Case& c : cases) {
        const FolderItem f = *FolderItem::FromPath(c.path);
        EXPECT_EQ(f.Name(), c.name) << c.path;
        EXPECT_EQ(f.DisplayName(), c.name) << c.path;
        EXPECT_EQ(f.Extension(), c.extension) << c.path;
        EXPECT_EQ(f.Visible(), c.visible) << c.path;
    }
}

TEST(FolderItemPath, ChildAndParent)
{
    const FolderItem f = *FolderItem::FromPath("/data/Zel/");
    EXPECT_EQ(f.Child("Styles")->AbsolutePath(), "/data/Zel/Styles");
    EXPECT_EQ(FolderItem::FromPath("/")->Child("etc")->AbsolutePath(), "/etc");
    // Child() goes down exactly one level, so a name that is empty, stands for the folder itself
    // or its parent, or contains a slash is refused.
    for (const char* bad : {"", ".", "..", "a/b", "/"})
        EXPECT_FALSE(f.Child(bad).has_value()) << bad;
    EXPECT_EQ(f.Parent()->AbsolutePath(), "/data");
    EXPECT_EQ(FolderItem::FromPath("/data")->Parent()->AbsolutePath(), "/");
    EXPECT_FALSE(FolderItem::FromPath("/")->Parent().has_value());
}

TEST_F(FolderItemTest, ExistenceKindAndLength)
{
    writeFile(path("f.bin"), "12345");
    ASSERT_TRUE(item("sub").CreateAsFolder());
    EXPECT_TRUE(item("f.bin").Exists());
    EXPECT_FALSE(item("f.bin").Directory());
    EXPECT_EQ(item("f.bin").Length(), 5);
    EXPECT_TRUE(item("f.bin").ModificationDate().has_value());
    EXPECT_TRUE(item("sub").Exists());
    EXPECT_TRUE(item("sub").Directory());
    // Folders and missing items both give 0, so a length of 0 does not tell whether an empty file
    // is there; Exists() and Directory() do.
    EXPECT_EQ(item("sub").Length(), 0);
    EXPECT_FALSE(item("none").Exists());
    EXPECT_FALSE(item("none").Directory());
    EXPECT_EQ(item("none").Length(), 0);
    EXPECT_FALSE(item("none").ModificationDate().has_value());
}

TEST_F(FolderItemTest, ItemsComeSortedByNameWithoutRegardToCase)
{
    for (const char* n : {"b.sty", "A.sty", "a.sty", "C", ".hidden", "_x", "10.mid", "9.mid"})
        writeFile(path(n), "x");
    ASSERT_TRUE(item("Folder").CreateAsFolder());
    const FolderItem folder = root();
    ASSERT_EQ(folder.Count(), 9) << "hidden items count too";
    // Names compare character by character, so "10.mid" comes before "9.mid". The underscore
    // precedes the letters, which holds when letters compare as lower case ('_' is 95, 'a' is 97)
    // but not as upper case ('A' is 65). Names equal but for case, "A.sty" and "a.sty", put the
    // capital first.
    const std::vector<std::string> expected{".hidden", "10.mid", "9.mid", "_x",    "A.sty",
                                            "a.sty",   "b.sty",  "C",     "Folder"};
    std::vector<std::string> got;
    // Item() counts from 1 to Count() inclusive; 0, negative numbers and Count() + 1 give no item.
    for (int i = 1; i <= folder.Count(); ++i)
        got.push_back(folder.Item(i)->Name());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(names(folder.Items()), expected);
    EXPECT_EQ(folder.Item(1)->AbsolutePath(), path(".hidden"));
    EXPECT_FALSE(folder.Item(0).has_value());
    EXPECT_FALSE(folder.Item(10).has_value());
    EXPECT_FALSE(folder.Item(-1).has_value());
    EXPECT_EQ(item("b.sty").Count(), 0);
    EXPECT_EQ(item("missing").Count(), 0);
    EXPECT_FALSE(item("missing").Item(1).has_value());
}

TEST_F(FolderItemTest, ItemFollowsTheListingOfTheLastCount)
{
    writeFile(path("a"), "x");
    // One object is kept for the whole test because the listing belongs to it. Count() reads the
    // folder anew and Item() indexes that reading, so a loop over the items is not upset by files
    // that appear meanwhile.
    const FolderItem folder = root();
    ASSERT_EQ(folder.Count(), 1);
    // "0" sorts before "a", so a listing read again too early would show up at once as a different
    // first item.
    writeFile(path("0"), "x");
    EXPECT_EQ(folder.Item(1)->Name(), "a") << "the listing stays as counted";
    ASSERT_EQ(folder.Count(), 2);
    EXPECT_EQ(folder.Item(1)->Name(), "0");
}

TEST_F(FolderItemTest, CreateCopyMoveAndDelete)
{
    const FolderItem src = item("src");
    ASSERT_TRUE(src.CreateAsFolder());
    EXPECT_FALSE(src.CreateAsFolder()) << "it exists already";
    EXPECT_NE(src.LastError().find(path("src")), std::string::npos) << src.LastError();
    // Only the last folder of a path is created; a missing parent makes the call fail.
    EXPECT_FALSE(item("no/such").CreateAsFolder());
    ASSERT_TRUE(item("dst").CreateAsFolder());
    writeFile(path("src/a.sty"), "style");

    // Copy into a folder keeps the name; an existing copy is replaced.
    writeFile(path("dst/a.sty"), "older and longer");
    ASSERT_TRUE(item("src/a.sty").CopyFileTo(item("dst"))) << item("src/a.sty").LastError();
    EXPECT_EQ(readFile(path("dst/a.sty")), "style");
    EXPECT_EQ(readFile(path("src/a.sty")), "style");

    // Copy to a new path; copy of a folder takes what it holds.
    ASSERT_TRUE(item("src/a.sty").CopyFileTo(item("dst/b.sty")));
    EXPECT_EQ(readFile(path("dst/b.sty")), "style");
    writeFile(path("src/.hidden"), "h");
    // The target is an existing folder, so the copy goes inside it as dst/src, hidden files
    // included.
    ASSERT_TRUE(item("src").CopyFileTo(item("dst")));
    EXPECT_EQ(readFile(path("dst/src/a.sty")), "style");
    EXPECT_EQ(readFile(path("dst/src/.hidden")), "h");
    EXPECT_FALSE(item("src").CopyFileTo(item("src"))) << "a folder is not copied into itself";
    EXPECT_FALSE(item("missing").CopyFileTo(item("dst")));

    // Move into a folder, then to a new name.
    ASSERT_TRUE(item("dst/b.sty").MoveFileTo(item("src")));
    EXPECT_FALSE(item("dst/b.sty").Exists());
    EXPECT_EQ(readFile(path("src/b.sty")), "style");
    // The target does not exist here, so it is taken as the new name rather than as a folder to
    // move into.
    ASSERT_TRUE(item("src/b.sty").MoveFileTo(item("src/c.sty")));
    EXPECT_TRUE(item("src/c.sty").Exists());
    EXPECT_FALSE(item("src").MoveFileTo(item("src/sub"))) << "a folder is not moved into itself";

    // Delete a file, and a folder with all it holds.
    ASSERT_TRUE(item("src/c.sty").Delete());
    EXPECT_FALSE(item("src/c.sty").Exists());
    // The item is kept in a variable because LastError() belongs to the object; a second call of
    // item() would give a fresh one. The successful deletion leaves the error empty and the
    // repeated one fills it.
    const FolderItem dst = item("dst");
    ASSERT_TRUE(dst.Delete()) << dst.LastError();
    EXPECT_TRUE(dst.LastError().empty());
    EXPECT_FALSE(dst.Exists());
    EXPECT_FALSE(dst.Delete());
    EXPECT_NE(dst.LastError().find("does not exist"), std::string::npos);
}

TEST_F(FolderItemTest, SaveInformationFindsAMovedFileAndTellsAReplacedOne)
{
    ASSERT_TRUE(item("styles").CreateAsFolder());
    writeFile(path("styles/Jazz.sty"), "jazz");
    const FolderItem original = item("styles/Jazz.sty");
    const std::string info = original.SaveInfo();
    ASSERT_FALSE(info.empty());
    EXPECT_LE(info.size(), 4000u);
    EXPECT_EQ(original.CheckSaveInfo(info), FolderItem::Identity::Same);
    EXPECT_EQ(FolderItem::FromSaveInfo(info)->AbsolutePath(), original.AbsolutePath());

    // Renamed in its folder: found under the new name.
    ASSERT_TRUE(original.MoveFileTo(item("styles/Jazz 2.sty")));
    // CheckSaveInfo() judges only what now lies at the item's own path, hence Missing, whereas
    // FromSaveInfo() goes looking for the file and finds it under its new name.
    EXPECT_EQ(original.CheckSaveInfo(info), FolderItem::Identity::Missing);
    EXPECT_EQ(FolderItem::FromSaveInfo(info)->AbsolutePath(), path("styles/Jazz 2.sty"));

    // Moved into a neighbouring folder: found there.
    ASSERT_TRUE(item("other").CreateAsFolder());
    ASSERT_TRUE(item("styles/Jazz 2.sty").MoveFileTo(item("other")));
    EXPECT_EQ(FolderItem::FromSaveInfo(info)->AbsolutePath(), path("other/Jazz 2.sty"));

    // Moved back: the same file again.
    ASSERT_TRUE(item("other/Jazz 2.sty").MoveFileTo(original));
    EXPECT_EQ(original.CheckSaveInfo(info), FolderItem::Identity::Same);
    EXPECT_EQ(FolderItem::FromSaveInfo(info)->AbsolutePath(), original.AbsolutePath());

    // Changed in place.
    writeFile(original.AbsolutePath(), "jazz, longer now");
    EXPECT_EQ(original.CheckSaveInfo(info), FolderItem::Identity::Modified);

    // Replaced by a new file at the same place.
    ASSERT_TRUE(writeFileAtomically(original.AbsolutePath(), "another file"));
    EXPECT_EQ(original.CheckSaveInfo(info), FolderItem::Identity::Replaced);
    EXPECT_EQ(FolderItem::FromSaveInfo(info)->AbsolutePath(), original.AbsolutePath())
        << "nothing else matches, so the stored place is given";
}

TEST_F(FolderItemTest, SaveInformationOfAMovedFolder)
{
    ASSERT_TRUE(item("MIDI files").CreateAsFolder());
    const std::string info = item("MIDI files").SaveInfo();
    // Folders are recognised after a rename just as files are.
    ASSERT_TRUE(item("MIDI files").MoveFileTo(item("Songs")));
    EXPECT_EQ(FolderItem::FromSaveInfo(info)->AbsolutePath(), path("Songs"));
    EXPECT_TRUE(FolderItem::FromSaveInfo(info)->Directory());
    EXPECT_EQ(item("Songs").CheckSaveInfo(info), FolderItem::Identity::Same);
}

// Damaged or foreign information must be refused, not half read: too short, one byte missing,
// bytes to spare, an altered byte, or plain noise. Each variant but the noise starts from good
// information, so a single change is what gets it refused.
TEST_F(FolderItemTest, ForeignSaveInformationGivesNothing)
{
    writeFile(path("f"), "x");
    const std::string good = item("f").SaveInfo();
    std::string longer = good;
    longer += "extra";
    std::string badKind = good;
    badKind[4] = 7;
    std::string relative = good;
    // The path is stored at the end, so this index is its first character; with the slash
    // overwritten, the stored path is no longer absolute.
    relative[relative.size() - path("f").size()] = 'x';
    const std::string cases[] = {
        "",
        "ZSI1",
        "not save information at all",
        good.substr(0, good.size() - 1),
        longer,
        badKind,
        relative,
        std::string(4000, '\xFF'),
        std::string(3, '\0'),
    };
    for (const std::string& bad : cases) {
        EXPECT_FALSE(FolderItem::FromSaveInfo(bad).has_value()) << testing::PrintToString(bad.substr(0, 20));
        EXPECT_EQ(item("f").CheckSaveInfo(bad), FolderItem::Identity::Invalid);
    }
    // An item that does not exist gives empty information, which the first case above shows to be
    // refused when it is read back.
    EXPECT_EQ(item("missing").SaveInfo(), "");
}

TEST_F(FolderItemTest, SafeWriteReplacesAFileWhole)
{
    ASSERT_TRUE(writeFileAtomically(path("cfg"), "first"));
    EXPECT_EQ(readFile(path("cfg")), "first");
    ASSERT_TRUE(writeFileAtomically(path("cfg"), "second, longer"));
    EXPECT_EQ(readFile(path("cfg")), "second, longer");
    // Empty data is a valid save and leaves an empty file.
    ASSERT_TRUE(writeFileAtomically(path("cfg"), ""));
    EXPECT_EQ(readFile(path("cfg")), "");
}

TEST_F(FolderItemTest, FailedSafeWriteKeepsTheOldFile)
{
    writeFile(path("zel.cfg"), "the old configuration");
    // Declared outside the block so that the result outlives the limit, which must be lifted
    // before the test writes its next file.
    WriteResult r;
    {
        FileSizeLimit limit(8);
        r = writeFileAtomically(path("zel.cfg"), std::string(100000, 'n'));
    }
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("zel.cfg"), std::string::npos) << r.error;
    EXPECT_EQ(readFile(path("zel.cfg")), "the old configuration");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"zel.cfg"}) << "no temporary file is left";

    writeFile(path("plain"), "x");
    // The path treats a plain file as a folder, so no file can be made there; the write must fail
    // with a reason and leave that file as it was.
    const WriteResult underFile = writeFileAtomically(path("plain") + "/zel.cfg", "data");
    EXPECT_FALSE(underFile.ok);
    EXPECT_FALSE(underFile.error.empty());
    EXPECT_EQ(readFile(path("plain")), "x");
    EXPECT_FALSE(writeFileAtomically("relative.cfg", "data").ok);
}

// A write beyond the process's file-size limit fails and names its cause; the program goes on (the system's
// signal for it would end the program).
TEST_F(FolderItemTest, AWriteBeyondTheFileSizeLimitFailsAndTheProgramGoesOn)
{
    writeFile(path("song.mid"), "the old song");
    WriteResult r;
    {
        FileSizeLimit limit(8, true);
        r = writeFileAtomically(path("song.mid"), std::string(100000, 'n'));
    }
    EXPECT_FALSE(r.ok);
    // The message consists of the target path and the text that writeFailureCause() gives for
    // EFBIG, so a change of either wording has to be made in both tests.
    EXPECT_EQ(r.error, "cannot write " + path("song.mid") + ": the file would be larger than the system allows");
    EXPECT_EQ(readFile(path("song.mid")), "the old song");
    // Hidden files are listed too, because the new files of saves have names that begin with a
    // dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.mid"})
        << "no temporary file is left";
}

// New files that saves ended by a kill left behind are removed at the next save into their folder: only files of
// the saves' own naming, not written to for a while and not held by a running save; everything else stays, the
// user's own hidden files beside their files too, however old and whatever their name looks like.
TEST_F(FolderItemTest, ASaveRemovesTheStaleNewFilesOfKilledSaves)
{
    writeFile(path("song.mid"), "the song");
    writeFile(path("notes.txt"), "the notes");
    struct Case
    {
        const char* name;
        long ageSeconds;
        bool locked; // held by a running save
        bool removed;
    };
    // The naming is a leading dot, optionally "new " after it, the target's name, ".zsave-" and
    // six letters or digits. "AbC12" is one character short and "song.mid.zsave-AbC123" lacks the
    // dot, so both stay. By age, 700 seconds is old enough to go and 5 is not.
    const Case cases[] = {
        {".song.mid.zsave-AbC123", 3600, false, true},
        {".new song.mid.zsave-xY0123", 700, false, true}, // its save never made the file
        {".song.mid.zsave-Def456", 3600, true, false},
        {".song.mid.zsave-Ghi789", 5, false, false},   // a save that is just starting
        {".notes.txt.backup", 2 * 3600, false, false}, // the user's, beside their file
        {".song.mid.v2copy", 2 * 3600, false, false},
        {".song.mid.Jkl012", 2 * 3600, false, false},  // another program's new file: its own to clean up
        {".song.mid.zsave-AbC12", 3600, false, false}, // not of the naming
        {".hidden", 3600, false, false},
        {"song.mid.zsave-AbC123", 3600, false, false},
    };
    std::vector<int> held;
    for (const Case& c : cases) {
        writeFile(path(c.name), "a part of a file");
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(c.ageSeconds);
        // The age is set after writing, since the write itself sets the time to now.
        std::filesystem::last_write_time(path(c.name), old);
        if (c.locked) {
            // The lock belongs to this opening of the file, so another opening finds it taken,
            // even within the same process. The descriptor therefore stays open in held until the
            // checks are done.
            const int fd = ::open(path(c.name).c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            held.push_back(fd);
        }
    }
    // A folder whose name fits the naming and whose age is past the limit must still stay: only
    // files are removed.
    ASSERT_TRUE(::mkdir(path(".x.zsave-AAAAAA").c_str(), 0700) == 0);
    std::filesystem::last_write_time(path(".x.zsave-AAAAAA"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));

    // The save is of another file, which shows that the cleaning covers the whole folder and not
    // just the new files of the target.
    ASSERT_TRUE(writeFileAtomically(path("other.mid"), "another song"));
    for (const Case& c : cases)
        EXPECT_EQ(std::filesystem::exists(path(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(path(".x.zsave-AAAAAA")));
    EXPECT_EQ(readFile(path("song.mid")), "the song");
    EXPECT_EQ(readFile(path("notes.txt")), "the notes");
    EXPECT_EQ(readFile(path("other.mid")), "another song");
    for (const int fd : held)
        ::close(fd);

    // Released by its save (which ended without renaming it), the locked one goes at the next save.
    EXPECT_EQ(removeStaleTemporaryFiles(tempPath(dir)), 1);
    EXPECT_FALSE(std::filesystem::exists(path(".song.mid.zsave-Def456")));
}

TEST(WriteFailureCause, NamesWhatTheUserCanAct)
{
    const std::pair<int, const char*> cases[] = {
        {ENOSPC, "the disk is full"},
        {EDQUOT, "the disk quota is used up"},
        {EFBIG, "the file would be larger than the system allows"},
        {EROFS, "the disk is read-only"},
        {EACCES, "permission denied"},
        {ENOENT, "the folder does not exist"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(writeFailureCause(error), text) << error;
    // The text for other errors comes from the system and may differ between systems, so only its
    // presence is checked.
    EXPECT_FALSE(writeFailureCause(EBADF).empty()) << "another error is named by the system's text";
}

// A save onto a disk that is full: a small file system of its own, where one can be made (a child process in
// a mount namespace of its own, so that nothing else sees it).
TEST_F(FolderItemTest, ASaveOntoAFullDiskSaysTheDiskIsFull)
{
    // The pipe is made before the fork so that both processes hold it; the child sends its results
    // through it because it cannot report test failures to the parent's run.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit() and so never returns into the test framework or runs the
    // fixture's destructor, which would delete the directory the parent still uses.
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::string mountPoint = path("small");
        // Stays "skip" if any of the steps below fails, for instance because the process lacks the
        // rights to mount.
        std::string answer = "skip";
        // The order matters: first a mount namespace of its own, then all mounts under "/" made
        // private so that nothing spreads back to the system, and only then the small file system.
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mkdir(mountPoint.c_str(), 0700) == 0 &&
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") == 0) {
            const std::string file = mountPoint + "/song.mid";
            const WriteResult first = writeFileAtomically(file, "the old song");
            // 1 << 20 is 1048576 bytes, far beyond the 64k of the file system, while the short
            // first save fits.
            const WriteResult big = writeFileAtomically(file, std::string(1 << 20, 'n'));
            std::ifstream in(file);
            const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A first save that succeeds adds nothing, so the expected answer is the error of the
            // big save, a line break and the content that survived.
            answer = (first.ok ? "" : "first write failed: " + first.error + "\n") + big.error + "\n" + kept;
            ::umount(mountPoint.c_str());
        }
        (void)!::write(pipeFds[1], answer.data(), answer.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string answer;
    char buf[512];
    // read() returns 0 only once all write ends are closed, which is why the parent closes its own
    // copy beforehand; otherwise this loop would wait forever.
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;)
        answer.append(buf, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (answer == "skip") GTEST_SKIP() << "no small file system can be made here";
    EXPECT_EQ(answer, "cannot write " + path("small") + "/song.mid: the disk is full\nthe old song");
}

TEST_F(FolderItemTest, VolumesStartWithTheRootThenTheHomeFolder)
{
    // HOME must point to the test directory before the list is read, so that the second volume is
    // known; the old value returns at the end of the test.
    EnvVar home("HOME", QFile::encodeName(dir.path()));
    const std::vector<FolderItem> v = Volumes();
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0].AbsolutePath(), "/");
    EXPECT_EQ(v[1].AbsolutePath(), tempPath(dir));
    EXPECT_EQ(VolumeCount(), int(v.size()));
    EXPECT_EQ(Volume(0)->AbsolutePath(), "/");
    EXPECT_FALSE(Volume(-1).has_value());
    // Volumes count from 0, unlike the items of a folder, so the count itself is already out of
    // range.
    EXPECT_FALSE(Volume(VolumeCount()).has_value());
    // A path listed twice would make the set smaller than the list.
    std::set<std::string> unique;
    for (const FolderItem& f : v) {
        EXPECT_TRUE(f.Directory()) << f.AbsolutePath();
        unique.insert(f.AbsolutePath());
    }
    EXPECT_EQ(unique.size(), v.size());
    // The directory does have a parent on disk, but as the home folder it counts as a volume of
    // its own, and going up ends there.
    EXPECT_FALSE(root().Parent().has_value()) << "the top folder of a volume has no parent";
    writeFile(path("x"), "x");
    EXPECT_EQ(item("x").Parent()->AbsolutePath(), tempPath(dir));
}

TEST_F(FolderItemTest, DocumentsFolderLiesInTheHomeFolderAndMayBeMissing)
{
    EnvVar home("HOME", QFile::encodeName(dir.path()));
    // The null values remove both variables for the test, so the user's own settings cannot move
    // the folder away from HOME.
    EnvVar config("XDG_CONFIG_HOME", QByteArray());
    EnvVar docs("XDG_DOCUMENTS_DIR", QByteArray());
    auto documents = SpecialFolder::Documents();
    ASSERT_TRUE(documents.has_value());
    EXPECT_EQ(documents->AbsolutePath(), path("Documents"));
    // The item is given although nothing is there yet, so callers have to check or create the
    // folder before they use it.
    EXPECT_FALSE(documents->Exists());
    ASSERT_TRUE(documents->CreateAsFolder());
    EXPECT_TRUE(SpecialFolder::Documents()->Directory());
}

TEST(SpecialFolders, ApplicationFolderHoldsTheProgram)
{
    const FolderItem app = SpecialFolder::ApplicationFolder();
    const std::string exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    EXPECT_TRUE(app.Child(exe)->Exists());
    // A bare name is looked up beside the program and an absolute path is taken as it is, but
    // tidied. Anything between the two, such as "sub/name", gives no item.
    EXPECT_EQ(GetFolderItem(exe)->AbsolutePath(), app.Child(exe)->AbsolutePath());
    EXPECT_EQ(GetFolderItem("/some/where/")->AbsolutePath(), "/some/where");
    EXPECT_FALSE(GetFolderItem("").has_value());
    EXPECT_FALSE(GetFolderItem("sub/name").has_value());
    EXPECT_FALSE(GetFolderItem("..").has_value());
    EXPECT_TRUE(SpecialFolder::Temporary().Directory());
}
