#pragma once

// For the targets that run program code: the application object the platform layer needs, made once, with the
// offscreen platform and scripted dialogs (a dialog the program raises is answered as not expected).

#include "app/Views.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace fuzz {

// withWindows: a QApplication (dialogs, fonts, the program's windows), else a QCoreApplication.
inline void startApplication(bool withWindows = false)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QCoreApplication> app =
        withWindows ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    plat::DialogScript::onUnexpected([](const std::string&) {});
    // The program's windows, registered as the application object registers them.
    zel::registerViews();
}

// Called once the program's windows are made: at exit they go before the application object and their list.
inline void closeWindowsAtExit()
{
    static const bool once = std::atexit([] { zel::destroyAllWindows(); }) == 0;
    (void)once;
}

// A template for a QTemporaryDir in memory (/dev/shm) when there is one: a file written for every input then
// costs no disk flush.
inline QString scratchTemplate(const char* target)
{
    const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    return base + "/" + target + "-XXXXXX";
}

// A HOME of its own with the program's data folder in it, made once, for the targets that run the program's
// windows: the data folder and its log are there, so that nothing of the user's is read or written. Call it
// before startApplication. Returns the data folder (ending in a separator).
inline std::string useScratchHome(const char* target)
{
    static QTemporaryDir home(scratchTemplate(target));
    static const std::string data = [] {
        qputenv("HOME", home.path().toUtf8());
        const std::string folder = home.path().toStdString() + "/Documents/Zelmora v3.1/";
        QDir().mkpath(QString::fromStdString(folder));
        return folder;
    }();
    GlobalStuff::ResetToDefaults();
    GlobalStuff::fDocuments = plat::FolderItem::FromPath(data);
    GlobalStuff::LogFile = plat::TextOutputStream::Create(*plat::FolderItem::FromPath(data + "log.txt"));
    return data;
}

// The engine for a target, started once: its synthesizer renders into memory and finds no SoundFont (unless
// ZEL_SOUNDFONT names one), so that no sound is made and no SoundFont is loaded in every fuzzing process.
inline void startEngine(const std::string& data)
{
    setenv("ZEL_SOUNDFONT", (data + "no SoundFont.sf2").c_str(), 0);
    TestSynthWithoutAudio();
    ObjectsInit(4);
}

// Starts the log in the data folder afresh once it is larger than a few MiB (long runs log every input).
inline void keepLogSmall(const std::string& data)
{
    const std::string log = data + "log.txt";
    if (QFileInfo(QString::fromStdString(log)).size() > (4 << 20))
        GlobalStuff::LogFile = plat::TextOutputStream::Create(*plat::FolderItem::FromPath(log));
}

} // namespace fuzz
