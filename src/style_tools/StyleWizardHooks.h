#pragma once

#include <cstdint>
#include <functional>

namespace zel {

// The style wizard's dialogs as the style editor starts them; registerStyleTools fills them at the start-up.
// GlobalStuff::ResetToDefaults empties them again.
struct StyleWizardHooks
{
    // Shows the choice dialog modally: 0 cancel, 1 new from a MIDI file, 2 load a template, 3 continue the
    // template in memory.
    std::function<int32_t()> choose;
    // Shows the wizard modally on the loaded song.
    std::function<void()> run;
};

StyleWizardHooks& styleWizardHooks();

} // namespace zel
