#include "core/GlobalStuff.h"

#include "platform/MemoryBlock.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

namespace GlobalStuff {

#define ZEL_GLOBAL(name, type, ...) type name = type(__VA_ARGS__);
#include "core/GlobalStuffProperties.inc"
#undef ZEL_GLOBAL

void ResetToDefaults()
{
#define ZEL_GLOBAL(name, type, ...) name = type(__VA_ARGS__);
#include "core/GlobalStuffProperties.inc"
#undef ZEL_GLOBAL
}

} // namespace GlobalStuff
