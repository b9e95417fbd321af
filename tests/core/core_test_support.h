#pragma once

// Shared set-up of the application-core tests: a temporary HOME with a Documents folder, the program-wide
// state at its defaults, no windows left over, scripted dialogs reset.

#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/Streams.h"

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace coretest {

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line))
        out.push_back(line);
    return out;
}

class CoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        hadHome_ = qEnvironmentVariableIsSet("HOME");
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", home_.path().toUtf8());
        homePath_ = home_.path().toStdString();
        QDir(home_.path()).mkpath("Documents");
        GlobalStuff::ResetToDefaults();
        plat::DialogScript::reset();
    }

    void TearDown() override
    {
        zel::destroyAllWindows();
        GlobalStuff::ResetToDefaults();
        ObjectsClose();
        StartLog(nullptr);
        EXPECT_EQ(plat::DialogScript::pending(), 0u) << "answers left unused";
        plat::DialogScript::reset();
        if (hadHome_)
            qputenv("HOME", oldHome_);
        else
            qunsetenv("HOME");
    }

    // A data folder for the log: <home>/Documents/<name>/, made and set as GlobalStuff::fDocuments.
    std::string useDataFolder(const std::string& name = "Zelmora v3.1")
    {
        const std::string path = homePath_ + "/Documents/" + name + "/";
        QDir().mkpath(QString::fromStdString(path));
        GlobalStuff::fDocuments = plat::FolderItem::FromPath(path);
        return path;
    }

    // Opens the log in the data folder the way the start-up does.
    std::string openLog()
    {
        const std::string folder = useDataFolder();
        GlobalStuff::bLogDirect = true;
        GlobalStuff::LogFile = plat::TextOutputStream::Append(*plat::FolderItem::FromPath(folder + "log.txt"));
        return folder + "log.txt";
    }

    std::string homePath_;

  private:
    QTemporaryDir home_;
    bool hadHome_ = false;
    QByteArray oldHome_;
};

} // namespace coretest
