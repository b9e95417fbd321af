#pragma once

#include "core/ProgramThread.h"
#include "fourth_edition/CVorPlay.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "playback/CSequencerPlay.h"
#include "shell/AppCommands.h"
#include "songsheet/CZelPlay.h"
#include "style_editor/CStyleEditorPlay.h"

#include <cstdint>
#include <memory>
#include <string>

class CKeyboardPoll;

// The application object: starts the program as one of the four editions, and ends it.
class App : public plat::Application
{
  public:
    // productCode: the edition to start as (fixed by each program's entry point). programFolder: the folder
    // that holds the edition's bundle "<ProductName>.app"; empty: the running program's own folder.
    explicit App(int32_t productCode, std::string programFolder = {});
    ~App() override;

    // The folder of the edition's own fonts, relative to the program's folder ("<ProductName>.app/Contents/Fonts").
    static std::string fontFolder(int32_t productCode);

    // The program's threads; all but the keyboard poll are kept where their folders reach them (zel::programThread).
    std::unique_ptr<CKeyboardPoll> KeyboardPoll;
    std::unique_ptr<CSequencerPlay>& SequencerPlay = zel::programThread<CSequencerPlay>();
    std::unique_ptr<CStyleEditorPlay>& StyleEditorPlay = zel::programThread<CStyleEditorPlay>();
    std::unique_ptr<CVorPlay>& VorPlay = zel::programThread<CVorPlay>();
    std::unique_ptr<CZelPlay>& ZelPlay = zel::programThread<CZelPlay>();
    std::unique_ptr<CZelPlayUnstructured>& ZelPlayUnstructured = zel::programThread<CZelPlayUnstructured>();

    void Event_Open() override;
    void Event_Close() override;
    bool Event_CancelClose() override;
    void Event_SessionEnd(const std::string& cause) override;
    void Event_DialogTurnedAway(const std::string& text) override;
    void Event_EnableMenuItems() override { AppCommands::EnableMenuItems(); }
    bool Event_UnhandledException(const std::string& kind, const std::string& message) override;

    // Whether the start-up read the configuration (it stops before that when the file is missing).
    bool ConfigurationLoaded() const { return configurationLoaded_; }

  private:
    int32_t productCode_;
    // Makes the text conversion table once the event loop runs, after the first window is up.
    std::unique_ptr<plat::Timer> convertInit_;
    std::string programFolder_;
    bool engineReady_ = false;
    bool configurationLoaded_ = false;
    // The start-up's configuration file was there but refused: the quit leaves it as it is.
    bool configurationRefused_ = false;
    // The voice list as the start-up read it: the quit writes the file only when the list changed since, so that
    // a file nobody changed keeps its bytes (an update then gives it the bundle's new version).
    std::string insTextAtStart_;
};
