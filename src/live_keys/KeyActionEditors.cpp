// The live window's assignment menu opens the key-action dialog of the kind chosen.
#include "live_keys/KeyActionEditors.h"

#include "live_keys/Chord.h"
#include "live_keys/KeyActionDialogs.h"
#include "live_keys/PresetDefinition.h"
#include "live_view/Live.h"

namespace {

// Maps the kind picked in the assignment menu to its dialog; a kind outside 1 to 7 opens nothing.
void showKeyActionEditor(int32_t kind)
{
    switch (kind) {
    case 1:
        FunctionPicker::instance().ShowModal();
        break;
    case 2:
        VoicePicker::instance().ShowModal();
        break;
    case 3: {
        // The chord dialog takes one step more than the others: ForLiveKey must come before
        // ShowModal, which keeps control until the dialog closes.
        Chord& chord = Chord::instance();
        chord.ForLiveKey();
        chord.ShowModal();
        break;
    }
    case 4:
        NotePicker::instance().ShowModal();
        break;
    case 5:
        MidiMessage::instance().ShowModal();
        break;
    case 6:
        PresetDefinition::instance().ShowModal();
        break;
    case 7:
        MenuDefinition::instance().ShowModal();
        break;
    default:
        break;
    }
}

} // namespace

namespace zel::livekeys {

void registerKeyActionEditors()
{
    // ActionEditor() hands out a reference, so this assignment replaces the handler held there.
    Live::ActionEditor() = showKeyActionEditor;
}

} // namespace zel::livekeys
