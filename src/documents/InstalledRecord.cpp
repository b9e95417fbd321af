/*
 * Turns the text of an installation record into a map of file sums and back, and computes those
 * sums. Reader and writer pass each entry through the same two checks, isSum and isRecordableName,
 * so every sum line written is one the reader accepts. Reading drops bad lines without a word, so
 * isInstalledRecordText is the separate test for whether a text is a record.
 */
#include "documents/InstalledRecord.h"

namespace zel::docs {

namespace {

bool isSum(std::string_view s)
{
    if (s.size() != 16) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool isRecordableName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxRecordedName) return false;
    // Without the cast, the bytes of a UTF-8 name from 0x80 up would be negative where char is
    // signed and count as control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

} // namespace

InstalledRecord readInstalledRecord(std::string_view text)
{
    InstalledRecord record;
    bool first = true;
    while (!text.empty() || first) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is still read; the text then becomes empty and ends the
        // loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (first) {
            // The version line ends at the first line end of either kind, as older programs read it.
            line = trimmed(line.substr(0, line.find('\r')));
            record.version = std::string(line);
            first = false;
            continue;
        }
        // Only one carriage return goes, not spaces, because a file name may end with a space.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Sixteen digits, the space at index 16 and at least one name character make 18.
        if (line.size() < 18 || line[16] != ' ') continue;
        const std::string_view sum = line.substr(0, 16);
        const std::string_view name = line.substr(17);
        if (!isSum(sum) || !isRecordableName(name)) continue;
        // When a name occurs twice, the later line wins.
        record.sums[std::string(name)] = std::string(sum);
    }
    return record;
}

bool isInstalledRecordText(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos) return false;
    const std::string_view version = trimmed(text.substr(0, text.find_first_of("\r\n")));
    if (version.empty()) return true;
    if (version.size() > kMaxRecordedVersion || version.front() < '0' || version.front() > '9') return false;
    for (const char c : version)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}

std::string installedRecordText(const InstalledRecord& record)
{
    // A line end inside the version would push its rest among the sum lines.
    std::string version = record.version.substr(0, record.version.find_first_of("\r\n"));
    std::string out = version + "\n";
    for (const auto& [name, sum] : record.sums)
        if (isSum(sum) && isRecordableName(name)) out += sum + " " + name + "\n";
    return out;
}

std::string contentSum(std::string_view bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 0x100000001b3ULL;
    };
    for (const char c : bytes)
        mix(static_cast<unsigned char>(c));
    // The length goes in as eight bytes, lowest first, so the sum does not depend on the machine's
    // byte order.
    std::uint64_t n = bytes.size();
    for (int i = 0; i < 8; ++i, n >>= 8)
        mix(static_cast<unsigned char>(n & 0xff));
    static const char hex[] = "0123456789abcdef";
    std::string out(16, '0');
    // Filled from the last digit backwards; leading zeros stay, which keeps the 16 characters that
    // isSum demands.
    for (int i = 15; i >= 0; --i, h >>= 4)
        out[static_cast<std::size_t>(i)] = hex[h & 0xf];
    return out;
}

} // namespace zel::docs
