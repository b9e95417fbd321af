#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "karaoke/Karaoke.h"

#include "platform/EditField.h"
#include "platform/FolderItem.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <string>

// The chord-sheet song player (window code 11): the parts that the application core uses. The song sheet,
// its compilation and its playback arrive with the song player.
class Zel : public CWindowWithItems, public zel::SingleWindow<Zel>
{
public:
    Zel();

    plat::PushButton btnPlay;
    plat::EditField txtTempo;

    // Compiles the song sheet into the sequence GlobalStuff::CurrentSeqId. The song-sheet compiler is not
    // built yet: it throws zel::NotAvailableException and leaves the sequence unchanged.
    void CreateSeq();

    // Used by the menu commands
    plat::StaticText lblStyle{this, "lblStyle"};
    plat::EditField txtSong{this, "txtSong"};
    ::Karaoke Karaoke{this, "Karaoke"};
    plat::PopupMenu PopType{this, "PopType"};
    std::string songStyleName;
    bool bSongIsDirty = false;
    void OpenSongFile(const plat::FolderItem& file);
    // True when the file was written.
    bool SaveSongFile(const plat::FolderItem& file);
    // True when a file was chosen and written; false when the dialog was cancelled.
    bool SaveSongFileAs();
    void BarsAndBeats();
    void Extract();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Paint(plat::Graphics& g) override;
};
