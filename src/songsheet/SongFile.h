#pragma once

// The song file ".sng": signature "ZEL songfile", a version word, a record count and tagged records (1 style
// path, 2 tempo, 3 song sheet, 21 song type; 4 and 5 carry nothing). Version 2 (written) has big-endian
// 16-bit words; version 1 (read only) little-endian words and an 80-byte style path without a length word.
// These functions need no window and nothing but the standard library: the program's window and the bundle's
// build tool both use them. Texts are bytes; the program stores UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zel::songfile {

inline constexpr std::string_view kSignature = "ZEL songfile";
// The most bytes a 16-bit length word can count.
inline constexpr std::size_t kMaxFieldBytes = 65535;

struct SongFileData
{
    std::string styleName; // absolute path of the style file (UTF-8)
    int32_t tempo = 0;     // beats per minute; stored as its low 16 bits
    std::string sheet;     // the song sheet (UTF-8, lines end with character 13)
    int32_t songType = 0;  // 0 structured, 1 unstructured
};

// A style path or sheet that a 16-bit length word cannot count.
class SongFileTooLong : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// The bytes of a version-2 song file. Throws SongFileTooLong (nothing is encoded) when the style path or the
// sheet has more than 65535 bytes.
std::string encodeSongFile(const SongFileData& song);

// What a song file holds. Records the file lacks stay unset; a record that occurs again overrides the earlier.
struct DecodedSongFile
{
    bool isSongFile = false; // false: the signature is not there, nothing else was read
    int32_t version = 0;     // 1 for the version-1 layout (version word 1 or the bytes 01 00), else as stored
    int32_t recordCount = 0;
    std::optional<std::string> styleName; // the stored bytes, white space at both ends removed
    std::optional<int32_t> tempo;
    std::optional<std::string> sheet; // the stored bytes
    int32_t songType = 0;
    bool truncated = false; // the file ended inside a record; the records before it were read
    // Why the file is not a whole song file (a cut, a tag no song file holds, bytes after the last record);
    // empty when it is. A damaged file's records are not to be used.
    std::string damage;
};

DecodedSongFile decodeSongFile(std::string_view bytes);

// Reads one 16-bit field at pos by the rules of the version: version 1 little-endian unsigned (0..65535),
// any other version big-endian signed (-32768..32767). Advances pos; throws std::out_of_range at the end.
int32_t readInteger(int32_t version, std::string_view bytes, std::size_t& pos);

} // namespace zel::songfile
