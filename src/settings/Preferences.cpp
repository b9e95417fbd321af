// The settings window as a whole: opening, the fill of every tab, "Exit" and the backup of the configuration.

#include "settings/Preferences.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "engine/tqseq.h"
#include "live_view/Live.h"
#include "platform/Dialogs.h"
#include "platform/System.h"
#include "settings/PreferencesEngine.h"

using namespace GlobalStuff;

void Preferences::Event_Open()
{
    FillPanels();

    // The tabs the edition keeps: removed by position, the highest first, so no removal shifts another.
    switch (ProductCode) {
    case 3:
        TabPanel1.RemoveTab(TabKeyboard);
        TabPanel1.RemoveTab(TabVoiceList);
        btnSave.HelpTag("Save all current preferences to a file.");
        chkStopInBetween.Visible(true);
        break;
    case 4:
        TabPanel1.RemoveTab(TabKeyboard);
        TabPanel1.RemoveTab(TabVoiceList);
        TabPanel1.RemoveTab(TabKaraoke);
        // The file type alone: no line under it that separates nothing.
        popMidiFileSubType.Visible(false);
        Separator5.Visible(false);
        optChordsInXf.Visible(false);
        optChordsInMarkers.Visible(false);
        break;
    case 2:
        TabPanel1.RemoveTab(TabRemote);
        TabPanel1.RemoveTab(TabKaraoke);
        break;
    default:
        break;
    }
    if (!zel::isEdition(zel::Edition::KaraokePlayer)) {
        // The playlist's delay between songs is the karaoke player's: the rows below it take its place.
        const int rise = StaticText59.Top() - lblSongDelay1.Top();
        for (plat::Control* c : std::initializer_list<plat::Control*>{&StaticText59, &popLyricsType, &StaticText60,
                                                                      &popLinefeedType, &StaticText61, &popNewVerse})
            c->Top(c->Top() - rise);
    }
    if (!zel::isEdition(zel::Edition::Arranger)) {
        TabPanel1.RemoveTab(TabSoundControl);
        TabPanel1.RemoveTab(TabLiveControl);
        if (zel::isEdition(zel::Edition::Loops) || zel::isEdition(zel::Edition::KaraokePlayer)) {
            for (plat::Control* c :
                 std::initializer_list<plat::Control*>{&lblSynthCompatibility, &popSynthCompatibility, &lblGmBankMsb,
                                                       &txtGmMsb, &lblGmBankLsb, &txtGmLsb})
                c->Visible(false);
        }
        btnAdvanced.Visible(false);
        chkDirectTouch.Visible(false);
        chkStyleList.Visible(false);
    }
    TabPanel1.Visible(true);
    // The panel shows its pages only once it is visible itself: place a control of the first page again so that
    // the current page's controls show.
    TabPanel1.AddToPage(StaticText1, TabMidiPorts);
    TabPanel1.Caption(TabMidiPorts, TabPanel1.Caption(TabMidiPorts)); // lays the tab strip out again
    Top(50);
}

void Preferences::FillPanels()
{
    zel::guard("Preferences.FillPanels", [this] {
        plat::SetMouseCursor(plat::AppCursor::Wait);
        fillMidiPorts();
        MidiChanged = false;
        if (zel::isEdition(zel::Edition::Arranger)) {
            fillLiveControl();
            fillSoundControl();
        }
        fillKaraoke();
        fillRemote();
        fillMidiFiles();
        if (zel::isEdition(zel::Edition::Arranger)) fillKeyboard();
        plat::SetMouseCursor(plat::AppCursor::Arrow);
    });
}

bool Preferences::applyExitValues()
{
    zel::settings::ExitEngineCalls& engine = zel::settings::exitEngineCalls();
    engine.SetBlockMidiIn(1);
    bool rebuildLive = false;
    const bool applied = zel::guard("Preferences.btnExit.Action", [&] {
        if (MidiChanged) exitMidiPorts();
        if (zel::isEdition(zel::Edition::Arranger)) {
            rebuildLive = exitLiveControl();
            exitSoundControl();
        }
        if (!zel::isEdition(zel::Edition::SongPlayer)) exitKaraoke();
        exitMidiFiles();
        engine.SetPrefAdvanced(ctrlDefault1, ctrlDefault7, ctrlDefault10, ctrlDefault91, ctrlDefault93,
                               styleLoudnessCorrection, styleLoudnessVolume, styleLoudnessVelocity, xfChords,
                               harmonyPerc, midiFileType, midiFileSubType);
    });
    engine.SetBlockMidiIn(0);
    // A MIDI input that could not be opened left the engine's message: show it.
    DisplayMessageIfAny();
    if (rebuildLive) liveRebuildPending_ = true;
    return applied;
}

void Preferences::btnExit_Action()
{
    plat::SetMouseCursor(plat::AppCursor::Wait);
    if (!applyExitValues()) return; // reported; the window stays open
    zel::guard("Preferences.btnExit.Action", [this] {
        if (liveRebuildPending_ && OpenWindowLive) rebuildLiveWindow();
        liveRebuildPending_ = false;
        Close();
        plat::SetMouseCursor(plat::AppCursor::Arrow);
    });
}

bool Preferences::Event_CancelClose(bool appQuitting)
{
    if (appQuitting || !CloseFromFrame()) return false;
    plat::SetMouseCursor(plat::AppCursor::Wait);
    const bool applied = applyExitValues();
    plat::SetMouseCursor(plat::AppCursor::Arrow);
    if (!applied) return true; // reported; the window stays open
    zel::guard("Preferences.Close", [this] {
        if (liveRebuildPending_ && OpenWindowLive) rebuildLiveWindow();
        liveRebuildPending_ = false;
    });
    return false;
}

void Preferences::rebuildLiveWindow()
{
    if (Live* live = Live::existing()) live->Close();
    Live::instance().Show();
}

void Preferences::btnLoad_Action()
{
    zel::guard("Preferences.btnLoad.Action", [this] {
        const char* question = nullptr;
        if (zel::isEdition(zel::Edition::Arranger))
            question = "This action will also overwrite all the Live presets and menus that you defined, do you want "
                       "to continue?";
        else if (zel::isEdition(zel::Edition::Loops))
            question = "This action will also overwrite the note generators that you defined, do you want to "
                       "continue?";
        if (question && plat::MsgBox(question, plat::MsgButtons::YesNo, "Load preferences") != plat::MsgAnswer::Yes)
            return;

        plat::OpenFileDialog dialog;
        dialog.Title = "Select a configuration file";
        dialog.Filter = {FileTypes::CfgFiles()};
        dialog.InitialFolder = fDocuments;
        const FileRef file = dialog.ShowModal();
        // A cancelled dialog changes nothing, an open live window included.
        if (!FileExists(file)) return;
        LoadConfiguration(*file);
        GetPrefAdvanced(&ctrlDefault1, &ctrlDefault7, &ctrlDefault10, &ctrlDefault91, &ctrlDefault93,
                        &styleLoudnessCorrection, &styleLoudnessVolume, &styleLoudnessVelocity, &xfChords, &harmonyPerc,
                        &midiFileType, &midiFileSubType);
        FillPanels();
        if (OpenWindowLive) rebuildLiveWindow();
    });
}

void Preferences::btnSave_Action()
{
    zel::guard("Preferences.btnSave.Action", [this] {
        plat::SaveFileDialog dialog;
        dialog.Title = "Select a configuration file";
        dialog.Filter = {FileTypes::CfgFiles()};
        dialog.InitialFolder = fDocuments;
        dialog.SuggestedFileName = "untitled.cfg";
        const FileRef file = dialog.ShowModal();
        if (!file) return;
        // The file receives what the window shows: the values that Exit applies are applied first.
        if (!applyExitValues()) return;
        SaveConfiguration(*file, true);
    });
}
