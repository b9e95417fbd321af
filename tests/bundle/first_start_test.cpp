// The build's program started in place, as two users of one computer would start it: each gets the bundle's
// data in a data folder of their own, keeps what they changed there, and the build's bundle stays whole.

#include "BundleFolder.h"

#include "documents/InstallList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), std::size_t(b.size()));
}

void writeAll(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes.data(), qint64(bytes.size()));
}

// Every file of the bundle's installable folders with its bytes.
std::map<std::string, std::string> installableFiles()
{
    std::map<std::string, std::string> out;
    for (const auto& group : zel::docs::installList(4, "zel.cfg", ""))
        for (const auto& name : group.files) {
            const QString path = bundletest::contentsPath(QString::fromStdString(group.folder + "/" + name));
            out[path.toStdString()] = QFile::exists(path) ? readAll(path) : std::string("(missing)");
        }
    return out;
}

class FirstStart : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("ZEL_BUNDLE_CONTENTS"))
            GTEST_SKIP() << "another bundle is checked: the program runs only with its own";
        program_ = QDir(QCoreApplication::applicationDirPath() + "/..").absoluteFilePath("zelmora");
        if (!QFile::exists(program_)) GTEST_SKIP() << program_.toStdString() << " is not built";
        ASSERT_TRUE(home_.isValid());
    }

    QString dataFolder(const QString& user) const { return home_.path() + "/" + user + "/Documents/Zelmora v3.1/"; }

    // Starts the program for the user (a home folder of their own) and ends it once done() holds; true when it
    // held before the program ended by itself or the time ran out.
    bool runUntil(const QString& user, const std::function<bool()>& done)
    {
        QProcess process;
        bundletest::startProgram(process, program_, home_.path() + "/" + user);
        if (!process.waitForStarted(30000)) {
            ADD_FAILURE() << "the program did not start: " << process.errorString().toStdString();
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        bool held = false;
        while (clock.elapsed() < 120000) {
            if (done()) {
                held = true;
                break;
            }
            if (process.waitForFinished(20)) break; // ended by itself
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
        return held;
    }

    // The log of the user's data folder holds the engine's start line count times.
    std::function<bool()> started(const QString& user, int count)
    {
        return [this, user, count] {
            const std::string log = readAll(dataFolder(user) + "log.txt");
            int n = 0;
            for (auto at = log.find("engine ready for edition 4"); at != std::string::npos;
                 at = log.find("engine ready for edition 4", at + 1))
                ++n;
            return n >= count;
        };
    }

    QTemporaryDir home_;
    QString program_;
};

TEST_F(FirstStart, TwoUsersStartTheBuildsProgramAndKeepTheirOwnData)
{
    const auto bundle = installableFiles();
    const std::string defaults = readAll(bundletest::contentsPath("Files/zel.cfg"));
    ASSERT_FALSE(defaults.empty()) << "the bundle holds no configuration";

    // The first user's first start installs the data.
    ASSERT_TRUE(runUntil("anna", started("anna", 1)));
    EXPECT_EQ(readAll(dataFolder("anna") + "zel.cfg"), defaults);
    EXPECT_TRUE(QFile::exists(dataFolder("anna") + "Songs/Danny boy.sng"));
    EXPECT_EQ(installableFiles(), bundle) << "the build's bundle stays whole";

    // She changes a song of her own; a second user starts next.
    writeAll(dataFolder("anna") + "Songs/Danny boy.sng", "Anna's own version");
    ASSERT_TRUE(runUntil("ben", started("ben", 1)));
    EXPECT_EQ(readAll(dataFolder("ben") + "zel.cfg"), defaults) << "the second user can start";
    EXPECT_EQ(readAll(dataFolder("ben") + "Songs/Danny boy.sng"),
              readAll(bundletest::contentsPath("Songs/Danny boy.sng")));
    const std::string benLog = readAll(dataFolder("ben") + "log.txt");
    EXPECT_EQ(benLog.find("not found"), std::string::npos) << benLog;
    EXPECT_EQ(benLog.find("vrn.exe error"), std::string::npos) << benLog;

    // Her next start keeps her song.
    ASSERT_TRUE(runUntil("anna", started("anna", 2)));
    EXPECT_EQ(readAll(dataFolder("anna") + "Songs/Danny boy.sng"), "Anna's own version");
    EXPECT_EQ(installableFiles(), bundle) << "the build's bundle stays whole";
}

} // namespace
