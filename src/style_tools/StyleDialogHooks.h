#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zel {

// What the import dialogs "Load style variation" and "Load style track" answer: action 0 is a cancel.
struct StyleImportChoice
{
    int32_t action = 0;   // 1 keep the initial controllers out, 2 into the control area, 3 into the variation
    int32_t partNr = 0;   // the variation of the import slot, list index + 1
    int32_t trackNr = -1; // the track of that variation (track import only)
    bool copyTempo = false;
    bool copyTrackSettings = false;
    bool clearTrack = false;
    bool fillToLength = false;
};

// The style dialogs that the style editor's Variation and Track commands open; registerStyleTools fills them at
// the start-up (tests put their own) and GlobalStuff::ResetToDefaults empties them, all but the style editor's
// own two. Unset: the command logs that the dialog is not available.
struct StyleDialogHooks
{
    std::function<StyleImportChoice()> loadPart;  // modal, on the style in the import slot 99
    std::function<StyleImportChoice()> loadTrack; // modal, on the style in the import slot 99
    // Modal velocity dialog for a part and a track (-1: every track of the part).
    std::function<void(const std::string& title, int32_t part, int32_t track)> velocity;
    std::function<void()> variationCopy;                     // modal "Copy variations"
    std::function<void()> clearTrack;                        // modal "Clear track"
    std::function<void(const std::string& title)> drumNotes; // modal drum-note conversion
    // Set by the style editor: starts its play thread, which follows an import preview and switches back to the
    // edited style when the play ends. barsOffset: the bars of the style's sequence before the variation.
    std::function<void(int32_t barsOffset)> playThread;
    // Set by the style editor: selects the last variation of its list as a choice (after a variation was added).
    std::function<void()> selectLastVariation;
};

StyleDialogHooks& styleDialogHooks();

} // namespace zel
