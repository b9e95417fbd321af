// Fuzzes the song file reader: whatever the input, decoding returns cleanly; what a song file holds encodes
// and decodes to the same records.

#include "FuzzSupport.h"

#include "songsheet/SongFile.h"

namespace sf = zel::songfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const sf::DecodedSongFile d = sf::decodeSongFile(bytes);
    if (!d.isSongFile) return 0;
    sf::SongFileData song;
    song.styleName = d.styleName.value_or("");
    song.tempo = d.tempo.value_or(0) & 0xFFFF;
    song.sheet = d.sheet.value_or("");
    song.songType = d.songType & 0xFFFF;
    std::string encoded;
    try {
        encoded = sf::encodeSongFile(song);
    } catch (const sf::SongFileTooLong&) {
        return 0;
    }
    const sf::DecodedSongFile e = sf::decodeSongFile(encoded);
    if (!e.isSongFile || !e.damage.empty() || e.version != 2)
        fuzz::failWith("songfile_fuzz", "an encoded song file does not decode");
    // The decoder gives the style path without white space at its ends; tempo and song type are 16-bit words.
    if (e.styleName.value_or("") != song.styleName || e.sheet.value_or("") != song.sheet ||
        (e.songType & 0xFFFF) != (song.songType & 0xFFFF) || (e.tempo.value_or(0) & 0xFFFF) != song.tempo)
        fuzz::failWith("songfile_fuzz", "an encoded song file decodes to other records");
    if (sf::encodeSongFile({e.styleName.value_or(""), e.tempo.value_or(0) & 0xFFFF, e.sheet.value_or(""),
                            e.songType & 0xFFFF}) != encoded)
        fuzz::failWith("songfile_fuzz", "encoding again gives other bytes");
    return 0;
}
