#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tq {

// Copies text into a caller's buffer of `size` bytes: at most size - 1 bytes and a terminating NUL.
// A cut never splits a UTF-8 character that is well formed; other bytes (single-byte code pages) are cut
// where the limit falls. A null buffer or size 0 writes nothing. Returns the number of text bytes written.
std::int32_t copyOut(char* buf, std::size_t size, std::string_view text);

// The length of the longest prefix of text that fits in `limit` bytes without splitting a well-formed
// UTF-8 character.
std::size_t utf8CutLength(std::string_view text, std::size_t limit);

} // namespace tq
