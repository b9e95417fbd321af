/*
 * Converts a ConfigImage to one checksummed byte block and back. The encoder builds the two
 * required payloads first, then writes the header, the sections and the checksum. The decoder
 * tests signature, version, size and checksum before it looks at a section, then passes each
 * payload to a reader of its own. It works on a local image and hands that over only when
 * everything has passed.
 */
#include "engine/config/ConfigImage.h"

#include "engine/config/ByteIO.h"

#include <set>

namespace tq::config {

namespace {

constexpr std::uint32_t kTagRefs = makeTag("REFS");
constexpr std::uint32_t kTagValues = makeTag("VALS");
constexpr std::uint8_t kKindNumber = 1;
constexpr std::uint8_t kKindString = 2;
// 4 signature + 2 version + 2 flags + 4 size + 4 window + 4 section count.
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kTrailerSize = 4;

void writeSection(ByteWriter& w, std::uint32_t tag, const std::vector<std::uint8_t>& payload)
{
    w.u32(tag);
    w.u32(static_cast<std::uint32_t>(payload.size()));
    w.raw(payload.data(), payload.size());
}

// Makes a tag readable for an error message; bytes outside printable ASCII become '?', so a
// damaged tag cannot put control characters into the text.
std::string tagText(std::uint32_t tag)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

// The reader is taken by value, so the caller's copy does not move. On failure refs may be partly
// filled, which is harmless because the caller then drops its local image.
bool decodeRefs(ByteReader r, const std::uint8_t* imageStart, std::array<FileRef, 3>& refs, std::string& error)
{
    std::uint32_t count = 0;
    if (!r.u32(count) || count != refs.size()) {
        error = "the file references are damaged";
        return false;
    }
    for (FileRef& ref : refs) {
        std::uint32_t infoLength = 0;
        // The length is compared with the remaining bytes here because the copy below uses raw
        // pointers, which the reader does not check.
        if (!r.text(ref.path) || !r.u32(infoLength) || infoLength > r.remaining()) {
            error = "a file reference is cut short";
            return false;
        }
        // Counted from the start of the whole image, not of the section. If REFS comes first, its
        // payload starts at 28; after the count (4), a path length (4), a 10-byte path and the
        // information length (4), the first offset is 50.
        ref.saveInfoOffset = static_cast<std::uint32_t>(r.current() - imageStart);
        ref.saveInfo.assign(r.current(), r.current() + infoLength);
        r.skip(infoLength);
    }
    if (!r.atEnd()) {
        error = "the file references are followed by stray bytes";
        return false;
    }
    return true;
}

bool decodeValues(ByteReader r, std::vector<CfgValue>& values, std::string& error)
{
    std::uint32_t count = 0;
    // An empty string is the smallest value: 1 kind byte + 4 length bytes. With 12 bytes
    // remaining, a count above 2 is refused, so a damaged count cannot make reserve() ask for huge
    // memory.
    if (!r.u32(count) || count > r.remaining() / 5) { // every value takes at least 5 bytes
        error = "the value count is damaged";
        return false;
    }
    values.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        if (!r.u8(kind)) {
            error = "the value list is cut short";
            return false;
        }
        if (kind == kKindNumber) {
            std::int32_t n = 0;
            if (!r.i32(n)) {
                // Values are numbered from 1 in messages.
                error = "value " + std::to_string(i + 1) + " is cut short";
                return false;
            }
            values.push_back(CfgValue::ofNumber(n));
        } else if (kind == kKindString) {
            std::string s;
            if (!r.text(s)) {
                error = "string value " + std::to_string(i + 1) + " is cut short";
                return false;
            }
            values.push_back(CfgValue::ofString(std::move(s)));
        } else {
            error = "value " + std::to_string(i + 1) + " has an unknown kind";
            return false;
        }
    }
    if (!r.atEnd()) {
        error = "the value list is followed by stray bytes";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::uint8_t> encodeConfigImage(const ConfigImage& image)
{
    ByteWriter refs;
    refs.u32(static_cast<std::uint32_t>(image.refs.size()));
    for (const FileRef& ref : image.refs) {
        refs.text(ref.path);
        refs.bytesWithLength(ref.saveInfo);
    }

    ByteWriter values;
    values.u32(static_cast<std::uint32_t>(image.values.size()));
    for (const CfgValue& v : image.values) {
        if (v.isString) {
            values.u8(kKindString);
            values.text(v.text);
        } else {
            values.u8(kKindNumber);
            values.i32(v.number);
        }
    }

    ByteWriter w;
    w.raw("TQCF", 4);
    w.u16(kFormatVersion);
    w.u16(image.installationDefault ? 1 : 0);
    const std::size_t sizePos = w.size();
    // Placeholder: the total size is known only once the sections are written.
    w.u32(0);
    w.i32(image.window);
    // The 2 stands for REFS and VALS, which are written in addition to the state sections.
    w.u32(static_cast<std::uint32_t>(2 + image.state.size()));
    writeSection(w, kTagRefs, refs.bytes());
    writeSection(w, kTagValues, values.bytes());
    for (const StateSection& s : image.state)
        writeSection(w, s.tag, s.payload);
    // The declared size includes the checksum still to be appended. It must be patched in before
    // the checksum is computed, because the checksum covers this field too.
    w.patchU32(sizePos, static_cast<std::uint32_t>(w.size() + kTrailerSize));
    // The argument is evaluated before u32() appends, so the checksum does not include itself.
    w.u32(crc32(w.bytes().data(), w.size()));
    // bytes() returns a reference into w, so without the move the whole vector would be copied.
    return std::move(w.bytes());
}

bool decodeConfigImage(const void* data, std::size_t size, ConfigImage& out, std::string& error)
{
    if (data == nullptr || size == 0) {
        error = "the image is empty";
        return false;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // At least 24 bytes are guaranteed from here on, which is why the header and trailer reads
    // below ignore their results.
    if (size < kHeaderSize + kTrailerSize) {
        error = "the image is too short (" + std::to_string(size) + " bytes)";
        return false;
    }
    ByteReader r(bytes, size);
    std::uint8_t sig[4] = {};
    for (auto& c : sig)
        r.u8(c);
    if (sig[0] != 'T' || sig[1] != 'Q' || sig[2] != 'C' || sig[3] != 'F') {
        error = "it is not a configuration image (wrong signature)";
        return false;
    }
    std::uint16_t version = 0, flags = 0;
    std::uint32_t declaredSize = 0, sectionCount = 0;
    ConfigImage image;
    r.u16(version);
    r.u16(flags);
    r.u32(declaredSize);
    r.i32(image.window);
    r.u32(sectionCount);
    // Tested before size and checksum, so that an image of a newer format is reported as such and
    // not as damaged.
    if (version == 0 || version > kFormatVersion) {
        error = "format version " + std::to_string(version) + " is not supported (this engine reads up to " +
                std::to_string(kFormatVersion) + ")";
        return false;
    }
    if (declaredSize != size) {
        error = "the image holds " + std::to_string(size) + " bytes but declares " + std::to_string(declaredSize);
        return false;
    }
    std::uint32_t storedCrc = 0;
    ByteReader trailer(bytes + size - kTrailerSize, kTrailerSize);
    trailer.u32(storedCrc);
    if (crc32(bytes, size - kTrailerSize) != storedCrc) {
        error = "the checksum does not match (the file is damaged)";
        return false;
    }
    image.installationDefault = (flags & 1) != 0;

    ByteReader body(bytes + kHeaderSize, size - kHeaderSize - kTrailerSize);
    // A section takes at least 8 bytes, its tag and its length, so a larger count cannot be true.
    if (sectionCount > body.remaining() / 8) {
        error = "the section count is damaged";
        return false;
    }
    std::set<std::uint32_t> seen;
    for (std::uint32_t i = 0; i < sectionCount; ++i) {
        std::uint32_t tag = 0, length = 0;
        ByteReader payload(nullptr, 0);
        // sub() moves body past the payload, so the next section is found by its declared length,
        // however much of the payload its decoder reads.
        if (!body.u32(tag) || !body.u32(length) || !body.sub(length, payload)) {
            error = "section " + std::to_string(i + 1) + " is cut short";
            return false;
        }
        if (!seen.insert(tag).second) {
            error = "section " + tagText(tag) + " occurs twice";
            return false;
        }
        if (tag == kTagRefs) {
            if (!decodeRefs(payload, bytes, image.refs, error)) return false;
        } else if (tag == kTagValues) {
            if (!decodeValues(payload, image.values, error)) return false;
        } else {
            // Other tags are not judged here; they are kept in image order for the caller to
            // interpret.
            image.state.push_back(
                StateSection{tag, std::vector<std::uint8_t>(payload.current(), payload.current() + length)});
        }
    }
    if (!body.atEnd()) {
        error = "stray bytes follow the last section";
        return false;
    }
    if (!seen.count(kTagRefs) || !seen.count(kTagValues)) {
        error = "a required section is missing";
        return false;
    }
    // The only write to out, reached after the last check.
    out = std::move(image);
    return true;
}

} // namespace tq::config
