/*
 * Leaves the whole reading of the number to zel::num::wholeOf.
 */
#include "settings/SettingsText.h"

#include "core/NumberText.h"

namespace zel::settings {

int32_t leadingNumber(const std::string& text)
{
    return zel::num::wholeOf(text);
}

} // namespace zel::settings
