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
