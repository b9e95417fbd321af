/*
 * Defines the shared properties and resets them from one list expanded by two macros, so both use
 * the same defaults.
 */
#include "core/GlobalStuff.h"

#include "platform/MemoryBlock.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

namespace GlobalStuff {

#define ZEL_GLOBAL(name, type, ...) type name = type(__VA_ARGS__);
#include "core/GlobalStuffProperties.inc"
#undef ZEL_GLOBAL

namespace {

std::vector<void (*)()>& higherResets()
{
    // Built on first use, so static initialisers in other source files can register in any order.
    static std::vector<void (*)()> resets;
    return resets;
}

} // namespace

void ResetToDefaults()
{
#define ZEL_GLOBAL(name, type, ...) name = type(__VA_ARGS__);
#include "core/GlobalStuffProperties.inc"
#undef ZEL_GLOBAL
    // These run after the properties above have their defaults back.
    for (void (*reset)() : higherResets())
        reset();
}

bool AddToResetToDefaults(void (*reset)())
{
    higherResets().push_back(reset);
    return true;
}

} // namespace GlobalStuff
