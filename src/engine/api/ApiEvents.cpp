// Events: enumerate, read, write.

#include "engine/api/ApiSupport.h"
#include "engine/names/Chords.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace tq;
using namespace tq::api;

namespace {

// The event after `after` (0: the first) in time order, or nullptr.
const Event* nextEvent(const SequenceData& d, EventId after)
{
    // An id of 0 starts the walk at the front; an empty sequence has no first event, so front()
    // must not be reached.
    if (after == 0) return d.empty() ? nullptr : &d.events().front();
    const std::ptrdiff_t i = d.indexOf(after);
    // A negative index means the id is not in this sequence. The walk then ends instead of
    // starting over, just as it does after the last event, where i + 1 equals the size.
    if (i < 0 || static_cast<std::size_t>(i + 1) >= d.size()) return nullptr;
    return &d.events()[static_cast<std::size_t>(i + 1)];
}

// Looks an event up for the getters. An unknown id is reported here through unknownEvent, so
// callers only have to choose what to hand back for nullptr.
const Event* findEvent(const ApiCall& call, SeqId seq, EventId id)
{
    const Event* e = store().dataOf(seq).find(id);
    if (!e) unknownEvent(call, seq, id);
    return e;
}

// Applies a change to an existing event as one undo step. `change` returns false (with error) to refuse.
bool editEvent(const ApiCall& call, SeqId seq, EventId id, const char* description,
               const std::function<bool(Event&, const SequenceData&, std::string&)>& change)
{
    // Everything is read out before the edit begins (Sequence::peek).
    Sequence* s = store().find(seq);
    const Event* current = s ? s->peek().find(id) : nullptr;
    if (!current) {
        unknownEvent(call, seq, id);
        return false;
    }
    // The change works on a copy, so a refusal leaves the sequence as it was and opens no undo
    // step.
    Event changed = *current;
    std::string error;
    if (!change(changed, s->peek(), error)) {
        userError(call, error);
        return false;
    }
    // offVelocity is compared in addition to sameContent, so that a change to it alone still
    // counts. An edit that alters nothing succeeds without leaving an empty undo step.
    if (changed.sameContent(*current) && changed.offVelocity == current->offVelocity) return true; // nothing to record
    // From here on only the copy is used, not `current`, which points into the data about to be
    // edited.
    SequenceData& d = s->beginEdit(description);
    d.modify(id, [&](Event& e) { e = changed; });
    s->commit();
    return true;
}

// Fills a new event from the arguments of SmfAddEventNoPointer; false with a reason when refused.
bool buildEvent(Event& e, const SequenceData& d, int32_t status, int32_t v1, int32_t v2, int32_t v3,
                std::string_view text, std::string& error)
{
    // Checked before any field is set, because the branches below all depend on a known kind.
    if (!isValidStatus(status)) {
        error = "unknown event status " + std::to_string(status);
        return false;
    }
    e.status = status;
    e.d1 = v1;
    e.d2 = v2;
    e.d3 = v3;
    const int k = kindOf(status);
    // A note takes its pitch and velocity from v1 and v2, but v3 is dropped. The arguments carry
    // no length, so it gets one beat of a 4th at the sequence's division.
    if (k == status::NoteOn) {
        e.d3 = 0;
        e.length = TimeMap::beatTicksFor(d.division(), 4);
    } else if (k == status::SysEx) {
        // Text that parses to no bytes at all is refused too, so a system exclusive event is never
        // built empty here.
        std::string bytes;
        if (!parseHex(text, bytes) || bytes.empty()) {
            error = "\"" + std::string(text) + "\" is no list of hexadecimal bytes";
            return false;
        }
        e.text = std::move(bytes);
    } else if (k == status::Chord) {
        // A chord text takes precedence over the three numbers; with an empty text the numbers set
        // above stay in place.
        if (!text.empty()) {
            const names::Chord c = names::parseChord(text);
            // A name that cannot be parsed is not refused: it is stored as root -1, type 0, bass
            // -1, which stands for no chord.
            e.d1 = c.root < 0 ? -1 : c.root;
            e.d2 = c.root < 0 ? 0 : c.type;
            e.d3 = c.root < 0 ? -1 : c.bass;
        }
    } else if (k == status::MultiVoice) {
        // A numeric text selects the voice by number, limited to -1..499, so "700" becomes 499.
        // With an empty text d1 keeps v1.
        std::int32_t v = 0;
        if (!text.empty() && parseInt(text, v))
            e.d1 = std::clamp(v, -1, 499);
        else
            e.text = std::string(text); // a voice name as stored in a file
    } else if (k == status::TimeSignature) {
        // The denominator is given as itself and not as a power of two: 6/8 arrives as v1 = 6, v2
        // = 8, while 4/3 is refused.
        if (v1 < 1 || v1 > 32 || !(v2 == 1 || v2 == 2 || v2 == 4 || v2 == 8 || v2 == 16 || v2 == 32)) {
            error = "invalid time signature " + std::to_string(v1) + "/" + std::to_string(v2);
            return false;
        }
        // A v3 of zero or less means not given and becomes 24. offVelocity serves as a further
        // value of a time signature and is fixed at 8 here.
        e.d3 = v3 > 0 ? v3 : 24;
        e.offVelocity = 8;
    } else if (k == status::Tempo) {
        // The upper limit is what the three data bytes of a MIDI file tempo event can hold. 120
        // beats per minute is 500000.
        if (v1 <= 0 || v1 > 0xFFFFFF) {
            error = "invalid tempo " + std::to_string(v1) + " microseconds per quarter note";
            return false;
        }
    } else {
        // The remaining kinds, channel messages as well as texts, keep v1 to v3 and the text as
        // given.
        e.text = std::string(text);
    }
    return true;
}

// Adds an event as one undo step; returns its id or -1.
EventId addEvent(const ApiCall& call, SeqId seq, Event e, const char* description)
{
    // The id is drawn before the sequence is obtained, so running out of ids (0) leaves the song
    // unedited.
    const EventId id = store().newEventId();
    if (id == 0) {
        userError(call, "no more event ids available");
        return -1;
    }
    e.id = id;
    // insertEvent receives the description and makes the undo step itself, hence no beginEdit and
    // commit around it.
    store().obtain(seq).insertEvent(description, std::move(e));
    return id;
}

// The default event kind of an event-list type filter row.
int kindForFilterRow(int row)
{
    // Rows outside the list, negative ones included, fall through to a note.
    switch (row) {
    case 2:
        return status::Controller;
    case 3:
        return status::Program;
    case 4:
        return status::PitchWheel;
    case 5:
        return status::Tempo;
    case 6:
        return status::SysEx;
    case 7:
        return status::Text;
    case 8:
        return status::Chord;
    case 9:
        return status::StylePart;
    case 10:
        return status::MultiVoice;
    default:
        return status::NoteOn; // 0 all, 1 notes
    }
}

void writeScrollText(char* text, const std::string& value)
{
    // The caller's buffer must hold kScrollBuf bytes, the same limit SmfEventValueScroll uses when
    // it reads the field.
    copyOut(text, kScrollBuf, value);
}

// value + delta within lo..hi, without overflow.
std::int32_t stepped(std::int32_t value, std::int32_t delta, std::int32_t lo, std::int32_t hi)
{
    // The sum is formed in 64 bits and clamped before it is narrowed, so 2147483647 + 1 gives hi
    // instead of wrapping round. lo must not exceed hi.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(value) + delta, lo, hi));
}

std::string positionParts(std::int32_t a, std::int32_t b, std::int32_t c)
{
    char buf[48];
    // 3, 2, 120 becomes "3:02:0120". Three numbers of at most 11 characters, two colons and the
    // terminator need 36 bytes, so the buffer cannot cut the text.
    std::snprintf(buf, sizeof buf, "%d:%02d:%04d", a, b, c);
    return buf;
}

} // namespace

extern "C" {

TQSEQ_API int32_t SmfGetNextEventId(int32_t seqId, int32_t eventId)
{
    ApiCall call("SmfGetNextEventId");
    // 0 is both the start value and the end mark: a caller passes 0, then each id it got, until 0
    // comes back. An unknown id ends the walk as well.
    const Event* e = nextEvent(store().dataOf(seqId), eventId);
    return e ? e->id : 0;
}

TQSEQ_API int32_t SmfGetNextEvent(int32_t seqId, int32_t* eventId, int32_t* tick, int32_t* status, int32_t* data1,
                                  int32_t* data2, int32_t* data3)
{
    ApiCall call("SmfGetNextEvent");
    if (!call.require(eventId, "eventId")) return 0;
    // *eventId is the cursor: it is read as the event to continue after and overwritten with the
    // one found.
    const Event* e = nextEvent(store().dataOf(seqId), *eventId);
    // At the end the cursor is 0 again, so a further call would begin at the first event; the
    // caller has to stop on the return value. The other outputs are left untouched.
    if (!e) {
        *eventId = 0;
        return 0;
    }
    *eventId = e->id;
    // Each of these outputs is optional and may be null.
    if (tick) *tick = e->tick;
    if (status) *status = e->status;
    if (data1) *data1 = e->d1;
    if (data2) *data2 = e->d2;
    if (data3) *data3 = e->d3;
    return e->id;
}

TQSEQ_API int32_t SmfFindNextEvent(int32_t seqId, int32_t eventId, int32_t status)
{
    ApiCall call("SmfFindNextEvent");
    const SequenceData& d = store().dataOf(seqId);
    std::size_t from = 0;
    if (eventId != 0) {
        const std::ptrdiff_t i = d.indexOf(eventId);
        // An id that is not found gives no match; falling back to index 0 would send a search loop
        // round again.
        if (i < 0) return 0;
        from = static_cast<std::size_t>(i) + 1;
    }
    const auto& events = d.events();
    // The whole status is compared, channel included: a search for 176 (controller on channel 1)
    // passes over 177 (channel 2).
    for (std::size_t i = from; i < d.size(); ++i)
        if (events[i].status == status) return events[i].id;
    return 0;
}

// Collects in one pass what a player needs to start at atTick. Each of 16 rows in `out` holds nine
// values: a count of events in countFrom..countTo, the id of the program change in force, then the
// ids of the seven chased controllers. Returns the id of the last event before atTick.
TQSEQ_API int32_t SmfChaseChannels(int32_t seqId, int32_t atTick, int32_t countFrom, int32_t countTo,
                                   const int32_t* countMap, const int32_t* stateMap, int32_t* out)
{
    ApiCall call("SmfChaseChannels");
    if (!call.require(out, "out")) return 0;
    constexpr int kValues = 9;
    // `out` must have room for 16 * 9 = 144 values. They are cleared before the early return
    // below, so 0 reads as none even for an empty sequence.
    std::fill(out, out + 16 * kValues, 0);
    const SequenceData& d = store().dataOf(seqId);
    if (d.empty()) return 0;
    // A null map leaves channels as they are. Otherwise the map needs 16 entries, and an entry
    // outside 0..15 drops that channel's events.
    auto mapped = [](const int32_t* map, int32_t ch) { return map ? map[ch] : ch; };
    // The slot of a controller among a channel's values; 0 for one that is not chased.
    auto controllerSlot = [](int32_t controller) {
        switch (controller) {
        case 0:
            return 2;
        case 32:
            return 3;
        case 1:
            return 4;
        case 7:
            return 5;
        case 10:
            return 6;
        case 91:
            return 7;
        case 93:
            return 8;
        default:
            return 0;
        }
    };
    // Preset with the first event, so a valid id is returned even when nothing lies before atTick.
    int32_t before = d.events().front().id;
    for (const Event& e : d.events()) {
        // Strictly before atTick, whereas the state further down also takes in events exactly at
        // atTick.
        if (e.tick < atTick) before = e.id;
        const int32_t st = e.status;
        if (st < 128) continue;
        const int32_t ch = st % 16;
        // 128 to 143 are note offs; a note on (144 to 159) with velocity 0 means the same in MIDI,
        // so neither is counted.
        const bool noteOff = st <= 143 || (st <= 159 && e.d2 == 0);
        // The range is half open, so an event on the border of two adjoining ranges is counted
        // once.
        if (!noteOff && countFrom <= e.tick && e.tick < countTo) {
            const int32_t c = mapped(countMap, ch);
            if (c >= 0 && c < 16) ++out[kValues * c];
        }
        // Only controllers (176 to 191) and program changes (192 to 207) carry state. The loop
        // goes on past atTick because the counting range may lie later.
        if (e.tick > atTick || st < 176 || st > 207) continue;
        const int32_t c = mapped(stateMap, ch);
        if (c < 0 || c >= 16) continue;
        const int slot = st >= 192 ? 1 : controllerSlot(e.d1);
        // Events come in time order, so a later one overwrites an earlier one and the last up to
        // atTick remains. Controller 7 on row 2 goes to 9 * 2 + 5 = 23.
        if (slot > 0) out[kValues * c + slot] = e.id;
    }
    return before;
}

// Returns text, lyric, marker and chord events page by page. The values lie one behind the other
// in `text`, each with its terminator. The caller passes lastId back as afterId until lastId is 0.
TQSEQ_API int32_t SmfGetTextEvents(int32_t seqId, int32_t afterId, int32_t maxEvents, int32_t* ids, int32_t* ticks,
                                   int32_t* statuses, char* text, int32_t textSize, int32_t* lastId)
{
    ApiCall call("SmfGetTextEvents");
    if (!call.require(lastId, "lastId")) return 0;
    *lastId = 0;
    if (!call.require(ids, "ids") || !call.require(ticks, "ticks") || !call.require(statuses, "statuses") ||
        !call.require(text, "text buffer"))
        return 0;
    // With room for one full value the first event found on a page is sure to fit. Otherwise a
    // page could come back empty with lastId set, and the caller would never get further.
    if (maxEvents <= 0 || textSize < int32_t(kValue1Buf)) {
        userError(call, "SmfGetTextEvents needs room for one event and a text buffer of " + std::to_string(kValue1Buf) +
                            " bytes at least");
        return 0;
    }
    const SequenceData& d = store().dataOf(seqId);
    std::size_t i = 0;
    if (afterId != 0) {
        const std::ptrdiff_t at = d.indexOf(afterId);
        // *lastId is still 0 here, so an unknown afterId ends the paging.
        if (at < 0) return 0;
        i = std::size_t(at) + 1;
    }
    const std::vector<Event>& events = d.events();
    int32_t written = 0;
    std::size_t used = 0;
    // When the loop breaks off, i stands on the first event that did not fit. The event before it
    // becomes lastId, whatever its kind, so the next page resumes exactly at i.
    for (; i < events.size(); ++i) {
        const Event& e = events[i];
        const int k = kindOf(e.status);
        if (k != status::Text && k != status::Lyric && k != status::Marker && k != status::Chord) continue;
        // Tested after the kind filter: if only other kinds follow a full page, the loop runs to
        // the end and lastId becomes 0, which spares the caller an empty page.
        if (written == maxEvents) break;
        std::string value = value1Text(e);
        // The caller separates the values by their terminators, so a zero byte inside a value
        // would shift all the texts after it.
        if (const std::size_t nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
        // Counts the value as copyOut will cut it, plus its terminator. With 10 bytes used, a
        // value of 5 characters needs a textSize of at least 16.
        if (used + std::min(value.size(), kValue1Buf - 1) + 1 > std::size_t(textSize)) break;
        const std::int32_t length = copyOut(text + used, kValue1Buf, value);
        ids[written] = e.id;
        ticks[written] = e.tick;
        statuses[written] = e.status;
        used += std::size_t(length) + 1;
        ++written;
    }
    *lastId = i < events.size() && i > 0 ? events[i - 1].id : 0;
    return written;
}

TQSEQ_API int32_t SmfGetEventStatus(int32_t seqId, int32_t eventId)
{
    ApiCall call("SmfGetEventStatus");
    const Event* e = findEvent(call, seqId, eventId);
    return e ? e->status : 0;
}

TQSEQ_API int32_t SmfGetEventTicks(int32_t seqId, int32_t eventId)
{
    ApiCall call("SmfGetEventTicks");
    const Event* e = findEvent(call, seqId, eventId);
    // 0 is also a valid tick, so the return value alone does not tell an unknown event from one at
    // the start.
    return e ? e->tick : 0;
}

TQSEQ_API int32_t SmfGetEventValue1(int32_t seqId, int32_t* eventId, char* buf)
{
    ApiCall call("SmfGetEventValue1");
    if (!call.require(eventId, "eventId") || !call.require(buf, "value buffer")) return 0;
    const Event* e = findEvent(call, seqId, *eventId);
    // The return value is 0 in both cases; an unknown event shows by *eventId turning -1 and the
    // buffer being emptied.
    if (!e) {
        *eventId = -1;
        copyOut(buf, kValue1Buf, "");
        return 0;
    }
    copyOut(buf, kValue1Buf, value1Text(*e));
    return 0;
}

TQSEQ_API int32_t SmfGetEventValue2(int32_t seqId, int32_t eventId, char* buf)
{
    ApiCall call("SmfGetEventValue2");
    if (!call.require(buf, "value buffer")) return 0;
    const Event* e = findEvent(call, seqId, eventId);
    // The id comes by value and cannot be set to -1, so an unknown event yields an empty text
    // instead.
    copyOut(buf, kValue2Buf, e ? value2Text(*e) : std::string());
    return 0;
}

TQSEQ_API int32_t SmfGetEventString(int32_t seqId, int32_t eventId, char* buf)
{
    ApiCall call("SmfGetEventString");
    if (!call.require(buf, "text buffer")) return 0;
    const Event* e = findEvent(call, seqId, eventId);
    // Gives the stored text without the formatting of value1Text; for system exclusive events that
    // is the bytes themselves, not hexadecimal digits.
    copyOut(buf, kStringBuf, e ? e->text.str() : std::string());
    return 0;
}

TQSEQ_API int32_t SmfGetEventDB(int32_t seqId, int32_t* eventId, int32_t* data1, int32_t* data2, int32_t* data3)
{
    ApiCall call("SmfGetEventDB");
    if (!call.require(eventId, "eventId")) return 0;
    const Event* e = findEvent(call, seqId, *eventId);
    // An unknown event is marked by *eventId alone; the data outputs keep what the caller had in
    // them.
    if (!e) {
        *eventId = -1;
        return 0;
    }
    if (data1) *data1 = e->d1;
    if (data2) *data2 = e->d2;
    if (data3) *data3 = e->d3;
    return 0;
}

TQSEQ_API int32_t SmfGetEventTimeA(int32_t seqId, int32_t eventId, char* buf)
{
    ApiCall call("SmfGetEventTimeA");
    if (!call.require(buf, "time buffer")) return 0;
    // The sequence data is kept at hand instead of using findEvent, because its time map is needed
    // to turn the tick into bar, beat and tick.
    const SequenceData& d = store().dataOf(seqId);
    const Event* e = d.find(eventId);
    if (!e) {
        unknownEvent(call, seqId, eventId);
        copyOut(buf, kTimeBuf, "");
        return 0;
    }
    copyOut(buf, kTimeBuf, d.timeMap().positionText(e->tick));
    return 0;
}

TQSEQ_API int32_t SmfGetEventNoteLengthA(int32_t seqId, int32_t eventId, char* buf)
{
    ApiCall call("SmfGetEventNoteLengthA");
    if (!call.require(buf, "length buffer")) return 0;
    const SequenceData& d = store().dataOf(seqId);
    const Event* e = d.find(eventId);
    if (!e) {
        unknownEvent(call, seqId, eventId);
        copyOut(buf, kTimeBuf, "");
        return 0;
    }
    // The start tick goes in along with the length, since the meter there decides how many ticks
    // make a bar or beat. Events other than notes show a length of zero.
    copyOut(buf, kTimeBuf, d.timeMap().lengthText(e->tick, isNote(e->status) ? e->length : 0));
    return 0;
}

TQSEQ_API int32_t SmfGetPatchMsbLsb(int32_t seqId, int32_t eventId, int32_t* program, int32_t* msb, int32_t* lsb)
{
    ApiCall call("SmfGetPatchMsbLsb");
    const SequenceData& d = store().dataOf(seqId);
    const Event* p = d.find(eventId);
    if (!p || kindOf(p->status) != status::Program) {
        if (!p)
            unknownEvent(call, seqId, eventId);
        else
            logLine(kLogError, "SmfGetPatchMsbLsb: event " + std::to_string(eventId) + " is no program change");
        // Only the bank outputs are set to -1 on failure; *program is left as it was.
        if (msb) *msb = -1;
        if (lsb) *lsb = -1;
        return 0;
    }
    // -1 remains when the channel has no such bank select up to the program change.
    int32_t foundMsb = -1, foundLsb = -1;
    const int bankStatus = status::Controller + channelOf(p->status);
    for (const Event& e : d.events()) {
        // Relies on the events being in time order. Bank selects on the same tick still count,
        // even if they are sorted behind the program change; the last one found wins.
        if (e.tick > p->tick) break;
        if (e.status != bankStatus) continue;
        if (e.d1 == 0)
            foundMsb = e.d2;
        else if (e.d1 == 32)
            foundLsb = e.d2;
    }
    if (program) *program = p->d1;
    if (msb) *msb = foundMsb;
    if (lsb) *lsb = foundLsb;
    return 0;
}

TQSEQ_API int32_t SmfAddEventNoPointer(int32_t seqId, int32_t tick, int32_t status, int32_t value1, int32_t value2,
                                       int32_t value3, const char* text)
{
    ApiCall call("SmfAddEventNoPointer");
    // Refused before anything is built, so no event id is used up.
    if (tick < 0) {
        userError(call, "an event cannot lie before the start (tick " + std::to_string(tick) + ")");
        return -1;
    }
    Event e;
    e.tick = tick;
    std::string error;
    // buildEvent only reads values out (the division) before the edit.
    if (!buildEvent(e, store().peekOf(seqId), status, value1, value2, value3, textArg(text), error)) {
        userError(call, error);
        return -1;
    }
    return addEvent(call, seqId, std::move(e), "Add event");
}

TQSEQ_API int32_t SmfInsertEvent(int32_t seqId, int32_t atEventId, int32_t typeFilterRow, int32_t channelFilterRow,
                                 int32_t /*zero*/)
{
    ApiCall call("SmfInsertEvent");
    const SequenceData& d = store().dataOf(seqId);
    const Event* at = d.find(atEventId);
    Event e;
    // An unknown atEventId is no error here: the new event goes to the start of the song.
    e.tick = at ? at->tick : 0;
    // Row 0 and rows above 16 name no single channel and give channel 0; rows 1 to 16 become 0 to
    // 15.
    const int channel = channelFilterRow >= 1 && channelFilterRow <= 16 ? channelFilterRow - 1 : 0;
    makeDefault(e, kindForFilterRow(typeFilterRow), channel, d.division());
    // Has to follow makeDefault, which fills in the values of the kind. A tempo starts out with
    // the initial tempo of the song.
    if (e.status == status::Tempo) e.d1 = d.initialTempoUs();
    if (e.status == status::StylePart) e.text = "Main A";
    return addEvent(call, seqId, std::move(e), "Insert event");
}

TQSEQ_API int32_t SmfDeleteEvent(int32_t seqId, int32_t* eventId)
{
    ApiCall call("SmfDeleteEvent");
    if (!call.require(eventId, "eventId")) return 0;
    Sequence* s = store().find(seqId);
    // Checked before beginEdit, so an unknown id leaves no undo step. It also stays in *eventId,
    // which becomes -1 only after a deletion.
    if (!s || !s->peek().find(*eventId)) {
        unknownEvent(call, seqId, *eventId);
        return 0;
    }
    SequenceData& d = s->beginEdit("Delete event");
    d.erase(*eventId);
    s->commit();
    *eventId = -1;
    return 0;
}

TQSEQ_API int32_t SmfSetEventDB(int32_t seqId, int32_t eventId, int32_t data1, int32_t data2, int32_t data3)
{
    ApiCall call("SmfSetEventDB");
    editEvent(call, seqId, eventId, "Edit event", [&](Event& e, const SequenceData&, std::string& error) {
        // The same limits as in buildEvent, so an edit cannot bring in a time signature that
        // adding would refuse. Other kinds take the three values as given.
        if (e.status == status::TimeSignature &&
            (data1 < 1 || data1 > 32 ||
             !(data2 == 1 || data2 == 2 || data2 == 4 || data2 == 8 || data2 == 16 || data2 == 32))) {
            error = "invalid time signature " + std::to_string(data1) + "/" + std::to_string(data2);
            return false;
        }
        e.d1 = data1;
        e.d2 = data2;
        e.d3 = data3;
        return true;
    });
    return 0;
}

TQSEQ_API int32_t SmfSetEventValue1(int32_t seqId, int32_t eventId, const char* text)
{
    ApiCall call("SmfSetEventValue1");
    // setValue1 reads the text according to the event's kind; when it returns false, editEvent
    // reports its reason and drops the copy.
    editEvent(call, seqId, eventId, "Edit event",
              [&](Event& e, const SequenceData&, std::string& error) { return setValue1(e, textArg(text), error); });
    return 0;
}

TQSEQ_API int32_t SmfSetEventValue2(int32_t seqId, int32_t eventId, const char* text)
{
    ApiCall call("SmfSetEventValue2");
    editEvent(call, seqId, eventId, "Edit event",
              [&](Event& e, const SequenceData&, std::string& error) { return setValue2(e, textArg(text), error); });
    return 0;
}

TQSEQ_API int32_t SmfSetEventTicks(int32_t seqId, int32_t* eventId, const char* timeText)
{
    ApiCall call("SmfSetEventTicks");
    if (!call.require(eventId, "eventId")) return 0;
    // Tested ahead of editEvent, whose false result does not tell an unknown event from a refused
    // text. *eventId may turn -1 only for the former.
    if (!store().dataOf(seqId).find(*eventId)) {
        unknownEvent(call, seqId, *eventId);
        *eventId = -1;
        return 0;
    }
    editEvent(call, seqId, *eventId, "Edit event", [&](Event& e, const SequenceData& d, std::string& error) {
        std::int32_t bar = 0, beat = 0, tick = 0;
        // Bars and beats count from 1, so a bare "12" must mean beat 1 of bar 12 and not the
        // preset beat 0.
        bool hadBeat = false;
        const std::string t(textArg(timeText));
        if (!parseTimeParts(t, bar, beat, tick, &hadBeat) || tick < 0) {
            error = "\"" + t + "\" is no position such as 12:3:240";
            return false;
        }
        e.tick = d.timeMap().ticksOf(bar, hadBeat ? beat : 1, tick);
        return true;
    });
    return 0;
}

TQSEQ_API int32_t SmfSetEventChannel(int32_t seqId, int32_t eventId, const char* channelText)
{
    ApiCall call("SmfSetEventChannel");
    editEvent(call, seqId, eventId, "Edit event", [&](Event& e, const SequenceData&, std::string& error) {
        if (!isChannelStatus(e.status)) return true; // only channel messages have a channel
        std::int32_t ch = 0;
        if (!parseInt(textArg(channelText), ch)) {
            error = "\"" + std::string(textArg(channelText)) + "\" is no channel 1 to 16";
            return false;
        }
        // Numbers out of range are limited, not refused: "20" sets channel 16. The channel is
        // stored from 0 in the status, so a controller on channel 10 is 176 + 9 = 185.
        e.status = kindOf(e.status) + std::clamp(ch, 1, 16) - 1;
        return true;
    });
    return 0;
}

TQSEQ_API int32_t SmfSetEventLength(int32_t seqId, int32_t eventId, const char* lengthText)
{
    ApiCall call("SmfSetEventLength");
    editEvent(call, seqId, eventId, "Edit event", [&](Event& e, const SequenceData& d, std::string& error) {
        if (!isNote(e.status)) return true; // only notes have a length
        std::int32_t bars = 0, beats = 0, ticks = 0;
        const std::string t(textArg(lengthText));
        if (!parseTimeParts(t, bars, beats, ticks) || bars < 0 || beats < 0 || ticks < 0) {
            error = "\"" + t + "\" is no length such as 0:1:0";
            return false;
        }
        // Bars and beats are converted with the meter at the note's start, so the same text can
        // mean different tick counts in 3/4 and 4/4.
        e.length = d.timeMap().lengthFromParts(e.tick, bars, beats, ticks);
        return true;
    });
    return 0;
}

TQSEQ_API int32_t SmfSetEventType(int32_t seqId, int32_t eventId, int32_t status, int32_t channel)
{
    ApiCall call("SmfSetEventType");
    editEvent(call, seqId, eventId, "Edit event", [&](Event& e, const SequenceData& d, std::string& error) {
        // A channel contained in the status is stripped; the channel argument decides.
        const int kind = isChannelStatus(status) ? kindOf(status) : status;
        if (!isValidStatus(kind)) {
            error = "unknown event kind " + std::to_string(status);
            return false;
        }
        // A channel outside 1 to 16 means keep the present one, so it does not count as a change.
        if (kindOf(e.status) == kind &&
            (!isChannelStatus(kind) || channel < 1 || channel > 16 || channelOf(e.status) == channel - 1))
            return true; // same kind: keep the values
        // Reached when the kind or the channel differs; makeDefault then replaces the values, also
        // when just the channel is new.
        const int ch = channel >= 1 && channel <= 16 ? channel - 1 : channelOf(e.status);
        makeDefault(e, kind, ch, d.division());
        if (kind == status::Tempo) e.d1 = d.initialTempoUs();
        return true;
    });
    return 0;
}

// Changes a program change together with its bank selects in one undo step. For msb and lsb alike,
// a negative value removes the bank select, any other value updates it or inserts one where none
// exists.
TQSEQ_API int32_t SmfSetPatchMsbLsb(int32_t seqId, int32_t eventId, int32_t program, int32_t msb, int32_t lsb)
{
    ApiCall call("SmfSetPatchMsbLsb");
    Sequence* s = store().find(seqId);
    const Event* p = s ? s->data().find(eventId) : nullptr;
    if (!p) {
        unknownEvent(call, seqId, eventId);
        return 0;
    }
    if (kindOf(p->status) != status::Program) {
        logLine(kLogError, "SmfSetPatchMsbLsb: event " + std::to_string(eventId) + " is no program change");
        return 0;
    }
    // Copied out because p points into data that the edit below changes.
    const Event programEvent = *p;
    const int bankStatus = status::Controller + channelOf(programEvent.status);
    SequenceData& d = s->beginEdit("Edit event");
    // The bank selects at the program change's tick and channel.
    std::vector<EventId> banks[2];
    // The ids are collected first, since erasing or modifying events while walking over them would
    // upset the loop.
    for (const Event& e : d.events())
        if (e.tick == programEvent.tick && e.status == bankStatus && (e.d1 == 0 || e.d1 == 32))
            banks[e.d1 == 0 ? 0 : 1].push_back(e.id);
    bool added = false;
    const int32_t values[2] = {msb, lsb};
    for (int b = 0; b < 2; ++b) {
        const int controller = b == 0 ? 0 : 32;
        if (values[b] < 0) {
            for (EventId id : banks[b])
                d.erase(id);
        } else if (!banks[b].empty()) {
            // If several bank selects share the tick, all get the same value, so it does not
            // matter which of them comes last.
            for (EventId id : banks[b])
                d.modify(id, [&](Event& e) { e.d2 = std::min(values[b], 127); });
        } else {
            const EventId id = store().newEventId();
            if (id == 0) continue;
            Event e;
            e.id = id;
            e.tick = programEvent.tick;
            e.status = bankStatus;
            e.d1 = controller;
            e.d2 = std::min(values[b], 127);
            d.insert(std::move(e));
            added = true;
        }
    }
    Event changed = programEvent;
    changed.d1 = std::clamp(program, 0, 127);
    // Taken out and inserted again, not modified, so that its place within the tick can be decided
    // anew. MIDI applies a bank select at the next program change, so new ones must come first;
    // with none added, the old serial keeps the old place.
    d.erase(eventId);
    if (added) changed.serial = 0; // after the new bank selects
    d.insert(std::move(changed));
    s->commit();
    return 0;
}

// Steps the value shown in an edit field by delta and writes the new text back into the field. The
// sequence itself is only read. For times and lengths, part 1, 2 or 3 picks bar, beat or tick.
TQSEQ_API int32_t SmfEventValueScroll(int32_t seqId, int32_t eventId, int32_t field, int32_t part, int32_t delta,
                                      char* text)
{
    ApiCall call("SmfEventValueScroll");
    if (!call.require(text, "field text")) return 0;
    // Reads at most kScrollBuf bytes, so a field without a terminator is not read beyond its size.
    const std::string current(text, strnlen(text, kScrollBuf));
    // Keeps small sums such as i + delta and c.root + delta far from overflow.
    delta = std::clamp(delta, -1000000, 1000000);
    const SequenceData& d = store().dataOf(seqId);
    const Event* e = d.find(eventId);
    if (!e) {
        unknownEvent(call, seqId, eventId);
        return 0;
    }
    const TimeMap& map = d.timeMap();
    switch (field) {
    case 0: { // type
        // The order of this list is the order in which scrolling steps through the types.
        static const int kinds[] = {status::NoteOn,
                                    status::KeyAftertouch,
                                    status::Controller,
                                    status::Program,
                                    status::ChannelAftertouch,
                                    status::PitchWheel,
                                    status::Text,
                                    status::Copyright,
                                    status::Lyric,
                                    status::Marker,
                                    status::Tempo,
                                    status::TimeSignature,
                                    status::SysEx,
                                    status::Chord,
                                    status::Style,
                                    status::StylePart,
                                    status::MultiVoice,
                                    status::Melody,
                                    status::NoteGenerator};
        const int n = static_cast<int>(std::size(kinds));
        int kind = kindForName(current);
        // A field text that names no kind falls back to the kind of the event.
        if (kind == 0) kind = kindOf(e->status);
        int i = static_cast<int>(std::find(kinds, kinds + n, kind) - kinds);
        if (i == n) i = 0;
        // Scrolling stops at both ends and does not wrap: with 19 kinds, index 18 plus 1 stays 18.
        i = std::clamp(i + delta, 0, n - 1);
        writeScrollText(text, kindName(kinds[i]));
        break;
    }
    case 1:   // time
    case 5: { // length
        std::int32_t a = 0, b = 0, c = 0;
        // An unreadable time leaves the field text as it is.
        if (!parseTimeParts(current, a, b, c)) break;
        if (field == 1) {
            if (part == 1) a += delta;
            // The bar is settled first because its meter sets the limits for beat and tick.
            a = std::max(a, 1);
            const Meter& m = map.meterOfBar(a);
            if (part == 2) b += delta;
            if (part == 3) c += delta;
            // There is no carry into the next part: in 4/4, beat 4 plus 1 stays 4. The limit of
            // 9999 fits the four digits of positionParts.
            b = std::clamp(b, 1, m.numerator);
            c = std::clamp(c, 0, std::min(m.beatTicks - 1, 9999));
        } else {
            // A length is measured in the meter at the event, and its bars and beats count from 0,
            // so 4/4 allows beats 0 to 3.
            const Meter& m = map.meterAt(e->tick);
            if (part == 1) a += delta;
            if (part == 2) b += delta;
            if (part == 3) c += delta;
            a = std::max(a, 0);
            b = std::clamp(b, 0, m.numerator - 1);
            c = std::clamp(c, 0, std::min(m.beatTicks - 1, 9999));
        }
        writeScrollText(text, positionParts(a, b, c));
        break;
    }
    case 2: { // channel
        // Preset with the event's own channel for a field that holds no number.
        std::int32_t ch = channelOf(e->status) + 1;
        parseInt(current, ch);
        writeScrollText(text, std::to_string(stepped(ch, delta, 1, 16)));
        break;
    }
    case 3: { // value 1
        const int k = kindOf(e->status);
        ValueRange r{};
        if (k == status::Chord) {
            names::Chord c = names::parseChord(current);
            // If the field holds no chord, the event's own is used, with root and type brought
            // into range first.
            if (c.root < 0) c = {std::max(e->d1, 0), std::clamp(e->d2, 0, names::kChordTypeCount - 1), e->d3};
            // Only the root moves, and it wraps round the 12 semitones: root 0 and delta -1 give
            // (-1 + 12) % 12 = 11. The second % brings sums from 12 up back into range.
            writeScrollText(text, chordText(((c.root + delta) % 12 + 12) % 12, c.type, c.bass));
        } else if (k == status::TimeSignature) {
            std::int32_t num = e->d1;
            const std::size_t slash = current.find('/');
            std::int32_t den = e->d2;
            if (slash != std::string::npos) {
                parseInt(std::string_view(current).substr(0, slash), num);
                parseInt(std::string_view(current).substr(slash + 1), den);
            }
            // Only the numerator is stepped; the denominator is written back as read.
            writeScrollText(text, std::to_string(stepped(num, delta, 1, 32)) + "/" + std::to_string(den));
        } else if (value1Range(e->status, r)) {
            // The field shows a tempo in beats per minute while d1 holds microseconds, so the
            // preset has to be converted.
            std::int32_t v = k == status::Tempo ? bpmFromUs(e->d1) : e->d1;
            parseInt(current, v);
            writeScrollText(text, std::to_string(stepped(v, delta, r.min, r.max)));
        }
        break;
    }
    case 4: { // value 2
        ValueRange r{};
        // Kinds without a second value have no range, and their field text stays as it is.
        if (!value2Range(e->status, r)) break;
        std::int32_t v = e->d2;
        parseInt(current, v);
        writeScrollText(text, std::to_string(stepped(v, delta, r.min, r.max)));
        break;
    }
    default:
        break;
    }
    return 0;
}

} // extern "C"
