#include "app/edition.h"

namespace zel {

int buildEdition()
{
    return ZEL_EDITION;
}

} // namespace zel
