#pragma once

// The style-wizard template file ".tmp": a 16-bit length and the bytes of the MIDI file's path, then sixteen
// records of eleven 16-bit values (From, Length, Transposition, Effect, Velocity, Repeats, DestChan 0..15),
// all little-endian two's complement. Standard library only.

#include "style_tools/CTemplatePart.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::tmpl {

inline constexpr std::size_t kRows = 16;
inline constexpr std::size_t kRecordBytes = 44;
inline constexpr std::size_t kFixedBytes = 2 + kRows * kRecordBytes; // 706 + path length

struct TemplateData
{
    std::string midiFile;
    std::array<CTemplatePart, kRows> parts{};
};

// The file's bytes; false with `error` set when the path is longer than 32767 bytes or a value does not fit
// in 16 bits (nothing is written then).
bool encodeTemplate(const TemplateData& data, std::vector<std::uint8_t>& out, std::string& error);

// Reads a file's bytes; false with `error` set when the length field is negative or the size is not exactly
// 706 + that length (a damaged file), leaving `out` unchanged.
bool decodeTemplate(const std::uint8_t* bytes, std::size_t size, TemplateData& out, std::string& error);

} // namespace zel::tmpl
