// Fuzzes the style file reader, the writer with what the reader accepts, and the accompaniment over it:
// whatever the input, the reader returns cleanly; a style it accepts is laid out consistently, writing it and
// reading it back gives the same variations, settings and events, and an accompaniment of a short song over
// each of its variations stays inside the song.

#include "engine/style/Accompaniment.h"
#include "engine/style/StyleFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace st = tq::style;

namespace {

// Passes the input to readStyle and puts an accepted style through three stages: its layout is
// checked, it is written and read back for comparison, and an accompaniment is made over a short
// song that visits its variations in order. A broken rule goes to failWith, which prints the
// reason and aborts, so the fuzzer keeps the input. One counter hands out the event ids for both
// reads and for the made song, so ids keep rising and take no part in the comparison.
[[noreturn]] void failWith(const std::string& what)
{
    std::fprintf(stderr, "style_fuzz: %s\n", what.c_str());
    std::abort();
}

// "" when the events are the same, else what differs.
std::string eventDifference(const tq::SequenceData& a, const tq::SequenceData& b)
{
    // A text is shown by its length only, so two events whose texts differ but are equally long
    // look alike in the message.
    auto show = [](const tq::Event& e) {
        return std::to_string(e.tick) + "/" + std::to_string(e.status) + "/" + std::to_string(e.d1) + "/" +
               std::to_string(e.d2) + "/" + std::to_string(e.d3) + "/" + std::to_string(e.length) + "/" +
               std::to_string(e.text.size());
    };
    // Running to the longer size reports a missing tail. With 3 and 5 events that agree so far, i
    // = 3 returns "event count 3 vs 5" before the shorter list is indexed.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size() || i >= b.size())
            return "event count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        const tq::Event& x = a.events()[i];
        const tq::Event& y = b.events()[i];
        if (x.tick != y.tick || x.status != y.status || x.d1 != y.d1 || x.d2 != y.d2 || x.d3 != y.d3 ||
            x.length != y.length || x.text != y.text)
            return "event " + std::to_string(i) + ": " + show(x) + " vs " + show(y);
    }
    return "";
}

// Takes all the variations as one stretch of totalBars() bars and holds each event against its
// end, with the bar length taken from the meter at tick 0.
void checkLayout(const st::LoadedStyle& s)
{
    if (s.style.variations.empty()) failWith("accepted a style without variations");
    const std::int64_t bar = s.events->timeMap().meterAt(0).barTicks;
    // Multiplied in 64 bits so that many bars cannot wrap. Four bars of 1920 ticks end at 7680: an
    // event may start at 7679 at the latest, while a note may end on 7680 itself.
    const std::int64_t end = std::int64_t(s.style.totalBars()) * bar;
    for (const st::Variation& v : s.style.variations)
        if (v.bars < 1 || v.name.empty() || v.name.size() > st::kNameMax) failWith("bad variation");
    for (const tq::Event& e : s.events->events()) {
        if (e.tick < 0 || e.tick >= end) failWith("event outside the style");
        if (tq::isNote(e.status) && (e.length < 0 || e.tick + std::int64_t(e.length) > end))
            failWith("note beyond the style");
        if (e.id < tq::kFirstEventId) failWith("event without an id");
    }
}

// Used for the failure message only. ctb2 is shown by its size and is not among the compared
// settings.
std::string describe(const st::TrackSettings& s)
{
    return std::to_string(s.destChan) + " " + std::to_string(s.noteMute) + " " + std::to_string(s.chordMute) + " " +
           std::to_string(s.chordNote) + " " + std::to_string(s.chordType) + " " + std::to_string(s.ntr) + " " +
           std::to_string(s.ntt) + " " + std::to_string(s.bassOn) + " " + std::to_string(s.highKey) + " " +
           std::to_string(s.noteLowLimit) + " " + std::to_string(s.noteHighLimit) + " " + std::to_string(s.retrigger) +
           " " + std::to_string(s.drum) + " " + std::to_string(s.ctb2.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tq::EventId next = tq::kFirstEventId;
    auto newId = [&] { return next++; };
    st::LoadedStyle a;
    std::string error;
    // Refusing the input is a good outcome, but the reader has to say why.
    if (!st::readStyle(data, size, newId, a, error)) {
        if (error.empty()) failWith("refused without a message");
        return 0;
    }
    checkLayout(a);

    const std::vector<std::uint8_t> bytes = st::writeStyle(a.style, *a.events);
    st::LoadedStyle b;
    if (!st::readStyle(bytes.data(), bytes.size(), newId, b, error))
        failWith("written style does not read back: " + error);
    // The counts must agree first, because the loop below indexes b's variations with a's count.
    if (b.style.variations.size() != a.style.variations.size()) failWith("round trip changed the variations");
    for (std::size_t k = 0; k < a.style.variations.size(); ++k) {
        const st::Variation& x = a.style.variations[k];
        const st::Variation& y = b.style.variations[k];
        if (x.name != y.name || x.bars != y.bars) failWith("round trip changed a variation");
        for (int t = 0; t < st::kTracks; ++t) {
            st::TrackSettings p = x.tracks[t], q = y.tracks[t];
            // Names are 8 bytes in the file; the special bytes are kept as read.
            p.name = p.name.substr(0, 8);
            while (!p.name.empty() && (p.name.back() == ' ' || p.name.back() == '\0'))
                p.name.pop_back();
            if (!(p.destChan == q.destChan && p.noteMute == q.noteMute && p.chordMute == q.chordMute &&
                  p.chordNote == q.chordNote && p.chordType == q.chordType && p.ntr == q.ntr && p.ntt == q.ntt &&
                  p.bassOn == q.bassOn && p.highKey == q.highKey && p.noteLowLimit == q.noteLowLimit &&
                  p.noteHighLimit == q.noteHighLimit && p.retrigger == q.retrigger && p.drum == q.drum))
                failWith("round trip changed the settings of variation " + std::to_string(k) + " track " +
                         std::to_string(t) + ": " + describe(p) + " vs " + describe(q));
        }
    }
    const std::string difference = eventDifference(*a.events, *b.events);
    if (!difference.empty()) failWith("round trip changed the events: " + difference);
    // Kept chunks are compared by number, not by content.
    if (a.style.keptChunks.size() != b.style.keptChunks.size()) failWith("round trip changed the kept chunks");

    // A short song over every variation.
    tq::SequenceData song;
    std::vector<tq::Event> events;
    tq::Event ref;
    ref.id = next++;
    ref.status = tq::status::Style;
    events.push_back(ref);
    const int chords[][3] = {{0, 2, -1}, {9, 10, -1}, {6, 11, 4}, {10, 0, 2}, {7, 27, -1}};
    int bar = 0;
    for (const st::Variation& v : a.style.variations) {
        tq::Event part;
        part.id = next++;
        part.status = tq::status::StylePart;
        // Each variation gets one song bar of four 480-tick beats, however many bars it has
        // itself: the third one starts at tick 3840.
        part.tick = bar * 1920;
        part.text = v.name;
        events.push_back(part);
        for (int beat = 0; beat < 4; ++beat) {
            tq::Event c;
            c.id = next++;
            c.status = tq::status::Chord;
            c.tick = bar * 1920 + beat * 480;
            // Adding the bar shifts the choice by one row: bar 0 uses rows 0 to 3, bar 1 rows 1 to
            // 4, bar 2 rows 2, 3, 4 and 0.
            const int* x = chords[(bar + beat) % 5];
            c.d1 = x[0];
            c.d2 = x[1];
            c.d3 = x[2];
            events.push_back(c);
        }
        ++bar;
    }
    song.assign(std::move(events));
    std::vector<std::string> log;
    // Holds a pointer to a.style, so a has to outlive the generation. The lookup gives this same
    // style for whichever event it is asked about.
    st::StyleSource src{&a.style, a.events};
    const auto out = st::generateAccompaniment(
        song, [&](const tq::Event&) { return src; }, log);
    // A generous limit, since bar now equals the number of variations: 3 variations with 8 bars in
    // all give 4 * 1920 + 8 * 1920 * 32 = 499200.
    const std::int64_t songEnd = std::int64_t(bar + 1) * 1920 + std::int64_t(a.style.totalBars()) * 1920 * 32;
    for (const tq::Event& e : out) {
        if (e.tick < 0 || e.tick > songEnd) failWith("accompaniment outside the song");
        if (tq::isNote(e.status) && (e.d1 < 0 || e.d1 > 127 || e.length < 0)) failWith("bad accompaniment note");
    }
    return 0;
}
