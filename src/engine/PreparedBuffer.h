#pragma once

// The one "prepared bytes" slot that GetBuffer copies from. Each *Prepare call that hands an image to
// the program through GetBuffer (configuration, drum-note table, tweaker tables and scheme) replaces it.

#include <cstdint>
#include <vector>

namespace tq {

void setPreparedBuffer(std::vector<std::uint8_t> bytes);

// Copies the prepared bytes into buf; returns their count, or -1 when nothing has been prepared.
std::int32_t copyPreparedBuffer(void* buf);

std::size_t preparedBufferSize();

} // namespace tq
