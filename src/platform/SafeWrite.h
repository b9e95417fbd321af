#pragma once

#include <string>
#include <string_view>

namespace plat {

struct WriteResult
{
    bool ok = false;
    std::string error; // why the write failed; empty on success

    explicit operator bool() const { return ok; }
};

// Writes bytes as the file at path: into a new file beside it, flushed and closed, then renamed over the
// target. Until the rename the old file stays as it was; on any failure it is untouched and the new bytes
// are thrown away.
WriteResult writeFileAtomically(const std::string& path, std::string_view bytes);

} // namespace plat
