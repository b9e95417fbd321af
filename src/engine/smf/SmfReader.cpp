#include "engine/smf/SmfReader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

namespace tq::smf {

namespace {

constexpr std::uint64_t kMaxTick = 0x7FFFFFFF;
constexpr std::size_t kMaxFileSize = 0xFFFFFFFFu; // payload offsets are 32-bit
// With a sink, a track's events go to it this many at a time (they stay in the processor's cache meanwhile).
constexpr std::size_t kGiveEvents = 4096;

const char* const kNotMidi = "Not a MIDI file";
const char* const kTruncated = "Truncated MIDI file";

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t be16(const std::uint8_t* p)
{
    return std::uint16_t((p[0] << 8) | p[1]);
}

std::uint32_t le32(const std::uint8_t* p)
{
    return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
}

std::string trackText(int number)
{
    return "track " + std::to_string(number);
}

class Reader
{
  public:
    Reader(const std::uint8_t* data, std::size_t size, TrackSink* sink) : d_(data), n_(size), sink_(sink) {}

    bool run(File& f);
    // How a read that may read the tracks at once ended.
    enum class Outcome {
        Read,
        Failed,
        OneAfterAnother, // where the tracks lie was not known before they were read: read them one after another
    };
    Outcome runAtOnce(File& f, TrackSinks& sinks);
    const std::string& error() const { return error_; }

  private:
    bool fail(std::string message)
    {
        error_ = std::move(message);
        return false;
    }
    // A chunk header (4 printable ASCII bytes and a length) starts at q and lies inside the data.
    bool isChunkHeader(std::size_t q) const
    {
        if (q > n_ || n_ - q < 8) return false;
        for (std::size_t i = 0; i < 4; ++i)
            if (d_[q + i] < 0x20 || d_[q + i] > 0x7E) return false;
        return true;
    }
    // ... and its data ends inside the data too.
    bool isWholeChunk(std::size_t q) const { return isChunkHeader(q) && be32(d_ + q + 4) <= n_ - q - 8; }

    // How the events of one track were read.
    struct TrackParse
    {
        int number = 0;                                           // counted from 1, for messages
        std::size_t end = 0;                                      // where the events ended
        bool ended = false;                                       // an end-of-track event was read
        bool extended = false;                                    // the events went on past the chunk
        std::size_t keptEvents = 0, keptPayload = 0, keptEnd = 0; // the state when they did
        std::uint32_t givenTick = 0;                              // with sink_: the tick of the last event given to it
    };

    bool readHeader(File& f, std::uint16_t& declaredTracks, std::size_t& p);
    // Goes through the chunks from p; onTrack(begin, end, pastEnd, number, next) reads a track.
    template <typename OnTrack> bool readChunks(File& f, std::size_t p, OnTrack&& onTrack);
    bool finishFile(File& f, std::uint16_t declaredTracks);
    bool readTrack(File& f, std::size_t begin, std::size_t chunkEnd, bool lengthPastEnd, int number, std::size_t& next);
    bool parseEvents(File& f, Track& t, std::size_t begin, std::size_t chunkEnd, TrackParse& s);
    void noteExtension(File& f, const Track& t, TrackParse& s, std::size_t eventStart);
    void give(const File& f, Track& t, TrackParse& s);

    const std::uint8_t* d_;
    std::size_t n_;
    TrackSink* sink_;             // null: the tracks keep their events
    bool withinChunk_ = false;    // a track is read within its chunk only ...
    bool pastChunk_ = false;      // ... and its events went on past it (what was read is void)
    std::vector<RawEvent> spare_; // with sink_: the room for the events not yet given
    std::string error_;
};

bool Reader::readHeader(File& f, std::uint16_t& declaredTracks, std::size_t& p)
{
    if (n_ < 4 || std::memcmp(d_, "MThd", 4) != 0) return fail(kNotMidi);
    if (n_ < 14) return fail(kTruncated);
    const std::uint32_t headerLength = be32(d_ + 4);
    if (headerLength < 6 || headerLength > n_ - 8) return fail("Damaged MIDI file: the header length is wrong");
    const std::uint16_t format = be16(d_ + 8);
    declaredTracks = be16(d_ + 10);
    const std::uint16_t division = be16(d_ + 12);
    if (format > 2) return fail("Unsupported MIDI file format " + std::to_string(format));
    if (division & 0x8000) return fail("SMPTE time division is not supported");
    if (division == 0) return fail("Damaged MIDI file: the time division is 0");

    f.format = format == 0 ? 0 : 1;
    if (format == 2) f.warnings.push_back("Format 2 MIDI file read as format 1");
    f.division = division;
    f.payload.reserve(n_);
    f.tracks.reserve(std::min<std::size_t>(declaredTracks, (n_ - 14) / 8 + 1));
    p = 8 + std::size_t(headerLength);
    return true;
}

template <typename OnTrack> bool Reader::readChunks(File& f, std::size_t p, OnTrack&& onTrack)
{
    bool lastWasTrack = false;
    while (p < n_) {
        std::size_t at = p;
        if (!isChunkHeader(at)) {
            if (lastWasTrack && isWholeChunk(at - 1)) {
                at = at - 1;
                f.warnings.push_back("A chunk after " + trackText(int(f.tracks.size())) + " starts one byte early");
            } else if (lastWasTrack && isWholeChunk(at + 1)) {
                at = at + 1;
                f.warnings.push_back("A chunk after " + trackText(int(f.tracks.size())) + " starts one byte late");
            } else {
                f.warnings.push_back(std::to_string(n_ - p) + " bytes of trailing data ignored");
                break;
            }
        }
        const std::uint8_t* id = d_ + at;
        const std::size_t begin = at + 8;
        const std::uint64_t declaredEnd = std::uint64_t(begin) + be32(d_ + at + 4);
        const bool pastEnd = declaredEnd > n_;
        const std::size_t end = pastEnd ? n_ : std::size_t(declaredEnd);
        if (std::memcmp(id, "MTrk", 4) == 0) {
            const int number = int(f.tracks.size()) + 1;
            if (!onTrack(begin, end, pastEnd, number, p)) return false;
            lastWasTrack = true;
        } else {
            Chunk c;
            std::memcpy(c.id, id, 4);
            c.data.assign(d_ + begin, d_ + end);
            if (pastEnd) f.warnings.push_back("Chunk " + std::string(c.id, 4) + " runs past the end of the file");
            f.otherChunks.push_back(std::move(c));
            p = end;
            lastWasTrack = false;
        }
    }
    return true;
}

bool Reader::finishFile(File& f, std::uint16_t declaredTracks)
{
    if (f.tracks.empty()) return fail(declaredTracks > 0 ? kTruncated : "The MIDI file holds no tracks");
    if (f.tracks.size() < declaredTracks) f.cut.missingTracks = int(declaredTracks - f.tracks.size());
    if (f.tracks.size() != declaredTracks)
        f.warnings.push_back("The header announces " + std::to_string(declaredTracks) + " tracks, the file holds " +
                             std::to_string(f.tracks.size()));
    if (f.format == 0 && f.tracks.size() > 1) {
        f.format = 1;
        f.warnings.push_back("Format 0 MIDI file with several tracks read as format 1");
    }
    return true;
}

bool Reader::run(File& f)
{
    std::uint16_t declaredTracks = 0;
    std::size_t p = 0;
    if (!readHeader(f, declaredTracks, p)) return false;
    if (!readChunks(f, p, [&](std::size_t begin, std::size_t end, bool pastEnd, int number, std::size_t& next) {
            return readTrack(f, begin, end, pastEnd, number, next);
        }))
        return false;
    return finishFile(f, declaredTracks);
}

Reader::Outcome Reader::runAtOnce(File& f, TrackSinks& sinks)
{
    std::uint16_t declaredTracks = 0;
    std::size_t p = 0;
    if (!readHeader(f, declaredTracks, p)) return Outcome::Failed;
    // Where each track lies, as the chunks' lengths tell; a track whose length runs past the end of the file ends
    // where its events end, which only reading it tells.
    struct Planned
    {
        std::size_t begin = 0, end = 0;
        int number = 0;
        std::size_t warningsBefore = 0; // the file's warnings up to this track
        TrackSink* sink = nullptr;
        // As read:
        bool whole = false;
        std::string error;
        std::vector<std::uint8_t> payload;
        std::vector<std::string> warnings;
    };
    std::vector<Planned> planned;
    bool plain = true;
    if (!readChunks(f, p, [&](std::size_t begin, std::size_t end, bool pastEnd, int number, std::size_t& next) {
            if (pastEnd) return plain = false;
            Planned& t = planned.emplace_back();
            t.begin = begin;
            t.end = end;
            t.number = number;
            t.warningsBefore = f.warnings.size();
            f.tracks.emplace_back();
            next = end;
            return true;
        }))
        return plain ? Outcome::Failed : Outcome::OneAfterAnother;
    for (Planned& t : planned)
        t.sink = &sinks.next(t.end - t.begin);
    // The largest tracks first, so that the last to end is a small one.
    std::vector<std::size_t> order(planned.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return planned[a].end - planned[a].begin > planned[b].end - planned[b].begin;
    });
    sinks.run(order.size(), [&](std::size_t i) {
        Planned& t = planned[order[i]];
        try {
            Reader r(d_, n_, t.sink);
            r.withinChunk_ = true;
            File own;
            std::size_t next = 0;
            if (r.readTrack(own, t.begin, t.end, false, t.number, next)) {
                t.whole = !r.pastChunk_;
                t.payload = std::move(own.payload);
                t.warnings = std::move(own.warnings);
            } else if (!r.pastChunk_) {
                t.error = r.error();
            }
        } catch (const std::bad_alloc&) {
            t.error = "Not enough memory to read the MIDI file";
        } catch (...) {
            t.error = "The MIDI file could not be read";
        }
    });
    // As read one after another: up to the first track that could not be read.
    std::size_t size = 0;
    for (const Planned& t : planned) {
        if (!t.whole) {
            if (t.error.empty()) return Outcome::OneAfterAnother; // its events went on past its chunk
            error_ = t.error;
            return Outcome::Failed;
        }
        size += t.payload.size();
    }
    f.payload.clear();
    f.payload.shrink_to_fit();
    f.payload.reserve(size);
    std::vector<std::string> warnings;
    std::size_t from = 0;
    for (Planned& t : planned) {
        warnings.insert(warnings.end(), std::make_move_iterator(f.warnings.begin() + std::ptrdiff_t(from)),
                        std::make_move_iterator(f.warnings.begin() + std::ptrdiff_t(t.warningsBefore)));
        from = t.warningsBefore;
        warnings.insert(warnings.end(), std::make_move_iterator(t.warnings.begin()),
                        std::make_move_iterator(t.warnings.end()));
        t.sink->placed(f.payload.size());
        f.payload.insert(f.payload.end(), t.payload.begin(), t.payload.end());
        std::vector<std::uint8_t>().swap(t.payload);
    }
    warnings.insert(warnings.end(), std::make_move_iterator(f.warnings.begin() + std::ptrdiff_t(from)),
                    std::make_move_iterator(f.warnings.end()));
    f.warnings = std::move(warnings);
    return finishFile(f, declaredTracks) ? Outcome::Read : Outcome::Failed;
}

// Reads the events of one MTrk chunk whose data is [begin, chunkEnd) (chunkEnd already limited to the data).
// Sets next to where the following chunk starts.
bool Reader::readTrack(File& f, std::size_t begin, std::size_t chunkEnd, bool lengthPastEnd, int number,
                       std::size_t& next)
{
    Track t;
    if (sink_) {
        spare_.clear();
        t.events.swap(spare_);
        t.events.reserve(kGiveEvents);
    } else if (!lengthPastEnd) {
        // Room for the events a chunk of this size holds. Chunks whose length runs past the end of the file overlap
        // the chunks after them: no reserve for those, so that many such tracks cannot add up to a huge allocation.
        t.events.reserve((chunkEnd - begin) / 3 + 1);
    }

    TrackParse s;
    s.number = number;
    if (!parseEvents(f, t, begin, chunkEnd, s)) {
        if (!s.extended) return false;
        // What follows the chunk is not the rest of the track after all: keep the track as its chunk held it.
        t.events.resize(s.keptEvents);
        f.payload.resize(s.keptPayload);
        s.end = s.keptEnd;
        s.ended = false;
        s.extended = false;
        error_.clear();
        f.warnings.pop_back();
    }
    const bool ended = s.ended;
    const bool extended = s.extended;
    const std::size_t p = s.end;

    if (!ended) {
        RawEvent e;
        e.tick = t.events.empty() ? s.givenTick : t.events.back().tick;
        e.status = 0xFF;
        e.meta = 0x2F;
        t.events.push_back(e);
        f.warnings.push_back(trackText(number) + " has no end-of-track event; one was added");
        // Its events ran to the end of the data, which its chunk said goes on: the file was cut inside it.
        if ((lengthPastEnd || extended) && p >= n_) {
            f.cut.track = number;
            f.cut.lastTick = e.tick;
        }
    }

    if (extended || lengthPastEnd) {
        next = p; // the declared length is wrong: the next chunk follows the end-of-track
        if (lengthPastEnd && !extended)
            f.warnings.push_back("The length of " + trackText(number) + " runs past the end of the file");
    } else {
        if (p < chunkEnd)
            f.warnings.push_back(std::to_string(chunkEnd - p) + " bytes after the end of " + trackText(number) +
                                 " ignored");
        next = chunkEnd;
    }
    if (sink_) {
        give(f, t, s);
        sink_->endTrack(f);
        spare_.swap(t.events);
        f.tracks.emplace_back();
    } else {
        f.tracks.push_back(std::move(t));
    }
    return true;
}

// Reads events from begin until the end-of-track, the end of the chunk or an error.
bool Reader::parseEvents(File& f, Track& t, std::size_t begin, std::size_t chunkEnd, TrackParse& s)
{
    const std::uint8_t* const d = d_;
    const int number = s.number;
    std::size_t limit = chunkEnd;
    std::size_t p = begin;
    std::size_t eventStart = p;
    std::uint64_t tick = 0;
    std::uint8_t running = 0;

    // A track length that is too short: the track's events go on after the chunk end (no chunk header there).
    auto extend = [&]() {
        if (s.extended || limit >= n_ || isChunkHeader(limit)) return false;
        if (withinChunk_) {
            pastChunk_ = true;
            return false;
        }
        noteExtension(f, t, s, eventStart);
        limit = n_;
        return true;
    };
    // count more bytes are available from p.
    auto have = [&](std::size_t count) { return count <= limit - p || (extend() && count <= limit - p); };
    auto cut = [&]() {
        return fail(limit == n_ ? std::string(kTruncated)
                                : "Damaged MIDI file: an event runs past the end of " + trackText(number));
    };
    auto readVlq = [&](std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (!have(1)) return cut();
            const std::uint8_t b = d[p++];
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return fail("Damaged MIDI file: a number longer than 4 bytes in " + trackText(number));
    };

    for (;;) {
        eventStart = p;
        if (p >= limit && !extend()) break;
        std::uint32_t delta;
        if (d[p] < 0x80) { // the usual one-byte delta (p < limit here)
            delta = d[p++];
        } else if (!readVlq(delta)) {
            return false;
        }
        tick += delta;
        if (tick > kMaxTick) return fail("The MIDI file is too long: its ticks exceed the 32-bit range");
        if (!have(1)) return cut();

        std::uint8_t status = d[p];
        if (status & 0x80) {
            ++p;
        } else {
            if (!running)
                return fail("Damaged MIDI file: running status without a previous status in " + trackText(number));
            status = running;
        }

        if (status < 0xF0) {
            running = status;
            const std::uint8_t type = status & 0xF0;
            const std::size_t count = (type == 0xC0 || type == 0xD0) ? 1 : 2;
            if (!have(count)) return cut();
            const std::uint8_t d1 = d[p];
            const std::uint8_t d2 = count == 2 ? d[p + 1] : 0;
            if ((d1 | d2) & 0x80)
                return fail("Damaged MIDI file: a status byte where a data byte belongs in " + trackText(number));
            p += count;
            // Written in place, field by field (an event put together aside and copied in whole would be read
            // back before its bytes are all stored).
            RawEvent& e = t.events.emplace_back();
            e.tick = std::uint32_t(tick);
            e.status = status;
            e.d1 = d1;
            e.d2 = d2;
        } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            RawEvent e;
            e.tick = std::uint32_t(tick);
            e.status = status;
            if (status == 0xFF) {
                if (!have(1)) return cut();
                e.meta = d[p++];
            }
            std::uint32_t length;
            if (!readVlq(length)) return false;
            if (!have(length)) return cut();
            if (status == 0xFF && e.meta == 0x2F) {
                s.ended = true; // end-of-track keeps no payload
                t.events.push_back(e);
                p += length;
                break;
            }
            e.offset = std::uint32_t(f.payload.size());
            e.length = length;
            f.payload.insert(f.payload.end(), d + p, d + p + length);
            p += length;
            t.events.push_back(e);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            const char hex[] = {'0', 'x', digits[status >> 4], digits[status & 15], 0};
            return fail(std::string("Damaged MIDI file: unexpected status byte ") + hex + " in " + trackText(number));
        }
        // Events before a track's chunk end are given as they come; those after it only once the track turned
        // out whole (noteExtension).
        if (sink_ && t.events.size() >= kGiveEvents && !s.extended) give(f, t, s);
    }
    s.end = p;
    return true;
}

void Reader::give(const File& f, Track& t, TrackParse& s)
{
    if (t.events.empty()) return;
    s.givenTick = t.events.back().tick;
    sink_->events(f, t.events.data(), t.events.size());
    t.events.clear();
}

void Reader::noteExtension(File& f, const Track& t, TrackParse& s, std::size_t eventStart)
{
    s.extended = true;
    s.keptEvents = t.events.size();
    s.keptPayload = f.payload.size();
    s.keptEnd = eventStart;
    f.warnings.push_back("The length of " + trackText(s.number) + " is wrong");
}

// The SMF inside a RIFF "RMID" file: the body of its "data" chunk.
bool unwrapRiff(const std::uint8_t*& data, std::size_t& size, std::vector<std::string>& warnings, std::string& error)
{
    const std::uint32_t riffSize = le32(data + 4);
    if (riffSize < 4) {
        error = "Damaged RIFF MIDI file: the RIFF size is wrong";
        return false;
    }
    std::size_t end = size;
    if (std::uint64_t(riffSize) + 8 < size)
        end = std::size_t(riffSize) + 8;
    else if (std::uint64_t(riffSize) + 8 > size)
        warnings.push_back("The RIFF size runs past the end of the file");
    std::size_t q = 12;
    while (q <= end && end - q >= 8) {
        const std::uint32_t length = le32(data + q + 4);
        const std::size_t body = q + 8;
        if (std::memcmp(data + q, "data", 4) == 0) {
            std::size_t bodyEnd = end;
            if (length <= end - body)
                bodyEnd = body + length;
            else
                warnings.push_back("The RIFF data chunk runs past the end of the file");
            data += body;
            size = bodyEnd - body;
            return true;
        }
        if (length > end - body) break;
        q = body + length + (length & 1);
    }
    error = "Damaged RIFF MIDI file: no MIDI data found in it";
    return false;
}

} // namespace

namespace {

bool readFile(const std::uint8_t* data, std::size_t size, File& out, std::string& error, TrackSink* sink,
              TrackSinks* sinks = nullptr)
{
    try {
        if (data == nullptr) size = 0;
        if (size > kMaxFileSize) {
            error = "The MIDI file is too large";
            return false;
        }
        std::vector<std::string> riffWarnings;
        if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0) {
            if (std::memcmp(data + 8, "RMID", 4) != 0) {
                error = kNotMidi;
                return false;
            }
            if (!unwrapRiff(data, size, riffWarnings, error)) return false;
        }
        File f;
        f.warnings = riffWarnings;
        if (sinks) {
            Reader reader(data, size, nullptr);
            const Reader::Outcome outcome = reader.runAtOnce(f, *sinks);
            if (outcome == Reader::Outcome::Failed) {
                error = reader.error();
                return false;
            }
            if (outcome == Reader::Outcome::Read) {
                out = std::move(f);
                return true;
            }
            // One track after another, each to the sink sinks gives for it.
            sinks->restart();
            struct InTurn : TrackSink
            {
                explicit InTurn(TrackSinks& s) : sinks(s) {}
                void events(const File& file, const RawEvent* first, std::size_t count) override
                {
                    if (!track) track = &sinks.next(0);
                    track->events(file, first, count);
                }
                void endTrack(const File& file) override
                {
                    if (!track) track = &sinks.next(0);
                    track->endTrack(file);
                    track->placed(0);
                    track = nullptr;
                }
                TrackSinks& sinks;
                TrackSink* track = nullptr;
            };
            InTurn inTurn(*sinks);
            f = File();
            f.warnings = std::move(riffWarnings);
            Reader again(data, size, &inTurn);
            if (!again.run(f)) {
                error = again.error();
                return false;
            }
            out = std::move(f);
            return true;
        }
        Reader reader(data, size, sink);
        if (!reader.run(f)) {
            error = reader.error();
            return false;
        }
        out = std::move(f);
        return true;
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to read the MIDI file";
    } catch (...) {
        error = "The MIDI file could not be read";
    }
    return false;
}

} // namespace

bool read(const std::uint8_t* data, std::size_t size, File& out, std::string& error)
{
    return readFile(data, size, out, error, nullptr);
}

bool read(const std::uint8_t* data, std::size_t size, File& out, std::string& error, TrackSink& sink)
{
    return readFile(data, size, out, error, &sink);
}

bool read(const std::uint8_t* data, std::size_t size, File& out, std::string& error, TrackSinks& sinks)
{
    return readFile(data, size, out, error, nullptr, &sinks);
}

} // namespace tq::smf
