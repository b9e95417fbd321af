#pragma once

// Reads a Standard MIDI File from memory into its raw form (SmfFile.h).
//
// Accepts formats 0, 1 and 2 (format 2, and format 0 with several tracks, come back as format 1), a RIFF "RMID"
// wrapper, running status (also after meta and system exclusive events, as real files use it), F0 and F7 system
// exclusive packets, every meta event, and chunks other than MTrk (kept byte-exact in File::otherChunks).
// Tolerates what real files do and notes each repair in File::warnings: a wrong track length (too long at the end of
// the file, or too short where the track's events go on), a missing end-of-track (one is added at the track's last
// tick), trailing garbage, an unknown chunk one byte early or late after a track.
// Every track ends with exactly one end-of-track meta event, stored with no payload.
// Refuses, with an English message, what cannot be read: SMPTE divisions, broken structure, a variable-length number
// longer than 4 bytes, ticks beyond 2^31 - 1 (the engine's ticks are int32), events cut by the end of the data.
// Never reads past the buffer, never allocates more than a small multiple of the data size, never throws.

#include "engine/smf/SmfFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tq::smf {

// On success fills out (replacing what it held) and returns true. On failure returns false, puts the reason in
// error and leaves out untouched.
bool read(const std::uint8_t* data, std::size_t size, File& out, std::string& error);
// Takes a track's events as they are read.
class TrackSink
{
  public:
    virtual ~TrackSink() = default;
    // The next events of the track being read, in file order (with the file read so far).
    virtual void events(const File& file, const RawEvent* first, std::size_t count) = 0;
    // The track's events are all given.
    virtual void endTrack(const File& file) = 0;
    // Once the file is read (read with TrackSinks): the payload offsets of the events given count from `base` in
    // the file's payload.
    virtual void placed(std::size_t base) { (void)base; }
};

// The sinks of the tracks of a file whose tracks may be read at once, each on a thread of its own.
class TrackSinks
{
  public:
    virtual ~TrackSinks() = default;
    // The sink of the next track in file order, asked for on the reading thread before that track is read; bytes
    // is the size of its chunk (0: not known).
    virtual TrackSink& next(std::size_t bytes) = 0;
    // What the sinks were given is void: the tracks are read again from the first (one after another).
    virtual void restart() = 0;
    // Calls task(0) .. task(count - 1), several at once where it can, and returns when all have returned. The
    // tasks do not throw.
    virtual void run(std::size_t count, const std::function<void(std::size_t)>& task) = 0;
};

// As above, but each track's events go to sink, a few thousand at a time, while the track is read, and are not
// kept: out's tracks come back empty. What sink was given is void when the read fails.
bool read(const std::uint8_t* data, std::size_t size, File& out, std::string& error, TrackSink& sink);

// As above, each track's events going to the sink sinks.next() gave for it. Where the chunks' lengths tell where
// every track lies, the tracks are read through sinks.run, several at once; a track that turns out otherwise (its
// events go on past its chunk) has the file read again one track after another (sinks.restart). The file, its
// warnings and the error are those of a read one track after another, and so are the events each sink is given
// but for their payload offsets (see TrackSink::placed).
bool read(const std::uint8_t* data, std::size_t size, File& out, std::string& error, TrackSinks& sinks);

} // namespace tq::smf
