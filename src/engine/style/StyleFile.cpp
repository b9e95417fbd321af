/*
 * Turns the bytes of a style file into a Style and its event sequence, and back again. On reading,
 * markers cut the music into sections, which are rounded up to whole bars and laid out one after
 * another behind a one-bar control area; the CASM records then replace the default settings given
 * to tracks that have events. On writing, the markers are made anew from the variation list, the
 * settings are encoded into a new CASM chunk and the kept chunks follow it. The record readers and
 * writers mirror each other byte for byte, so a change to one needs the matching change in the
 * other.
 */
#include "engine/style/StyleFile.h"

#include "engine/seq/SmfConvert.h"
#include "engine/smf/SmfReader.h"
#include "engine/smf/SmfWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

namespace tq::style {

namespace {

// Upper limit for the whole style, the control bar included.
constexpr std::int64_t kMaxBars = 10000;

bool chunkIs(const smf::Chunk& c, const char* id)
{
    return std::memcmp(c.id, id, 4) == 0;
}

// Removes NUL bytes and blanks at the end but only blanks at the front. Text made of padding alone
// comes back empty, which the callers take as no name.
std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\0' || s.back() == ' '))
        s.pop_back();
    std::size_t first = 0;
    while (first < s.size() && s[first] == ' ')
        ++first;
    return s.substr(first);
}

// A name as stored: trimmed, at most kNameMax bytes, and trimmed again so that cutting it leaves no trailing
// padding (the writer writes it as is, and reading it back must give the same name).
std::string nameOf(const std::string& text)
{
    std::string s = trimmed(text);
    if (s.size() > kNameMax) s = trimmed(s.substr(0, kNameMax));
    return s;
}

// The bytes are widened before the shift, so a first byte of 0x80 or more does not run into the
// sign bit of an int. The caller must have checked that four bytes are there.
std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Sets the table and bass flag of a track from a table byte (bit 7 "bass on"). A table this engine does not
// know plays as the melody table; the melody table with the bass bit is the bass table (as Cntt writes it).
void applyTableByte(TrackSettings& s, std::uint8_t b)
{
    // For example 0x81 (melody with the bass bit) and plain 0x03 both end as NttBass with bassOn
    // set, while 0x82 stays the chord table with bassOn set.
    int table = b & 0x7F;
    if (table > NttHarmonicMinor) table = NttMelody;
    s.bassOn = (b & 0x80) != 0;
    if (table == NttBass) {
        s.ntt = NttBass;
        s.bassOn = true;
    } else if (table == NttMelody && s.bassOn) {
        s.ntt = NttBass;
    } else {
        s.ntt = table;
    }
}

std::uint8_t tableByte(const TrackSettings& s)
{
    // The bass table is written without bit 7, since applyTableByte sets the bass flag from the
    // table number alone.
    if (s.ntt == NttBass) return NttBass;
    return static_cast<std::uint8_t>((s.ntt & 0x7F) | (s.bassOn ? 0x80 : 0));
}

std::uint8_t cnttByte(const TrackSettings& s)
{
    // A Cntt record spells the bass table as melody plus bit 7, that is 0x81; applyTableByte turns
    // it back into NttBass.
    if (s.ntt == NttBass) return 0x80 | NttMelody;
    return tableByte(s);
}

// Generation-2 table numbers to and from the track record's numbering.
int tableFromGen2(int ntr, int t)
{
    // Under the guitar rule the numbers 0 to 2 are kept as they are and are not looked up in the
    // map; higher ones become 0.
    if (ntr == NtrGuitar) return t <= 2 ? t : 0;
    // Several file numbers share one table here: 3 and 4 both give 4, 5 and 6 both give 5. The way
    // back is therefore not exact, which is why encodeCasm leaves the rule bytes alone while they
    // still mean the same.
    static constexpr int kMap[11] = {0, 1, 2, 4, 4, 5, 5, 1, 1, 1, 1};
    return t >= 0 && t <= 10 ? kMap[t] : NttMelody;
}

// The bass table is the melody table with the bass bit in both numberings.
int tableToGen2(int ntr, int ntt)
{
    // Comes before the guitar case, so the bass table gives the melody number under every rule;
    // the caller adds the bass bit.
    if (ntt == NttBass) return NttMelody;
    if (ntr == NtrGuitar) return ntt;
    static constexpr int kMap[6] = {0, 1, 2, 1, 3, 5};
    return ntt >= 0 && ntt <= 5 ? kMap[ntt] : 1;
}

// The fields shared by Ctab and Ctb2 (bytes 0..19).
void readCommon(const std::uint8_t* d, TrackSettings& s)
{
    // Needs at least 20 bytes. Byte 0, the source channel, is left to the caller, which uses it to
    // choose the track the record belongs to.
    s.name = trimmed(std::string(reinterpret_cast<const char*>(d + 1), 8));
    s.destChan = d[9] & 0x0F;
    // The drum flag has no byte of its own in the record; it follows from the destination channel.
    s.drum = s.destChan == 8 || s.destChan == 9 ? 1 : 0;
    s.editable = d[10];
    s.noteMute = static_cast<std::uint16_t>(d[11] << 8 | d[12]);
    // The chord mask takes five bytes, 13 to 17, so the highest one is shifted above the 32 bits
    // read by be32.
    s.chordMute = (std::uint64_t(d[13]) << 32) | be32(d + 14);
    // Out-of-range roots and types are pulled to the highest valid value, so an odd file is still
    // read.
    s.chordNote = std::min<int>(d[18], 11);
    s.chordType = std::min<int>(d[19], 33);
}

// Appends exactly 20 bytes, the same layout readCommon takes apart; both record kinds rely on that
// count for the position of the fields that follow.
void writeCommon(std::vector<std::uint8_t>& out, int track, const TrackSettings& s)
{
    out.push_back(static_cast<std::uint8_t>(track));
    // The record has a fixed field of 8 bytes, so a longer name is cut and a shorter one padded
    // with blanks, which trimmed removes on reading.
    std::string name = s.name.substr(0, 8);
    name.resize(8, ' ');
    out.insert(out.end(), name.begin(), name.end());
    // A negative destination has no channel number to store, so the track's own number is written
    // instead.
    out.push_back(static_cast<std::uint8_t>(s.destChan >= 0 ? s.destChan & 0x0F : track));
    out.push_back(s.editable);
    out.push_back(static_cast<std::uint8_t>(s.noteMute >> 8));
    out.push_back(static_cast<std::uint8_t>(s.noteMute & 0xFF));
    for (int shift = 32; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((s.chordMute >> shift) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(std::clamp(s.chordNote, 0, 11)));
    out.push_back(static_cast<std::uint8_t>(std::clamp(s.chordType, 0, 33)));
}

// The part of the track settings that bytes 28 to 33 of a Ctb2 record express, gathered so that a
// stored record and the current settings can be compared in one step.
struct Rules
{
    int ntr, ntt, highKey, low, high, rtr;
    bool bassOn;
    bool operator==(const Rules&) const = default;
};

Rules rulesOf(const TrackSettings& s)
{
    // Filled by position: the order must match the member order of Rules.
    return {s.ntr, s.ntt, s.highKey, s.noteLowLimit, s.noteHighLimit, s.retrigger, s.bassOn};
}

// The middle-range rules of a Ctb2 record (at least 40 bytes).
Rules ctb2Rules(const std::vector<std::uint8_t>& d)
{
    // A scratch TrackSettings takes the decoded bytes so that rulesOf builds the result the same
    // way as for live settings, and the two compare field by field.
    TrackSettings s;
    s.ntr = d[28] <= 2 ? d[28] : 0;
    s.bassOn = (d[29] & 0x80) != 0;
    s.ntt = tableFromGen2(s.ntr, d[29] & 0x7F);
    if (s.ntt == NttMelody && s.bassOn) s.ntt = NttBass;
    // Out-of-range bytes are brought into range here exactly as for a Ctab record: the key wraps
    // to 0..11, the limits lose bit 7 and the retrigger rule stops at 5.
    s.highKey = d[30] % 12;
    s.noteLowLimit = d[31] & 0x7F;
    s.noteHighLimit = d[32] & 0x7F;
    s.retrigger = std::min<int>(d[33], 5);
    return rulesOf(s);
}

void setRules(TrackSettings& s, const Rules& r)
{
    s.ntr = r.ntr;
    s.ntt = r.ntt;
    s.bassOn = r.bassOn;
    s.highKey = r.highKey;
    s.noteLowLimit = r.low;
    s.noteHighLimit = r.high;
    s.retrigger = r.rtr;
}

// A named marker and its tick in the file, before the sections are moved to whole bars.
struct Section
{
    std::string name;
    Ticks start;
};

// Parses one CSEG into (names, records); false with error when its structure is broken.
bool parseCseg(const std::uint8_t* d, std::size_t n, std::vector<std::string>& names,
               std::array<std::optional<TrackSettings>, kTracks>& records, std::string& error)
{
    // Cntt values wait here until the loop is done, because such a record may come before the Ctab
    // or Ctb2 record it changes.
    std::array<std::optional<std::uint8_t>, kTracks> cntt;
    std::size_t pos = 0;
    while (pos + 8 <= n) {
        const char* id = reinterpret_cast<const char*>(d + pos);
        const std::uint32_t len = be32(d + pos + 4);
        // Comparing with the bytes left, rather than adding len to pos, cannot overflow; the loop
        // condition guarantees that the subtraction does not go below zero.
        if (len > n - pos - 8) {
            error = "a settings record is longer than its section";
            return false;
        }
        const std::uint8_t* p = d + pos + 8;
        if (std::memcmp(id, "Sdec", 4) == 0) {
            std::string list(reinterpret_cast<const char*>(p), len);
            std::size_t from = 0;
            // The list is comma-separated. An empty entry, as after a trailing comma, is dropped;
            // when no comma is left, from moves past the end and the loop stops.
            while (from <= list.size()) {
                std::size_t comma = list.find(',', from);
                if (comma == std::string::npos) comma = list.size();
                std::string name = nameOf(list.substr(from, comma - from));
                if (!name.empty()) names.push_back(name);
                from = comma + 1;
            }
        } else if (std::memcmp(id, "Ctab", 4) == 0) {
            // Byte 26 is read below, so 27 bytes are the least a Ctab record may have.
            if (len < 27) {
                error = "a Ctab record is too short";
                return false;
            }
            TrackSettings s;
            readCommon(p, s);
            s.ntr = p[20] <= 2 ? p[20] : 0;
            applyTableByte(s, p[21]);
            s.highKey = p[22] % 12;
            s.noteLowLimit = p[23] & 0x7F;
            s.noteHighLimit = p[24] & 0x7F;
            s.retrigger = std::min<int>(p[25], 5);
            // Takes bytes 26 to 30 when byte 26 is not 0, or fewer when the record ends sooner, so
            // nothing is read beyond it.
            if (p[26] != 0) s.special.assign(p + 26, p + std::min<std::uint32_t>(len, 31));
            // A second record for the same source channel replaces the first.
            records[p[0] & 0x0F] = std::move(s);
        } else if (std::memcmp(id, "Ctb2", 4) == 0) {
            if (len < 40) {
                error = "a Ctb2 record is too short";
                return false;
            }
            TrackSettings s;
            readCommon(p, s);
            // The whole record is kept, since only part of it is decoded; encodeCasm starts from
            // these bytes and so carries the rest through unchanged.
            s.ctb2.assign(p, p + len);
            setRules(s, ctb2Rules(s.ctb2));
            records[p[0] & 0x0F] = std::move(s);
        } else if (std::memcmp(id, "Cntt", 4) == 0) {
            if (len < 2) {
                error = "a Cntt record is too short";
                return false;
            }
            cntt[p[0] & 0x0F] = p[1];
        }
        pos += 8 + len;
    }
    for (int t = 0; t < kTracks; ++t) {
        // A Cntt without a track record has nothing to change and is passed over. hasCntt makes
        // encodeCasm write the record again.
        if (cntt[t] && records[t]) {
            applyTableByte(*records[t], *cntt[t]);
            records[t]->hasCntt = true;
        }
    }
    return true;
}

// Works in two passes: all segments are read first, then matched to the variations by name. The
// variations must therefore exist already, and a damaged segment is reported before any settings
// are changed.
bool parseCasm(const smf::Chunk& casm, Style& style, std::vector<std::string>& warnings, std::string& error)
{
    struct Segment
    {
        std::vector<std::string> names;
        std::array<std::optional<TrackSettings>, kTracks> records;
    };
    std::vector<Segment> segments;
    const std::uint8_t* d = casm.data.data();
    const std::size_t n = casm.data.size();
    std::size_t pos = 0;
    while (pos + 8 <= n) {
        const std::uint32_t len = be32(d + pos + 4);
        if (len > n - pos - 8) {
            error = "The style's settings (CASM) are damaged: a section is longer than the chunk.";
            return false;
        }
        if (std::memcmp(d + pos, "CSEG", 4) == 0) {
            Segment seg;
            std::string why;
            if (!parseCseg(d + pos + 8, len, seg.names, seg.records, why)) {
                error = "The style's settings (CASM) are damaged: " + why + ".";
                return false;
            }
            segments.push_back(std::move(seg));
        } else {
            warnings.push_back("unknown record in CASM skipped");
        }
        pos += 8 + len;
    }
    if (pos != n) warnings.push_back("trailing bytes in CASM skipped");

    // A segment applies to the variations it names. Where several variations share a name, the i-th segment
    // naming it applies to the i-th of them (the last one takes the rest, in order).
    auto apply = [&](Variation& v, const Segment& seg) {
        // A record replaces the track's settings as a whole. Tracks without a record keep what
        // they had, so of several segments applied to one variation the later one wins track by
        // track.
        for (int t = 0; t < kTracks; ++t)
            if (seg.records[t]) v.tracks[t] = *seg.records[t];
    };
    std::map<std::string, std::vector<std::size_t>> mentions;
    // A segment that lists the same name twice counts once; otherwise the pairing by position
    // below would slip by one.
    for (std::size_t i = 0; i < segments.size(); ++i)
        for (const std::string& name : segments[i].names)
            if (mentions[name].empty() || mentions[name].back() != i) mentions[name].push_back(i);
    std::map<std::string, std::vector<Variation*>> occurrences;
    for (Variation& v : style.variations)
        occurrences[v.name].push_back(&v);
    for (auto& [name, vars] : occurrences) {
        auto it = mentions.find(name);
        // A variation no segment names keeps the defaults its events gave it.
        if (it == mentions.end()) continue;
        const std::vector<std::size_t>& m = it->second;
        for (std::size_t i = 0; i < vars.size(); ++i) {
            // With two variations and three segments of one name, the first takes segment 0 and
            // the second takes 1 and then 2. With one segment for two variations, both take
            // segment 0.
            const std::size_t first = std::min(i, m.size() - 1);
            const std::size_t last = i + 1 == vars.size() ? m.size() - 1 : first;
            for (std::size_t j = first; j <= last; ++j)
                apply(*vars[i], segments[m[j]]);
        }
    }
    return true;
}

} // namespace

bool readStyle(const std::uint8_t* data, std::size_t size, const std::function<EventId()>& newId, LoadedStyle& out,
               std::string& error)
{
    // Everything is built in local objects and moved to out at the very end, so after a failure
    // out is as the caller passed it.
    smf::File file;
    std::string why;
    if (!smf::read(data, size, file, why)) {
        error = "The style file cannot be read: " + why;
        return false;
    }
    // All events get the same placeholder id here; the ones that are kept receive their own from
    // newId further down.
    std::shared_ptr<SequenceData> raw = smfconv::fromFile(file, [](std::size_t) { return kFirstEventId; });
    LoadedStyle result;
    result.warnings = file.warnings;
    Style& style = result.style;

    // The meter at tick 0 sets the bar length for the whole style.
    const Meter meter = raw->timeMap().meterAt(0);
    const std::int64_t barTicks = meter.barTicks;
    if (barTicks <= 0) {
        error = "The style file has no usable time signature.";
        return false;
    }
    Ticks trackEnd = 0;
    for (const smf::Track& t : file.tracks)
        if (!t.events.empty())
            trackEnd = std::max<Ticks>(trackEnd,
                                       static_cast<Ticks>(std::min<std::uint32_t>(t.events.back().tick, 0x7FFFFFFF)));

    // Sections from the markers.
    std::vector<Section> sections;
    // The generation marks and "SInt" do not open a section; every other marker with a name does,
    // whatever the name says.
    for (const Event& e : raw->events()) {
        if (e.status != status::Marker) continue;
        const std::string text = trimmed(e.text);
        if (text == "SFF1" || text == "SFF2") {
            style.generation = text == "SFF2" ? 2 : 1;
        } else if (text != "SInt" && !nameOf(text).empty()) {
            sections.push_back({nameOf(text), e.tick});
        }
    }
    if (sections.empty()) {
        error = "The file holds no style sections (markers such as \"Main A\"); it is not a style file.";
        return false;
    }
    // The last section also holds the last event kept, when the track ends on its tick.
    Ticks lastKept = -1;
    // Leaves out the same events the layout loop below drops, so that they cannot lengthen the
    // last section.
    for (const Event& e : raw->events())
        if (e.status != status::Marker && tq::kindOf(e.status) != status::NoteOff &&
            !(e.tick > 0 && e.status == status::TimeSignature))
            lastKept = std::max(lastKept, e.tick);
    std::vector<std::int64_t> startBar(sections.size());
    std::int64_t bar = 1; // bars before the section
    for (std::size_t k = 0; k < sections.size(); ++k) {
        const std::int64_t end =
            k + 1 < sections.size()
                ? sections[k + 1].start
                : std::max({std::int64_t(trackEnd), std::int64_t(sections[k].start), std::int64_t(lastKept) + 1});
        // Rounds up to whole bars, at least one. With bars of 1920 ticks, a last event at 3839
        // gives an end of 3840 and 2 bars; one at 3840 gives 3841 and 3 bars, so the event still
        // lies inside.
        const std::int64_t bars = std::max<std::int64_t>(1, (end - sections[k].start + barTicks - 1) / barTicks);
        startBar[k] = bar;
        bar += bars;
        // The second test keeps the end tick within 31 bits, as a long bar can pass that limit
        // well before the bar count does. The product is computed in 64 bits.
        if (bar > kMaxBars || bar * barTicks > 0x7FFFFFFF) {
            error = "The style is too long (more than " + std::to_string(kMaxBars) + " bars).";
            return false;
        }
        Variation v;
        v.name = sections[k].name;
        v.bars = static_cast<std::int32_t>(bars);
        style.variations.push_back(std::move(v));
    }

    // The events laid out for the style sequence.
    std::vector<Event> events;
    events.reserve(raw->size());
    const Ticks firstStart = sections.front().start;
    std::size_t k = 0;
    for (const Event& src : raw->events()) {
        if (src.status == status::Marker) {
            const std::string text = trimmed(src.text);
            // The named markers now live in the generation and the variation list, and writeStyle
            // makes them again from there; keeping them as events would double them in the saved
            // file.
            if (text == "SFF1" || text == "SFF2" || text == "SInt" || !nameOf(text).empty()) continue;
        }
        Event e = src;
        if (tq::kindOf(e.status) == status::NoteOff)
            continue; // a note-off without its note-on: nothing to play, and it would end another note on saving
        if (e.tick > 0 && e.status == status::TimeSignature) {
            result.warnings.push_back("a time signature inside the style is ignored");
            continue;
        }
        Ticks limit;
        if (e.status == status::TimeSignature) {
            e.tick = 0; // the style's meter: always in the control area (also when a section starts at tick 0)
            limit = 0;
        } else if (e.tick < firstStart) {
            // A set-up longer than one bar is squeezed into the control bar: with 1920 ticks, an
            // event at 2500 lands on 1919 together with the others beyond the bar.
            e.tick = static_cast<Ticks>(std::min<std::int64_t>(e.tick, barTicks - 1));
            limit = static_cast<Ticks>(barTicks);
            // Only marks the control track as used; the default settings follow after the layout.
            if (isChannelStatus(e.status)) style.control[channelOf(e.status)].destChan = channelOf(e.status);
        } else {
            // k only moves forward, which relies on the events coming in tick order. When two
            // markers share a tick, the later section gets the events and the earlier stays an
            // empty bar.
            while (k + 1 < sections.size() && sections[k + 1].start <= e.tick)
                ++k;
            // Moves the event from its distance to the marker to the same distance from the
            // section's new first bar. With startBar 3 and 1920 ticks, an event 100 ticks after
            // its marker lands on 5860.
            const std::int64_t base = startBar[k] * barTicks;
            e.tick = static_cast<Ticks>(base + (src.tick - sections[k].start));
            limit = static_cast<Ticks>(base + std::int64_t(style.variations[k].bars) * barTicks);
            if (isChannelStatus(e.status)) {
                TrackSettings& s = style.variations[k].tracks[channelOf(e.status)];
                // An event is enough to define a track; parseCasm later overwrites these defaults
                // where the file has a record.
                if (!s.defined()) s = defaultTrack(channelOf(e.status));
            }
        }
        // A note may not ring past its section's end, since the next variation begins there.
        if (isNote(e.status))
            e.length = std::max<Ticks>(0, std::min<std::int64_t>(e.length, std::int64_t(limit) - e.tick));
        e.id = newId();
        // An id below the first valid one means newId has run out.
        if (e.id < kFirstEventId) {
            error = "The engine has no more event ids.";
            return false;
        }
        e.track = -1;
        events.push_back(std::move(e));
    }
    // A note still sounding when the same key of its channel is struck again ends there, as on an instrument;
    // the file then says the same thing to every reader.
    std::map<int, std::size_t> sounding;
    for (std::size_t i = 0; i < events.size(); ++i) {
        Event& e = events[i];
        if (!isNote(e.status)) continue;
        const int key = channelOf(e.status) << 8 | (e.d1 & 0xFF);
        auto [it, fresh] = sounding.emplace(key, i);
        if (!fresh) {
            Event& before = events[it->second];
            // A note at tick 0 with length 960 that is struck again at 480 is cut to 480; two on
            // the same tick leave the first with length 0.
            if (std::int64_t(before.tick) + before.length > e.tick) before.length = e.tick - before.tick;
            it->second = i;
        }
    }
    // Swaps the marks set during the layout for full defaults. The CASM records are applied to
    // variations only, so these settings stand for the control area.
    for (int t = 0; t < kTracks; ++t) {
        if (style.control[t].defined()) {
            TrackSettings s = defaultTrack(t);
            style.control[t] = s;
        }
    }

    // Settings and kept chunks.
    for (const smf::Chunk& c : file.otherChunks) {
        if (chunkIs(c, "CASM")) {
            // Comes after the layout because the settings are matched to the finished variation
            // list.
            if (!parseCasm(c, style, result.warnings, error)) return false;
        } else {
            style.keptChunks.push_back(c);
        }
    }

    auto seq = std::make_shared<SequenceData>();
    // The division is set while the sequence is still empty, as the events already stand in the
    // file's ticks.
    seq->rescaleDivision(raw->division());
    seq->setBaseTimeSignature(meter.numerator, meter.denominator);
    seq->assign(std::move(events));
    result.events = std::move(seq);
    out = std::move(result);
    return true;
}

// Returns the body of the CASM chunk without its header, which writeStyle adds. "Main A" and "Main
// B" with equal settings, then "Fill In AA" twice, give three CSEGs: one for both Mains and one
// for each fill.
std::vector<std::uint8_t> encodeCasm(const Style& style)
{
    // Groups of variations with equal settings, in order of first appearance. A variation whose name another
    // one shares has a group of its own, after the others and in variation order (see parseCasm).
    std::map<std::string, int> nameCount;
    for (const Variation& v : style.variations)
        ++nameCount[v.name];
    std::vector<std::pair<std::vector<std::string>, const TrackTable*>> groups;
    for (const Variation& v : style.variations) {
        if (nameCount[v.name] > 1) continue;
        // Compares complete track tables, including the details kept from the file, so variations
        // that differ in just a kept byte are not merged. The groups point into style, which must
        // not change meanwhile.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return *g.second == v.tracks; });
        if (it == groups.end())
            groups.push_back({{v.name}, &v.tracks});
        else
            it->first.push_back(v.name);
    }
    for (const Variation& v : style.variations)
        if (nameCount[v.name] > 1) groups.push_back({{v.name}, &v.tracks});
    // Writes the id, the body length as four bytes with the highest first, and the body. The
    // length leaves out the 8 header bytes, as parseCseg and parseCasm expect.
    auto putChunk = [](std::vector<std::uint8_t>& out, const char* id, const std::vector<std::uint8_t>& body) {
        out.insert(out.end(), id, id + 4);
        const std::uint32_t n = static_cast<std::uint32_t>(body.size());
        out.push_back(static_cast<std::uint8_t>(n >> 24));
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), body.begin(), body.end());
    };
    std::vector<std::uint8_t> casm;
    for (const auto& [names, tracks] : groups) {
        std::vector<std::uint8_t> cseg;
        std::string list;
        for (const std::string& n : names)
            list += (list.empty() ? "" : ",") + n;
        putChunk(cseg, "Sdec", std::vector<std::uint8_t>(list.begin(), list.end()));
        for (int t = 0; t < kTracks; ++t) {
            const TrackSettings& s = (*tracks)[t];
            if (!s.defined()) continue;
            std::vector<std::uint8_t> rec;
            if (!s.ctb2.empty()) {
                // Starts from the record as read, which parseCseg lets in with at least 40 bytes,
                // and writes the common fields over its first 20.
                rec = s.ctb2;
                std::vector<std::uint8_t> head;
                writeCommon(head, t, s);
                std::copy(head.begin(), head.end(), rec.begin());
                // The rule bytes are rewritten only when they no longer decode to the current
                // settings. A stored table 6 reads as harmonic minor and would be written back as
                // 5, so an untouched track would otherwise change.
                if (ctb2Rules(rec) != rulesOf(s)) {
                    rec[28] = static_cast<std::uint8_t>(s.ntr);
                    rec[29] = static_cast<std::uint8_t>(tableToGen2(s.ntr, s.ntt) | (s.bassOn ? 0x80 : 0));
                    rec[30] = static_cast<std::uint8_t>(s.highKey);
                    rec[31] = static_cast<std::uint8_t>(s.noteLowLimit);
                    rec[32] = static_cast<std::uint8_t>(s.noteHighLimit);
                    rec[33] = static_cast<std::uint8_t>(s.retrigger);
                }
                putChunk(cseg, "Ctb2", rec);
            } else {
                // Twenty common bytes, six rule bytes and at least one more make 27, the least
                // parseCseg accepts. The order of the pushes is the byte order of the record.
                writeCommon(rec, t, s);
                rec.push_back(static_cast<std::uint8_t>(s.ntr));
                rec.push_back(tableByte(s));
                rec.push_back(static_cast<std::uint8_t>(std::clamp(s.highKey, 0, 11)));
                rec.push_back(static_cast<std::uint8_t>(std::clamp(s.noteLowLimit, 0, 127)));
                rec.push_back(static_cast<std::uint8_t>(std::clamp(s.noteHighLimit, 0, 127)));
                rec.push_back(static_cast<std::uint8_t>(std::clamp(s.retrigger, 0, 5)));
                if (s.special.empty())
                    rec.push_back(0);
                else
                    rec.insert(rec.end(), s.special.begin(), s.special.end());
                putChunk(cseg, "Ctab", rec);
            }
        }
        for (int t = 0; t < kTracks; ++t) {
            const TrackSettings& s = (*tracks)[t];
            // A Ctb2 track gets no Cntt, because its table and bass flag are already in its own
            // record.
            if (s.defined() && s.hasCntt && s.ctb2.empty())
                putChunk(cseg, "Cntt", {static_cast<std::uint8_t>(t), cnttByte(s)});
        }
        putChunk(casm, "CSEG", cseg);
    }
    return casm;
}

// Merges the sequence's events with newly made markers, sorts them, and has the result converted
// to a single-track file to which the track end and the chunks are added.
std::vector<std::uint8_t> writeStyle(const Style& style, const SequenceData& data)
{
    const Meter meter = data.timeMap().meterAt(0);
    const Ticks barTicks = meter.barTicks;
    auto marker = [](Ticks tick, const std::string& text) {
        Event m;
        m.tick = tick;
        m.status = status::Marker;
        m.text = text;
        return m;
    };
    // (tick, group, order): markers before the other events of their tick; at tick 0 the leading run of meta
    // events (time signature, tempo, names) first, then the generation and "SInt" markers, then the rest in
    // its order.
    std::vector<std::tuple<Ticks, int, std::size_t, Event>> items;
    std::size_t order = 0;
    bool header = true;
    for (const Event& e : data.events()) {
        // Once an event past tick 0 or a channel event has come, header stays false, so a later
        // meta event at tick 0 keeps its place behind the markers.
        header = header && e.tick == 0 && isMetaStatus(e.status);
        items.emplace_back(e.tick, header ? 0 : 3, order++, e);
    }
    items.emplace_back(0, 1, order++, marker(0, style.generation == 2 ? "SFF2" : "SFF1"));
    items.emplace_back(0, 2, order++, marker(0, "SInt"));
    // For variations of 4 and 2 bars with 1920 ticks each, the markers stand at 1920 and 9600,
    // after the control bar.
    for (std::size_t k = 1; k <= style.variations.size(); ++k)
        items.emplace_back(style.offsetOf(k) * barTicks, -1, order++,
                           marker(style.offsetOf(k) * barTicks, style.variations[k - 1].name));
    // The running order number is different for every item, so no two compare equal and the
    // unstable sort still gives one fixed result.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a), std::get<2>(a)) <
               std::tie(std::get<0>(b), std::get<1>(b), std::get<2>(b));
    });
    std::vector<Event> events;
    events.reserve(items.size());
    EventId id = kFirstEventId;
    std::uint64_t serial = 0;
    // Ids and serials are numbered afresh in sorted order, so both agree with the sequence just
    // worked out. The caller's data is not touched.
    for (auto& item : items) {
        Event e = std::move(std::get<3>(item));
        e.id = id++;
        e.serial = ++serial;
        e.track = -1;
        events.push_back(std::move(e));
    }
    SequenceData copy;
    copy.rescaleDivision(data.division());
    copy.setBaseTimeSignature(data.baseNumerator(), data.baseDenominator());
    copy.setBaseTempoUs(data.baseTempoUs());
    copy.assign(std::move(events));

    SmfSaveOptions options;
    // Format 0 puts everything into one track, the one the end event is added to below.
    options.format = 0;
    smf::File file = smfconv::toFile(copy, options);
    smf::RawEvent end;
    end.status = 0xFF;
    end.meta = 0x2F;
    // Marks the end of the last bar even when the music stops earlier, because readStyle measures
    // the last section by the track end. For 4 and 2 bars this is tick 13440, which reads back as
    // 2 bars from 9600.
    end.tick = static_cast<std::uint32_t>(std::int64_t(style.totalBars()) * barTicks);
    file.tracks[0].events.push_back(end);
    file.otherChunks.clear();
    smf::Chunk casm;
    std::memcpy(casm.id, "CASM", 4);
    casm.data = encodeCasm(style);
    file.otherChunks.push_back(std::move(casm));
    // readStyle never puts a CASM among the kept chunks, so the new one is not joined by an old
    // one.
    for (const smf::Chunk& c : style.keptChunks)
        file.otherChunks.push_back(c);
    return smf::write(file, 0);
}

} // namespace tq::style
