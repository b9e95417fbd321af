// One installation used by several people, from a place none of them may write to: each edition started from a
// copy of the built bundles that cannot be written (or, when the tests run as root and permissions do not hold,
// whose every file is compared before and after) keeps all it writes in the data folder of the user who started it.
// Two users with homes of their own run the same edition at the same time.

#include "edition_start.h"

#include "app/App.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "documents/InstallList.h"
#include "fourth_edition/VortelPhone.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "sequencer/Sequencer.h"
#include "songsheet/Zel.h"

#include "platform/Picture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <functional>
#include <map>
#include <set>
#include <unistd.h>

namespace sharedinstall {

using editiontest::EditionCase;
using editiontest::kEditions;

std::string fileBytes(const QString& path)
{
    return coretest::readFile(path.toStdString());
}

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Every file and folder below a folder with what would show a change: kind, permissions, size, time of the last
// change and a hash of the bytes (of the bundles' files; the programs are too large to hash in every run).
std::map<std::string, std::string> listing(const QString& folder)
{
    std::map<std::string, std::string> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        std::string entry = info.isDir() ? "folder" : "file " + std::to_string(info.size());
        entry += " " + std::to_string(info.permissions().toInt());
        entry += " " + std::to_string(info.lastModified().toMSecsSinceEpoch());
        if (info.isFile() && info.size() < (16 << 20)) {
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly))
                entry += " " + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex().toStdString();
        }
        out[QDir(folder).relativeFilePath(info.filePath()).toStdString()] = entry;
    }
    return out;
}

// The files below a folder, by path relative to it.
std::set<std::string> filesUnder(const QString& folder)
{
    std::set<std::string> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.insert(QDir(folder).relativeFilePath(it.next()).toStdString());
    return out;
}

// What an edition's first start puts into a data folder.
std::set<std::string> firstStartFiles(const EditionCase& e)
{
    std::set<std::string> out = {"installed.txt", "log.txt"};
    for (const auto& group : zel::docs::installList(e.code, e.cfg, e.ins))
        for (const std::string& name : group.files)
            out.insert(group.folder == "Files" ? name : group.folder + "/" + name);
    return out;
}

// The folder and everything in it but the files directly in it: those are the programs, linked to the build's own
// (one file), which other tests run at the same time.
void setWritable(const QString& folder, bool writable)
{
    const auto change = [writable](const QString& path) {
        QFile::Permissions p = QFile::permissions(path);
        const QFile::Permissions w = QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
        QFile::setPermissions(path, writable ? (p | QFile::WriteOwner | QFile::WriteUser) : (p & ~w));
    };
    std::vector<QString> folders{folder};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isDir())
            folders.push_back(info.filePath());
        else if (QFileInfo(info.path()) != QFileInfo(folder))
            change(info.filePath());
    }
    // Folders last when closing them (their entries must still be reachable), first when opening.
    if (writable)
        for (const QString& f : folders)
            change(f);
    else
        for (auto f = folders.rbegin(); f != folders.rend(); ++f)
            change(*f);
}

// A copy of the build's programs and their bundles in a folder that cannot be written: the bundles copied, the
// programs linked (or copied when the link cannot be made), since a program looks for its bundle beside itself.
class ReadOnlyInstall
{
  public:
    ReadOnlyInstall() : dir_(bundletest::programFolder() + "readonly-install-XXXXXX")
    {
        if (!dir_.isValid()) return;
        root_ = dir_.path() + "/";
        for (const EditionCase& e : kEditions) {
            if (!bundletest::copyTree(bundletest::programFolder() + e.product + ".app", root_ + e.product + ".app"))
                return;
            const QString program = bundletest::programFolder() + e.program;
            const QString linked = root_ + e.program;
            if (QFile::exists(program) &&
                ::link(QFile::encodeName(program).constData(), QFile::encodeName(linked).constData()) != 0 &&
                !QFile::copy(program, linked))
                return;
        }
        setWritable(root_, false);
        // Root writes anywhere: then only the comparison of the listings shows a write.
        QFile probe(root_ + "Zelmora v3.1.app/Contents/probe");
        permissionsHold_ = !probe.open(QIODevice::WriteOnly);
        if (!permissionsHold_) probe.remove();
        before_ = listing(root_);
        ready_ = true;
    }

    ~ReadOnlyInstall()
    {
        if (!root_.isEmpty()) setWritable(root_, true);
    }

    bool ready() const { return ready_; }
    bool permissionsHold() const { return permissionsHold_; }
    QString folder() const { return root_; }
    QString program(const EditionCase& e) const { return root_ + e.program; }
    // Each entry that is new, gone or changed since the copy was made.
    std::vector<std::string> changes() const
    {
        std::vector<std::string> out;
        const auto now = listing(root_);
        for (const auto& [path, entry] : before_) {
            const auto it = now.find(path);
            if (it == now.end())
                out.push_back("removed: " + path);
            else if (it->second != entry)
                out.push_back("changed: " + path + " (" + entry + " -> " + it->second + ")");
        }
        for (const auto& [path, entry] : now)
            if (!before_.count(path)) out.push_back("added: " + path);
        return out;
    }

  private:
    QTemporaryDir dir_;
    QString root_;
    bool ready_ = false;
    bool permissionsHold_ = false;
    std::map<std::string, std::string> before_;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// A built program started for one user (a home of their own); the temporary folder is the one given, so that two
// runs can share it.
class ProgramRun
{
  public:
    ProgramRun(const QString& program, const QString& home, const QString& tmp)
    {
        QDir().mkpath(home + "/Documents");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("TMPDIR", tmp);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        env.remove("XDG_CONFIG_HOME"); // the Documents folder is the one in HOME
        env.remove("XDG_DATA_HOME");
        env.remove("XDG_CACHE_HOME");
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(program, {});
        started_ = process_.waitForStarted(30000);
    }

    ~ProgramRun() { end(); }

    bool started() const { return started_; }
    bool running() { return process_.state() != QProcess::NotRunning; }

    void end()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(30000);
        }
    }

  private:
    QProcess process_;
    bool started_ = false;
};

// Waits until every condition holds or a program ended by itself; true when they all held.
bool waitForAll(const std::vector<std::function<bool()>>& conditions, std::vector<ProgramRun*> runs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        bool all = true;
        for (const auto& c : conditions)
            all = all && c();
        if (all) return true;
        for (ProgramRun* r : runs)
            if (!r->running()) return false;
        QThread::msleep(20);
    }
    return false;
}

TEST(SharedInstall, TwoUsersRunEachEditionAtOnceFromABundleThatCannotBeWritten)
{
    ReadOnlyInstall install;
    ASSERT_TRUE(install.ready()) << "the read-only copy of the build could not be made";
    QTemporaryDir homes;
    ASSERT_TRUE(homes.isValid());
    const QString tmp = homes.path() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(tmp));

    for (const EditionCase& e : kEditions) {
        SCOPED_TRACE(e.program);
        ASSERT_TRUE(QFile::exists(install.program(e))) << e.program << " is not built";
        const QString homeA = homes.path() + "/" + e.program + "-anna";
        const QString homeB = homes.path() + "/" + e.program + "-ben";
        const QString dataA = homeA + "/Documents/" + e.product + "/";
        const QString dataB = homeB + "/Documents/" + e.product + "/";
        const std::string ready = "engine ready for edition " + std::to_string(e.code);
        const auto isReady = [&ready](const QString& data) {
            return [data, ready] { return occurrences(fileBytes(data + "log.txt"), ready) > 0; };
        };
        {
            // Both at the same moment: the first start of each installs while the other does.
            ProgramRun anna(install.program(e), homeA, tmp);
            ProgramRun ben(install.program(e), homeB, tmp);
            ASSERT_TRUE(anna.started() && ben.started());
            ASSERT_TRUE(waitForAll({isReady(dataA), isReady(dataB)}, {&anna, &ben}))
                << "both start; logs:\n"
                << fileBytes(dataA + "log.txt") << "\n"
                << fileBytes(dataB + "log.txt");
            // With the first user's program still running and holding its files, a second start of the second
            // user's works as well.
            ben.end();
            ProgramRun benAgain(install.program(e), homeB, tmp);
            ASSERT_TRUE(benAgain.started());
            ASSERT_TRUE(waitForAll({[&] { return occurrences(fileBytes(dataB + "log.txt"), ready) == 2; }},
                                   {&anna, &benAgain}));
            EXPECT_TRUE(anna.running());
        }

        for (const auto& [home, data] : {std::pair(homeA, dataA), std::pair(homeB, dataB)}) {
            SCOPED_TRACE(home.toStdString());
            // Each home holds its own data folder with the edition's files, and nothing else of the program's.
            std::set<std::string> expected;
            for (const std::string& f : firstStartFiles(e))
                expected.insert(std::string("Documents/") + e.product + "/" + f);
            EXPECT_EQ(filesUnder(home), expected);
            const QString bundled = install.folder() + e.product + ".app/Contents/Files/" + e.cfg;
            EXPECT_EQ(fileBytes(data + e.cfg), fileBytes(bundled));
        }
        // Each log holds its own user's starts only: one for the first, two for the second.
        EXPECT_EQ(occurrences(fileBytes(dataA + "log.txt"), ready), 1);
        EXPECT_EQ(occurrences(fileBytes(dataB + "log.txt"), ready), 2);
        EXPECT_EQ(occurrences(fileBytes(dataA + "log.txt"), "FirstSessionInstall: the data folder holds"), 1);
        EXPECT_EQ(occurrences(fileBytes(dataB + "log.txt"), "FirstSessionInstall: the data folder holds"), 1);
    }
    // Nothing in the shared temporary folder that a second user's run could trip over, nothing in the bundles.
    EXPECT_EQ(filesUnder(tmp), std::set<std::string>{});
    EXPECT_EQ(joined(install.changes()), "") << (install.permissionsHold() ? "" : "(run as root: writes were allowed)");
}

// The editions started in this process from the read-only copy: the first window, the configuration and the user's
// own files go into the data folder; the bundle stays as it was.
using ReadOnlyStart = editiontest::EditionStart;

TEST_F(ReadOnlyStart, EachEditionStartsSavesAndWritesNothingIntoItsBundle)
{
    ReadOnlyInstall install;
    ASSERT_TRUE(install.ready()) << "the read-only copy of the build could not be made";
    for (const EditionCase& e : kEditions) {
        SCOPED_TRACE(e.product);
        const QString data = QString::fromStdString(homePath_) + "/Documents/" + e.product + "/";
        const QString contents = install.folder() + e.product + ".app/Contents/";
        plat::DialogScript::reset();
        start(e.code, install.folder());
        ASSERT_TRUE(GlobalStuff::fStartFolder.has_value());
        EXPECT_EQ(GlobalStuff::PathWithSeparator(GlobalStuff::fStartFolder->AbsolutePath()), contents.toStdString());
        EXPECT_TRUE(app_->ConfigurationLoaded());
        EXPECT_TRUE(plat::DialogScript::shown().empty()) << plat::DialogScript::shown().front().text;
        EXPECT_EQ(GlobalStuff::CurrentWindow, zel::codeOf(e.firstWindow));
        plat::Window* w = editiontest::openedWindowOfCode(e.firstWindow);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->Visible());
        EXPECT_EQ(filesUnder(data), firstStartFiles(e));

        // A setting changed and a song of the user's own saved; quitting writes the configuration.
        GlobalStuff::KaraokeSongDelay = 10 + e.code;
        EXPECT_TRUE(GlobalStuff::SaveMidiFile(plat::FolderItem::FromPath((data + "mine.mid").toStdString()), 0));
        quit();
        EXPECT_TRUE(QFile::exists(data + "mine.mid"));
        EXPECT_NE(fileBytes(data + e.cfg), fileBytes(contents + "Files/" + e.cfg)) << "the configuration is saved";

        // The next start reads the saved configuration from the data folder.
        start(e.code, install.folder());
        EXPECT_EQ(GlobalStuff::KaraokeSongDelay, 10 + e.code);
        EXPECT_EQ(GlobalStuff::CurrentWindow, zel::codeOf(e.firstWindow));
        quit();
        EXPECT_EQ(occurrences(fileBytes(data + "log.txt"), "engine ready for edition " + std::to_string(e.code)), 2);
        EXPECT_EQ(joined(install.changes()), "")
            << (install.permissionsHold() ? "" : "(run as root: writes were allowed)");
    }
}

} // namespace sharedinstall
