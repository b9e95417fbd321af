#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// A block of bytes of a fixed size, read and written by offset. Numbers are stored in the byte order that
// LittleEndian chooses (the host's order by default, as the engine expects). Every access is checked: a read
// that does not fit inside the block returns 0 (or an empty string), a write that does not fit does nothing,
// and OutOfRange() then reports it until ClearOutOfRange().
class MemoryBlock
{
  public:
    explicit MemoryBlock(std::size_t size = 0);
    MemoryBlock(const void* bytes, std::size_t size);

    bool LittleEndian;

    std::size_t Size() const { return bytes_.size(); }
    // Changes the size; new bytes are 0, bytes beyond the new size are dropped.
    void SetSize(std::size_t size);

    std::uint8_t Byte(std::size_t offset) const;
    void SetByte(std::size_t offset, std::uint8_t value);
    std::int8_t Int8Value(std::size_t offset) const;
    void SetInt8Value(std::size_t offset, std::int8_t value);
    std::uint16_t UInt16Value(std::size_t offset) const;
    void SetUInt16Value(std::size_t offset, std::uint16_t value);
    std::int16_t Int16Value(std::size_t offset) const; // a "short"
    void SetInt16Value(std::size_t offset, std::int16_t value);
    std::uint32_t UInt32Value(std::size_t offset) const;
    void SetUInt32Value(std::size_t offset, std::uint32_t value);
    std::int32_t Int32Value(std::size_t offset) const; // a "long"
    void SetInt32Value(std::size_t offset, std::int32_t value);

    // length bytes from offset; empty when they do not all lie inside the block.
    std::string StringValue(std::size_t offset, std::size_t length) const;
    // Copies the bytes of value to offset; nothing is written when they do not all fit.
    void SetStringValue(std::size_t offset, std::string_view value);
    // The bytes from offset up to the first zero byte (or the end of the block).
    std::string CString(std::size_t offset) const;

    // The bytes, for handing the block to the engine. Null for an empty block.
    std::uint8_t* data() { return bytes_.empty() ? nullptr : bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }

    bool OutOfRange() const { return outOfRange_; }
    void ClearOutOfRange() { outOfRange_ = false; }

  private:
    bool fits(std::size_t offset, std::size_t length) const;
    std::uint32_t readUnsigned(std::size_t offset, std::size_t width) const;
    void writeUnsigned(std::size_t offset, std::size_t width, std::uint32_t value);

    std::vector<std::uint8_t> bytes_;
    mutable bool outOfRange_ = false;
};

} // namespace plat
