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

#include <array>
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

// The engine's preferences and computer-key table, which outlive ObjectsClose: kept when a test starts and put
// back when it ends, so no test hands its settings to the next one in the same process.
class EnginePreferences
{
  public:
    void keep()
    {
        GetPrefAdvanced(&advanced_[0], &advanced_[1], &advanced_[2], &advanced_[3], &advanced_[4], &advanced_[5],
                        &advanced_[6], &advanced_[7], &advanced_[8], &advanced_[9], &advanced_[10], &advanced_[11]);
        GetPrefLiveControl(&live_[0], &live_[1], &live_[2], &live_[3], &live_[4], &live_[5], &live_[6], &live_[7],
                           &live_[8], &live_[9], &live_[10], &live_[11], &live_[12]);
        GetPrefMidiDevices(&devices_[0], &devices_[1], &devices_[2], &devices_[3], &devices_[4], &devices_[5]);
        for (int32_t action = 0; action < int32_t(sliders_.size()); ++action)
            GetPrefSliderControl(action, &sliders_[size_t(action)][0], &sliders_[size_t(action)][1]);
        for (int32_t position = 0; position < int32_t(keys_.size()); ++position)
            keys_[size_t(position)] = GetKeyCode(position);
    }

    void putBack() const
    {
        const auto& a = advanced_;
        SetPrefAdvanced(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]);
        const auto& l = live_;
        SetPrefLiveControl(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11], l[12]);
        const auto& d = devices_;
        SetPrefMidiDevices(d[0], d[1], d[2], d[3], d[4], d[5]);
        for (int32_t action = 0; action < int32_t(sliders_.size()); ++action)
            SetPrefSliderControl(action, sliders_[size_t(action)][0], sliders_[size_t(action)][1]);
        for (int32_t position = 0; position < int32_t(keys_.size()); ++position)
            SetKeyCode(position, keys_[size_t(position)]);
    }

  private:
    std::array<int32_t, 12> advanced_{};
    std::array<int32_t, 13> live_{};
    std::array<int32_t, 6> devices_{};
    std::array<std::array<int32_t, 2>, 6> sliders_{};
    std::array<int32_t, 78> keys_{};
};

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
        preferences_.keep();
        GlobalStuff::ResetToDefaults();
        plat::DialogScript::reset();
    }

    void TearDown() override
    {
        zel::destroyAllWindows();
        GlobalStuff::ResetToDefaults();
        ObjectsClose();
        preferences_.putBack();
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
    EnginePreferences preferences_;
    QTemporaryDir home_;
    bool hadHome_ = false;
    QByteArray oldHome_;
};

} // namespace coretest
