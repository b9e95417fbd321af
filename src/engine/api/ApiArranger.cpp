// Arranger bars: one bar's style, part, multi-voice and chord events, read and written as a whole.

#include "engine/api/ApiSupport.h"
#include "engine/names/Chords.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <vector>

using namespace tq;
using namespace tq::api;

namespace {

// Limit handed to copyOut for the chord text; the C signature has no length, so the caller's
// buffer must be this large.
constexpr std::size_t kArrangerChordBuf = 512;

// A bar as the half-open tick range from start up to but not including end. beat is the length of
// one beat in ticks and beats is how many the bar has.
struct ArrangerBarSpan
{
    Ticks start = 0;
    Ticks end = 0;
    Ticks beat = 480;
    std::int32_t beats = 4;
};

ArrangerBarSpan arrangerSpanOf(const SequenceData& d, std::int32_t bar)
{
    ArrangerBarSpan s;
    const TimeMap& tm = d.timeMap();
    s.start = tm.ticksOf(bar, 1, 0);
    // The end is the start of the following bar, so the range comes from the time map and not from
    // multiplying beats by their length.
    s.end = tm.ticksOf(bar + 1, 1, 0);
    const Meter& m = tm.meterOfBar(bar);
    // Both values are kept at 1 or more: arrangerChordText divides by beat, and
    // arrangerParseChords uses beats - 1 as the highest beat index.
    s.beat = std::max<Ticks>(1, m.beatTicks);
    s.beats = std::max(1, m.numerator);
    return s;
}

// Index of the first event at or after tick.
std::size_t arrangerFirstAt(const SequenceData& d, Ticks tick)
{
    // The binary search relies on the events being sorted by tick. With no event at or after the
    // tick it gives the list's size, so callers check the index before using it.
    const auto& ev = d.events();
    return static_cast<std::size_t>(
        std::lower_bound(ev.begin(), ev.end(), tick, [](const Event& e, Ticks t) { return e.tick < t; }) - ev.begin());
}

// Id of the bar's first event of the kind; 0 when none.
EventId arrangerEventOfKind(const SequenceData& d, const ArrangerBarSpan& s, int kind)
{
    const auto& ev = d.events();
    for (std::size_t i = arrangerFirstAt(d, s.start); i < ev.size() && ev[i].tick < s.end; ++i)
        if (ev[i].status == kind) return ev[i].id;
    return 0;
}

// The bar's chords by beat: the names of a beat's chords separated by blanks, a "," for each beat passed.
std::string arrangerChordText(const SequenceData& d, const ArrangerBarSpan& s)
{
    // With a beat of 480 ticks, chords X at 0, Y at 240 and Z at 960 from the bar's start give
    // beats 0, 0 and 2. The text becomes "X", then "X Y", then "X Y,,Z".
    std::string out;
    std::int32_t beatOfLast = 0;
    const auto& ev = d.events();
    for (std::size_t i = arrangerFirstAt(d, s.start); i < ev.size() && ev[i].tick < s.end; ++i) {
        const Event& e = ev[i];
        // A negative d1 is no root, the same sign parseChord gives for text that names no chord,
        // so such an event has nothing to print.
        if (e.status != status::Chord || e.d1 < 0) continue;
        const std::int32_t beat = static_cast<std::int32_t>((e.tick - s.start) / s.beat);
        if (beat > beatOfLast) {
            out.append(static_cast<std::size_t>(beat - beatOfLast), ',');
            beatOfLast = beat;
        } else if (!out.empty() && out.back() != ',') {
            out += ' ';
        }
        out += names::chordName(e.d1, e.d2, e.d3);
    }
    return out;
}

struct ArrangerChordAt
{
    Ticks tick;
    names::Chord chord;
};

// Reads typed chords: "," moves to the next beat; blanks separate chords within a beat, which share it
// evenly. False with the offending word when a word names no chord.
bool arrangerParseChords(std::string_view text, const ArrangerBarSpan& s, std::vector<ArrangerChordAt>& out,
                         std::string& bad)
{
    std::int32_t beat = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // When no comma is left, find returns npos, and min turns that into the end of the text so
        // the last segment is handled like the others.
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        const std::string_view segment = text.substr(pos, comma - pos);
        std::vector<std::string_view> words;
        std::size_t w = 0;
        while (w < segment.size()) {
            while (w < segment.size() && (segment[w] == ' ' || segment[w] == '\t'))
                ++w;
            std::size_t e = w;
            while (e < segment.size() && segment[e] != ' ' && segment[e] != '\t')
                ++e;
            if (e > w) words.push_back(segment.substr(w, e - w));
            w = e;
        }
        // Segments beyond the bar's last beat are held on that beat. In a bar of four beats, a
        // fifth segment has beat 4, which is cut to 3, so its chords never leave the bar.
        const Ticks beatStart = s.start + static_cast<Ticks>(std::min(beat, s.beats - 1)) * s.beat;
        for (std::size_t k = 0; k < words.size(); ++k) {
            const names::Chord c = names::parseChord(words[k]);
            if (c.root < 0) {
                bad = std::string(words[k]);
                return false;
            }
            // Multiplying before dividing keeps the integer steps even: three words in a beat of
            // 480 start at 0, 160 and 320.
            out.push_back({beatStart + static_cast<Ticks>(k) * s.beat / static_cast<Ticks>(words.size()), c});
        }
        // The end is tested after the segment is read, so an empty text passes through once,
        // yields no chords and counts as success.
        if (comma >= text.size()) break;
        pos = comma + 1;
        ++beat;
    }
    return true;
}

} // namespace

extern "C" {

TQSEQ_API int32_t SmfGetArrangerBar(int32_t seqId, int32_t bar, int32_t* eventId, int32_t* styleEventId,
                                    int32_t* partEventId, int32_t* multiVoiceEventId, char* chords)
{
    ApiCall call("SmfGetArrangerBar");
    const SequenceData& d = store().dataOf(seqId);
    // Bars count from 1. A lower number is answered with zeros and an empty text, and still
    // returns 0.
    if (bar < 1) {
        putOut(eventId, 0);
        putOut(styleEventId, 0);
        putOut(partEventId, 0);
        putOut(multiVoiceEventId, 0);
        if (chords) copyOut(chords, kArrangerChordBuf, "");
        return 0;
    }
    const ArrangerBarSpan s = arrangerSpanOf(d, bar);
    const std::size_t first = arrangerFirstAt(d, s.start);
    // This search is not bounded by the bar's end: for an empty bar it gives the first event of a
    // later bar, or 0 when none follows. The three lookups below stay inside the bar.
    putOut(eventId, first < d.size() ? d.events()[first].id : 0);
    putOut(styleEventId, arrangerEventOfKind(d, s, status::Style));
    putOut(partEventId, arrangerEventOfKind(d, s, status::StylePart));
    putOut(multiVoiceEventId, arrangerEventOfKind(d, s, status::MultiVoice));
    if (chords) copyOut(chords, kArrangerChordBuf, arrangerChordText(d, s));
    return 0;
}

TQSEQ_API int32_t SmfSetArrangerBar(int32_t seqId, int32_t bar, int32_t styleChange, int32_t* styleEventId,
                                    const char* part, int32_t multiVoice, const char* chords)
{
    ApiCall call("SmfSetArrangerBar");
    if (bar < 1) {
        userError(call, "no bar " + std::to_string(bar));
        putOut(styleEventId, 0);
        return -1;
    }
    const SequenceData& before = store().peekOf(seqId);
    const ArrangerBarSpan s = arrangerSpanOf(before, bar);
    std::vector<ArrangerChordAt> typed;
    std::string bad;
    // The whole edit is refused before anything changes when the chords do not read.
    if (!arrangerParseChords(textArg(chords), s, typed, bad)) {
        userError(call, "\"" + bad + "\" is no chord");
        putOut(styleEventId, arrangerEventOfKind(before, s, status::Style));
        return -1;
    }
    // The existing style decides how many ids are needed, so it is looked up before the edit
    // begins.
    const EventId oldStyle = arrangerEventOfKind(before, s, status::Style);
    const std::string_view partText = textArg(part);
    // Counts one id for each event that may be added below, and must stay in step with the calls
    // to add. A new style, a part, a multi voice and two chords make 1 + 1 + 1 + 2 = 5. The part
    // "none" is counted too, though it adds no event.
    const std::size_t fresh = (styleChange == 1 && oldStyle == 0 ? 1 : 0) + (partText.empty() ? 0 : 1) +
                              (multiVoice >= -1 ? 1 : 0) + typed.size();
    const EventId firstId = fresh > 0 ? store().newEventIds(fresh) : 0;
    // Ids are reserved before beginEdit, so running out of them leaves the song as it was.
    if (fresh > 0 && firstId == 0) {
        userError(call, "no more event ids available");
        putOut(styleEventId, oldStyle);
        return -1;
    }
    EventId nextId = firstId;
    Sequence& sq = store().obtain(seqId);
    SequenceData& d = sq.beginEdit("Arranger bar");
    // The ids are gathered first and erased afterwards, because erasing changes the very list the
    // loop walks through.
    auto removeKind = [&](int kind) {
        std::vector<EventId> gone;
        const auto& ev = d.events();
        for (std::size_t i = arrangerFirstAt(d, s.start); i < ev.size() && ev[i].tick < s.end; ++i)
            if (ev[i].status == kind) gone.push_back(ev[i].id);
        for (EventId id : gone)
            d.erase(id);
    };
    // Takes the next id from the reserved block, which is used consecutively from firstId.
    auto add = [&](int kind, Ticks tick, std::int32_t d1, std::int32_t d2, std::int32_t d3, std::string text) {
        Event e;
        e.id = nextId++;
        e.tick = tick;
        e.status = kind;
        e.d1 = d1;
        e.d2 = d2;
        e.d3 = d3;
        e.text = std::move(text);
        d.insert(std::move(e));
    };
    EventId style = oldStyle;
    // -1 removes the style, 1 adds one only if the bar has none, and any other value leaves it
    // alone. The style variable follows along, so the caller gets the id that holds after the
    // edit.
    if (styleChange == -1) {
        removeKind(status::Style);
        style = 0;
    } else if (styleChange == 1 && oldStyle == 0) {
        // Read before add, which moves nextId on.
        style = nextId;
        add(status::Style, s.start, 0, 0, 0, std::string());
    }
    // An empty part text keeps the bar's part, while "none" removes it without a successor.
    if (!partText.empty()) {
        removeKind(status::StylePart);
        if (partText != "none")
            add(status::StylePart, s.start, 0, 0, 0, std::string(partText));
        else
            ++nextId; // the id stays unused
    }
    // Anything below -1 means leave the multi voice alone. -1 is itself stored as a value, and
    // numbers above 499 are cut, so 600 is stored as 499.
    if (multiVoice >= -1) {
        removeKind(status::MultiVoice);
        add(status::MultiVoice, s.start, std::clamp(multiVoice, -1, 499), 0, 0, std::string());
    }
    // Chords have no "leave alone" value: they are replaced on each call, and a text without
    // chords clears the bar's chords.
    removeKind(status::Chord);
    for (const ArrangerChordAt& c : typed)
        add(status::Chord, c.tick, c.chord.root, c.chord.type, c.chord.bass, std::string());
    sq.commit();
    putOut(styleEventId, style);
    return 0;
}

} // extern "C"
