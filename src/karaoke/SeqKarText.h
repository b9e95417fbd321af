#pragma once

#include "core/SingleWindow.h"

#include "platform/EditField.h"
#include "platform/PushButton.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

class CKaraokeText;

// The small dialog that edits the text of one lyric or chord item of the karaoke display. It keeps the item's
// event ids from the moment it was opened, so a rebuild of the display while it is shown changes nothing.
class SeqKarText : public plat::Window, public zel::SingleWindow<SeqKarText>
{
  public:
    SeqKarText();

    int32_t PointedKaraokeText = 0;
    bool InChordArea = false;
    bool DeleteChordIfCanceled = false;

    plat::EditField EditField1;
    plat::PushButton btnOK;
    plat::PushButton btnCancel;

    // The item the dialog edits (taken when it is opened on it).
    void EditItem(int32_t index, const CKaraokeText& item);
    int32_t TextEventId() const { return textEventId_; }
    int32_t ChordEventId() const { return chordEventId_; }

    void btnOK_Action();
    void btnCancel_Action();
    void Event_Activate() override;
    void Event_Close() override;

  private:
    void fill();
    int32_t textEventId_ = 0;
    int32_t chordEventId_ = 0;
    std::string chord_;
    bool answered_ = false; // OK or Cancel closed the dialog
};
