#pragma once

// A Standard MIDI File cut short as a broken download or copy leaves it: its bytes end inside its last track, at
// the start of an event about halfway through the track. The events are walked here, independently of the
// program's reader, to know where the cut lies and what was kept.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zeltest {

struct CutMidiFile
{
    std::string bytes;          // the file up to the cut
    int track = 0;              // the track the cut lies in, from 1
    std::uint32_t lastTick = 0; // the tick of that track's last event before the cut
};

inline std::optional<CutMidiFile> cutInsideLastTrack(const std::string& whole)
{
    const auto byte = [&whole](std::size_t at) { return std::uint8_t(whole[at]); };
    const auto be32 = [&byte](std::size_t at) {
        return std::uint32_t(byte(at)) << 24 | std::uint32_t(byte(at + 1)) << 16 | std::uint32_t(byte(at + 2)) << 8 |
               byte(at + 3);
    };
    if (whole.size() < 14 || whole.compare(0, 4, "MThd") != 0) return std::nullopt;
    // The last track chunk that lies whole in the file.
    std::size_t at = 8 + be32(4);
    std::size_t lastBegin = 0, lastEnd = 0;
    int tracks = 0;
    while (at + 8 <= whole.size()) {
        const std::size_t end = at + 8 + be32(at + 4);
        if (end > whole.size()) return std::nullopt;
        if (whole.compare(at, 4, "MTrk") == 0) {
            ++tracks;
            lastBegin = at + 8;
            lastEnd = end;
        }
        at = end;
    }
    if (tracks == 0) return std::nullopt;
    CutMidiFile cut;
    cut.track = tracks;
    const std::size_t half = lastBegin + (lastEnd - lastBegin) / 2;
    std::size_t p = lastBegin;
    std::uint32_t tick = 0;
    std::uint8_t running = 0;
    const auto number = [&]() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4 && p < lastEnd; ++i) {
            const std::uint8_t b = byte(p++);
            v = v << 7 | (b & 0x7F);
            if (!(b & 0x80)) break;
        }
        return v;
    };
    while (p < half) {
        tick += number();
        std::uint8_t status = byte(p);
        if (status & 0x80)
            ++p;
        else
            status = running;
        if (status == 0xFF) {
            const std::uint8_t type = byte(p++);
            const std::uint32_t length = number();
            if (type == 0x2F) return std::nullopt; // the track ends before its middle
            p += length;
        } else if (status == 0xF0 || status == 0xF7) {
            p += number();
        } else {
            running = status;
            p += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        }
        cut.lastTick = tick;
    }
    cut.bytes = whole.substr(0, p);
    return cut;
}

} // namespace zeltest
