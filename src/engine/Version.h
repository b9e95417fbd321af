#pragma once

namespace tq {

// The engine's version text, such as "3.1.0".
const char* engineVersion();

} // namespace tq
