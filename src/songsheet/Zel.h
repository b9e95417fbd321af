#pragma once

#include "core/CWindowWithItems.h"
#include "core/GlobalStuff.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "karaoke/Karaoke.h"

#include "platform/EditField.h"
#include "platform/FolderItem.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <cstdint>
#include <string>

// The chord-sheet song player (window code 11): the parts that the application core uses. The song sheet,
// its compilation and its playback arrive with the song player.
class Zel : public CWindowWithItems, public zel::SingleWindow<Zel>
{
public:
    Zel();

    plat::PushButton btnPlay;
    plat::EditField txtTempo;

    // Used by the menu commands
    ::Karaoke Karaoke{this, "Karaoke"};
    bool bSongIsDirty = false;
    void BarsAndBeats();
    void Extract();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Paint(plat::Graphics& g) override;

    // Sheet compiler and song file
    plat::EditField txtSong{this, "txtSong", true}; // the song sheet; lines end with character 13
    plat::StaticText lblStyle{this, "lblStyle"};
    PopUpMenuTq PopType{this, "PopType"}; // 0 "Structured", 1 "Unstructured"
    std::string songStyleName;            // absolute path of the song's style file
    int32_t selStart = 0;                 // a range of the sheet: the last highlight range compiled, or the
    int32_t selLength = 0;                // selection that structured play starts from
    bool bPlayList = false;

    // Compiles the sheet into the sequence GlobalStuff::CurrentSeqId, loads its style and generates the
    // accompaniment (GlobalStuff::bStyleMissing tells whether the style was found).
    void CreateSeq();
    // Moves every chord of the sheet by delta semitones.
    void Transpose(int32_t delta);
    void btnTransposeUp_Action();
    void btnTransposeDown_Action();
    // Song files.
    void OpenSongFile(const GlobalStuff::FileRef& file);
    // Writes the song; false when nothing was written (the old file then stays as it was).
    bool SaveSongFile(const GlobalStuff::FileRef& file);
    // Save dialog, then the song file; true when the file was written.
    bool SaveSongFileAs();

    // Remote pages
    bool bRemoteHelp = false; // the help text is on the app's status line
    // Writes the remote form to the remote link: the eight buttons, the status line and the empty list.
    void RemoteShowForm();
    // Carries out one line from the remote app (its line end removed).
    void RemoteMessage(const std::string& line);
};
