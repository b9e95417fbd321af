/*
 * Turns a File into the bytes of a Standard MIDI File, all appended to one vector through Sink.
 * write() puts the header first, then the tracks, then the other chunks. Each track passes through
 * its own TrackWriter, which takes events in tick order and turns their absolute ticks into
 * deltas. Its constructor leaves a zero length that finish() fills in, so finish() must come
 * before anything else is written.
 */
#include "engine/smf/SmfWriter.h"

#include <algorithm>
#include <cstring>

namespace tq::smf {

namespace {

constexpr std::uint32_t kMaxVlq = 0x0FFFFFFF;

class Sink
{
  public:
    explicit Sink(std::vector<std::uint8_t>& out) : out_(out) {}

    void put8(std::uint8_t b) { out_.push_back(b); }
    void put16(std::uint16_t v)
    {
        put8(std::uint8_t(v >> 8));
        put8(std::uint8_t(v));
    }
    void put32(std::uint32_t v)
    {
        put8(std::uint8_t(v >> 24));
        put8(std::uint8_t(v >> 16));
        put8(std::uint8_t(v >> 8));
        put8(std::uint8_t(v));
    }
    // Collects 7-bit groups from the lowest up, then writes them in reverse: 200 gives 0x48, then
    // 0x81, and goes out as 81 48. A larger v would need a fifth group and overrun buf.
    void putVlq(std::uint32_t v) // v <= kMaxVlq
    {
        std::uint8_t buf[4];
        int n = 0;
        buf[n++] = std::uint8_t(v & 0x7F);
        while ((v >>= 7) != 0)
            buf[n++] = std::uint8_t(0x80 | (v & 0x7F));
        while (n > 0)
            put8(buf[--n]);
    }
    void putBytes(const std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
    void putId(const char* id) { putBytes(reinterpret_cast<const std::uint8_t*>(id), 4); }
    std::size_t size() const { return out_.size(); }
    void patch32(std::size_t at, std::uint32_t v)
    {
        out_[at] = std::uint8_t(v >> 24);
        out_[at + 1] = std::uint8_t(v >> 16);
        out_[at + 2] = std::uint8_t(v >> 8);
        out_[at + 3] = std::uint8_t(v);
    }

  private:
    std::vector<std::uint8_t>& out_;
};

bool isEndOfTrack(const RawEvent& e)
{
    return e.status == 0xFF && e.meta == 0x2F;
}

// Writes one MTrk chunk from events in order, ending it at endTick or at the last event's tick.
class TrackWriter
{
  public:
    TrackWriter(Sink& sink, const File& f) : s_(sink), f_(f)
    {
        s_.putId("MTrk");
        lengthAt_ = s_.size();
        s_.put32(0);
    }

    void event(const RawEvent& e)
    {
        if (isEndOfTrack(e)) {
            // Only moves the end, so a merge of tracks ending at 480 and 960 gets a single
            // end-of-track, at 960.
            endTick_ = std::max(endTick_, e.tick);
            return;
        }
        if (e.status >= 0x80 && e.status < 0xF0) {
            delta(e.tick);
            s_.put8(e.status);
            s_.put8(e.d1 & 0x7F);
            const std::uint8_t type = e.status & 0xF0;
            if (type != 0xC0 && type != 0xD0) s_.put8(e.d2 & 0x7F);
        } else if (e.status == 0xF0 || e.status == 0xF7 || e.status == 0xFF) {
            // Skipped before delta(), so tick_ stays put and the next event's delta still covers
            // the whole gap. The sum is 64-bit so that it cannot wrap past the check.
            if (std::uint64_t(e.offset) + e.length > f_.payload.size() || e.length > kMaxVlq) return;
            delta(e.tick);
            s_.put8(e.status);
            if (e.status == 0xFF) s_.put8(e.meta);
            s_.putVlq(e.length);
            if (e.length > 0) s_.putBytes(f_.bytesOf(e), e.length);
        }
    }

    void finish(std::uint32_t endTick)
    {
        delta(std::max(endTick, endTick_));
        s_.put8(0xFF);
        s_.put8(0x2F);
        s_.put8(0x00);
        // The length counts neither the id nor its own 4 bytes: with the field at 18 and 30 bytes
        // written, it is 8.
        s_.patch32(lengthAt_, std::uint32_t(s_.size() - lengthAt_ - 4));
    }

  private:
    void delta(std::uint32_t tick)
    {
        // An event behind the last one written goes out at that one's tick; the unsigned
        // subtraction would wrap otherwise.
        if (tick < tick_) tick = tick_;
        std::uint32_t d = tick - tick_;
        // Each step carries an empty text event: a gap of 0x10000000 becomes one full delta, that
        // event, and a delta of 1.
        while (d > kMaxVlq) { // bridge a gap one delta cannot hold
            s_.putVlq(kMaxVlq);
            s_.put8(0xFF);
            s_.put8(0x01);
            s_.put8(0x00);
            d -= kMaxVlq;
        }
        s_.putVlq(d);
        tick_ = tick;
        endTick_ = std::max(endTick_, tick);
    }

    Sink& s_;
    const File& f_;
    std::size_t lengthAt_ = 0;
    std::uint32_t tick_ = 0;
    std::uint32_t endTick_ = 0;
};

} // namespace

std::vector<std::uint8_t> write(const File& f, int format)
{
    const bool merge = format == 0;
    std::size_t eventCount = 0;
    for (const Track& t : f.tracks)
        eventCount += t.events.size();
    std::size_t chunkBytes = 0;
    for (const Chunk& c : f.otherChunks)
        chunkBytes += 8 + c.data.size();

    std::vector<std::uint8_t> out;
    // Per track, 8 bytes of chunk header and 4 of end-of-track; the vector still grows if events
    // need more.
    out.reserve(14 + 12 * (f.tracks.size() + 1) + 4 * eventCount + f.payload.size() + chunkBytes);
    Sink s(out);

    const std::size_t trackCount = merge ? 1 : std::max<std::size_t>(f.tracks.size(), 1);
    s.putId("MThd");
    s.put32(6);
    s.put16(merge ? 0 : 1);
    s.put16(std::uint16_t(std::min<std::size_t>(trackCount, 0xFFFF)));
    s.put16(f.division);

    if (f.tracks.empty()) {
        TrackWriter(s, f).finish(0);
    } else if (merge) {
        std::vector<const RawEvent*> events;
        events.reserve(eventCount);
        for (const Track& t : f.tracks)
            for (const RawEvent& e : t.events)
                events.push_back(&e);
        // Stable, so events at one tick keep track order, and file order within a track.
        std::stable_sort(events.begin(), events.end(),
                         [](const RawEvent* a, const RawEvent* b) { return a->tick < b->tick; });
        TrackWriter w(s, f);
        for (const RawEvent* e : events)
            w.event(*e);
        w.finish(0);
    } else {
        for (const Track& t : f.tracks) {
            TrackWriter w(s, f);
            for (const RawEvent& e : t.events)
                w.event(e);
            w.finish(0);
        }
    }

    for (const Chunk& c : f.otherChunks) {
        s.putId(c.id);
        s.put32(std::uint32_t(c.data.size()));
        s.putBytes(c.data.data(), c.data.size());
    }
    return out;
}

} // namespace tq::smf
