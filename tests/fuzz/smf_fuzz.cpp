// Fuzzes the Standard MIDI File reader, and the writer with what the reader accepts: whatever the input, the reader
// returns cleanly; a file it accepts is well formed, and writing it and reading it back gives the same events. Read
// with track sinks (the tracks perhaps read at once, here in reverse order), it gives the same file, error and
// events.

#include "engine/smf/SmfReader.h"
#include "engine/smf/SmfWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using tq::smf::File;
using tq::smf::RawEvent;

namespace {

// Aborting turns a broken rule into a crash, which the fuzzer or the replay program's SIGABRT
// handler records with the input. As it does not return, the checks below can rely on the ones
// before them.
[[noreturn]] void failWith(const char* what)
{
    std::fprintf(stderr, "smf_fuzz: %s\n", what);
    std::abort();
}

bool isEndOfTrack(const RawEvent& e)
{
    return e.status == 0xFF && e.meta == 0x2F;
}

// Used on the file as read and on the format 0 merge, so both keep the same rules.
void checkWellFormed(const File& f)
{
    if (f.tracks.empty()) failWith("accepted file without tracks");
    for (const auto& t : f.tracks) {
        // The empty test comes first, as back() needs an event.
        if (t.events.empty() || !isEndOfTrack(t.events.back())) failWith("track without end-of-track at its end");
        for (std::size_t i = 0; i < t.events.size(); ++i) {
            const RawEvent& e = t.events[i];
            // With three events, indexes 0 and 1 are tested here; the last was tested above.
            if (i + 1 < t.events.size() && isEndOfTrack(e)) failWith("end-of-track inside a track");
            // Ticks count from the track's start, so equal neighbours are fine and a smaller one
            // is an error.
            if (i > 0 && e.tick < t.events[i - 1].tick) failWith("ticks go back");
            if (e.tick > 0x7FFFFFFF) failWith("tick beyond int32");
            // Added in 64 bits: in 32 bits, an offset of 0xFFFFFFF0 and a length of 0x20 would
            // wrap to 0x10 and seem to fit.
            if (std::uint64_t(e.offset) + e.length > f.payload.size()) failWith("payload outside the file");
            const bool channel = e.status >= 0x80 && e.status < 0xF0;
            if (!channel && e.status != 0xF0 && e.status != 0xF7 && e.status != 0xFF) failWith("bad status");
            // One test for both bytes: 0x40 | 0x85 is 0xC5, whose top bit shows that one of them
            // is above 127.
            if (channel && ((e.d1 | e.d2) & 0x80)) failWith("data byte above 127");
        }
    }
}

// Offsets are left out, since the two files may keep the same bytes at different places; each
// event's bytes are looked up in its own file. With length 0 there is nothing to compare and
// memcmp is skipped.
bool sameEvent(const File& a, const RawEvent& x, const File& b, const RawEvent& y)
{
    return x.tick == y.tick && x.status == y.status && x.meta == y.meta && x.d1 == y.d1 && x.d2 == y.d2 &&
           x.length == y.length && (x.length == 0 || std::memcmp(a.bytesOf(x), b.bytesOf(y), x.length) == 0);
}

// Track sinks that keep what they are given; the tracks read at once are read last first.
struct Collected : tq::smf::TrackSinks
{
    struct Track : tq::smf::TrackSink
    {
        void events(const File&, const RawEvent* first, std::size_t count) override
        {
            // Appends, so a track may arrive in several calls.
            given.insert(given.end(), first, first + count);
        }
        void endTrack(const File&) override { ended = true; }
        // Keeps where the track's payload begins in the whole file's payload; checkSinks adds it
        // to the offsets, which were given before the place was known.
        void placed(std::size_t at) override { base = at; }
        std::vector<RawEvent> given;
        bool ended = false;
        std::size_t base = 0;
    };
    // The reader holds this reference while more tracks are added. A deque leaves its elements in
    // place when it grows at the end; a vector could move them.
    tq::smf::TrackSink& next(std::size_t) override { return tracks.emplace_back(); }
    // Drops what was collected, so a reading begun again does not leave its tracks twice.
    // References from next() end here.
    void restart() override { tracks.clear(); }
    void run(std::size_t count, const std::function<void(std::size_t)>& task) override
    {
        // Counting down inside the test works for an unsigned index: count 3 runs 2, 1, 0, and
        // count 0 runs nothing. The tasks are finished when this returns.
        for (std::size_t i = count; i-- > 0;)
            task(i);
    }
    std::deque<Track> tracks;
};

// What a read through track sinks gives is what the plain read gives.
void checkSinks(const std::uint8_t* data, std::size_t size, bool read, const File& f, const std::string& error)
{
    Collected sinks;
    File s;
    std::string why;
    if (tq::smf::read(data, size, s, why, sinks) != read) failWith("read with sinks disagrees");
    if (!read) {
        // A refusal must give the same reason both ways; what was collected up to then is not
        // compared.
        if (why != error) failWith("read with sinks gives another reason");
        return;
    }
    if (s.format != f.format || s.division != f.division || s.warnings != f.warnings || s.payload != f.payload)
        failWith("read with sinks gives another header, warnings or payload");
    if (s.otherChunks.size() != f.otherChunks.size()) failWith("read with sinks gives other chunks");
    for (std::size_t c = 0; c < f.otherChunks.size(); ++c)
        if (std::memcmp(s.otherChunks[c].id, f.otherChunks[c].id, 4) != 0 ||
            s.otherChunks[c].data != f.otherChunks[c].data)
            failWith("read with sinks gives another chunk");
    // Both counts are checked before the loop below indexes the three lists together.
    if (sinks.tracks.size() != f.tracks.size() || s.tracks.size() != f.tracks.size())
        failWith("read with sinks gives other tracks");
    for (std::size_t t = 0; t < f.tracks.size(); ++t) {
        const auto& track = sinks.tracks[t];
        const auto& want = f.tracks[t].events;
        // The events must have gone to the sink alone, so the file's own track is there but empty.
        if (!track.ended || !s.tracks[t].events.empty() || track.given.size() != want.size())
            failWith("read with sinks gives another event count");
        for (std::size_t i = 0; i < want.size(); ++i) {
            RawEvent e = track.given[i];
            // A sink's offset counts from its track's payload: offset 5 with base 100 is 105 in
            // the file. Events without payload keep theirs, which is not compared.
            if (e.length > 0) e.offset = static_cast<std::uint32_t>(e.offset + track.base);
            if (e.tick != want[i].tick || e.status != want[i].status || e.meta != want[i].meta || e.d1 != want[i].d1 ||
                e.d2 != want[i].d2 || e.length != want[i].length || (e.length > 0 && e.offset != want[i].offset))
                failWith("read with sinks gives another event");
        }
    }
}

File readBack(const std::vector<std::uint8_t>& bytes)
{
    File g;
    std::string error;
    if (!tq::smf::read(bytes.data(), bytes.size(), g, error))
        failWith(("written file does not read back: " + error).c_str());
    // Stricter than for the input, which may be accepted with warnings: the writer's own output
    // must give none.
    if (!g.warnings.empty()) failWith(("written file reads back with a warning: " + g.warnings.front()).c_str());
    return g;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    File f;
    std::string error;
    const bool read = tq::smf::read(data, size, f, error);
    // Before the refusal returns below, so that refused inputs are compared as well.
    checkSinks(data, size, read, f, error);
    if (!read) {
        if (error.empty()) failWith("refused without a message");
        // A refusal must not leave half a file behind for the caller.
        if (!f.tracks.empty()) failWith("refused but loaded");
        return 0;
    }
    checkWellFormed(f);

    // Same format: the same events, track by track, and the same chunks.
    const std::vector<std::uint8_t> written = tq::smf::write(f, f.format);
    const File g = readBack(written);
    if (g.tracks.size() != f.tracks.size() || g.format != f.format || g.division != f.division)
        failWith("round trip changed the tracks or the header");
    for (std::size_t t = 0; t < f.tracks.size(); ++t) {
        const auto& a = f.tracks[t].events;
        const auto& b = g.tracks[t].events;
        if (a.size() != b.size()) failWith("round trip changed the event count");
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameEvent(f, a[i], g, b[i])) failWith("round trip changed an event");
    }
    if (g.otherChunks.size() != f.otherChunks.size()) failWith("round trip changed the chunks");
    for (std::size_t c = 0; c < f.otherChunks.size(); ++c)
        if (std::memcmp(g.otherChunks[c].id, f.otherChunks[c].id, 4) != 0 ||
            g.otherChunks[c].data != f.otherChunks[c].data)
            failWith("round trip changed a chunk");
    // The first writing may differ from the input's bytes, but from then on reading and writing
    // must change nothing.
    if (tq::smf::write(g, g.format) != written) failWith("writing again gives other bytes");

    // Merged into format 0: every event but the end-of-track events, plus one.
    if (f.tracks.size() > 1) {
        // Tracks of 3, 5 and 2 events give 1 + 2 + 4 + 1 = 8. The subtraction cannot go below
        // zero, as checkWellFormed found an event in each track.
        std::size_t events = 1;
        for (const auto& t : f.tracks)
            events += t.events.size() - 1;
        const File m = readBack(tq::smf::write(f, 0));
        if (m.tracks.size() != 1 || m.tracks[0].events.size() != events)
            failWith("format 0 merge changed the event count");
        // Catches a merge that puts the tracks one after another instead of by time, since ticks
        // would then go back.
        checkWellFormed(m);
    }
    return 0;
}
