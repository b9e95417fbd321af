#pragma once

// The configuration image: the program's ordered value list, the current window code, three stored
// file references and the engine's own state, encoded into one byte image.
//
// Layout (all integers little-endian):
//   0   "TQCF"                       signature
//   4   u16 format version           (kFormatVersion; a newer version is refused)
//   6   u16 flags                    bit 0: installation default (loading it starts a first session)
//   8   u32 image size in bytes      (must equal the size handed to the decoder)
//   12  i32 current window code
//   16  u32 section count
//   20  sections, each: u32 tag (four ASCII bytes), u32 payload length, payload
//   end u32 CRC-32 of every byte before it
// Sections "REFS" (three references) and "VALS" (the value list) must occur once; engine-state
// sections ("PREF", "KEYS", "VOIC", ...) at most once each; unknown tags are skipped.
//   REFS: u32 count (3), then per reference: u32 length + path bytes, u32 length + save-information bytes
//   VALS: u32 count, then per value: u8 kind (1 number: i32; 2 string: u32 length + bytes)

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tq::config {

inline constexpr std::uint16_t kFormatVersion = 1;

constexpr std::uint32_t makeTag(const char (&s)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

struct CfgValue
{
    bool isString = false;
    std::int32_t number = 0;
    std::string text;

    static CfgValue ofNumber(std::int32_t n) { return CfgValue{false, n, {}}; }
    static CfgValue ofString(std::string s) { return CfgValue{true, 0, std::move(s)}; }
    bool operator==(const CfgValue&) const = default;
};

struct FileRef
{
    std::string path;
    std::vector<std::uint8_t> saveInfo;
    std::uint32_t saveInfoOffset = 0; // set by the decoder: where saveInfo starts inside the image
};

struct StateSection
{
    std::uint32_t tag = 0;
    std::vector<std::uint8_t> payload;
};

struct ConfigImage
{
    std::int32_t window = 0;
    bool installationDefault = false;
    std::array<FileRef, 3> refs; // style folder, MIDI folder, last style file
    std::vector<CfgValue> values;
    std::vector<StateSection> state;
};

std::vector<std::uint8_t> encodeConfigImage(const ConfigImage& image);

// Decodes a complete image or nothing: on failure `out` is left unchanged and `error` says why.
bool decodeConfigImage(const void* data, std::size_t size, ConfigImage& out, std::string& error);

} // namespace tq::config
