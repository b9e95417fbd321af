#include "style_tools/StyleWizardHooks.h"

namespace zel {

StyleWizardHooks& styleWizardHooks()
{
    static StyleWizardHooks hooks;
    return hooks;
}

} // namespace zel

#include "style_tools/StyleDialogHooks.h"

namespace zel {

StyleDialogHooks& styleDialogHooks()
{
    static StyleDialogHooks hooks;
    return hooks;
}

} // namespace zel

#include "core/GlobalStuff.h"

namespace zel {

namespace {
// The dialogs the start-up registers are program-wide properties: back to none. The style editor's own entries
// stay with the editor that set them.
const bool startUpDialogsReset = GlobalStuff::AddToResetToDefaults([] {
    styleWizardHooks() = {};
    StyleDialogHooks& hooks = styleDialogHooks();
    StyleDialogHooks kept;
    kept.playThread = std::move(hooks.playThread);
    kept.selectLastVariation = std::move(hooks.selectLastVariation);
    hooks = std::move(kept);
});
} // namespace

} // namespace zel
