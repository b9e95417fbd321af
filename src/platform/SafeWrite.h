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
// the program). The new file is named ".<name>.zsave-XXXXXX" and locked (flock) until it is renamed; before
// writing, the stale new files that saves ended by a kill left in the folder are removed
// (removeStaleTemporaryFiles).
WriteResult writeFileAtomically(const std::string& path, std::string_view bytes);

// Removes from the folder the new files of saves that never finished: regular files of this user named
// ".<name>.zsave-XXXXXX" (XXXXXX six letters or digits) not written to for kStaleTemporarySeconds; a file that a
// running save holds locked stays. No other name is touched, whatever it looks like: only that naming is this
// program's alone. Returns how many it removed.
int removeStaleTemporaryFiles(const std::string& folder);
inline constexpr long kStaleTemporarySeconds = 600;

// The cause of a failed write as the user is told it, from the system's error number.
std::string writeFailureCause(int errorNumber);

} // namespace plat
