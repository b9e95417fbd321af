#include "style_tools/StyleWizardHooks.h"

namespace zel {

StyleWizardHooks& styleWizardHooks()
{
    static StyleWizardHooks hooks;
    return hooks;
}

} // namespace zel
