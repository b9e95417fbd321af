#pragma once

// The data folder's record of its installation ("installed.txt"): the first line is the version of the bundle it
// was installed from (all that older programs read), then one line "<sum> <folder>/<name>" for every file the
// installation put there, its sum the content sum of the bytes it wrote. An update replaces a file only while
// its bytes still have the recorded sum: anything else is the user's. Standard library only (fuzzed).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace zel::docs {

struct InstalledRecord
{
    std::string version;
    std::map<std::string, std::string> sums; // "<folder>/<name>" -> contentSum of the installed bytes
};

// The record held in text: the version line, then the sum lines; lines that are not of that form, sums that
// are not 16 hexadecimal digits, names with control characters and names beyond kMaxRecordedName are skipped.
// Never throws for any text.
InstalledRecord readInstalledRecord(std::string_view text);

// Whether the text is a record at all: no NUL byte, and a first line that is empty (a bundle without a
// version) or a version (printable ASCII, beginning with a digit, at most kMaxRecordedVersion characters).
// A text that is not cannot tell which files an installation wrote.
bool isInstalledRecordText(std::string_view text);

// The text of a record, as readInstalledRecord reads it back (names with a line end are left out).
std::string installedRecordText(const InstalledRecord& record);

// A sum of the bytes that tells changed contents apart: 64-bit FNV-1a of the bytes and of their length, as 16
// lowercase hexadecimal digits.
std::string contentSum(std::string_view bytes);

inline constexpr std::size_t kMaxRecordedName = 1024;
inline constexpr std::size_t kMaxRecordedVersion = 64;
// The largest record read: a hundred thousand files' lines.
inline constexpr std::int64_t kMaxInstalledRecordBytes = std::int64_t(8) << 20;

} // namespace zel::docs
