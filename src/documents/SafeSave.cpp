/*
 * Reads whole documents within a size limit and writes documents so that a failure is logged,
 * shown and passed on. The writers are layered: savePreparedImage fetches the engine's bytes for
 * saveUserDocument, which calls saveDocument and, when that throws, tellNotSaved. The exception
 * then travels on, so a caller does not go on as if the file had been written.
 */
#include "documents/SafeSave.h"

#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/SafeWrite.h"
#include "platform/Streams.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <limits>

namespace zel::docs {

FileTooLarge::FileTooLarge(const std::string& path, std::int64_t size, std::int64_t limit)
    : plat::IOException("cannot read " + path + ": " + byteCountText(size) + ", more than the " + byteCountText(limit) +
                        " it may hold"),
      size(size), limit(limit)
{
}

std::string byteCountText(std::int64_t bytes)
{
    std::string digits = std::to_string(bytes);
    // Working from the right keeps the positions still to come valid: 1234567 gets a comma at 4,
    // then at 1, giving "1,234,567". The bound of 1 for negative numbers prevents a comma right
    // after the minus sign, as in "-123,456".
    for (int i = int(digits.size()) - 3; i > (bytes < 0 ? 1 : 0); i -= 3)
        digits.insert(std::size_t(i), ",");
    return digits + (bytes == 1 ? " byte" : " bytes");
}

std::string readWholeFile(const plat::FolderItem& file, std::int64_t maxBytes)
{
    // Only regular files: a folder, a device or a pipe is no document (and a pipe would never end).
    std::error_code ec;
    // With the error code a failing check returns false instead of throwing a filesystem
    // exception, so callers see only an IOException here.
    if (!std::filesystem::is_regular_file(file.AbsolutePath(), ec))
        throw plat::IOException("cannot read " + file.AbsolutePath() + ": not a regular file");
    auto stream = plat::BinaryStream::Open(file);
    const std::int64_t length = stream->Length();
    if (length < 0) throw plat::IOException("cannot read " + file.AbsolutePath() + ": its size is unknown");
    // Whatever the caller allows, the size stays within 32 bits, as the engine's load call takes
    // it as an int32_t.
    const std::int64_t limit = std::min<std::int64_t>(maxBytes, std::numeric_limits<std::int32_t>::max());
    if (length > limit) {
        stream->Close();
        throw FileTooLarge(file.AbsolutePath(), length, limit);
    }
    std::string bytes = stream->ReadBytes(std::size_t(length));
    stream->Close();
    // The file can shrink between the length query and the read; a part of a document is never
    // returned as the whole.
    if (std::int64_t(bytes.size()) != length)
        throw plat::IOException("cannot read " + file.AbsolutePath() + ": the file ended early");
    return bytes;
}

void saveDocument(const plat::FolderItem& file, std::string_view bytes)
{
    const plat::WriteResult result = plat::writeFileAtomically(file.AbsolutePath(), bytes);
    if (!result) {
        GlobalStuff::LogLine(1, "Not saved, the previous file is kept: " + result.error);
        throw plat::IOException(result.error);
    }
}

void tellNotSaved(const plat::FolderItem& file, const std::string& reason)
{
    const std::string path = file.AbsolutePath();
    // The write's reason names the path itself; the message names it once.
    std::string why = reason;
    const std::string prefix = "cannot write " + path + ": ";
    // For "cannot write /a/b.mid: disk full" only "disk full" remains, since the text below
    // already gives the path.
    if (why.rfind(prefix, 0) == 0) why = why.substr(prefix.size());
    if (why.empty()) why = "unknown error";
    std::string text = "The file " + path + " could not be saved: " + why + ".";
    // A first save under a new name has no previous file to speak of.
    if (file.Exists() && !file.Directory()) text += " The previous file is kept.";
    plat::MsgBox(text);
}

void saveUserDocument(const plat::FolderItem& file, std::string_view bytes)
{
    try {
        saveDocument(file, bytes);
    } catch (const plat::IOException& e) {
        tellNotSaved(file, e.what());
        throw;
    }
}

bool savePreparedImage(const plat::FolderItem& file, std::int32_t size)
{
    // An empty preparation is reported by returning false, whereas a failed write leaves through
    // the exception of saveUserDocument; callers have to handle both.
    if (size <= 0) {
        const std::string why = GlobalStuff::TakeEngineMessages();
        GlobalStuff::LogLine(1, "Nothing to save as " + file.AbsolutePath() + ": the engine prepared " +
                                    std::to_string(size) + " bytes");
        tellNotSaved(file, why.empty() ? "there was nothing to write" : why);
        return false;
    }
    // GetBuffer is given no length, so the string must have the prepared size before the call.
    std::string bytes(std::size_t(size), '\0');
    GetBuffer(bytes.data());
    saveUserDocument(file, bytes);
    return true;
}

} // namespace zel::docs
