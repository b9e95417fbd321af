/*
 * Builds a whole 256-colour GIF in memory and then writes it to disk in one go. writeGif checks
 * the image, appends the header, palette and image descriptor to a byte array, and has lzw
 * compress the pixels. lzw hands its codes of varying width to a BitPacker, which must be flushed
 * after the last code. writeGif then cuts the packed bytes into length-prefixed blocks and saves
 * the result.
 */
#include "Art.h"

#include <QFile>
#include <QSaveFile>

#include <unordered_map>

namespace {

class BitPacker
{
  public:
    void put(std::uint32_t code, int bits)
    {
        // Codes are packed low bits first. At most 7 bits are left over from the last call, so a
        // 12-bit code fits easily in the 32-bit accumulator. Starting empty, put(256, 9) emits
        // byte 0x00 and keeps one bit, a 1.
        acc_ |= code << used_;
        used_ += bits;
        while (used_ >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    void flush()
    {
        if (used_ > 0) bytes.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
        acc_ = 0;
        used_ = 0;
    }
    std::vector<std::uint8_t> bytes;

  private:
    std::uint32_t acc_ = 0;
    int used_ = 0;
};

// LZW with 8-bit symbols: codes of 9 to 12 bits, a clear code whenever the table is full.
std::vector<std::uint8_t> lzw(const std::vector<std::uint8_t>& pixels)
{
    constexpr int kMinCodeSize = 8;
    constexpr std::uint32_t kClear = 1u << kMinCodeSize;
    constexpr std::uint32_t kEnd = kClear + 1;
    BitPacker out;
    std::unordered_map<std::uint32_t, std::uint32_t> table;
    int codeSize = kMinCodeSize + 1;
    std::uint32_t maxCode = kEnd;
    out.put(kClear, codeSize);
    if (pixels.empty()) {
        out.put(kEnd, codeSize);
        out.flush();
        return out.bytes;
    }
    std::uint32_t current = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const std::uint32_t next = pixels[i];
        // The table maps a known sequence's code plus the next pixel to the code of the longer
        // sequence. Pixels 5, 5, 5 emit 5, add code 258 for the pair, and then emit 258.
        const std::uint32_t key = (current << 8) | next;
        const auto found = table.find(key);
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        out.put(current, codeSize);
        ++maxCode;
        table.emplace(key, maxCode);
        // The width grows once the newest code no longer fits: adding 512 turns 9 bits into 10. A
        // reader widens in step, so this timing must not move.
        if (maxCode >= (1u << codeSize)) ++codeSize;
        if (maxCode == 4095) {
            out.put(kClear, codeSize);
            table.clear();
            codeSize = kMinCodeSize + 1;
            maxCode = kEnd;
        }
        current = next;
    }
    out.put(current, codeSize);
    out.put(kClear, codeSize);
    out.put(kEnd, kMinCodeSize + 1);
    out.flush();
    return out.bytes;
}

void put16(QByteArray& b, int v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

} // namespace

bool writeGif(const QString& path, const art::IndexedImage& image)
{
    if (image.width < 1 || image.height < 1 || image.palette.size() != 256 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return false;
    QByteArray b("GIF89a");
    put16(b, image.width);
    put16(b, image.height);
    b.append(static_cast<char>(0xF7)); // global colour table of 256 entries, 8-bit colour
    b.append('\0');                    // background colour index
    b.append('\0');                    // square pixels
    for (QRgb c : image.palette) {
        b.append(static_cast<char>(qRed(c)));
        b.append(static_cast<char>(qGreen(c)));
        b.append(static_cast<char>(qBlue(c)));
    }
    b.append(static_cast<char>(0x2C)); // image descriptor
    put16(b, 0);
    put16(b, 0);
    put16(b, image.width);
    put16(b, image.height);
    b.append('\0');   // no local colour table, not interlaced
    b.append('\x08'); // minimum code size
    const std::vector<std::uint8_t> data = lzw(image.pixels);
    for (std::size_t pos = 0; pos < data.size(); pos += 255) {
        // A length byte holds at most 255 and a zero length ends the data, so 600 bytes become
        // blocks of 255, 255 and 90.
        const std::size_t n = std::min<std::size_t>(255, data.size() - pos);
        b.append(static_cast<char>(n));
        b.append(reinterpret_cast<const char*>(data.data() + pos), static_cast<qsizetype>(n));
    }
    b.append('\0');
    b.append(static_cast<char>(0x3B)); // trailer
    // QSaveFile writes to a temporary file, so a return before commit leaves an existing file at
    // path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(b) != b.size()) return false;
    return file.commit();
}
