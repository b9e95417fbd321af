#pragma once

#include "core/CWindowWithItems.h"
#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/PushButton.h"

#include <cstdint>

// The live recordings dialog: lists the live window's recordings (engine sequences 11 to 49 that have a
// name) and saves the chosen one as a MIDI file.
class LiveRecordings : public CWindowWithItems, public zel::SingleWindow<LiveRecordings>
{
  public:
    LiveRecordings();

    CListBox lstRecordings;
    plat::PushButton btnSave;
    plat::PushButton btnCancel;

    // The sequence of the selected row; -1 when none is selected.
    int32_t SelectedSequence() const;

    void Event_Open() override;

  private:
    void btnSave_Action();
};
