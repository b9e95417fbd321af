#pragma once

// Turns the raw form of a Standard MIDI File (SmfFile.h) into bytes.
//
// Format 0 merges every track into one, in tick order (at equal ticks the earlier track first, each track's events in
// their order); any other format value writes format 1 with the tracks as they are. Every status byte is written
// (no running status). Each track gets exactly one end-of-track event, at its last tick (or at the tick of its
// end-of-track event when that is later); end-of-track events inside the list are not written. The chunks of
// File::otherChunks follow the tracks byte-exact.
// A file without tracks is written with one empty track. Events that cannot be written are left out: a status that
// is not 0x80..0xEF, F0, F7 or FF, a payload outside File::payload or longer than 2^28 - 1 bytes. An event earlier
// than the one before it is written at that one's tick. A gap longer than 2^28 - 1 ticks, which one delta cannot
// hold, is bridged with empty text events.

#include "engine/smf/SmfFile.h"

#include <cstdint>
#include <vector>

namespace tq::smf {

std::vector<std::uint8_t> write(const File& f, int format);

} // namespace tq::smf
