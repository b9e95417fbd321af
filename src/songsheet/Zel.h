#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/PushButton.h"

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

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Paint(plat::Graphics& g) override;

    // Remote pages
    bool bRemoteHelp = false; // the help text is on the app's status line
    // Writes the remote form to the remote link: the eight buttons, the status line and the empty list.
    void RemoteShowForm();
    // Carries out one line from the remote app (its line end removed).
    void RemoteMessage(const std::string& line);
};
