#pragma once

#include "core/ProgramThread.h"
#include "core/ViewRegistry.h"
#include "fourth_edition/CVorPlay.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "playback/CSequencerPlay.h"
#include "shell/AppCommands.h"
#include "songsheet/CZelPlay.h"
#include "style_editor/CStyleEditorPlay.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Whether the places of the windows the start-up opened were noted once they were on screen: a move or a
    // resize after that is the user's.
    bool WindowPlacesSettled() const { return placesSettled_; }

  private:
    int32_t productCode_;
    // Makes the text conversion table once the event loop runs, after the first window is up.
    std::unique_ptr<plat::Timer> convertInit_;
    std::string programFolder_;
    bool engineReady_ = false;
    bool configurationLoaded_ = false;
    // The start-up's configuration file was there but refused. When its bytes were kept aside the quit writes
    // the session's settings in its place; otherwise it leaves the file as it is.
    bool configurationRefused_ = false;
    bool refusedKeptAside_ = false;
    // A window the start-up opened: its place and size (top, left, width, height) as the configuration gave them,
    // and as the program would write them once the window was on screen (the window system may have moved it to
    // keep its frame on the screen; the start-up may have pulled it inside a smaller screen).
    struct StartPlace
    {
        zel::Geometry geometry;
        std::array<int32_t, 4> stored;
        plat::Window* window;
        std::weak_ptr<const bool> lifetime; // the window's
        std::optional<std::array<int32_t, 4>> settled;
        bool openAtQuit = false; // still open when the quit began
    };
    // Notes the windows open at the end of the start-up and their places.
    void noteStartPlaces();
    // Notes, once, where those on screen stand: when the first window is on screen, or at a quit before that.
    void settleStartPlaces();
    // A quit or the session's end begins, before the windows close.
    void noteQuitStart();
    // At the quit, once the windows have closed: each window the start-up opened that the user did not move or
    // resize keeps the place the configuration gave it, so that an unchanged file stays unchanged.
    void keepStartPlaces();
    std::vector<StartPlace> startPlaces_;
    std::unique_ptr<plat::Timer> settlePlaces_;
    bool placesSettled_ = false;
    // The start-up opened another window than the configuration names (one this edition has not).
    bool windowMended_ = false;
    // The configuration's image as the start-up left the settings ("" when it did not get there): the quit
    // writes the file only when the settings changed since.
    std::string configurationAtStart_;
    // The voice list as the start-up read it: the quit writes the file only when the list changed since, so that
    // a file nobody changed keeps its bytes (an update then gives it the bundle's new version).
    std::string insTextAtStart_;
};
