/*
 * Supplies the version text as a string literal, which callers must not free.
 */
#include "engine/Version.h"

namespace tq {

const char* engineVersion()
{
    return "3.1.0";
}

} // namespace tq
