#pragma once

// Little-endian writing and bounds-checked reading of binary images.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tq::config {

class ByteWriter
{
  public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void raw(const void* data, std::size_t size);
    // A byte string with its 32-bit length in front.
    void text(std::string_view s);
    void bytesWithLength(const std::vector<std::uint8_t>& b);
    // Overwrites four bytes already written at pos.
    void patchU32(std::size_t pos, std::uint32_t v);

    std::size_t size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Reads from a fixed range; every read checks the remaining length first. After a failed read
// ok() stays false and every further read fails too.
class ByteReader
{
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool u8(std::uint8_t& v);
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    bool i32(std::int32_t& v);
    // A length-prefixed byte string of at most maxLength bytes.
    bool text(std::string& s, std::size_t maxLength = SIZE_MAX);
    bool bytesWithLength(std::vector<std::uint8_t>& b, std::size_t maxLength = SIZE_MAX);
    // A sub-reader over the next n bytes, which this reader skips.
    bool sub(std::size_t n, ByteReader& out);
    bool skip(std::size_t n);

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }
    bool atEnd() const { return pos_ == size_; }
    bool ok() const { return ok_; }
    const std::uint8_t* current() const { return data_ + pos_; }

  private:
    bool need(std::size_t n);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// CRC-32 (IEEE 802.3, reflected, as in zip and PNG).
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

} // namespace tq::config
