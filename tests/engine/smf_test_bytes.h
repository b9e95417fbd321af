#pragma once

// Small builders for hand-made Standard MIDI File bytes in the reader and writer tests.

#include "engine/smf/SmfFile.h"
#include "support/TestData.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace smftest {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

inline Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes be32(std::uint32_t v)
{
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

inline Bytes le32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// A chunk with its real length, or with the given declared length.
inline Bytes chunk(const std::string& id, const Bytes& data, long long declared = -1)
{
    Bytes b = text(id);
    append(b, be32(declared < 0 ? std::uint32_t(data.size()) : std::uint32_t(declared)));
    append(b, data);
    return b;
}

inline Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division = 480)
{
    return chunk("MThd", {std::uint8_t(format >> 8), std::uint8_t(format), std::uint8_t(tracks >> 8),
                          std::uint8_t(tracks), std::uint8_t(division >> 8), std::uint8_t(division)});
}

inline Bytes track(const Bytes& events, long long declared = -1)
{
    return chunk("MTrk", events, declared);
}

inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A format-1 file with the given track event bytes (each followed by the caller's own end-of-track).
inline Bytes smf(std::initializer_list<Bytes> tracks, std::uint16_t format = 1)
{
    Bytes b = header(format, std::uint16_t(tracks.size()));
    for (const Bytes& t : tracks)
        append(b, track(t));
    return b;
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file of a folder of the shared test data, sorted.
inline std::vector<std::string> testFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(zeltest::testDataPath(folder), ec))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<std::string> midiFiles()
{
    return testFiles("midi");
}

inline std::vector<std::string> styleFiles()
{
    return testFiles("styles");
}

inline std::string payloadText(const tq::smf::File& f, const tq::smf::RawEvent& e)
{
    return std::string(reinterpret_cast<const char*>(f.bytesOf(e)), e.length);
}

} // namespace smftest
