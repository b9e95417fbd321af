/*
 * Turns a song in memory into the bytes of a song file and reads such bytes back. Encoding checks
 * both text sizes first and then writes four tagged records as big-endian words. Decoding checks
 * the signature, settles the version and then walks the records with one shared position that each
 * read helper moves on. The helpers throw std::out_of_range at a cut, and decodeSongFile turns
 * that into flags, so its caller gets the fields read so far together with a damage text.
 */
#include "songsheet/SongFile.h"

namespace zel::songfile {

namespace {

// Keeps the low 16 bits, high byte first: 300 is written as 01 2C, -1 as FF FF, and 70000 wraps to
// 4464.
void putWord(std::string& out, int64_t value)
{
    const uint16_t w = static_cast<uint16_t>(static_cast<uint64_t>(value) & 0xFFFFu);
    out += static_cast<char>(w >> 8);
    out += static_cast<char>(w & 0xFF);
}

// The unsigned big-endian length word of version 2 (the writer's lengths are never above 65535).
int32_t readLength(int32_t version, std::string_view bytes, std::size_t& pos)
{
    // Version 1 can share readInteger because its fields are unsigned there. The bytes 9C 40 of
    // version 2 are the length 40000, which readInteger would return as -25536.
    if (version == 1) return readInteger(1, bytes, pos);
    if (pos + 2 > bytes.size()) throw std::out_of_range("song file ends inside a length word");
    const int32_t v = (static_cast<unsigned char>(bytes[pos]) << 8) | static_cast<unsigned char>(bytes[pos + 1]);
    pos += 2;
    return v;
}

std::string_view take(std::string_view bytes, std::size_t& pos, std::size_t n)
{
    // Comparing with the bytes left, not with pos + n, cannot overflow; it needs pos to be no
    // greater than the size.
    if (n > bytes.size() - pos) throw std::out_of_range("song file ends inside a record");
    const std::string_view part = bytes.substr(pos, n);
    pos += n;
    return part;
}

std::string trimWhite(std::string_view s)
{
    // Zero bytes count as white too, so a fixed-width field padded with them comes out without its
    // padding.
    auto white = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; };
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && white(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && white(static_cast<unsigned char>(s[b - 1])))
        --b;
    return std::string(s.substr(a, b - a));
}

} // namespace

std::string encodeSongFile(const SongFileData& song)
{
    // The sizes must be checked before putWord sees them: it would store a length of 65536 as 0.
    if (song.styleName.size() > kMaxFieldBytes)
        throw SongFileTooLong("The style path is too long to be saved in a song file (" +
                              std::to_string(song.styleName.size()) + " bytes, at most 65535).");
    if (song.sheet.size() > kMaxFieldBytes)
        throw SongFileTooLong("The song is too long to be saved in a song file (" + std::to_string(song.sheet.size()) +
                              " bytes, at most 65535).");
    std::string out;
    // 32 is the fixed part: 12 signature bytes and ten words of 2 bytes.
    out.reserve(32 + song.styleName.size() + song.sheet.size());
    out += kSignature;
    putWord(out, 2);
    // The record count must match the records written below: tags 1, 2, 3 and 21.
    putWord(out, 4);
    putWord(out, 1);
    putWord(out, static_cast<int64_t>(song.styleName.size()));
    out += song.styleName;
    putWord(out, 2);
    putWord(out, song.tempo);
    putWord(out, 3);
    putWord(out, static_cast<int64_t>(song.sheet.size()));
    out += song.sheet;
    putWord(out, 21);
    putWord(out, song.songType);
    return out;
}

int32_t readInteger(int32_t version, std::string_view bytes, std::size_t& pos)
{
    if (pos > bytes.size() || bytes.size() - pos < 2) throw std::out_of_range("song file ends inside a 16-bit field");
    const unsigned char a = static_cast<unsigned char>(bytes[pos]);
    const unsigned char b = static_cast<unsigned char>(bytes[pos + 1]);
    pos += 2;
    if (version == 1) return a + 256 * b;
    return static_cast<int16_t>(static_cast<uint16_t>((a << 8) | b));
}

DecodedSongFile decodeSongFile(std::string_view bytes)
{
    DecodedSongFile song;
    if (bytes.size() < kSignature.size() || bytes.substr(0, kSignature.size()) != kSignature) return song;
    song.isSongFile = true;
    std::size_t pos = kSignature.size();
    try {
        // The version's byte order is not known yet, so the word is read big-endian. A
        // little-endian 1 (bytes 01 00) then shows up as 256 and is turned into 1 before any other
        // field is read.
        int32_t version = readInteger(2, bytes, pos);
        if (version == 256) version = 1;
        song.version = version;
        song.recordCount = readInteger(version, bytes, pos);
        for (int32_t r = 0; r < song.recordCount; ++r) {
            const int32_t tag = readInteger(version, bytes, pos);
            switch (tag) {
            case 1: {
                const std::size_t n = version == 1 ? 80u : static_cast<std::size_t>(readLength(version, bytes, pos));
                song.styleName = trimWhite(take(bytes, pos, n));
                break;
            }
            case 2:
                song.tempo = readInteger(version, bytes, pos);
                break;
            case 3: {
                const std::size_t n = static_cast<std::size_t>(readLength(version, bytes, pos));
                song.sheet = std::string(take(bytes, pos, n));
                break;
            }
            case 21:
                song.songType = readInteger(version, bytes, pos);
                break;
            // These tags have no payload, so the next tag follows at once, but they do count as
            // records.
            case 4:
            case 5:
                break;
            default:
                // The length of an unknown record is not known, so the rest cannot be skipped to
                // and reading ends here.
                song.damage = "record " + std::to_string(r + 1) + " has the tag " + std::to_string(tag) +
                              ", which no song file holds";
                return song;
            }
        }
    } catch (const std::out_of_range&) {
        song.truncated = true;
        song.damage = "it ends before the song is complete";
        return song;
    }
    if (pos != bytes.size()) song.damage = std::to_string(bytes.size() - pos) + " bytes follow the song's last record";
    return song;
}

} // namespace zel::songfile
