#pragma once

// The raw form of a Standard MIDI File: chunks and events exactly as stored, absolute ticks.
// The reader (SmfReader) fills it from bytes, the writer (SmfWriter) turns it back into bytes.
// The sequence store converts between this form and its own events.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tq::smf {

struct RawEvent
{
    std::uint32_t tick = 0;   // absolute tick from the start of the track
    std::uint8_t status = 0;  // 0x80..0xEF channel message (with channel), 0xF0 / 0xF7 system exclusive, 0xFF meta
    std::uint8_t meta = 0;    // meta type when status == 0xFF
    std::uint8_t d1 = 0;      // first data byte of a channel message
    std::uint8_t d2 = 0;      // second data byte (0 for program change and channel aftertouch)
    std::uint32_t offset = 0; // system exclusive and meta: payload position in File::payload
    std::uint32_t length = 0; // ... and its length in bytes (for F0 without the F0 itself, with the closing F7)
};

struct Track
{
    std::vector<RawEvent> events; // in file order; the end-of-track meta event is the last one
};

// A chunk that is not MThd or MTrk (such as the style files' CASM, OTSc), kept byte-exact.
struct Chunk
{
    char id[4] = {0, 0, 0, 0};
    std::vector<std::uint8_t> data;
};

// How a file ends before what it announces (a download or a copy cut short).
struct Cut
{
    // The track that the end of the data cut, counted from 1 (0: none): its chunk's length runs past the end of the
    // data, or its events go on past its chunk, and they reach the end of the data with no end-of-track.
    int track = 0;
    std::uint32_t lastTick = 0; // the tick of that track's last event kept
    int missingTracks = 0;      // tracks the header announces that the file does not hold

    bool any() const { return track > 0 || missingTracks > 0; }
};

struct File
{
    std::uint16_t format = 1;
    std::uint16_t division = 480; // ticks per quarter note (SMPTE divisions are refused by the reader)
    std::vector<Track> tracks;
    std::vector<std::uint8_t> payload; // bytes of all system exclusive and meta events
    std::vector<Chunk> otherChunks;    // unknown chunks in file order, after the tracks
    std::vector<std::string> warnings; // what a tolerant read had to repair
    Cut cut;

    const std::uint8_t* bytesOf(const RawEvent& e) const { return payload.data() + e.offset; }
};

} // namespace tq::smf
