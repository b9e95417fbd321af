/*
 * Lays a sequence out as sheet music: create turns a snapshot into a flat list of drawing objects,
 * system by system, for the bars and rows that fit the page. It gathers facts about the whole
 * snapshot, rounds notes to a resolution, splits them into note values, sets the widths and adds
 * the objects. The hit test, snapAt and the playback queries read what the last create left
 * behind. snapAt turns a point into the tick and pitch that insertNote takes. Text sizes are
 * estimates until the caller has answered nextMeasureRequest, so that exchange belongs before
 * create.
 */
#include "engine/views/StaffView.h"

#include "engine/EngineState.h"
#include "engine/names/Chords.h"
#include "engine/names/GmNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace tq::views {

// What one pass over the events of a snapshot yields, so that create need not scan the whole song
// again for each bar. The lists of keys and programs are filled in event order and searched by
// halving, which needs the events sorted by tick.
struct StaffLayout::Summary
{
    std::uint32_t channels = 0; // bit per channel with notes
    std::array<std::int64_t, 16> pitchSum{};
    std::array<std::int64_t, 16> noteCount{};
    std::vector<std::pair<Ticks, std::int32_t>> keys; // tick, sharps (negative flats)
    std::array<std::vector<std::pair<Ticks, std::int32_t>>, 16> programs;
    Ticks longest = 0;
    BarNumber lastBar = 0;

    bool bass(std::int32_t channel) const
    {
        // The mean pitch picks one clef for the whole song, in whole numbers: three notes with a
        // pitch sum of 170 give 56 and so the bass clef. A channel without notes gets the treble
        // clef, and testing for that first also prevents a division by zero.
        const auto c = std::size_t(channel & 15);
        return noteCount[c] > 0 && pitchSum[c] / noteCount[c] < 57;
    }
    std::int32_t keyAt(Ticks t) const
    {
        // Finds the first change after t and steps back one, so a change at t itself already
        // counts, and the later of two changes at the same tick wins. Before the first change the
        // key has no sharps or flats.
        auto it = std::upper_bound(keys.begin(), keys.end(), t,
                                   [](Ticks v, const std::pair<Ticks, std::int32_t>& k) { return v < k.first; });
        return it == keys.begin() ? 0 : std::prev(it)->second;
    }
    std::int32_t programAt(std::int32_t channel, Ticks t) const
    {
        const auto& v = programs[std::size_t(channel & 15)];
        auto it = std::upper_bound(v.begin(), v.end(), t,
                                   [](Ticks x, const std::pair<Ticks, std::int32_t>& k) { return x < k.first; });
        // With -1, create leaves the instrument name out of the staff's label.
        return it == v.begin() ? -1 : std::prev(it)->second;
    }
};

namespace {

// A diatonic number counts letter steps: octave times 7 plus the letter, with C as 0. E4 is 4 * 7
// + 2 = 30. One step is half the distance between two staff lines.
constexpr std::int32_t kStaffTrebleBase = 30; // E4, bottom line of the treble staff, as a diatonic number
constexpr std::int32_t kStaffBassBase = 18;   // G2
// Semitones above C for the letters C to B. snapAt uses it to turn a staff step back into a pitch.
constexpr std::array<std::int32_t, 7> kStaffLetterPitch{0, 2, 4, 5, 7, 9, 11};
// Letters in the order in which a key signature alters them: F, C, G, D, A, E, B for sharps and
// the reverse for flats. The tables of places below list the same letters in the same order as
// staff positions, so the two must be changed together.
constexpr std::array<std::int32_t, 7> kStaffSharpOrder{3, 0, 4, 1, 5, 2, 6};
constexpr std::array<std::int32_t, 7> kStaffFlatOrder{6, 2, 5, 1, 4, 0, 3};
// Key signature places (diatonic numbers on the treble staff).
constexpr std::array<std::int32_t, 7> kStaffSharpPlaces{38, 35, 39, 36, 33, 37, 34};
constexpr std::array<std::int32_t, 7> kStaffFlatPlaces{34, 37, 33, 36, 32, 35, 31};

std::int32_t keyAlterOf(std::int32_t sf, std::int32_t letter)
{
    // Looks through as many letters as the key has signs: with sf 2 the letters F and C give 1 and
    // the others 0, with sf -1 the letter B gives -1. The limit of 7 keeps the index inside the
    // tables.
    for (std::int32_t i = 0; i < std::min(7, std::abs(sf)); ++i)
        if ((sf > 0 ? kStaffSharpOrder : kStaffFlatOrder)[std::size_t(i)] == letter) return sf > 0 ? 1 : -1;
    return 0;
}

struct StaffSpelling
{
    std::int32_t dn = 0, alter = 0;
};

// The sign of sf alone decides how a black key is written. Pitch 61 becomes dn 28 with alter 1, C
// sharp, in a key without flats, and dn 29 with alter -1, D flat, in a key with flats. The pitch
// must not be negative, since its remainder is used as a table index.
StaffSpelling spellPitch(std::int32_t pitch, std::int32_t sf)
{
    static constexpr std::array<std::int32_t, 12> sharpLetter{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr std::array<std::int32_t, 12> sharpAlter{0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    static constexpr std::array<std::int32_t, 12> flatLetter{0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    static constexpr std::array<std::int32_t, 12> flatAlter{0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0};
    const std::int32_t pc = pitch % 12, octave = pitch / 12 - 1;
    const bool flats = sf < 0;
    const std::int32_t letter = (flats ? flatLetter : sharpLetter)[std::size_t(pc)];
    return StaffSpelling{octave * 7 + letter, (flats ? flatAlter : sharpAlter)[std::size_t(pc)]};
}

// A note value: ticks, denominator, dots.
struct StaffNoteValue
{
    Ticks ticks = 0;
    std::int32_t den = 4, dots = 0;
};

std::vector<StaffNoteValue> noteValuesOf(std::int32_t division, bool rests)
{
    std::vector<StaffNoteValue> v;
    for (std::int32_t den : {1, 2, 4, 8, 16, 32}) {
        // Values that are not a whole number of ticks are left out, and dotted ones are added
        // where the dots come out in whole ticks. With 480 ticks per quarter, the quarter gives
        // 480, 720 and 840. Rests get no dots and are written as several plain rests instead.
        const Ticks base = Ticks(4) * division / den;
        if (base <= 0 || (Ticks(4) * division) % den != 0) continue;
        v.push_back({base, den, 0});
        if (!rests && base % 2 == 0 && den < 32) v.push_back({base * 3 / 2, den, 1});
        if (!rests && base % 4 == 0 && den < 16) v.push_back({base * 7 / 4, den, 2});
    }
    // Longest first, because create takes the first value that fits.
    std::sort(v.begin(), v.end(), [](const StaffNoteValue& a, const StaffNoteValue& b) { return a.ticks > b.ticks; });
    return v;
}

// One drawn note value or rest.
struct StaffPiece
{
    Ticks start = 0, length = 0;
    StaffNoteValue value;
    bool rest = true;
    bool triplet = false;
    bool tieOut = false; // the notes go on in the next piece
    bool tieIn = false;
    // The four lists from here on run in parallel, one entry per note head, and stay empty for a
    // rest.
    std::vector<std::int32_t> pitches;
    std::vector<EventId> ids;
    std::vector<StaffSpelling> spell;
    std::vector<std::int32_t> accidental; // 0 or an object type
};

// Notes of one staff that start at the same rounded tick within a bar. A staff carries one voice,
// so create cuts a chord off where the next one begins.
struct StaffChord
{
    Ticks start = 0, end = 0;
    bool triplet = false;
    bool continued = false; // began before the page
    std::vector<std::int32_t> pitches;
    std::vector<EventId> ids;
};

struct StaffPageText
{
    Ticks tick = 0;
    std::int32_t type = SoText;
    std::string text;
    EventId id = -1;
    std::int32_t channel = -1; // -1 every staff's row (texts), else the channel's
};

std::int32_t staffPx(double v)
{
    return std::int32_t(v);
}

} // namespace

// An unknown note value, more than two dots or a division of 0 gives 0, which insertNote reports
// as an error. With 480 ticks per quarter an eighth is 240, with one dot 360 and with two dots
// 420.
Ticks staffNoteTicks(std::int32_t division, std::int32_t noteLength, std::int32_t dots)
{
    switch (noteLength) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
        break;
    default:
        return 0;
    }
    if (dots < 0 || dots > 2 || division <= 0) return 0;
    const Ticks base = Ticks(4) * division / noteLength;
    return dots == 0 ? base : dots == 1 ? base * 3 / 2 : base * 7 / 4;
}

const StaffLayout::Summary& StaffLayout::summaryFor(const Sequence::Snapshot& data, bool cacheable)
{
    // The summary is reused when the address is the same and the weak pointer shows that the
    // snapshot still lives. Without the second test, a new snapshot at a reused address would be
    // taken for the old one.
    if (cacheable && summary_ && summaryKey_ == data.get() && !summaryOf_.expired()) return *summary_;
    auto s = std::make_shared<Summary>();
    for (const Event& e : data->events()) {
        if (isNote(e.status)) {
            const auto c = std::size_t(channelOf(e.status));
            s->channels |= 1u << c;
            s->pitchSum[c] += e.d1;
            ++s->noteCount[c];
            s->longest = std::max(s->longest, e.length);
        } else if (e.status == status::KeySignature && !e.text.empty()) {
            // The first byte is read as a signed number, so flats come out negative: the byte 0xFD
            // is -3. The clamp keeps the count within the seven places of the tables.
            s->keys.emplace_back(e.tick, std::clamp<std::int32_t>(static_cast<signed char>(e.text[0]), -7, 7));
        } else if (kindOf(e.status) == status::Program) {
            s->programs[std::size_t(channelOf(e.status))].emplace_back(e.tick, e.d1);
        }
    }
    const Ticks last = data->lastTick();
    // Steps back one tick, so that a song ending exactly on a bar line gets no empty bar after it.
    // With bars of 1920 ticks, a last tick of 1920 is looked up at 1919, in bar 1.
    s->lastBar = data->empty() ? 0 : data->timeMap().barOf(std::max<Ticks>(0, last > 0 ? last - 1 : 0));
    // Stored even when it may not be reused, because the returned reference and snapAt need the
    // object to stay alive. The cleared key then makes the next call build a new one.
    summary_ = s;
    summaryOf_ = cacheable ? std::weak_ptr<const SequenceData>(data) : std::weak_ptr<const SequenceData>();
    summaryKey_ = cacheable ? data.get() : nullptr;
    return *summary_;
}

std::pair<std::int32_t, std::int32_t> StaffLayout::textSize(const std::string& text) const
{
    // A measured size wins. Otherwise the size is estimated from the number of bytes: at line
    // height 8, five bytes give 32 by 12 pixels.
    auto it = measured_.find(text);
    if (it != measured_.end()) return it->second;
    const std::int32_t lh = request_.lineHeight;
    return {staffPx(double(text.size()) * lh * 0.8), staffPx(lh * 1.5)};
}

std::int32_t StaffLayout::xOfTick(const BarSpan& b, Ticks t) const
{
    // Columns are in tick order, and a tick between two of them lies in proportion: with tick 0 at
    // x 20 and tick 480 at x 60, tick 120 gives x 30. After the last column the scale runs on to
    // one line height before the bar line.
    if (b.columns.empty()) return b.x0;
    if (t <= b.columns.front().tick) return b.columns.front().x;
    for (std::size_t i = 0; i + 1 < b.columns.size(); ++i) {
        const Column& c = b.columns[i];
        const Column& d = b.columns[i + 1];
        if (t < d.tick)
            return c.x + std::int32_t(std::int64_t(t - c.tick) * (d.x - c.x) / std::max<Ticks>(1, d.tick - c.tick));
    }
    const Column& c = b.columns.back();
    const std::int32_t endX = b.x1 - request_.lineHeight;
    return c.x + std::int32_t(std::int64_t(t - c.tick) * std::max(0, endX - c.x) / std::max<Ticks>(1, b.end - c.tick));
}

StaffResult StaffLayout::create(const Sequence::Snapshot& data, bool cacheable, const StaffRequest& q)
{
    request_ = q;
    request_.lineHeight = std::clamp(q.lineHeight, 4, 32);
    request_.firstBar = std::max<BarNumber>(1, q.firstBar);
    request_.firstRow = std::max(0, q.firstRow);
    // Values that cannot be used are replaced rather than refused: an unknown grid or resolution
    // becomes a quarter, just as bars are held at 1 or above and rows at 0 or above.
    auto unitOf = [](std::int32_t v) { return v == 8 || v == 16 || v == 32 ? v : 4; };
    request_.grid = unitOf(q.grid);
    request_.resolution = unitOf(q.resolution);
    objects_.clear();
    insertMark_.clear();
    systems_.clear();
    rows_.clear();
    pageExitReported_ = false;
    // Kept after the call, so that snapAt and liveDisplay can work out positions without the
    // snapshot. When it is null they take it that no page is laid out.
    timeMap_ = data ? data->sharedTimeMap() : nullptr;
    pageStart_ = pageEnd_ = 0;
    StaffResult result;
    if (!data) return result;
    division_ = std::max(1, data->division());
    const Summary& sum = summaryFor(data, cacheable);
    const TimeMap& map = data->timeMap();
    const std::int32_t lh = request_.lineHeight;
    // Picture sizes further down are given for a line height of 8 and scaled by this factor.
    const double sc = lh / 8.0;

    // The staves.
    std::vector<std::int32_t> channels;
    // A channel asked for by number gets its staff even without notes. Otherwise every channel
    // with notes gets one, except that a request of -2 leaves out index 9, the drum channel of
    // General MIDI.
    if (q.channel >= 0 && q.channel <= 15)
        channels.push_back(q.channel);
    else
        for (std::int32_t c = 0; c < 16; ++c)
            if ((sum.channels >> c & 1u) && !(q.channel == -2 && c == 9)) channels.push_back(c);
    result.rows = std::int32_t(channels.size());
    if (channels.empty()) return result;
    const bool single = channels.size() == 1 && q.channel >= 0;

    const BarNumber lastBar = std::max<BarNumber>(sum.lastBar, 1);
    BarNumber bar = request_.firstBar;
    // Past the song's end there is nothing to show, except for a single channel, whose first
    // system may go on with empty bars.
    if (bar > lastBar && !single) return result;

    // The distance between the places that notes are rounded to: 120 ticks for sixteenths with 480
    // ticks per quarter.
    const Ticks unit = std::max<Ticks>(1, Ticks(4) * division_ / request_.resolution);
    const std::vector<StaffNoteValue> noteValues = noteValuesOf(division_, false);
    const std::vector<StaffNoteValue> restValues = noteValuesOf(division_, true);
    const std::int32_t rowHeight = 16 * lh;
    const std::int32_t systemGap = 2 * lh;
    const std::vector<Event>& events = data->events();
    auto byTick = [](const Event& e, Ticks v) { return e.tick < v; };

    // Rows that fit from the first row.
    std::int32_t firstRow = std::min<std::int32_t>(request_.firstRow, result.rows - 1);
    // The last row needs no gap below it, so the gap is added to the height before dividing. At
    // line height 8 a row takes 128 pixels, and a height of 400 gives (400 + 16) / 128 = 3 rows.
    std::int32_t rowsFit = std::max(1, (q.height + systemGap) / rowHeight);
    const std::int32_t rowsLeft = result.rows - firstRow;
    bool oneSystemOnly = false;
    // When the rows do not all fit, the page holds a single system with those that do, and nextRow
    // names the row to go on with for the same bars.
    if (rowsFit < rowsLeft) {
        oneSystemOnly = true;
        result.nextRow = firstRow + rowsFit;
    } else {
        rowsFit = rowsLeft;
    }
    const std::int32_t systemHeight = rowsFit * rowHeight + systemGap;

    // Triplet beats: a beat whose onsets lie on thirds that the resolution cannot show.
    auto beatOf = [&](Ticks t, Ticks& beatStart, Ticks& beatLen) {
        // Beats are counted from the start of their bar, because after a change of meter a bar
        // need not start on a multiple of the new beat length.
        const BarNumber b = map.barOf(t);
        const Meter& m = map.meterOfBar(b);
        const Ticks barStart = map.ticksOf(b, 1, 0);
        beatLen = std::max<Ticks>(1, m.beatTicks);
        beatStart = barStart + (t - barStart) / beatLen * beatLen;
    };
    auto isTripletPlace = [&](Ticks t) {
        Ticks bs = 0, bl = 0;
        beatOf(t, bs, bl);
        const Ticks pos = t - bs;
        if (bl % 3 != 0) return false;
        // With a beat of 480 and a resolution of 120, the thirds lie at 160 and 320 and the
        // tolerance is 20, so position 165 counts and 185 does not. A third that the resolution
        // can show is no triplet place, and neither is the beat's own start.
        const Ticks third = bl / 3, tol = std::max<Ticks>(1, division_ / 24);
        for (std::int32_t k = 1; k <= 2; ++k)
            if (std::abs(pos - k * third) <= tol && (k * third) % unit != 0) return true;
        return false;
    };

    BarNumber lastLaidOut = bar - 1;
    std::int32_t y0 = 0;
    bool firstSystem = true;
    // Ties waiting for their right end, by staff and pitch, with the x where they start and the
    // system they lie in. The map outlives the single bar, since a tie can cross a bar line.
    std::map<std::pair<std::int32_t, std::int32_t>, std::pair<std::int32_t, std::int32_t>> pendingTies;
    pageStart_ = map.ticksOf(bar, 1, 0);

    while (true) {
        // The first system is laid out even when it is higher than the page, so that a small page
        // still shows something. Later ones have to fit in full, without the gap below them.
        if (!firstSystem && (oneSystemOnly || y0 + systemHeight - systemGap > q.height)) break;
        if (bar > lastBar && !(single && firstSystem)) break;
        const std::int32_t systemIndex = std::int32_t(systems_.size());
        systems_.emplace_back();
        // The reference holds as long as systems_ gets no new element, which is the case until the
        // next turn of this loop.
        std::vector<BarSpan>& spans = systems_.back();

        // Header: clef, key and (on the page's first system or at a change) time signature.
        const Ticks sysStart = map.ticksOf(bar, 1, 0);
        const std::int32_t sf0 = sum.keyAt(sysStart);
        const Meter& meter0 = map.meterOfBar(bar);
        const bool showMeter0 = firstSystem || meter0.firstBar == bar;
        // The clef takes 3.5 line heights, each sharp or flat 1 and the time signature 2.5. At
        // line height 8, two sharps and a time signature give 28 + 16 + 20 = 64. The header is
        // drawn further down with the same shares, so both places must change together.
        const std::int32_t headerWidth = staffPx(3.5 * lh) + std::abs(sf0) * lh + (showMeter0 ? staffPx(2.5 * lh) : 0);

        // Bars of the system, with their pieces per staff.
        struct BarContent
        {
            BarNumber bar;
            Ticks start, end;
            std::vector<std::vector<StaffPiece>> staves;
            std::vector<StaffPageText> texts;
            // The width wanted at each tick where something starts, shared by all staves so that
            // equal ticks stand above each other. The order of the map gives the columns from left
            // to right.
            std::map<Ticks, std::int32_t> columnWidth;
            std::int32_t width = 0;
            std::int32_t keySf = 0;
            bool keyChange = false, meterChange = false;
        };
        std::vector<BarContent> bars;
        std::int32_t used = headerWidth;
        const BarNumber systemFirstBar = bar;
        // On screen one channel's first system goes on with empty bars to the right edge, to insert into.
        const bool trailing = single && !q.print && firstSystem;
        while (bars.size() < 1000) {
            // Empty bars stop 64 bars after the song's last one, even if the width has room for
            // more.
            if (bar > lastBar && (!trailing || bar > lastBar + 64)) break;
            BarContent bc;
            bc.bar = bar;
            bc.start = map.ticksOf(bar, 1, 0);
            bc.end = map.ticksOf(bar + 1, 1, 0);
            bc.keySf = sum.keyAt(bc.start);
            // The first bar of a system has its key in the header, so a change is marked in later
            // bars alone. The key is read at the bar's start, so a change in the middle of a bar
            // shows from the next bar on.
            bc.keyChange = bar != systemFirstBar && bc.keySf != sum.keyAt(bc.start - 1);
            bc.meterChange = bar != systemFirstBar && map.meterOfBar(bar).firstBar == bar;
            const Meter& meter = map.meterOfBar(bar);
            const Ticks beatLen = std::max<Ticks>(1, meter.beatTicks);
            bc.staves.resize(channels.size());

            // Chords of each staff.
            const Ticks from = bc.start - sum.longest;
            // Starts back by the longest note of the song, so that notes held over from earlier
            // bars are found. The same starting point serves every staff.
            auto first = std::lower_bound(events.begin(), events.end(), from, byTick);
            auto quantize = [&](Ticks t) {
                Ticks bs = 0, bl = 0;
                beatOf(t, bs, bl);
                const BarNumber b = map.barOf(t);
                const Ticks barStart = map.ticksOf(b, 1, 0);
                // With a beat of 480 and a resolution of 120, a note at 170 lies within 20 of the
                // third at 160 and goes to (170 + 80) / 160 * 160 = 160. Plain rounding would put
                // it at 120.
                if (bl % 3 == 0 && isTripletPlace(t)) {
                    const Ticks third = bl / 3;
                    return bs + (t - bs + third / 2) / third * third;
                }
                // A place the file holds exactly halfway between two places of the resolution (the note after a
                // dotted value) is kept: the resolution smooths played timing, it does not change the rhythm.
                const Ticks rel = t - barStart, half = unit / 2;
                // With a resolution of 120 half is 60. Tick 70 is 10 away from 60, just within the
                // tolerance of 480 / 48 = 10, and goes to 60. Tick 75 is 15 away, so it falls
                // through to the plain rounding and goes to 120.
                if (unit % 2 == 0 && half > 0) {
                    const Ticks nearest = (rel + half / 2) / half * half;
                    if (nearest % unit != 0 && std::abs(rel - nearest) <= std::max<Ticks>(1, division_ / 48))
                        return barStart + nearest;
                }
                return barStart + (rel + unit / 2) / unit * unit;
            };
            for (std::size_t si = 0; si < channels.size(); ++si) {
                std::vector<StaffChord> chords;
                for (auto it = first; it != events.end() && it->tick < bc.end + unit; ++it) {
                    const Event& e = *it;
                    if (!isNote(e.status) || channelOf(e.status) != channels[si]) continue;
                    Ticks s = quantize(e.tick);
                    // One end on a third is enough: the first note of a triplet starts on the beat
                    // and can be told by its end alone.
                    const bool trip = isTripletPlace(e.tick) || isTripletPlace(e.tick + e.length);
                    Ticks en = quantize(e.tick + e.length);
                    Ticks minLen = unit;
                    if (trip) {
                        Ticks bs = 0, bl = 0;
                        beatOf(e.tick, bs, bl);
                        minLen = bl / 3;
                    }
                    // Rounding can bring the end of a short note onto its start. The note then
                    // gets the smallest length, one unit or a third of the beat, instead of
                    // vanishing.
                    if (en <= s) en = s + minLen;
                    // Both tests use the rounded ticks, so a note played just before the bar line
                    // that rounds onto it is passed over here and left to the next bar.
                    if (en <= bc.start || s >= bc.end) continue;
                    bool continued = false;
                    // A note held over from an earlier bar begins again at the bar's start, and
                    // the flag later gives its first piece a tie from the left.
                    if (s < bc.start) {
                        s = bc.start;
                        continued = true;
                    }
                    // Notes with the same rounded start share one chord, which lasts as long as
                    // its longest note and takes each pitch once, with the id of the first note
                    // found. Adding a chord can move the list in memory, which is why the iterator
                    // is taken anew after it.
                    auto c =
                        std::find_if(chords.begin(), chords.end(), [&](const StaffChord& k) { return k.start == s; });
                    if (c == chords.end()) {
                        chords.push_back(StaffChord{s, en, trip, continued, {}, {}});
                        c = std::prev(chords.end());
                    }
                    c->end = std::max(c->end, en);
                    c->triplet = c->triplet || trip;
                    if (std::find(c->pitches.begin(), c->pitches.end(), e.d1) == c->pitches.end()) {
                        c->pitches.push_back(e.d1);
                        c->ids.push_back(e.id);
                    }
                }
                std::sort(chords.begin(), chords.end(),
                          [](const StaffChord& a, const StaffChord& b) { return a.start < b.start; });
                for (std::size_t i = 0; i < chords.size(); ++i) {
                    if (i + 1 >= chords.size()) break;
                    // Ends a chord where the next begins and closes small gaps: with a unit of
                    // 120, a chord from 0 to 420 followed by one at 480 leaves 60 ticks and is
                    // written up to 480. The last chord has no successor and keeps its end.
                    chords[i].end = std::min(chords[i].end, chords[i + 1].start);
                    // A gap shorter than the resolution is the note's own (played short), not a rest.
                    if (chords[i + 1].start - chords[i].end < unit) chords[i].end = chords[i + 1].start;
                }
                // StaffPieces: chords and the rests between, split into note values at beats.
                std::vector<StaffPiece>& pieces = bc.staves[si];
                // Cuts a span into pieces that each have a value to draw; a null chord means a
                // rest. A span that runs past the bar is cut at the bar's end, and its last piece
                // keeps tieOut set because the notes go on. Each turn places at least one tick, so
                // the loop comes to an end.
                auto split = [&](Ticks s, Ticks e, const StaffChord* chord) {
                    const bool endsInBar = e <= bc.end;
                    e = std::min(e, bc.end);
                    bool firstPiece = true;
                    while (s < e) {
                        const Ticks rel = s - bc.start;
                        const Ticks beatStart = bc.start + rel / beatLen * beatLen;
                        const bool onBeat = rel % beatLen == 0;
                        // Triplet values are used when the piece starts on a third of the beat, a
                        // whole number of thirds is left, and its start or its end misses the
                        // resolution. The last condition keeps spans that plain values can show
                        // from being written as triplets.
                        const bool trip = chord ? chord->triplet && beatLen % 3 == 0 &&
                                                      (s - beatStart) % (beatLen / 3) == 0 &&
                                                      ((e - s) % (beatLen / 3) == 0) &&
                                                      ((s - beatStart) % unit != 0 || (e - beatStart) % unit != 0)
                                                : false;
                        StaffNoteValue v;
                        if (trip) {
                            const Ticks third = beatLen / 3;
                            const Ticks room = std::min(e, beatStart + beatLen) - s;
                            // With a beat of 480, a chord from 0 to 320 becomes a triplet quarter
                            // of 320, and one from 320 to 480 a triplet eighth of 160. A full beat
                            // inside a longer chord is a plain value: its denominator is worked
                            // out from its ticks, and it gets no triplet mark.
                            v = room >= 2 * third && (s - beatStart) == 0 && room < beatLen
                                    ? StaffNoteValue{2 * third, 4, 0}
                                : room >= beatLen && s == beatStart ? StaffNoteValue{beatLen, 4, 0}
                                                                    : StaffNoteValue{third, 8, 0};
                            if (v.ticks == beatLen) {
                                v.den = std::int32_t(Ticks(4) * division_ / beatLen);
                            }
                        } else {
                            const Ticks room = e - s;
                            // A piece that starts off the beat ends at the next beat at the
                            // latest, which keeps the beats readable. With beats of 480, a chord
                            // from 240 to 720 becomes two tied eighths.
                            const Ticks limit = onBeat ? room : std::min(room, beatStart + beatLen - s);
                            const auto& values = chord ? noteValues : restValues;
                            // Takes the longest value allowed. On a beat, a value longer than the
                            // beat must also end on one, so a chord of 720 ticks becomes 480 tied
                            // to 240. A rest from 480 to 1920 in a 4/4 bar becomes a quarter, then
                            // a half rest from 960, which is a multiple of its length.
                            auto it = std::find_if(values.begin(), values.end(), [&](const StaffNoteValue& nv) {
                                if (nv.ticks > limit) return false;
                                // A rest longer than a beat starts on a multiple of its own length.
                                if (!chord && nv.ticks > beatLen && rel % nv.ticks != 0) return false;
                                if (!onBeat) return true;
                                return nv.ticks <= beatLen || (rel + nv.ticks) % beatLen == 0;
                            });
                            // What is left can be shorter than the smallest value, such as 40
                            // ticks where a 32nd has 60. It is then drawn as a 32nd with just that
                            // length, so that the pieces still add up to the span.
                            v = it != values.end() ? *it : StaffNoteValue{limit, 32, 0};
                        }
                        StaffPiece p;
                        p.start = s;
                        p.length = v.ticks;
                        p.value = v;
                        p.rest = chord == nullptr;
                        p.triplet = trip && v.ticks != beatLen;
                        if (chord) {
                            p.pitches = chord->pitches;
                            p.ids = chord->ids;
                            // The first piece takes a tie from the left when the chord was held
                            // over into this bar; each later piece goes on from the one before it.
                            p.tieIn = !firstPiece || (chord->continued && s == bc.start && chord->start == bc.start);
                            p.tieOut = s + v.ticks < e || !endsInBar;
                        }
                        pieces.push_back(std::move(p));
                        firstPiece = false;
                        s += v.ticks;
                    }
                };
                Ticks at = bc.start;
                bool anyChord = false;
                for (const StaffChord& c : chords) {
                    // Time that no chord covers is filled with rests, here before a chord and
                    // below after the last one.
                    if (c.start > at) {
                        if (!anyChord && c.start >= bc.end) break;
                        split(at, std::min(c.start, bc.end), nullptr);
                    }
                    if (c.start >= bc.end) break;
                    split(c.start, c.end, &c);
                    anyChord = true;
                    at = std::max(at, c.end);
                }
                // A bar without notes gets one whole rest in any meter. The drawing further down
                // centres it, and knows it by its length and by its being the only piece.
                if (!anyChord) {
                    pieces.clear();
                    StaffPiece whole;
                    whole.start = bc.start;
                    whole.length = bc.end - bc.start;
                    whole.value = StaffNoteValue{whole.length, 1, 0};
                    pieces.push_back(whole);
                } else if (at < bc.end) {
                    split(at, bc.end, nullptr);
                }
                // Accidentals: the key, then each altered step holds to the bar's end.
                std::map<std::int32_t, std::int32_t> state;
                for (StaffPiece& p : pieces) {
                    if (p.rest) continue;
                    for (std::int32_t pitch : p.pitches) {
                        const StaffSpelling sp = spellPitch(std::clamp(pitch, 0, 127), bc.keySf);
                        p.spell.push_back(sp);
                        // The state is kept by diatonic number, so a sharp on F4 does not count
                        // for F5. In a key without signs, a second F sharp in the bar gets no sign
                        // and an F after it gets a natural. Heads tied from the left show no sign
                        // and leave the state alone. The double remainder is needed because dn is
                        // negative for pitches below 12.
                        auto st = state.find(sp.dn);
                        const std::int32_t current =
                            st != state.end() ? st->second : keyAlterOf(bc.keySf, ((sp.dn % 7) + 7) % 7);
                        std::int32_t acc = 0;
                        if (!p.tieIn && current != sp.alter) {
                            acc = sp.alter > 0 ? SoSharp : sp.alter < 0 ? SoFlat : SoNatural;
                            state[sp.dn] = sp.alter;
                        }
                        p.accidental.push_back(acc);
                    }
                }
            }

            // Texts, lyrics, chords and program changes of the bar.
            for (auto it = std::lower_bound(events.begin(), events.end(), bc.start, byTick);
                 it != events.end() && it->tick < bc.end; ++it) {
                const Event& e = *it;
                StaffPageText t;
                // Rounding can move a text onto the next bar line. The clamp holds it inside this
                // bar, where its column is made.
                t.tick = std::clamp(quantize(e.tick), bc.start, bc.end - 1);
                t.id = e.id;
                if (e.status == status::Lyric) {
                    t.type = SoLyric;
                    t.text = e.text;
                } else if (e.status == status::Text) {
                    // Karaoke tags ("@...") are no text to read; one text per place.
                    if (e.text.empty() || e.text[0] == '@') continue;
                    if (std::any_of(bc.texts.begin(), bc.texts.end(),
                                    [&](const StaffPageText& o) { return o.type == SoText && o.tick == t.tick; }))
                        continue;
                    t.type = SoText;
                    t.text = e.text;
                } else if (e.status == status::Chord && e.d1 >= 0) {
                    t.type = SoChordName;
                    t.text = names::chordName(e.d1, e.d2, e.d3);
                } else if (kindOf(e.status) == status::Program &&
                           std::find(channels.begin(), channels.end(), channelOf(e.status)) != channels.end()) {
                    t.type = SoPatchName;
                    t.text = names::patchName(e.d1);
                    t.channel = channelOf(e.status);
                } else {
                    continue;
                }
                if (t.text.empty()) continue;
                bc.texts.push_back(std::move(t));
            }

            // Column widths: by the shortest value starting there, room for accidentals, dots and texts.
            for (const auto& pieces : bc.staves) {
                for (const StaffPiece& p : pieces) {
                    // Each doubling of the length adds one line height. With 480 ticks per quarter
                    // and line height 8, a 32nd gets 16 pixels, an eighth 32 and a quarter 40.
                    const double steps = std::log2(std::max(1.0, double(p.length) * 8.0 / division_));
                    std::int32_t w = staffPx(lh * (2.0 + steps));
                    if (std::any_of(p.accidental.begin(), p.accidental.end(), [](std::int32_t a) { return a != 0; }))
                        w += lh;
                    if (p.value.dots) w += lh / 2;
                    // The map creates a missing entry as 0, which stands for a width not set yet.
                    // When several staves have a piece at the same tick the smallest width counts,
                    // because the shortest value decides how soon the next column comes.
                    auto& cw = bc.columnWidth[p.start];
                    cw = cw == 0 ? w : std::min(cw, w);
                }
            }
            for (const StaffPageText& t : bc.texts) {
                if (t.type != SoLyric && t.type != SoChordName) continue; // texts above may overlap the next column
                auto& cw = bc.columnWidth[t.tick];
                // Lyrics and chord names stand next to each other in one line, so a column must be
                // as wide as its text and half a line height more. A text at a tick where no piece
                // starts makes a column of its own, of at least 2 line heights.
                cw = std::max(cw == 0 ? 2 * lh : cw, textSize(t.text).first + lh / 2);
            }
            bc.width = lh + staffPx(lh * 0.5);
            for (const auto& [tick, w] : bc.columnWidth)
                bc.width += w;
            if (bc.keyChange) bc.width += std::abs(bc.keySf) * lh + lh;
            if (bc.meterChange) bc.width += staffPx(2.5 * lh);
            // The first bar is taken whatever its width, or a narrow page would get no bars at
            // all. A bar that does not fit is thrown away while the bar count stays, so the next
            // system builds it again and puts its key in the header.
            if (!bars.empty() && used + bc.width > q.width) break;
            used += bc.width;
            bars.push_back(std::move(bc));
            ++bar;
        }
        if (bars.empty()) break;
        lastLaidOut = bars.back().bar;

        // Spread the bars over the width unless the system is the song's last.
        const bool lastSystem = bar > lastBar;
        double stretch = 1.0;
        // The header keeps its size and the bars share what is left: a width of 800 with a header
        // of 64 and 616 pixels used gives 736 / 552, a stretch of about 1.33.
        if (!lastSystem && used < q.width && used > headerWidth)
            stretch = double(q.width - headerWidth) / (used - headerWidth);

        // Rows of the system.
        std::vector<RowPlace> places;
        for (std::int32_t r = 0; r < rowsFit; ++r) {
            RowPlace rp;
            rp.channel = channels[std::size_t(firstRow + r)];
            // A row has 16 line heights: 6 above the staff, 4 for the staff and 6 below. The rows
            // of all systems are collected in rows_, and the system index leads snapAt from a row
            // to its bars.
            rp.top = y0 + r * rowHeight;
            rp.staffTop = rp.top + 6 * lh;
            rp.bass = sum.bass(rp.channel);
            rp.keySf = sf0;
            rp.systemIndex = systemIndex;
            places.push_back(rp);
            rows_.push_back(rp);
        }
        const std::int32_t systemRight = std::min(q.width, staffPx(headerWidth + (used - headerWidth) * stretch));
        auto add = [&](StaffDrawObject o) { objects_.push_back(std::move(o)); };
        auto addLine = [&](std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
            StaffDrawObject o;
            o.type = type;
            o.x = x;
            o.y = y;
            o.width = w;
            o.height = h;
            add(o);
        };
        // Each step up from the bottom line is half a line distance. In the treble clef dn 30 lies
        // on the bottom line, and dn 38, which is 8 steps higher, on the top line.
        auto posY = [&](const RowPlace& rp, std::int32_t dn) {
            const std::int32_t s = dn - (rp.bass ? kStaffBassBase : kStaffTrebleBase);
            return rp.staffTop + 4 * lh - s * lh / 2;
        };
        auto addPicture = [&](std::int32_t type, std::int32_t x, std::int32_t y, double w, double h, EventId id = -1,
                              Ticks tick = 0, std::int32_t channel = 0, std::int32_t number = 0) {
            StaffDrawObject o;
            o.type = type;
            o.x = x;
            o.y = y;
            // The hit box is set to the scaled picture here. Code that changes the size of
            // objects_.back() afterwards does not change the hit box with it.
            o.width = staffPx(w * sc);
            o.height = staffPx(h * sc);
            o.eventId = id;
            o.tick = tick;
            o.channel = channel;
            o.number = number;
            o.hitX = x;
            o.hitY = y;
            o.hitW = o.width;
            o.hitH = o.height;
            add(o);
        };
        auto addKey = [&](const RowPlace& rp, std::int32_t sf, std::int32_t x) {
            for (std::int32_t i = 0; i < std::min(7, std::abs(sf)); ++i) {
                // The tables hold treble places. The bass staff shows the same letters two octaves
                // lower, which is 14 steps: the first sharp goes from F5, 38, to F3, 24.
                std::int32_t dn = (sf > 0 ? kStaffSharpPlaces : kStaffFlatPlaces)[std::size_t(i)] - (rp.bass ? 14 : 0);
                const std::int32_t y = posY(rp, dn);
                if (sf > 0)
                    addPicture(SoSharp, x + i * lh, y - staffPx(6.5 * sc), 6, 13);
                else
                    addPicture(SoFlat, x + i * lh, y - staffPx(8.5 * sc), 5, 12);
            }
        };
        auto addMeter = [&](const RowPlace& rp, const Meter& m, std::int32_t x) {
            StaffDrawObject o;
            o.type = SoTimeSignature;
            o.x = x;
            o.y = rp.staffTop + 2 * lh;
            // For this type, width and height carry the two numbers of the time signature and not
            // a size in pixels.
            o.width = m.numerator;
            o.height = m.denominator;
            add(o);
        };

        // Bar positions.
        std::vector<BarSpan> barSpans;
        std::int32_t x = headerWidth;
        for (BarContent& bc : bars) {
            BarSpan span;
            span.bar = bc.bar;
            span.start = bc.start;
            span.end = bc.end;
            span.x0 = x;
            std::int32_t cx = x + lh;
            if (bc.keyChange) cx += std::abs(bc.keySf) * lh + lh;
            if (bc.meterChange) cx += staffPx(2.5 * lh);
            // Walks the widths in tick order, which gives the ascending columns that xOfTick and
            // snapAt rely on.
            for (const auto& [tick, w] : bc.columnWidth) {
                span.columns.push_back(Column{tick, cx});
                cx += staffPx(w * stretch);
            }
            // Cutting each stretched width to whole pixels loses fractions, so the bar takes the
            // larger of the summed columns and its own stretched width. The last bar is also drawn
            // out to the system's right edge.
            x = std::max(cx + staffPx(lh * 0.5 * stretch), x + staffPx(bc.width * stretch));
            if (&bc == &bars.back()) x = std::max(x, systemRight);
            span.x1 = x;
            barSpans.push_back(span);
        }
        // Stored in systems_, because snapAt needs the bars after create has returned.
        spans = barSpans;
        const std::int32_t right = barSpans.back().x1;

        for (std::size_t r = 0; r < places.size(); ++r) {
            const RowPlace& rp = places[r];
            // The index among all channels, not among the rows shown. Bars are built from the
            // staves of all channels, so their widths and line breaks do not depend on which rows
            // the page shows.
            const std::size_t si = std::size_t(firstRow) + r;
            // Staff lines, clef, key, time, bar number and instrument.
            for (std::int32_t l = 0; l < 5; ++l)
                addLine(SoStaffLine, 0, rp.staffTop + l * lh, right, 0);
            addLine(SoBarLine, 0, rp.staffTop, 0, 4 * lh);
            if (rp.bass)
                addPicture(SoBassClef, lh / 2, rp.staffTop, 22, 28);
            else
                addPicture(SoTrebleClef, lh / 2, rp.staffTop - staffPx(1.25 * lh), 22, 50);
            addKey(rp, sf0, staffPx(3.5 * lh));
            if (showMeter0) addMeter(rp, meter0, staffPx(3.5 * lh) + std::abs(sf0) * lh);
            if (r == 0) {
                StaffDrawObject o;
                o.type = SoBarNumber;
                o.x = 0;
                o.y = rp.top;
                o.height = staffPx(1.5 * lh);
                o.number = systemFirstBar;
                add(o);
            }
            // Asks for the tick before the system starts, because a program change on its first
            // tick is drawn inside the bar as a text of its own and would otherwise appear twice.
            const std::int32_t program = sum.programAt(rp.channel, sysStart - 1);
            const std::string label = (channels.size() > 1 ? std::to_string(rp.channel + 1) + " " : std::string()) +
                                      (program >= 0 ? names::patchName(program) : std::string());
            if (!label.empty() && label != " ") {
                StaffDrawObject o;
                o.type = SoPatchName;
                o.x = 3 * lh;
                o.y = rp.top;
                o.height = staffPx(1.5 * lh);
                o.text = label;
                o.channel = rp.channel;
                const auto ts = textSize(label);
                o.hitX = o.x;
                // The hit box is set up from the lower edge of the text, as a measured height can
                // differ from the 1.5 line heights of the object.
                o.hitY = o.y + o.height - ts.second;
                o.hitW = ts.first;
                o.hitH = ts.second;
                add(o);
            }

            for (std::size_t b = 0; b < bars.size(); ++b) {
                const BarContent& bc = bars[b];
                const BarSpan& span = barSpans[b];
                addLine(SoBarLine, span.x1 - 1, rp.staffTop, 0, 4 * lh);
                std::int32_t hx = span.x0 + lh / 2;
                if (bc.keyChange) {
                    addKey(rp, bc.keySf, hx);
                    hx += std::abs(bc.keySf) * lh + lh;
                }
                if (bc.meterChange) addMeter(rp, map.meterOfBar(bc.bar), hx);
                const std::vector<StaffPiece>& pieces = bc.staves[si];
                const Meter& meter = map.meterOfBar(bc.bar);
                const Ticks beatLen = std::max<Ticks>(1, meter.beatTicks);
                // In meters such as 6/8 or 9/8 three beats are beamed together. Elsewhere a beam
                // stays within one beat.
                const Ticks groupLen = meter.denominator == 8 && meter.numerator % 3 == 0 ? beatLen * 3 : beatLen;

                // Stem directions and beam groups.
                struct Drawn
                {
                    std::int32_t headX = 0, stemX = 0, stemEnd = 0, topY = 0, bottomY = 0;
                    bool up = true;
                    std::int32_t beams = 0;
                };
                // Worked out in steps before anything is drawn: first the heads, then the stem
                // direction, which a beam group shares, then the stem ends, which depend on the
                // direction and are brought to one level within a group.
                std::vector<Drawn> drawn(pieces.size());
                std::vector<std::pair<std::size_t, std::size_t>> groups; // [first, last]
                for (std::size_t i = 0; i < pieces.size();) {
                    const StaffPiece& p = pieces[i];
                    auto beamable = [&](const StaffPiece& k) {
                        return !k.rest && k.value.den >= 8 && k.value.den <= 32;
                    };
                    if (!beamable(p)) {
                        ++i;
                        continue;
                    }
                    // Neighbours of an eighth or shorter are joined as long as they start in the
                    // same group. A rest or a longer value ends the run. A piece left alone forms
                    // no group and gets a flag instead of a beam.
                    const Ticks g0 = (p.start - bc.start) / groupLen;
                    std::size_t j = i;
                    while (j + 1 < pieces.size() && beamable(pieces[j + 1]) &&
                           (pieces[j + 1].start - bc.start) / groupLen == g0)
                        ++j;
                    if (j > i) groups.emplace_back(i, j);
                    i = j + 1;
                }
                auto beamsOf = [](const StaffPiece& p) {
                    return p.value.den >= 32 ? 3 : p.value.den >= 16 ? 2 : p.value.den >= 8 ? 1 : 0;
                };
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    const StaffPiece& p = pieces[i];
                    Drawn& d = drawn[i];
                    d.headX = xOfTick(span, p.start);
                    if (p.rest) continue;
                    // Start values outside any real page, so that the first head replaces both. As
                    // y grows downwards, topY belongs to the highest head.
                    d.topY = 1 << 30;
                    d.bottomY = -(1 << 30);
                    std::int32_t sumS = 0;
                    for (const StaffSpelling& sp : p.spell) {
                        const std::int32_t y = posY(rp, sp.dn);
                        d.topY = std::min(d.topY, y);
                        d.bottomY = std::max(d.bottomY, y);
                        sumS += sp.dn - (rp.bass ? kStaffBassBase : kStaffTrebleBase);
                    }
                    // Step 4 is the middle line. Comparing the sum with 4 times the count tests
                    // the mean without a division: heads at steps 1 and 6 give 7, which is less
                    // than 8, so the stem goes up. A mean right on the middle line points it down.
                    d.up = sumS < 4 * std::int32_t(p.spell.size());
                    d.beams = beamsOf(p);
                }
                for (const auto& [g0, g1] : groups) {
                    // One direction for the group, from the mean of all its heads, replaces those
                    // of the single pieces. This has to happen before the stem ends are set.
                    std::int32_t sumS = 0, n = 0;
                    for (std::size_t i = g0; i <= g1; ++i)
                        for (const StaffSpelling& sp : pieces[i].spell) {
                            sumS += sp.dn - (rp.bass ? kStaffBassBase : kStaffTrebleBase);
                            ++n;
                        }
                    const bool up = sumS < 4 * n;
                    for (std::size_t i = g0; i <= g1; ++i)
                        drawn[i].up = up;
                }
                const std::int32_t stemLen = staffPx(3.5 * lh);
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    Drawn& d = drawn[i];
                    if (pieces[i].rest) continue;
                    d.stemX = d.up ? d.headX + staffPx(10 * sc) : d.headX;
                    d.stemEnd = d.up ? d.topY - stemLen : d.bottomY + stemLen;
                }
                for (const auto& [g0, g1] : groups) {
                    // Every stem of a group ends level with the one that reaches farthest, so the
                    // beam is horizontal and no stem gets shorter than 3.5 line heights.
                    std::int32_t end = drawn[g0].up ? (1 << 30) : -(1 << 30);
                    for (std::size_t i = g0; i <= g1; ++i)
                        end = drawn[g0].up ? std::min(end, drawn[i].stemEnd) : std::max(end, drawn[i].stemEnd);
                    for (std::size_t i = g0; i <= g1; ++i)
                        drawn[i].stemEnd = end;
                }

                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    const StaffPiece& p = pieces[i];
                    const Drawn& d = drawn[i];
                    if (p.rest) {
                        const std::int32_t rx = p.length == bc.end - bc.start && pieces.size() == 1
                                                    ? (span.x0 + span.x1) / 2 - lh / 2
                                                    : d.headX;
                        std::int32_t restRight = rx + lh;
                        switch (p.value.den) {
                        case 1:
                            // The whole rest hangs from the second line from the top, while the
                            // half rest in the next case sits on the middle line. Their block
                            // follows the line height, so the size that addPicture sets is
                            // replaced right away.
                            addPicture(SoBlock, rx, rp.staffTop + lh, 10, 4, -1, p.start, rp.channel);
                            objects_.back().width = staffPx(1.25 * lh);
                            objects_.back().height = std::max(2, lh / 2);
                            break;
                        case 2:
                            addPicture(SoBlock, rx, rp.staffTop + 2 * lh - std::max(2, lh / 2), 10, 4, -1, p.start,
                                       rp.channel);
                            objects_.back().width = staffPx(1.25 * lh);
                            objects_.back().height = std::max(2, lh / 2);
                            break;
                        case 4:
                            addPicture(SoRestQuarter, rx, rp.staffTop + staffPx(0.6 * lh), 8, 21);
                            break;
                        case 8:
                            addPicture(SoRestEighth, rx, rp.staffTop + lh, 10, 14);
                            break;
                        case 16:
                            addPicture(SoRest16, rx, rp.staffTop + lh, 13, 20);
                            break;
                        default:
                            addPicture(SoRest32, rx, rp.staffTop + staffPx(0.2 * lh), 16, 27);
                            break;
                        }
                        restRight = objects_.back().x + objects_.back().width;
                        // Set here for all rests, since the calls for the quarter and shorter
                        // rests do not pass a tick or a channel.
                        objects_.back().tick = p.start;
                        objects_.back().channel = rp.channel;
                        if (p.value.dots) {
                            const std::int32_t dd = std::max(2, staffPx(2.0 * lh / 5));
                            addPicture(SoDot, restRight + lh / 4, rp.staffTop + staffPx(1.5 * lh), 0, 0);
                            objects_.back().width = objects_.back().height = dd;
                        }
                        continue;
                    }
                    // Quarters and all shorter values share the same heads; their stems, flags and
                    // beams tell them apart.
                    const std::int32_t headType = p.value.den == 1 ? SoHeadWhole
                                                  : p.value.den == 2
                                                      ? (d.up ? SoHeadHalfStemUp : SoHeadHalfStemDown)
                                                      : (d.up ? SoHeadQuarterStemUp : SoHeadQuarterStemDown);
                    const double headW = p.value.den == 1 ? 12 : 11;
                    for (std::size_t k = 0; k < p.spell.size(); ++k) {
                        const StaffSpelling& sp = p.spell[k];
                        const std::int32_t y = posY(rp, sp.dn);
                        // The staff covers steps 0 to 8. Ledger lines are drawn on the even steps
                        // outside it as far as the head: C4 in the treble clef is step -2 and gets
                        // one, and step -3 gets the same one line.
                        const std::int32_t s = sp.dn - (rp.bass ? kStaffBassBase : kStaffTrebleBase);
                        // Ledger lines.
                        for (std::int32_t l = -2; l >= s; l -= 2) {
                            const std::int32_t ly = rp.staffTop + 4 * lh - l * lh / 2;
                            addLine(SoStaffLine, d.headX - staffPx(0.3 * lh), ly, staffPx(headW * sc + 0.6 * lh), 0);
                        }
                        for (std::int32_t l = 10; l <= s; l += 2) {
                            const std::int32_t ly = rp.staffTop + 4 * lh - l * lh / 2;
                            addLine(SoStaffLine, d.headX - staffPx(0.3 * lh), ly, staffPx(headW * sc + 0.6 * lh), 0);
                        }
                        if (p.accidental[k] == SoSharp)
                            addPicture(SoSharp, d.headX - staffPx(8 * sc), y - staffPx(6.5 * sc), 6, 13);
                        else if (p.accidental[k] == SoFlat)
                            addPicture(SoFlat, d.headX - staffPx(7 * sc), y - staffPx(8.5 * sc), 5, 12);
                        else if (p.accidental[k] == SoNatural)
                            addPicture(SoNatural, d.headX - staffPx(6 * sc), y - staffPx(7.5 * sc), 4, 15);
                        // The head carries the event's id, the start of the piece and, in number,
                        // its length in ticks. liveDisplay and nextLiveChangeAfter read these, so
                        // a note split into tied pieces is found piece by piece as it plays.
                        addPicture(headType, d.headX, y - staffPx(4.5 * sc), headW, 9, p.ids[k], p.start, rp.channel,
                                   std::int32_t(p.length));
                        if (p.value.dots) {
                            const std::int32_t dd = std::max(2, staffPx(2.0 * lh / 5));
                            // A head on a line has an even step, and its dot moves up by half a
                            // line height so that it does not lie on the line. The dots are added
                            // with size 0 and enlarged afterwards, which leaves them without a hit
                            // box.
                            const std::int32_t dy = (s % 2 == 0 ? y - lh / 2 : y) - dd / 2;
                            for (std::int32_t n = 0; n < p.value.dots; ++n) {
                                addPicture(SoDot, d.headX + staffPx(headW * sc) + lh / 4 + n * (dd + 2), dy, 0, 0);
                                objects_.back().width = objects_.back().height = dd;
                            }
                        }
                        // Ties.
                        const auto key = std::make_pair(std::int32_t(si), p.pitches[k]);
                        const std::int32_t tieY = y + staffPx(0.6 * lh);
                        // The incoming tie is closed before an outgoing one is stored. Both use
                        // the same key, so in the middle piece of a long note the other order
                        // would overwrite the start of the tie still to be drawn.
                        if (p.tieIn) {
                            auto pt = pendingTies.find(key);
                            if (pt != pendingTies.end()) {
                                const std::int32_t fromX = pt->second.first;
                                if (pt->second.second == systemIndex && d.headX > fromX) {
                                    StaffDrawObject o;
                                    o.type = SoTie;
                                    o.x = fromX;
                                    o.y = tieY;
                                    o.width = d.headX - fromX;
                                    add(o);
                                }
                                // A stored start is used up here even when no tie could be drawn
                                // from it, so that it cannot join a later note of the same pitch.
                                pendingTies.erase(pt);
                            }
                        }
                        const std::int32_t headRight = d.headX + staffPx(headW * sc);
                        if (p.tieOut && b + 1 == bars.size() && p.start + p.length >= bc.end) {
                            // The note goes on in the next system: its tie runs out to the system's end.
                            StaffDrawObject o;
                            o.type = SoTie;
                            o.x = headRight;
                            o.y = tieY;
                            o.width = std::max(lh, span.x1 - 2 - headRight);
                            add(o);
                        } else if (p.tieOut) {
                            pendingTies[key] = {headRight, systemIndex};
                        }
                    }
                    if (p.value.den >= 2) {
                        StaffDrawObject stem;
                        stem.type = SoStem;
                        stem.x = d.stemX;
                        stem.y = d.up ? d.bottomY : d.topY;
                        stem.width = 0;
                        // Signed: the stem starts at the head farthest from its end, so it passes
                        // all heads of the chord, and for a stem that goes up the height is
                        // negative.
                        stem.height = d.stemEnd - stem.y;
                        add(stem);
                    }
                    const bool inGroup = std::any_of(groups.begin(), groups.end(),
                                                     [&](const auto& g) { return i >= g.first && i <= g.second; });
                    if (!inGroup && d.beams > 0) {
                        static constexpr std::array<double, 3> flagH{11, 18, 25};
                        // beams runs from 1 to 3 here and picks both the height and the object
                        // type, which needs the flag types to follow each other in the enum. A
                        // flag on a downward stem is moved up by its height so that it ends where
                        // the stem ends.
                        const double fh = flagH[std::size_t(d.beams - 1)];
                        if (d.up)
                            addPicture(SoFlagUp1 + d.beams - 1, d.stemX, d.stemEnd, 6, fh);
                        else
                            addPicture(SoFlagDown1 + d.beams - 1, d.stemX, d.stemEnd - staffPx(fh * sc), 6, fh);
                    }
                }
                // Beams and triplet numbers.
                const std::int32_t thick = std::max(2, staffPx(3 * sc));
                for (const auto& [g0, g1] : groups) {
                    const bool up = drawn[g0].up;
                    const std::int32_t by = drawn[g0].stemEnd;
                    // Further beams are stacked from the stem ends towards the heads, which is
                    // downwards when the stems go up.
                    const std::int32_t step = up ? staffPx(0.75 * lh) : -staffPx(0.75 * lh);
                    for (std::int32_t level = 1; level <= 3; ++level) {
                        const std::int32_t y = by + (level - 1) * step + (up ? thick / 2 : -thick / 2);
                        for (std::size_t i = g0; i <= g1; ++i) {
                            if (drawn[i].beams < level) continue;
                            StaffDrawObject o;
                            o.type = SoBeam;
                            o.y = y;
                            o.height = thick;
                            // Each level is drawn in segments between neighbours that both have
                            // it. A piece whose neighbours lack the level gets a stub one line
                            // height long: for a dotted eighth and a sixteenth, the second level
                            // is a stub to the left of the last stem.
                            if (i < g1 && drawn[i + 1].beams >= level) {
                                o.x = drawn[i].stemX;
                                o.width = drawn[i + 1].stemX - drawn[i].stemX;
                            } else if ((i == g0 || drawn[i - 1].beams < level) && level > 1) {
                                o.x = i < g1 ? drawn[i].stemX : drawn[i].stemX - lh;
                                o.width = lh;
                            } else {
                                continue;
                            }
                            add(o);
                        }
                    }
                    if (pieces[g0].triplet) {
                        StaffDrawObject o;
                        o.type = SoTupletNumber;
                        o.number = 3;
                        o.x = (drawn[g0].stemX + drawn[g1].stemX) / 2 - lh / 3;
                        o.y = up ? by - lh / 2 : by + staffPx(1.8 * lh);
                        add(o);
                    }
                }
                // Triplets without a beam (a quarter and an eighth).
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    const StaffPiece& p = pieces[i];
                    if (!p.triplet) continue;
                    const bool grouped = std::any_of(groups.begin(), groups.end(),
                                                     [&](const auto& g) { return i >= g.first && i <= g.second; });
                    const Ticks bs = bc.start + (p.start - bc.start) / beatLen * beatLen;
                    // Beam groups have had their number above. Of the other pieces only one that
                    // starts on the beat gets it, so that a quarter and an eighth share a single
                    // 3.
                    if (grouped || p.start != bs) continue;
                    StaffDrawObject o;
                    o.type = SoTupletNumber;
                    o.number = 3;
                    o.x = drawn[i].headX + lh;
                    o.y = std::min(rp.staffTop, drawn[i].up ? drawn[i].stemEnd : drawn[i].topY) - lh / 2;
                    add(o);
                }
                // Texts above and lyrics below the staff.
                for (const StaffPageText& t : bc.texts) {
                    // Patch names go to the row of their own channel. Texts, chord names and
                    // lyrics carry no channel and are written once, at the top row of the system.
                    if (t.channel >= 0 && t.channel != rp.channel) continue;
                    if (t.type != SoPatchName && t.type != SoLyric && r != 0) continue;
                    if (t.type == SoLyric && t.channel < 0 && r != 0) continue;
                    StaffDrawObject o;
                    o.type = t.type;
                    o.x = xOfTick(span, t.tick);
                    const auto ts = textSize(t.text);
                    const std::int32_t baseline = t.type == SoLyric       ? rp.staffTop + 8 * lh
                                                  : t.type == SoChordName ? rp.staffTop - staffPx(2.6 * lh)
                                                                          : rp.top + staffPx(1.6 * lh);
                    o.y = baseline - staffPx(1.5 * lh);
                    o.height = baseline - o.y;
                    o.text = t.text;
                    o.eventId = t.id;
                    o.tick = t.tick;
                    o.channel = rp.channel;
                    o.hitX = o.x;
                    o.hitY = baseline - ts.second;
                    // At least one line height each way, so that a very short text, or one
                    // measured as 0, can still be pointed at.
                    o.hitW = std::max(ts.first, lh);
                    o.hitH = std::max(ts.second, lh);
                    add(o);
                }
            }
        }
        // Empty bars after the song's end count as part of the page. From this tick on,
        // liveDisplay takes the page as left.
        pageEnd_ = bars.back().end;
        y0 += systemHeight;
        firstSystem = false;
        if (oneSystemOnly) break;
    }
    // -1 says that the song's last bar has been reached. Rows are counted apart from this: nextRow
    // can still name rows left over for the same bars.
    result.nextBar = lastLaidOut >= lastBar ? -1 : lastLaidOut + 1;
    return result;
}

const StaffDrawObject* StaffLayout::object(std::int32_t index) const
{
    // The pointer leads into objects_, so it holds until the next create or clear. An index
    // outside the list gives null.
    if (index < 0 || std::size_t(index) >= objects_.size()) return nullptr;
    return &objects_[std::size_t(index)];
}

const StaffDrawObject* StaffLayout::insertObject(std::int32_t index) const
{
    // These objects are replaced by each snapAt as well as by create, so a pointer to one must not
    // be kept across those calls.
    if (index < 0 || std::size_t(index) >= insertMark_.size()) return nullptr;
    return &insertMark_[std::size_t(index)];
}

EventId StaffLayout::eventAt(std::int32_t x, std::int32_t y, std::int32_t& objectIndex) const
{
    // Searches from the object drawn last. An object with an event wins at once, even over a label
    // found before it. Failing that, the answer is -1 with the index of the topmost text without
    // an event, such as a staff's label. Clefs and key signs have hit boxes too, but neither event
    // nor text, and are passed over.
    objectIndex = -1;
    std::int32_t plain = -1;
    for (std::size_t i = objects_.size(); i-- > 0;) {
        const StaffDrawObject& o = objects_[i];
        if (o.hitW <= 0 || o.hitH <= 0) continue;
        if (x < o.hitX || x >= o.hitX + o.hitW || y < o.hitY || y >= o.hitY + o.hitH) continue;
        if (o.eventId >= 0) {
            objectIndex = std::int32_t(i);
            return o.eventId;
        }
        if (plain < 0 && !o.text.empty()) plain = std::int32_t(i);
    }
    objectIndex = plain;
    return -1;
}

StaffLayout::Snap StaffLayout::snapAt(std::int32_t x, std::int32_t y)
{
    Snap snap;
    // Cleared first, so that a point outside the rows or bars leaves no old mark behind. The early
    // returns below give back the channel of the last snap that succeeded.
    insertMark_.clear();
    snap.channel = lastSnapChannel_;
    if (!timeMap_) return snap;
    const std::int32_t lh = request_.lineHeight;
    const double sc = lh / 8.0;
    const RowPlace* row = nullptr;
    for (const RowPlace& rp : rows_)
        if (y >= rp.top && y < rp.top + 16 * lh) row = &rp;
    if (!row) return snap;
    const std::vector<BarSpan>& spans = systems_[std::size_t(row->systemIndex)];
    const BarSpan* span = nullptr;
    for (const BarSpan& b : spans)
        if (x >= b.x0 && x < b.x1) span = &b;
    if (!span) return snap;
    // Tick: between the columns, snapped to the grid.
    Ticks t = span->start;
    std::vector<Column> cols = span->columns;
    // The bar's end is added as a last column, at the same x that xOfTick uses, so that points
    // after the last column can be turned into ticks too. A point left of the first column gives
    // the bar's start.
    cols.push_back(Column{span->end, span->x1 - lh});
    for (std::size_t i = 0; i + 1 < cols.size(); ++i) {
        if (x < cols[i].x) break;
        const std::int32_t dx = std::max(1, cols[i + 1].x - cols[i].x);
        t = cols[i].tick +
            Ticks(std::int64_t(std::min(x, cols[i + 1].x) - cols[i].x) * (cols[i + 1].tick - cols[i].tick) / dx);
    }
    const Ticks g = std::max<Ticks>(1, Ticks(4) * division_ / request_.grid);
    // Rounds to the nearest grid place counted from the bar's start, then holds the result inside
    // the bar. In a bar of 1920 ticks with a grid of 480, tick 1700 rounds to 1920, which is
    // already the next bar, and is set back to 1440.
    t = span->start + (t - span->start + g / 2) / g * g;
    if (t >= span->end) t = span->start + (span->end - 1 - span->start) / g * g;
    // Pitch: the staff step under the point in the key.
    const std::int32_t half = std::max(1, lh / 2);
    const std::int32_t fromBottom = row->staffTop + 4 * lh - y;
    // Rounds to the nearest step above and below the bottom line alike. At line height 8 a step is
    // 4 pixels, so a point 5 pixels above the line gives (5 + 2) / 4 = 1.
    const std::int32_t s = fromBottom >= 0 ? (fromBottom + half / 2) / half : -((-fromBottom + half / 2) / half);
    const std::int32_t dn = (row->bass ? kStaffBassBase : kStaffTrebleBase) + s;
    if (dn < 0) return snap;
    const std::int32_t sf = summary_ ? summary_->keyAt(t) : 0;
    const std::int32_t letter = dn % 7;
    const std::int32_t alter = keyAlterOf(sf, letter);
    // The way back from a staff step to a pitch, with the sign that the key puts on its letter.
    // Step 1 in the treble clef is dn 31, letter F, and gives 5 * 12 + 5 = 65, or 66 in a key with
    // one sharp.
    const std::int32_t pitch = (dn / 7 + 1) * 12 + kStaffLetterPitch[std::size_t(letter)] + alter;
    if (pitch < 0 || pitch > 127) return snap;
    snap.ticks = t;
    snap.pitch = pitch;
    snap.channel = lastSnapChannel_ = row->channel;
    // 1 when the head lies on the staff or directly next to it, steps -1 to 9, where no ledger
    // line is needed.
    snap.mark = s >= -1 && s <= 9 ? 1 : 0;
    snap.startText = timeMap_->positionText(t);
    snap.pitchText = names::noteName(pitch);
    const std::int32_t hx = xOfTick(*span, t);
    const std::int32_t hy = row->staffTop + 4 * lh - s * lh / 2;
    auto addMark = [&](std::int32_t type, std::int32_t ox, std::int32_t oy, std::int32_t w, std::int32_t h) {
        StaffDrawObject o;
        o.type = type;
        o.x = ox;
        o.y = oy;
        o.width = w;
        o.height = h;
        insertMark_.push_back(o);
    };
    for (std::int32_t l = -2; l >= s; l -= 2)
        addMark(SoStaffLine, hx - lh / 2, row->staffTop + 4 * lh - l * lh / 2, std::int32_t(11 * sc) + lh, 0);
    for (std::int32_t l = 10; l <= s; l += 2)
        addMark(SoStaffLine, hx - lh / 2, row->staffTop + 4 * lh - l * lh / 2, std::int32_t(11 * sc) + lh, 0);
    if (alter > 0) addMark(SoSharp, hx - std::int32_t(10 * sc), hy - std::int32_t(7.5 * sc), 8, 15);
    if (alter < 0) addMark(SoFlat, hx - std::int32_t(9 * sc), hy - std::int32_t(9.5 * sc), 7, 14);
    addMark(SoInsertHead, hx, hy - std::int32_t(4.5 * sc), std::int32_t(11 * sc), std::int32_t(9 * sc));
    // The rectangle takes in the head with its accidental and ledger lines, and reaches over the
    // full height of the staff even when the head lies within it.
    snap.left = hx - std::int32_t(11 * sc) - lh;
    snap.right = hx + std::int32_t(11 * sc) + lh;
    snap.top = std::min(hy, row->staffTop) - std::int32_t(10 * sc);
    snap.bottom = std::max(hy, row->staffTop + 4 * lh) + std::int32_t(10 * sc);
    return snap;
}

EventId StaffLayout::insertNote(Sequence* seq, EventId newId, Ticks ticks, std::int32_t pitch, std::int32_t noteLength,
                                std::int32_t dots, std::int32_t velocity, std::int32_t channel)
{
    if (!seq) return -1;
    const std::int32_t division = std::max(1, seq->peek().division());
    const Ticks length = staffNoteTicks(division, noteLength, dots);
    std::string bad;
    // The checks run in this order and the first that fails is logged. Values out of range are
    // refused, not clamped as in RollLayout::mouseDown. A length of 0 stands for a note value or
    // number of dots that staffNoteTicks does not know.
    if (length <= 0)
        bad = "note length " + std::to_string(noteLength) + " with " + std::to_string(dots) + " dots";
    else if (velocity < 1 || velocity > 127)
        bad = "velocity " + std::to_string(velocity);
    else if (pitch < 0 || pitch > 127)
        bad = "pitch " + std::to_string(pitch);
    else if (channel < 0 || channel > 15)
        bad = "channel " + std::to_string(channel);
    else if (ticks < 0)
        bad = "start " + std::to_string(ticks);
    if (!bad.empty() || newId <= 0) {
        logLine(kLogError, "StaffInsertNote: no note inserted, " + (bad.empty() ? std::string("no sequence") : bad));
        return -1;
    }
    Event e;
    e.id = newId;
    e.tick = ticks;
    e.status = status::NoteOn + channel;
    e.d1 = pitch;
    e.d2 = velocity;
    e.length = length;
    // beginEdit and commit enclose the insertion. The layout is not touched, so the new note shows
    // after the next create.
    SequenceData& d = seq->beginEdit("Insert note");
    d.insert(std::move(e));
    seq->commit();
    return newId;
}

// A negative tick or pitch leaves that value as it is, and so does a step of 0. The tick applies
// to any event, the other values to notes alone. Returns -1 when the sequence or the event is
// missing and 0 otherwise, also when nothing changes.
std::int32_t StaffLayout::editNote(Sequence* seq, EventId id, Ticks ticks, std::int32_t pitch, std::int32_t lengthStep,
                                   std::int32_t velocityStep)
{
    if (!seq) return -1;
    const Event* e = seq->peek().find(id);
    if (!e) {
        logLine(kLogError, "StaffEditNote: no event " + std::to_string(id));
        return -1;
    }
    // The new values are built in a copy and compared before an edit is opened, so that a call
    // without effect makes no undo step. After beginEdit the pointer e is no longer used, and the
    // lambda reads from the copy.
    Event changed = *e;
    const bool note = isNote(e->status);
    if (ticks >= 0) changed.tick = ticks;
    if (pitch >= 0 && note) changed.d1 = std::min(pitch, 127);
    if (note && lengthStep != 0) {
        const Ticks g = std::max<Ticks>(1, Ticks(4) * std::max(1, seq->peek().division()) / request_.grid);
        // The sign of the step counts, not its size. With a grid of 120, a length of 230 is first
        // rounded to 240 and then becomes 360 or 120. One grid step is the smallest length.
        changed.length = std::max<Ticks>(g, (e->length + g / 2) / g * g + (lengthStep > 0 ? g : -g));
    }
    // Moves by 1 per call, whatever the size of the step. The lower limit is 1 because in MIDI a
    // note-on with velocity 0 means note off.
    if (note && velocityStep != 0) changed.d2 = std::clamp(e->d2 + (velocityStep > 0 ? 1 : -1), 1, 127);
    if (changed.sameContent(*e)) return 0;
    SequenceData& d = seq->beginEdit(note ? "Edit note" : "Move event");
    d.modify(id, [&](Event& x) {
        x.tick = changed.tick;
        x.d1 = changed.d1;
        x.d2 = changed.d2;
        x.length = changed.length;
    });
    seq->commit();
    return 0;
}

// Returns 1 with the index of a sounding head, 3 with the bar of the tick when playback has passed
// the page's end, and 0 otherwise. The 3 comes once and then not again until create or clear sets
// the flag back.
std::int32_t StaffLayout::liveDisplay(SeqId seq, Ticks tick, std::int32_t& objectIndex, BarNumber& bar)
{
    objectIndex = -1;
    bar = 0;
    if (!timeMap_ || seq != request_.seq || objects_.empty() || tick < pageStart_) return 0;
    if (tick >= pageEnd_) {
        if (pageExitReported_) return 0;
        pageExitReported_ = true;
        bar = timeMap_->barOf(tick);
        return 3;
    }
    for (std::size_t i = objects_.size(); i-- > 0;) {
        const StaffDrawObject& o = objects_[i];
        // Relies on the head types being neighbours in the enum. As create stores it, number is
        // the length of the piece in ticks, and at least one tick is counted.
        if (o.type < SoHeadWhole || o.type > SoHeadQuarterStemUp || o.eventId < 0) continue;
        if (o.tick <= tick && tick < o.tick + std::max(1, o.number)) {
            objectIndex = std::int32_t(i);
            return 1;
        }
    }
    return 0;
}

Ticks StaffLayout::nextLiveChangeAfter(SeqId seq, Ticks tick) const
{
    if (!timeMap_ || seq != request_.seq || objects_.empty()) return kNoLiveChange;
    if (tick < pageStart_) return pageStart_;
    if (tick >= pageEnd_) return pageExitReported_ ? kNoLiveChange : tick;
    // Looks at the same heads and spans as liveDisplay, so the two must be changed together. The
    // page's end is the latest answer: with heads from 480 to 720 and from 600 to 960, tick 500
    // gives 600 and tick 650 gives 720.
    Ticks next = pageEnd_;
    for (const StaffDrawObject& o : objects_) {
        if (o.type < SoHeadWhole || o.type > SoHeadQuarterStemUp || o.eventId < 0) continue;
        const Ticks end = o.tick + std::max(1, o.number);
        if (o.tick > tick)
            next = std::min(next, o.tick);
        else if (tick < end)
            next = std::min(next, end);
    }
    return next;
}

// Works as an exchange: the caller starts with answered 0, measures the text it receives and calls
// again with the returned number and the size, until 0 comes back. The list of texts stays fixed
// in requests_ meanwhile, and the snapshot is read in the first call alone.
std::int32_t StaffLayout::nextMeasureRequest(const Sequence::Snapshot& data, std::int32_t answered, std::int32_t width,
                                             std::int32_t height, std::string& text, std::int32_t& kind)
{
    if (answered > 0 && std::size_t(answered) <= requests_.size()) {
        // Emptying the whole table keeps it from growing without end. Texts that drop out are
        // estimated again by textSize.
        if (measured_.size() > 20000) measured_.clear();
        measured_[requests_[std::size_t(answered - 1)].first] = {std::max(0, width), std::max(0, height)};
    }
    if (answered <= 0) {
        requests_.clear();
        // A snapshot that has been gone through is not scanned twice. As in summaryFor, the weak
        // pointer keeps a new snapshot at a reused address from passing for the old one.
        if (!data || (requestsKey_ == data.get() && !requestsOf_.expired())) return 0;
        std::set<std::string> wanted;
        auto want = [&](const std::string& t, std::int32_t k) {
            // Each text is asked for once, and not at all if an earlier exchange, even for another
            // snapshot, has measured it.
            if (t.empty() || measured_.count(t) || wanted.count(t)) return;
            wanted.insert(t);
            requests_.emplace_back(t, k);
        };
        for (const Event& e : data->events()) {
            if (e.status == status::Lyric || e.status == status::Text)
                want(e.text, 1);
            else if (e.status == status::Chord && e.d1 >= 0)
                want(names::chordName(e.d1, e.d2, e.d3), 1);
            else if (kindOf(e.status) == status::Program)
                want(names::patchName(e.d1), 1);
        }
        requestsOf_ = data;
        requestsKey_ = data.get();
    }
    const std::int32_t next = answered + 1;
    // Numbers start at 1, since 0 means finished. An answer to the last text, or to a number
    // beyond the list, ends the exchange.
    if (next <= 0 || std::size_t(next) > requests_.size()) {
        requests_.clear();
        return 0;
    }
    text = requests_[std::size_t(next - 1)].first;
    kind = requests_[std::size_t(next - 1)].second;
    return next;
}

void StaffLayout::clear()
{
    request_ = StaffRequest();
    objects_.clear();
    insertMark_.clear();
    systems_.clear();
    rows_.clear();
    timeMap_.reset();
    summary_.reset();
    summaryOf_.reset();
    summaryKey_ = nullptr;
    // The sizes go together with the key of the last exchange, so that the next one scans the
    // events and asks for every text again. With the time map gone, snapAt and the playback
    // queries find no page.
    measured_.clear();
    requests_.clear();
    requestsOf_.reset();
    requestsKey_ = nullptr;
    pageExitReported_ = false;
}

StaffLayout& staffView()
{
    // Built on first use and shared by all callers, who therefore see the same page, text sizes
    // and insert mark.
    static StaffLayout layout;
    return layout;
}

} // namespace tq::views
