#pragma once

// Standard MIDI File bytes for the benchmarks' generated songs.

#include <cstdint>
#include <string>

namespace benchmidi {

// A variable-length quantity as MIDI files write delta times and lengths.
inline void appendVlq(std::string& out, uint32_t v)
{
    char buf[5];
    int n = 0;
    buf[n++] = char(v & 0x7F);
    while (v >>= 7)
        buf[n++] = char(0x80 | (v & 0x7F));
    while (n)
        out += buf[--n];
}

// A track chunk holding the given event bytes (end of track included).
inline std::string trackChunk(const std::string& events)
{
    std::string chunk("MTrk", 4);
    const uint32_t n = uint32_t(events.size());
    chunk += char(n >> 24);
    chunk += char((n >> 16) & 0xFF);
    chunk += char((n >> 8) & 0xFF);
    chunk += char(n & 0xFF);
    return chunk + events;
}

// A format 0 file at 480 ticks per quarter holding one track's event bytes (end of track included).
inline std::string singleTrackFile(const std::string& track)
{
    return std::string("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14) + trackChunk(track);
}

} // namespace benchmidi
