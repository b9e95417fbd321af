/*
 * Turns integers and byte strings into a little-endian byte image and reads them back. The writer
 * appends to one vector and can overwrite four earlier bytes. The reader moves a position through
 * memory it does not own, and need() guards its reads; since a failure sticks, a caller may chain
 * several reads and test once. crc32 is independent of both.
 */
#include "engine/config/ByteIO.h"

#include <array>
#include <cstring>

namespace tq::config {

void ByteWriter::u16(std::uint16_t v)
{
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        u8(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::raw(const void* data, std::size_t size)
{
    // An empty source may come with a null pointer, so no pointer arithmetic is done on it.
    if (size == 0) return;
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void ByteWriter::text(std::string_view s)
{
    u32(static_cast<std::uint32_t>(s.size()));
    raw(s.data(), s.size());
}

void ByteWriter::bytesWithLength(const std::vector<std::uint8_t>& b)
{
    u32(static_cast<std::uint32_t>(b.size()));
    raw(b.data(), b.size());
}

void ByteWriter::patchU32(std::size_t pos, std::uint32_t v)
{
    // 0x01020304 is stored as 04 03 02 01. at() throws if the four bytes reach past what has been
    // written.
    for (int i = 0; i < 4; ++i)
        bytes_.at(pos + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

bool ByteReader::need(std::size_t n)
{
    // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + n could for a huge
    // n.
    if (!ok_ || n > size_ - pos_) ok_ = false;
    return ok_;
}

bool ByteReader::u8(std::uint8_t& v)
{
    if (!need(1)) return false;
    v = data_[pos_++];
    return true;
}

bool ByteReader::u16(std::uint16_t& v)
{
    if (!need(2)) return false;
    v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
}

bool ByteReader::u32(std::uint32_t& v)
{
    if (!need(4)) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return true;
}

bool ByteReader::i32(std::int32_t& v)
{
    std::uint32_t u = 0;
    if (!u32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

bool ByteReader::text(std::string& s, std::size_t maxLength)
{
    std::uint32_t n = 0;
    if (!u32(n)) return false;
    // A length over the limit fails the reader for good, just as a short read does; s is left
    // untouched.
    if (n > maxLength) {
        ok_ = false;
        return false;
    }
    if (!need(n)) return false;
    s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
}

bool ByteReader::bytesWithLength(std::vector<std::uint8_t>& b, std::size_t maxLength)
{
    std::uint32_t n = 0;
    if (!u32(n)) return false;
    if (n > maxLength) {
        ok_ = false;
        return false;
    }
    if (!need(n)) return false;
    b.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
}

bool ByteReader::sub(std::size_t n, ByteReader& out)
{
    if (!need(n)) return false;
    // The new reader borrows the same memory, with its own position and error state.
    out = ByteReader(data_ + pos_, n);
    pos_ += n;
    return true;
}

bool ByteReader::skip(std::size_t n)
{
    if (!need(n)) return false;
    pos_ += n;
    return true;
}

namespace {

std::array<std::uint32_t, 256> makeCrcTable()
{
    std::array<std::uint32_t, 256> t{};
    // Each entry is its index after eight shift steps: 128 shifts down to 1 in seven, and the
    // eighth gives 0xEDB88320.
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

} // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace tq::config
