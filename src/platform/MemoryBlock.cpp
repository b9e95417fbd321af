/*
 * Stores a run of bytes and reads or writes numbers and strings at offsets within it. The number
 * accessors go through readUnsigned and writeUnsigned, which move one byte at a time, so offsets
 * need no alignment; signed values are casts of the unsigned ones. LittleEndian is consulted at
 * each access, so changing it reinterprets the stored bytes without moving them. Each access by
 * offset first passes fits, whose failure mark stays set, so a series of accesses can be checked
 * once at its end.
 */
#include "platform/MemoryBlock.h"

#include <bit>
#include <cstring>

namespace plat {

MemoryBlock::MemoryBlock(std::size_t size) : LittleEndian(std::endian::native == std::endian::little), bytes_(size, 0)
{
}

MemoryBlock::MemoryBlock(const void* bytes, std::size_t size) : MemoryBlock(size)
{
    // Null bytes with a size give a block of zeros.
    if (size > 0 && bytes != nullptr) std::memcpy(bytes_.data(), bytes, size);
}

void MemoryBlock::SetSize(std::size_t size)
{
    // May move the storage, so pointers taken from data() before do not hold after it.
    bytes_.resize(size, 0);
}

bool MemoryBlock::fits(std::size_t offset, std::size_t length) const
{
    // Subtracting avoids the overflow that offset + length could have. In a block of 8, offset 6
    // with length 4 fails, as 4 > 2.
    const bool ok = offset <= bytes_.size() && length <= bytes_.size() - offset;
    if (!ok) outOfRange_ = true;
    return ok;
}

std::uint32_t MemoryBlock::readUnsigned(std::size_t offset, std::size_t width) const
{
    if (!fits(offset, width)) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // Goes from the most significant byte down: bytes 34 12 (hex) read as 0x1234 in
        // little-endian order and 0x3412 otherwise. The width is at most 4.
        const std::size_t at = LittleEndian ? offset + width - 1 - i : offset + i;
        v = (v << 8) | bytes_[at];
    }
    return v;
}

void MemoryBlock::writeUnsigned(std::size_t offset, std::size_t width, std::uint32_t value)
{
    if (!fits(offset, width)) return;
    for (std::size_t i = 0; i < width; ++i) {
        // Goes from the least significant byte up, the reverse of readUnsigned.
        const std::size_t at = LittleEndian ? offset + i : offset + width - 1 - i;
        bytes_[at] = std::uint8_t(value >> (8 * i));
    }
}

std::uint8_t MemoryBlock::Byte(std::size_t offset) const
{
    return std::uint8_t(readUnsigned(offset, 1));
}

void MemoryBlock::SetByte(std::size_t offset, std::uint8_t value)
{
    writeUnsigned(offset, 1, value);
}

std::int8_t MemoryBlock::Int8Value(std::size_t offset) const
{
    return std::int8_t(readUnsigned(offset, 1));
}

void MemoryBlock::SetInt8Value(std::size_t offset, std::int8_t value)
{
    writeUnsigned(offset, 1, std::uint8_t(value));
}

std::uint16_t MemoryBlock::UInt16Value(std::size_t offset) const
{
    return std::uint16_t(readUnsigned(offset, 2));
}

void MemoryBlock::SetUInt16Value(std::size_t offset, std::uint16_t value)
{
    writeUnsigned(offset, 2, value);
}

std::int16_t MemoryBlock::Int16Value(std::size_t offset) const
{
    // The cast brings back the sign: 0xFFFE reads as -2.
    return std::int16_t(readUnsigned(offset, 2));
}

void MemoryBlock::SetInt16Value(std::size_t offset, std::int16_t value)
{
    writeUnsigned(offset, 2, std::uint16_t(value));
}

std::uint32_t MemoryBlock::UInt32Value(std::size_t offset) const
{
    return readUnsigned(offset, 4);
}

void MemoryBlock::SetUInt32Value(std::size_t offset, std::uint32_t value)
{
    writeUnsigned(offset, 4, value);
}

std::int32_t MemoryBlock::Int32Value(std::size_t offset) const
{
    return std::int32_t(readUnsigned(offset, 4));
}

void MemoryBlock::SetInt32Value(std::size_t offset, std::int32_t value)
{
    writeUnsigned(offset, 4, std::uint32_t(value));
}

std::string MemoryBlock::StringValue(std::size_t offset, std::size_t length) const
{
    if (!fits(offset, length)) return {};
    return std::string(reinterpret_cast<const char*>(bytes_.data()) + offset, length);
}

void MemoryBlock::SetStringValue(std::size_t offset, std::string_view value)
{
    // The check comes first, so even an empty value at an offset beyond the end is reported.
    if (!fits(offset, value.size()) || value.empty()) return;
    std::memcpy(bytes_.data() + offset, value.data(), value.size());
}

std::string MemoryBlock::CString(std::size_t offset) const
{
    // An offset equal to the size passes and gives an empty string; only a larger one is reported.
    if (!fits(offset, 0)) return {};
    std::size_t end = offset;
    while (end < bytes_.size() && bytes_[end] != 0)
        ++end;
    return std::string(reinterpret_cast<const char*>(bytes_.data()) + offset, end - offset);
}

} // namespace plat
