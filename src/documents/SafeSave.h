#pragma once

// Reading a document whole and writing one safely: every document the program writes goes through
// saveDocument, which writes the new bytes beside the old file and replaces it only when they are complete.

#include "platform/FolderItem.h"
#include "platform/Streams.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zel::docs {

// The largest file each reader takes, far beyond what its format can hold: a bigger file is refused before it
// is read. A song file holds its 16-byte head, a style path and a sheet of at most 65,535 bytes each with
// their tags and lengths, a tempo and a song type. A configuration holds 278 values, three file references
// and the engine's settings, a few hundred kilobytes at the very most.
inline constexpr std::int64_t kMaxSongFileBytes = 16 + 2 * (4 + 65535) + 4 + 4;
inline constexpr std::int64_t kMaxMidiFileBytes = std::int64_t(64) << 20;
inline constexpr std::int64_t kMaxStyleFileBytes = std::int64_t(64) << 20;
inline constexpr std::int64_t kMaxConfigurationBytes = std::int64_t(1) << 20;
inline constexpr std::int64_t kMaxPlaylistBytes = std::int64_t(16) << 20;

// A file larger than its reader takes; nothing of it was read.
class FileTooLarge : public plat::IOException
{
  public:
    FileTooLarge(const std::string& path, std::int64_t size, std::int64_t limit);
    std::int64_t size;
    std::int64_t limit;
};

// "123,456,789 bytes": a size for a message.
std::string byteCountText(std::int64_t bytes);

// The whole file as bytes. Throws plat::IOException when it is missing, a folder, or cannot be read, and
// FileTooLarge, before reading anything, when it holds more than maxBytes.
std::string readWholeFile(const plat::FolderItem& file, std::int64_t maxBytes = INT32_MAX);

// Writes bytes as the file: into a new file beside it, then renamed over the old one. On any failure the old
// file is untouched, a log line tells why, and plat::IOException is thrown.
void saveDocument(const plat::FolderItem& file, std::string_view bytes);

// Tells the user in a message box that the file was not saved and why. Every save that the user asks for
// reports its failure through this one function.
void tellNotSaved(const plat::FolderItem& file, const std::string& reason);

// saveDocument for a save that the user asked for: a failure is also told (tellNotSaved) before the
// exception goes on to the caller's error report.
void saveUserDocument(const plat::FolderItem& file, std::string_view bytes);

// Saves the image the engine prepared (its size as the engine's prepare call returned it) as a user document.
// An empty or failed preparation writes nothing and tells the user (with the engine's message when it left one).
// True when the file was written.
bool savePreparedImage(const plat::FolderItem& file, std::int32_t size);

} // namespace zel::docs
