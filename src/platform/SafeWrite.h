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

// Writes bytes as the file at path: into a new file beside it, flushed to the disk and closed, then renamed
// over the target (the old file's permissions kept; a link is followed). Until the rename the old file stays
// as it was; on any failure it is untouched, the new bytes are thrown away and the error names the file and
// the cause ("the disk is full"). A file-size limit of the process makes the write fail (it does not end
// the program).
WriteResult writeFileAtomically(const std::string& path, std::string_view bytes);

// The cause of a failed write as the user is told it, from the system's error number.
std::string writeFailureCause(int errorNumber);

} // namespace plat
