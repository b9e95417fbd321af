#pragma once

// The chord chooser: a root, a chord type and a bass picked from the engine's names. Its caller says who it
// serves through CallingWindow and the Caller hooks (read the chord to preselect, write the chosen one back);
// the live window's assignment menu uses ForLiveKey.

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/PushButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>

class Chord : public plat::Window, public zel::SingleWindow<Chord>
{
  public:
    Chord();

    // The window that opened the chooser; it gets the focus after OK.
    plat::Window* CallingWindow = nullptr;
    struct Caller
    {
        // The chord to preselect (root -1..11, type 0..33, bass -1..11); false leaves the chooser on the first
        // root, major and no bass.
        std::function<bool(int32_t& root, int32_t& type, int32_t& bass)> read;
        // Writes the chosen chord back; false when it could not (the chooser stays open).
        std::function<bool(int32_t root, int32_t type, int32_t bass)> write;
    };
    Caller caller;
    // Serves the live window's selected key (action type 3).
    void ForLiveKey();

    plat::StaticText StaticText1, StaticText2, StaticText3;
    PopUpMenuTq PopRoot, PopType, PopBass;
    plat::PushButton btnOK, btnCancel;

    void Event_Open() override;
    // The caller's chord is preselected on the first activation only: coming back from another window keeps
    // the choice not yet confirmed.
    void Event_Activate() override;
    void btnOK_Action();

  private:
    bool preselected_ = false;
};
