#pragma once

// Conversion between the raw form of a Standard MIDI File (smf::File) and a sequence's contents.
//
// Loading merges note-on/note-off pairs into notes with a length (first on, first off per channel and pitch);
// a note-off without its note-on stays a note-off event; a note still sounding at the end of its track ends
// there. Every meta event is kept: text kinds as text, tempo and time signature as values, the rest with its
// payload bytes. System exclusive F0 messages and F7 packets are kept whole (the text starts with F0 or F7).
// Karaoke texts ("@" headers, "/" and "\" marks) are ordinary text and lyric bytes, kept as they are.
//
// Events of the engine's own kinds are written as sequencer-specific meta events (FF 7F):
//   chords, when the XF option is on, as XF chord events   43 7B 01 cr ct bn bt
//     (cr, bn: high nibble accidental 0 = bbb .. 3 = natural .. 6 = ###, low nibble note 1 = C .. 7 = B;
//      ct: chord type 0..33; bn, bt 7F = none); with the option off, as markers holding the chord name;
//   every other engine kind (and a chord that names no chord) as
//     7D 54 51  kind  d1 d2 d3  text
//   where 7D is the identifier for non-commercial use, 54 51 ("TQ") marks this engine, kind = -status (1..11),
//   d1..d3 are 4-byte big-endian signed values and text is the event's bytes.
// Meta events of a type above 127 come back as raw events (-10) with d1 = the type, and are written back as
// such meta events.

#include "engine/seq/SequenceData.h"
#include "engine/seq/SequenceStore.h"
#include "engine/smf/SmfFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tq::smfconv {

// Builds the contents of a sequence from a file. newIds(n) gives the first of n consecutive event ids, which go
// to the events in file order; an event whose id would be below kFirstEventId or past the id range is left out.
std::shared_ptr<SequenceData> fromFile(const smf::File& file, const std::function<EventId(std::size_t)>& newIds);
// As above; the file's raw track events are freed as they are converted (its other parts stay).
std::shared_ptr<SequenceData> fromFile(smf::File&& file, const std::function<EventId(std::size_t)>& newIds);

// Reads a file (smf::read) and builds the contents of a sequence from it as fromFile does, each track converted
// as soon as it is read and its raw events then dropped. Null with error when the file cannot be read (no ids
// taken then); warnings receives what the reader repaired. programPlaces, when given, receives the places in the
// store of the bank selects (controllers 0 and 32) and program changes, in store order. threads: how many threads
// may read and convert the file's tracks at once (0: as many as suit the file's size and the machine); none
// outlives the call, and the result is the same with any number. cut, when given, receives how the file ends
// before what it announces (smf::Cut; all 0 for a whole file).
std::shared_ptr<SequenceData> load(const std::uint8_t* bytes, std::size_t size,
                                   const std::function<EventId(std::size_t)>& newIds, std::string& error,
                                   std::vector<std::string>& warnings,
                                   std::vector<std::size_t>* programPlaces = nullptr, unsigned threads = 0,
                                   smf::Cut* cut = nullptr);

// Builds the file of a sequence for the writer.
smf::File toFile(const SequenceData& data, const SmfSaveOptions& options);

} // namespace tq::smfconv
