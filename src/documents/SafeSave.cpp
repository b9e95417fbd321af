#include "documents/SafeSave.h"

#include "core/GlobalStuff.h"
#include "platform/SafeWrite.h"
#include "platform/Streams.h"

#include <filesystem>
#include <limits>

namespace zel::docs {

std::string readWholeFile(const plat::FolderItem& file)
{
    // Only regular files: a folder, a device or a pipe is no document (and a pipe would never end).
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file.AbsolutePath(), ec))
        throw plat::IOException("cannot read " + file.AbsolutePath() + ": not a regular file");
    auto stream = plat::BinaryStream::Open(file);
    const std::int64_t length = stream->Length();
    if (length < 0 || length > std::numeric_limits<std::int32_t>::max())
        throw plat::IOException("cannot read " + file.AbsolutePath() + ": too large");
    std::string bytes = stream->ReadBytes(std::size_t(length));
    stream->Close();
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

} // namespace zel::docs
