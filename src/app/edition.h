#pragma once

namespace zel {

// The edition (product code) this build starts as: 1 to 4. Fixed at build time (ZEL_EDITION).
int buildEdition();

} // namespace zel
