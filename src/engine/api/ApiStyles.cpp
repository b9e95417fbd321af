// Styles: loading and saving style files, track settings, variations, the style editor's state.

#include "engine/api/ApiSupport.h"
#include "engine/play/Playback.h"
#include "engine/ports/MidiPorts.h"
#include "engine/style/ControlData.h"
#include "engine/style/LiveArranger.h"
#include "engine/style/StyleFile.h"
#include "engine/style/StyleRegistry.h"
#include "engine/style/StyleUndo.h"
#include "engine/style/Transposer.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <unordered_set>

using namespace tq;
using namespace tq::api;
using namespace tq::style;

namespace {

// Keeps styles in numbered slots and edits them for C callers. A style has two halves: variations
// and track settings in the registry's Style, and events in a sequence of its own, where bar 0 is
// the control area (part 0) and the variations follow end to end. In that sequence an event's
// channel is its track number; destChan tells where the track sounds. Length and order changes go
// through rebuild, other event edits through beginStyleEdit, assign and commit. StyleSavePrepare
// must precede StyleSaveGetBuffer, and StyleExtractTrack must precede StyleInsertTrack.
inline constexpr std::size_t kNameBuf = 32;
inline constexpr std::int32_t kLiveWindow = 4; // SetWindow code of the live window

// Slot 3 has its events in sequence 103. songStyleOf in ApiStyleLookup.h adds the same 100 by
// itself, so the two must change together.
SeqId seqOf(std::int32_t styleId)
{
    return 100 + styleId;
}

// Checks the range only, both ends included. Whether a style is loaded in the slot is for
// registry().find to say.
bool validId(std::int32_t id)
{
    return id >= 0 && id <= kMaxStyleId;
}

// The range is checked before the lookup, so special ids such as -1 do not reach the registry. A
// null result has already been logged under the calling function's name.
Style* styleOrLog(const ApiCall& call, std::int32_t id)
{
    Style* s = validId(id) ? registry().find(id) : nullptr;
    if (!s) logLine(kLogError, std::string(call.name()) + ": no style " + std::to_string(id));
    return s;
}

// The pointer leads into the style's own table, so writing through it changes the style. It must
// not be kept across rebuild, which clears the variations and with them their tables.
TrackSettings* trackOrLog(const ApiCall& call, Style& s, std::int32_t part, std::int32_t track)
{
    TrackTable* t = s.part(part);
    if (!t || track < 0 || track >= kTracks) {
        logLine(kLogError,
                std::string(call.name()) + ": no part " + std::to_string(part) + " track " + std::to_string(track));
        return nullptr;
    }
    return &(*t)[static_cast<std::size_t>(track)];
}

// The meter at tick 0 gives the bar length for the whole style. Every bar offset and length in
// this code is turned into ticks with this one value.
Ticks barTicksOf(const SequenceData& d)
{
    return d.timeMap().meterAt(0).barTicks;
}

// Tick range [from, to) of part p in the style sequence.
std::pair<Ticks, Ticks> partRange(const Style& s, const SequenceData& d, std::int32_t p)
{
    const Ticks bar = barTicksOf(d);
    // Part 0 is the single bar before the variations. With bars of 1920 ticks and a first
    // variation of 4 bars, a second one of 2 bars starts at bar 5 and covers [9600, 13440).
    if (p == 0) return {0, bar};
    const std::size_t k = static_cast<std::size_t>(p);
    // From here p must name an existing variation; the index is not checked, so callers validate
    // the part first.
    const Ticks from = s.offsetOf(k) * bar;
    return {from, from + s.variations[k - 1].bars * bar};
}

// The parts a scope of StyleTrackUpdate / StyleVelocity names, seen from part p.
std::vector<std::int32_t> scopeParts(const Style& s, std::int32_t p, std::int32_t scope)
{
    std::vector<std::int32_t> out;
    // Scope 4 is the only one that adds the control area to the variations.
    if (scope == 4) out.push_back(0);
    const std::string name =
        p >= 1 && static_cast<std::size_t>(p) <= s.variations.size() ? s.variations[p - 1].name : "";
    for (std::size_t k = 1; k <= s.variations.size(); ++k) {
        const std::string& n = s.variations[k - 1].name;
        // Part p itself is taken in every scope. Scope 1 adds variations of the same level, where
        // level 0 matches nothing, scope 2 those of the same kind, and scopes 3 and up take them
        // all. Any other value leaves p alone.
        const bool take = scope >= 3 || static_cast<std::int32_t>(k) == p ||
                          (scope == 1 && levelOf(n) != 0 && levelOf(n) == levelOf(name)) ||
                          (scope == 2 && kindOf(n) == kindOf(name));
        if (take) out.push_back(static_cast<std::int32_t>(k));
    }
    // Seen from the control area there is no name to compare, so the narrower scopes come down to
    // part 0 itself and whatever the loop gathered is dropped.
    if (p == 0 && scope < 4) out = {0};
    return out;
}

// One variation of a rebuilt layout: the source variation (1-based, 0 none) and how its bars are taken.
struct LayoutEntry
{
    std::string name;
    // With 0, rebuild copies nothing and the entry's bars stay empty; StyleImportPart uses this to
    // drop the old content of its target.
    std::int32_t source = 0;
    std::int32_t bars = 1;
    bool fill = false;      // added bars repeat the source's content
    bool fromStart = false; // bars are cut at the start
    TrackTable tracks;
};

// Lays the style sequence out again for the entries, as one undo step.
void rebuild(Style& s, SeqId seq, std::vector<LayoutEntry> entries, const std::string& description)
{
    Sequence& sq = store().obtain(seq);
    const SequenceData& old = sq.data();
    // The old data, the old variations and this bar length are read throughout the copying, so
    // nothing of the style may change until the new event list is complete.
    const Ticks bar = barTicksOf(old);
    std::vector<Event> events;
    const auto& src = old.events();
    // Ids already given out in the new list. The first copy of an event keeps its id and later
    // copies get fresh ones, so no id appears twice.
    std::unordered_set<EventId> used;
    for (const Event& e : src)
        if (e.tick < bar) {
            // The control bar is carried over unchanged, whatever happens to the variations.
            events.push_back(e);
            used.insert(e.id);
        }
    // Counted in bars and starting at 1, behind the control bar. Entries of 4 and 2 bars start at
    // bars 1 and 5.
    std::int64_t offset = 1;
    for (const LayoutEntry& p : entries) {
        const std::int64_t start = offset * bar;
        // An entry without a valid source copies nothing but still takes up its bars, because the
        // offset moves on below in either case.
        if (p.source >= 1 && static_cast<std::size_t>(p.source) <= s.variations.size()) {
            const auto [from, to] = partRange(s, old, p.source);
            const Ticks srcLen = to - from;
            const std::int64_t newLen = std::int64_t(p.bars) * bar;
            // Shortening from the start drops the leading bars. Cutting 4 bars to 2 skips 2 bars,
            // so an event at the start of the third bar lands at the start of the variation. When
            // the length grows or stays, nothing is skipped.
            const Ticks skip = p.fromStart && newLen < srcLen ? static_cast<Ticks>(srcLen - newLen) : 0;
            // Rounds up so that the last, partial repeat is included: 3 bars filled to 8 take 3
            // copies, and the tick check below cuts the third after 2 bars. Without fill there is
            // one copy and any added bars stay empty. The divisor is kept at 1 or more for an
            // empty source range.
            const int copies = p.fill ? static_cast<int>((newLen + srcLen - 1) / std::max<Ticks>(srcLen, 1)) : 1;
            for (int c = 0; c < copies; ++c) {
                for (const Event& e : src) {
                    if (e.tick < from + skip || e.tick >= to) continue;
                    // Computed in 64 bits and compared with the end before it is narrowed to
                    // Ticks.
                    const std::int64_t at = start + std::int64_t(c) * srcLen + (e.tick - from - skip);
                    if (at >= start + newLen) continue;
                    Event n = e;
                    n.tick = static_cast<Ticks>(at);
                    // A note that would ring past the variation's end is shortened to it, so it
                    // does not run into the next variation. One starting 100 ticks before the end
                    // gets at most 100 ticks.
                    if (isNote(n.status))
                        n.length = static_cast<Ticks>(std::min<std::int64_t>(n.length, start + newLen - at));
                    if (!used.insert(n.id).second) n.id = store().newEventId();
                    events.push_back(std::move(n));
                }
            }
        }
        offset += p.bars;
    }
    // The edit is opened only now, after the last read of the old events, and the new list then
    // replaces the contents in one go.
    SequenceData& d = beginStyleEdit(s, sq, description);
    d.assign(std::move(events));
    sq.commit();
    // The variations are replaced last, since partRange needed the old offsets and lengths for the
    // copying above.
    s.variations.clear();
    for (LayoutEntry& p : entries)
        s.variations.push_back({std::move(p.name), p.bars, p.tracks});
}

// Describes the style as it stands, each variation being its own source. Callers change, add or
// remove an entry and pass the list to rebuild, which moves the untouched variations to their new
// bars.
std::vector<LayoutEntry> currentLayout(const Style& s)
{
    std::vector<LayoutEntry> out;
    for (std::size_t k = 1; k <= s.variations.size(); ++k) {
        LayoutEntry p;
        p.name = s.variations[k - 1].name;
        p.source = static_cast<std::int32_t>(k);
        p.bars = s.variations[k - 1].bars;
        p.tracks = s.variations[k - 1].tracks;
        out.push_back(std::move(p));
    }
    return out;
}

// Track settings live in the Style and not in the sequence, so changing them leaves the events as
// they were. Setting the flag on the sequence tells StyleSavePrepare that the loaded bytes no
// longer match.
void markDirty(std::int32_t styleId)
{
    store().obtain(seqOf(styleId)).setDirty(true);
}

// Removes the events of track t in the part's range, as part of an open edit.
void eraseTrackEvents(SequenceData& d, std::pair<Ticks, Ticks> range, int track)
{
    // Only channel messages can match, so tempo and meter events stay and the bar length that
    // partRange reads is the same afterwards. Callers can therefore clear one part after another
    // within the same edit.
    std::vector<Event> keep;
    keep.reserve(d.size());
    for (const Event& e : d.events())
        if (!(isChannelStatus(e.status) && channelOf(e.status) == track && e.tick >= range.first &&
              e.tick < range.second))
            keep.push_back(e);
    d.assign(std::move(keep));
}

// The sounding destination of a track: its channel, or the track's own for the default mark; -1 undefined.
int soundingDest(const TrackSettings& t, int track)
{
    // On track 4, a destChan of 9 gives 9, -2 gives 4 and -1 gives -1.
    return t.destChan >= 0 ? t.destChan : (t.destChan == -2 ? track : -1);
}

// Events of a source track (channel messages only) of another style's part, moved to start at 0, in the
// target's ticks, with their channel set to `channel`.
std::vector<Event> sourceTrackEvents(const Style& src, const SequenceData& srcData, std::int32_t part, int track,
                                     std::int32_t targetDivision, int channel)
{
    std::vector<Event> out;
    const auto [from, to] = partRange(src, srcData, part);
    // Rescales from the source's ticks per quarter note to the target's. The divisor is at least
    // 1, so a division of 0 cannot stop the program.
    const std::int64_t num = targetDivision, den = std::max(1, srcData.division());
    for (const Event& e : srcData.events()) {
        // A track below 0 takes the channel messages of every track; the import of a whole
        // variation relies on that.
        if (!isChannelStatus(e.status) || e.tick < from || e.tick >= to || (track >= 0 && channelOf(e.status) != track))
            continue;
        Event n = e;
        // Multiplies in 64 bits before dividing, to keep precision. An event 240 ticks into the
        // part, taken from division 480 to 1920, lands at 240 * 1920 / 480 = 960.
        n.tick = static_cast<Ticks>((std::int64_t(e.tick) - from) * num / den);
        n.length = static_cast<Ticks>(std::int64_t(e.length) * num / den);
        // A channel below 0 keeps the event on its source track.
        if (channel >= 0) n.status = tq::kindOf(e.status) + channel;
        // The source's ids mean nothing in the target sequence. They are cleared here and
        // appendNew hands out new ones when the events are added.
        n.id = 0;
        n.serial = 0;
        out.push_back(std::move(n));
    }
    return out;
}

// Gives the events ids and serials of their own and appends them to `into`.
void appendNew(std::vector<Event>& into, std::vector<Event> events)
{
    // Each call draws new ids, so the same list can be added several times as separate events, as
    // StyleImportPart does with the control settings.
    for (Event& e : events) {
        e.id = store().newEventId();
        e.serial = 0;
        into.push_back(std::move(e));
    }
}

} // namespace

extern "C" {

// Reads a style file into a slot. On input, *styleId is a slot number, -1 for a free slot among
// the song's styles, or -2 for the live slot; on output it is the slot used, or -1 on failure.
// Nothing is stored until the file has been read completely, so a bad file leaves the slot's
// earlier style in place.
TQSEQ_API int32_t StyleLoad(int32_t* styleId, const void* bytes, int32_t seqId, int32_t eventId, const char* path,
                            int32_t size)
{
    ApiCall call("StyleLoad");
    if (!call.require(styleId, "styleId")) return 0;
    const std::int32_t asked = *styleId;
    *styleId = -1;
    std::int32_t id = asked;
    if (asked == -1)
        id = registry().freeSongSlot();
    else if (asked == -2)
        id = kLiveSlot;
    // Also catches a failed search for a free slot, which the message tells apart from a bad
    // number by what was asked.
    if (!validId(id)) {
        userError(call, asked == -1 ? "No free style slot is left for the song's styles."
                                    : "Invalid style id " + std::to_string(asked) + ".");
        return 0;
    }
    if (bytes == nullptr || size <= 0) {
        userError(call, "The style file is empty.");
        return 0;
    }
    LoadedStyle loaded;
    std::string error;
    // The reader receives the id source as a function, so the events it makes carry ids from the
    // same store as all the others.
    if (!readStyle(
            static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(size),
            [] { return store().newEventId(); }, loaded, error)) {
        userError(call, error);
        return 0;
    }
    for (const std::string& w : loaded.warnings)
        logLine(kLogInfo, "StyleLoad: " + w);
    loaded.style.path = std::string(textArg(path));
    // Only a style loaded for a song is tied to the song's sequence and event. One loaded into a
    // named slot or the live slot keeps the binding its Style came with.
    if (asked == -1) {
        loaded.style.boundSeq = seqId;
        loaded.style.boundEvent = eventId;
    }
    registry().put(id, std::move(loaded.style));
    Sequence& sq = store().obtain(seqOf(id));
    sq.reset(std::move(loaded.events));
    sq.setName("");
    // Keeps the file's bytes together with the contents they stand for. As long as both still
    // match, StyleSavePrepare hands the same bytes back instead of writing the file anew.
    if (Style* kept = registry().find(id)) {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        kept->fileBytes.assign(first, first + size);
        kept->fileContents = sq.snapshot();
    }
    // Comes after the reset, because it works from the events the sequence now holds.
    preloadSynthPrograms(sq);
    *styleId = id;
    // Last of all, once the style and its events are both in their slot.
    style::live().styleLoaded(id);
    return 0;
}

TQSEQ_API int32_t StyleClear(int32_t styleId)
{
    ApiCall call("StyleClear");
    if (!validId(styleId)) return 0;
    registry().erase(styleId);
    Sequence& sq = store().obtain(seqOf(styleId));
    // Both halves of the slot are emptied, the Style above and the events here, so that no events
    // stay behind without their settings.
    sq.reset(nullptr);
    preloadSynthPrograms(sq); // the style's samples are given back
    return 0;
}

// First half of saving: builds the bytes, keeps them in the style and returns their count, so that
// the caller can allocate a buffer for StyleSaveGetBuffer. Returns -1 when there is no style or
// the result is too large.
TQSEQ_API int32_t StyleSavePrepare(int32_t styleId, const char* /*fileName*/)
{
    ApiCall call("StyleSavePrepare");
    Style* s = styleOrLog(call, styleId);
    if (!s) return -1;
    const Sequence& sq = store().obtain(seqOf(styleId));
    // An unedited style is saved byte for byte as it was loaded or last saved. The dirty flag
    // covers changed track settings, which the snapshot comparison cannot see.
    if (!s->fileBytes.empty() && !sq.dirty() && sq.snapshot() == s->fileContents) {
        s->prepared = s->fileBytes;
        return static_cast<int32_t>(s->prepared.size());
    }
    std::vector<std::uint8_t> bytes = writeStyle(*s, store().dataOf(seqOf(styleId)));
    // The size is returned as an int32, so anything larger could not be reported to the caller.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        userError(call, "The style file would be too large to save.");
        return -1;
    }
    s->prepared = std::move(bytes);
    return static_cast<int32_t>(s->prepared.size());
}

// Second half of saving. The buffer must hold as many bytes as StyleSavePrepare returned, since no
// size is passed here to check against. Without prepared bytes the call returns -1.
TQSEQ_API int32_t StyleSaveGetBuffer(int32_t styleId, void* buf)
{
    ApiCall call("StyleSaveGetBuffer");
    Style* s = styleOrLog(call, styleId);
    if (!s || s->prepared.empty() || !call.require(buf, "buffer")) return -1;
    std::memcpy(buf, s->prepared.data(), s->prepared.size());
    Sequence& sq = store().obtain(seqOf(styleId));
    // The bytes handed out become the new reference for unedited saves, paired with the current
    // contents. They are moved, so this has to follow the copy into the buffer.
    s->fileBytes = std::move(s->prepared);
    s->fileContents = sq.snapshot();
    // A moved-from vector is not guaranteed to be empty. Clearing it makes a second call without a
    // new prepare fail at the check above.
    s->prepared.clear();
    sq.setDirty(false);
    return 0;
}

TQSEQ_API int32_t StyleGetTrack(int32_t styleId, int32_t part, int32_t track, int32_t* destChan, char* name,
                                int32_t* opaque, uint8_t* noteMute, int32_t* drum, uint8_t* chordMute,
                                int32_t* chordNote, int32_t* chordType, int32_t* ntr, int32_t* ntt, int32_t* highKey,
                                int32_t* noteLowLimit, int32_t* noteHighLimit, int32_t* retriggerRule)
{
    ApiCall call("StyleGetTrack");
    if (destChan) *destChan = -1;
    Style* s = styleOrLog(call, styleId);
    const TrackSettings* t = s ? trackOrLog(call, *s, part, track) : nullptr;
    // Without a track the caller still gets a full set of values, those of a default
    // TrackSettings, so no out-parameter is left unset.
    const TrackSettings none;
    if (!t) t = &none;
    auto put = [](int32_t* p, std::int32_t v) {
        if (p) *p = v;
    };
    put(destChan, t->destChan);
    if (name) {
        // Clears the full 32 bytes before copying, so nothing old remains behind a short name. The
        // caller's buffer must be at least that long.
        std::memset(name, 0, kNameBuf);
        copyOut(name, kNameBuf, t->name);
    }
    put(opaque, t->opaque);
    if (noteMute) {
        // Twelve root bits in two bytes, high byte first: 0x0ABC goes out as 0x0A, 0xBC.
        // StyleSetTrack reads them back in the same order.
        noteMute[0] = static_cast<uint8_t>((t->noteMute >> 8) & 0x0F);
        noteMute[1] = static_cast<uint8_t>(t->noteMute & 0xFF);
    }
    put(drum, t->drum);
    if (chordMute) {
        // The chord type bits fill five bytes, highest first: byte 0 takes bits 32 to 39 and byte
        // 4 bits 0 to 7. Bits outside kAllTypes are not shown to the caller.
        const std::uint64_t bits = t->chordMute & kAllTypes;
        for (int i = 0; i < 5; ++i)
            chordMute[i] = static_cast<uint8_t>((bits >> (8 * (4 - i))) & 0xFF);
    }
    put(chordNote, t->chordNote);
    put(chordType, t->chordType);
    put(ntr, t->ntr);
    put(ntt, t->ntt);
    put(highKey, t->highKey);
    put(noteLowLimit, t->noteLowLimit);
    put(noteHighLimit, t->noteHighLimit);
    put(retriggerRule, t->retrigger);
    return 0;
}

TQSEQ_API int32_t StyleSetTrack(int32_t styleId, int32_t part, int32_t track, int32_t destChan, const char* name,
                                int32_t opaque, const uint8_t* noteMute, int32_t drum, const uint8_t* chordMute,
                                int32_t chordNote, int32_t chordType, int32_t ntr, int32_t ntt, int32_t highKey,
                                int32_t noteLowLimit, int32_t noteHighLimit, int32_t retriggerRule, int32_t /*flag*/)
{
    ApiCall call("StyleSetTrack");
    Style* s = styleOrLog(call, styleId);
    TrackSettings* t = s ? trackOrLog(call, *s, part, track) : nullptr;
    if (!t) return 0;
    // All changes are made on a copy, which allows the comparison at the end to see whether
    // anything really changed.
    TrackSettings n = *t;
    // Channels wrap to 0 to 15, so 17 becomes 1. Below zero, -2 stays as the mark for the track's
    // own channel and everything else becomes -1, undefined.
    n.destChan = destChan >= 0 ? (destChan & 0x0F) : (destChan == -2 ? -2 : -1);
    n.name = std::string(textArg(name)).substr(0, kNameMax);
    n.opaque = opaque;
    if (noteMute) n.noteMute = static_cast<std::uint16_t>(((noteMute[0] << 8) | noteMute[1]) & kAllRoots);
    n.drum = drum != 0 ? 1 : 0;
    if (chordMute) {
        std::uint64_t bits = 0;
        for (int i = 0; i < 5; ++i)
            bits = bits << 8 | chordMute[i];
        // StyleGetTrack does not report the bits outside kAllTypes, so the caller cannot send them
        // back; they are carried over from the old settings.
        n.chordMute = (bits & kAllTypes) | (t->chordMute & ~kAllTypes);
    }
    n.chordNote = std::clamp(chordNote, 0, 11);
    n.chordType = std::clamp(chordType, 0, 33);
    n.ntr = std::clamp(ntr, 0, 2);
    n.ntt = std::clamp(ntt, 0, 5);
    // The bass flag follows the table: choosing the bass table sets it, while leaving that table
    // or choosing the melody table clears it. Between other tables the flag keeps its value.
    if (n.ntt == NttBass)
        n.bassOn = true;
    else if (t->ntt == NttBass || n.ntt == NttMelody)
        n.bassOn = false; // the melody table with the bass flag is the bass table in a file
    n.highKey = std::clamp(highKey, 0, 11);
    n.noteLowLimit = std::clamp(noteLowLimit, 0, 127);
    n.noteHighLimit = std::clamp(noteHighLimit, 0, 127);
    n.retrigger = std::clamp(retriggerRule, 0, 5);
    // Writing back identical settings leaves the style unmarked, so a dialog closed without
    // changes does not force the file to be written anew.
    if (!(n == *t)) {
        *t = std::move(n);
        markDirty(styleId);
    }
    return 0;
}

// Changes one setting, named by code, for a track in all parts of a scope. Codes -3 and -1 remove
// events as well and run as a sequence edit; the others touch the settings alone and mark the
// style dirty.
TQSEQ_API int32_t StyleTrackUpdate(int32_t styleId, int32_t part, int32_t track, int32_t code, int32_t value,
                                   int32_t scope, const char* text)
{
    ApiCall call("StyleTrackUpdate");
    Style* s = styleOrLog(call, styleId);
    if (!s || !trackOrLog(call, *s, part, track)) return 0;
    // Yields part 0 and existing variations only, so the part lookups in the loops below are not
    // checked again.
    const std::vector<std::int32_t> parts = scopeParts(*s, part, scope);
    Sequence& sq = store().obtain(seqOf(styleId));
    if (code == -3) {
        // Every track of each part of the scope that plays on channel `value`, by that part's own settings.
        if (value < 0 || value > 15) {
            logLine(kLogError, "StyleTrackUpdate: no channel " + std::to_string(value));
            return 0;
        }
        SequenceData& d = beginStyleEdit(*s, sq, "Clear track");
        for (std::int32_t p : parts) {
            TrackTable& tracks = *s->part(p);
            // The tracks that play on a channel can differ from part to part, so each part's own
            // table is searched. The settings are reset after the test and the erasing, as
            // soundingDest reads them.
            for (int t = 0; t < kTracks; ++t) {
                if (soundingDest(tracks[static_cast<std::size_t>(t)], t) != value) continue;
                eraseTrackEvents(d, partRange(*s, d, p), t);
                tracks[static_cast<std::size_t>(t)] = TrackSettings();
            }
        }
        sq.commit();
        return 0;
    }
    if (code == -1) {
        // Clears the same track number in each part, whatever channel it sounds on there.
        SequenceData& d = beginStyleEdit(*s, sq, "Clear track");
        for (std::int32_t p : parts) {
            eraseTrackEvents(d, partRange(*s, d, p), track);
            (*s->part(p))[static_cast<std::size_t>(track)] = TrackSettings();
        }
        sq.commit();
        return 0;
    }
    for (std::int32_t p : parts) {
        TrackSettings& t = (*s->part(p))[static_cast<std::size_t>(track)];
        switch (code) {
        case -2:
            // Gives an undefined track its default settings and leaves a defined one as it is.
            if (!t.defined()) {
                t = p == 0 ? defaultTrack(track) : defaultTrack(track);
            }
            break;
        case 1:
            t.name = std::string(textArg(text)).substr(0, kNameMax);
            break;
        case 2:
            t.destChan = std::clamp(value, 0, 15);
            break;
        case 3:
            t.drum = value != 0 ? 1 : 0;
            break;
        case 4:
            t.chordNote = std::clamp(value, 0, 11);
            break;
        case 5:
            t.chordType = std::clamp(value, 0, 33);
            break;
        case 6:
            t.ntt = std::clamp(value, 0, 5);
            // The flag is derived afresh from the table here, so choosing any table other than the
            // bass one clears it.
            t.bassOn = t.ntt == NttBass;
            break;
        case 7:
            t.noteLowLimit = std::clamp(value, 0, 127);
            break;
        case 8:
            t.noteHighLimit = std::clamp(value, 0, 127);
            break;
        case 9:
            t.highKey = std::clamp(value, 0, 11);
            break;
        case 10:
            t.retrigger = std::clamp(value, 0, 5);
            break;
        case 11:
            t.ntr = std::clamp(value, 0, 2);
            break;
        default:
            logLine(kLogError, "StyleTrackUpdate: unknown code " + std::to_string(code));
            // Returns before the style is marked dirty, since an unknown code has changed nothing.
            return 0;
        }
    }
    markDirty(styleId);
    return 0;
}

// Translates between a track and the channel it sounds on, for a view that shows one track per
// channel. A valid *track gives its channel; otherwise a valid *channel gives the first track that
// plays on it, or -1. isAlternate tells whether several tracks of the part share that channel.
TQSEQ_API int32_t StyleGetSimplified(int32_t styleId, int32_t part, int32_t* track, int32_t* channel,
                                     int32_t* isAlternate)
{
    ApiCall call("StyleGetSimplified");
    if (!call.require(track, "track") || !call.require(channel, "channel")) return 0;
    if (isAlternate) *isAlternate = 0;
    Style* s = styleOrLog(call, styleId);
    const TrackTable* tt = s ? s->part(part) : nullptr;
    if (!tt) {
        if (*track < 0)
            *channel = -1;
        else
            *channel = -1;
        return 0;
    }
    auto destOf = [&](int t) {
        const TrackSettings& x = (*tt)[static_cast<std::size_t>(t)];
        return x.destChan >= 0 ? x.destChan : (x.destChan == -2 ? t : -1);
    };
    int ch = -1;
    if (*track >= 0 && *track < kTracks) {
        // Gives -1 for an undefined track, which also skips the count of alternates below.
        ch = destOf(*track);
        *channel = ch;
    } else if (*channel >= 0 && *channel < kTracks) {
        ch = *channel;
        *track = -1;
        for (int t = 0; t < kTracks; ++t)
            if (destOf(t) == ch) {
                *track = t;
                break;
            }
    }
    if (ch >= 0 && isAlternate) {
        int n = 0;
        // Adds 1 for each track on the channel, the one found included, so a total above 1 means
        // there are alternates.
        for (int t = 0; t < kTracks; ++t)
            n += destOf(t) == ch;
        *isAlternate = n > 1 ? 1 : 0;
    }
    return 0;
}

// Finds the lowest track that is undefined in every variation, so that it can be used throughout
// the style. The control area is not looked at. If no track qualifies or the style is missing, the
// channel itself is returned, limited to 0 to 15.
TQSEQ_API int32_t StyleGetSimpleTrackNrNew(int32_t styleId, int32_t channel)
{
    ApiCall call("StyleGetSimpleTrackNrNew");
    Style* s = styleOrLog(call, styleId);
    if (!s) return std::clamp(channel, 0, 15);
    for (int t = 0; t < kTracks; ++t) {
        bool free = true;
        for (const Variation& v : s->variations)
            free = free && !v.tracks[static_cast<std::size_t>(t)].defined();
        if (free) return t;
    }
    return std::clamp(channel, 0, 15);
}

TQSEQ_API int32_t StyleSimplifyPrepare(int32_t styleId, int32_t /*simple*/)
{
    // The simple view is worked out from the track settings on every read (StyleGetSimplified); there is
    // nothing to build beforehand.
    ApiCall call("StyleSimplifyPrepare");
    styleOrLog(call, styleId);
    return 0;
}

// Leaves at most one track per channel in each variation. Where several tracks share a channel,
// one is kept and the events and settings of the others are cleared, all as one edit of the
// sequence.
TQSEQ_API int32_t StyleSimplify(int32_t styleId)
{
    ApiCall call("StyleSimplify");
    Style* s = styleOrLog(call, styleId);
    if (!s) return 0;
    Sequence& sq = store().obtain(seqOf(styleId));
    const ChordSound major{0, 0, -1};
    SequenceData& d = beginStyleEdit(*s, sq, "Simplify style");
    for (std::size_t k = 1; k <= s->variations.size(); ++k) {
        TrackTable& tracks = s->variations[k - 1].tracks;
        for (int ch = 0; ch < kTracks; ++ch) {
            std::vector<int> same;
            for (int t = 0; t < kTracks; ++t)
                if (soundingDest(tracks[static_cast<std::size_t>(t)], t) == ch) same.push_back(t);
            if (same.size() < 2) continue;
            // The first track is kept unless one of them sounds for the major chord at root 0; the
            // first that does wins. With tracks 3, 9 and 10 on one channel and only 9 sounding for
            // that chord, 9 stays.
            int keep = same.front();
            for (int t : same)
                if (trackSounds(tracks[static_cast<std::size_t>(t)], major)) {
                    keep = t;
                    break;
                }
            for (int t : same) {
                if (t == keep) continue;
                eraseTrackEvents(d, partRange(*s, d, static_cast<std::int32_t>(k)), t);
                tracks[static_cast<std::size_t>(t)] = TrackSettings();
            }
            // With the alternates gone, the kept track gets every root and chord type bit set.
            // Bits of chordMute outside kAllTypes stay as they were.
            tracks[static_cast<std::size_t>(keep)].noteMute = kAllRoots;
            tracks[static_cast<std::size_t>(keep)].chordMute |= kAllTypes;
        }
    }
    sq.commit();
    return 0;
}

// Copies the settings at a variation's start from the first track on a channel to the other tracks
// on it, replacing theirs. Notes and later controller changes are not touched.
TQSEQ_API int32_t StyleSyncAlternateControls(int32_t styleId, int32_t channel)
{
    ApiCall call("StyleSyncAlternateControls");
    Style* s = styleOrLog(call, styleId);
    if (!s || channel < 0 || channel >= kTracks) return 0;
    Sequence& sq = store().obtain(seqOf(styleId));
    std::vector<Event> events = sq.data().events();
    // Collected apart from the events, because the copies still carry the ids of their originals
    // until appendNew replaces them.
    std::vector<Event> added;
    bool changed = false;
    for (std::size_t k = 1; k <= s->variations.size(); ++k) {
        const TrackTable& tracks = s->variations[k - 1].tracks;
        std::vector<int> same;
        for (int t = 0; t < kTracks; ++t)
            if (soundingDest(tracks[static_cast<std::size_t>(t)], t) == channel) same.push_back(t);
        // A variation with a single track on the channel has no alternates to bring into line.
        if (same.size() < 2) continue;
        // The first track (the one the simple view shows) gives the controller settings at the variation's start.
        const Ticks start = partRange(*s, sq.data(), static_cast<std::int32_t>(k)).first;
        auto isSetting = [&](const Event& e, int t) {
            return e.tick == start && isChannelStatus(e.status) && !isNote(e.status) &&
                   tq::kindOf(e.status) != status::NoteOff && channelOf(e.status) == t;
        };
        std::vector<Event> reference;
        for (const Event& e : events)
            if (isSetting(e, same.front())) reference.push_back(e);
        for (std::size_t i = 1; i < same.size(); ++i) {
            const int t = same[i];
            // Old settings go even when the first track has none, so afterwards the alternates
            // start exactly as it does.
            std::erase_if(events, [&](const Event& e) { return isSetting(e, t); });
            for (const Event& r : reference) {
                Event n = r;
                n.status = tq::kindOf(r.status) + t;
                added.push_back(std::move(n));
            }
            changed = true;
        }
    }
    // Returning before the edit is opened avoids an undo step that changes nothing.
    if (!changed) return 0;
    appendNew(events, std::move(added));
    SequenceData& d = beginStyleEdit(*s, sq, "Alternate tracks");
    d.assign(std::move(events));
    sq.commit();
    return 0;
}

// Replaces a variation with one from the import slot, settings included. Action 1 takes the
// variation alone; 2 and 3 also bring the import's control settings, 2 into the control area and 3
// to the variation's start.
TQSEQ_API int32_t StyleImportPart(int32_t styleId, int32_t sourcePart, int32_t targetPart, int32_t action,
                                  int32_t copyTempo)
{
    ApiCall call("StyleImportPart");
    Style* s = styleOrLog(call, styleId);
    Style* src = registry().find(kImportSlot);
    if (!s || !src || styleId == kImportSlot || sourcePart < 1 ||
        static_cast<std::size_t>(sourcePart) > src->variations.size() || targetPart < 1 ||
        static_cast<std::size_t>(targetPart) > s->variations.size() || action < 1 || action > 3) {
        userError(call, "The variation cannot be imported: the style, the import or a variation is missing.");
        return 0;
    }
    Sequence& sq = store().obtain(seqOf(styleId));
    const SequenceData& srcData = store().dataOf(seqOf(kImportSlot));
    const Ticks bar = barTicksOf(sq.data());
    // Taken in target ticks, relative to the start of the source part; the target's start is added
    // after the layout has changed.
    std::vector<Event> imported = sourceTrackEvents(*src, srcData, sourcePart, -1, sq.data().division(), -1);
    const std::int64_t srcLen = std::int64_t(src->variations[static_cast<std::size_t>(sourcePart - 1)].bars) *
                                barTicksOf(srcData) * sq.data().division() / std::max(1, srcData.division());
    // Rounded up to whole target bars, so nothing is cut off. Two 3/4 bars at 480 ticks per
    // quarter make 2880 ticks; in bars of 1920 that takes 2 bars, the second partly empty.
    const std::int32_t bars = static_cast<std::int32_t>(std::clamp<std::int64_t>((srcLen + bar - 1) / bar, 1, 999));

    // One undo step for the whole import.
    const bool ownBatch = !sq.batchOpen();
    if (ownBatch) styleUndoBatch(*s, sq, "Import variation", true);
    // The target variation takes the import's length, then its events and settings.
    std::vector<LayoutEntry> entries = currentLayout(*s);
    LayoutEntry& target = entries[static_cast<std::size_t>(targetPart - 1)];
    // Drops the target's old events: rebuild makes the bars but leaves them empty for the imported
    // ones.
    target.source = 0;
    target.bars = bars;
    target.tracks = src->variations[static_cast<std::size_t>(sourcePart - 1)].tracks;
    rebuild(*s, seqOf(styleId), std::move(entries), "Import variation");
    // Read after rebuild, because the variations behind the target may have moved. The partRange
    // calls below rely on the new layout for the same reason.
    std::vector<Event> events = sq.data().events();
    const Ticks start = partRange(*s, sq.data(), targetPart).first;
    for (Event& e : imported)
        e.tick += start;
    std::vector<Event> controls = sourceTrackEvents(*src, srcData, 0, -1, sq.data().division(), -1);
    // The control area supplies settings only; any notes in it are left out.
    std::erase_if(controls, [](const Event& e) { return isNote(e.status) || tq::kindOf(e.status) == status::NoteOff; });
    if (action == 2) {
        // The import's initial settings replace those of its channels in the control area.
        std::set<int> channels;
        for (const Event& e : controls)
            channels.insert(channelOf(e.status));
        // Clears only the channels for which the import brings settings of its own; the other
        // tracks keep their control settings.
        std::erase_if(events, [&](const Event& e) {
            return e.tick < bar && isChannelStatus(e.status) && channels.count(channelOf(e.status));
        });
        for (Event& e : controls)
            e.tick = 0;
        appendNew(events, std::move(controls));
    } else if (action == 3) {
        // The import's initial settings open the variation; the control area's settings go to the start of
        // every other variation, and the control area is cleared.
        for (Event& e : controls)
            e.tick = start;
        appendNew(events, std::move(controls));
        // Gathered after the import's settings were added. Those sit at the variation's start,
        // beyond the first bar, so they are not picked up here.
        std::vector<Event> own;
        for (const Event& e : events)
            if (e.tick < bar && isChannelStatus(e.status)) own.push_back(e);
        std::erase_if(events, [&](const Event& e) { return e.tick < bar && isChannelStatus(e.status); });
        for (std::size_t k = 1; k <= s->variations.size(); ++k) {
            if (static_cast<std::int32_t>(k) == targetPart) continue;
            // Each variation gets a copy of its own, as appendNew moves the events out of the list
            // it is given.
            std::vector<Event> copy = own;
            for (Event& e : copy)
                e.tick = partRange(*s, sq.data(), static_cast<std::int32_t>(k)).first;
            appendNew(events, std::move(copy));
        }
    }
    appendNew(events, std::move(imported));
    if (copyTempo) {
        // The old tempo at tick 0 is removed first, so that two tempo events do not stand at the
        // same tick.
        std::erase_if(events, [](const Event& e) { return e.tick == 0 && e.status == status::Tempo; });
        Event t;
        t.status = status::Tempo;
        t.d1 = srcData.initialTempoUs();
        appendNew(events, {t});
    }
    SequenceData& d = beginStyleEdit(*s, sq, "Import variation");
    d.assign(std::move(events));
    sq.commit();
    if (ownBatch) styleUndoBatch(*s, sq, "Import variation", false);
    return 0;
}

// Brings one track of the import slot's variation into a track of this style. The target variation
// keeps its length: longer material is cut, and shorter material is repeated if fillToLength is
// set. The action values mean the same as in StyleImportPart, but for this track alone.
TQSEQ_API int32_t StyleImportTrack(int32_t styleId, int32_t sourcePart, int32_t sourceTrack, int32_t targetPart,
                                   int32_t targetTrack, int32_t action, int32_t copyTrackSettings, int32_t clearTrack,
                                   int32_t fillToLength)
{
    ApiCall call("StyleImportTrack");
    Style* s = styleOrLog(call, styleId);
    Style* src = registry().find(kImportSlot);
    if (!s || !src || styleId == kImportSlot || sourcePart < 1 ||
        static_cast<std::size_t>(sourcePart) > src->variations.size() || targetPart < 1 ||
        static_cast<std::size_t>(targetPart) > s->variations.size() || sourceTrack < 0 || sourceTrack >= kTracks ||
        targetTrack < 0 || targetTrack >= kTracks || action < 1 || action > 3) {
        userError(call, "The track cannot be imported: the style, the import, a variation or a track is missing.");
        return 0;
    }
    Sequence& sq = store().obtain(seqOf(styleId));
    const SequenceData& srcData = store().dataOf(seqOf(kImportSlot));
    // Plain copies: clang 14 cannot capture structured bindings in a lambda.
    const auto range = partRange(*s, sq.data(), targetPart);
    const Ticks start = range.first, end = range.second;
    // The events move to the target track here already, since a style event's channel is its track
    // number.
    const std::vector<Event> one =
        sourceTrackEvents(*src, srcData, sourcePart, sourceTrack, sq.data().division(), targetTrack);
    // At least 1 tick, because the loop below steps by this amount and would not end with 0.
    const std::int64_t srcLen =
        std::max<std::int64_t>(1, std::int64_t(src->variations[static_cast<std::size_t>(sourcePart - 1)].bars) *
                                      barTicksOf(srcData) * sq.data().division() / std::max(1, srcData.division()));
    std::vector<Event> events = sq.data().events();
    if (clearTrack)
        std::erase_if(events, [&](const Event& e) {
            return isChannelStatus(e.status) && channelOf(e.status) == targetTrack && e.tick >= start && e.tick < end;
        });
    std::vector<Event> added;
    // Two bars of source in a variation of 5 bars are laid at bars 0, 2 and 4, the last copy cut
    // after one bar. Without fillToLength the loop stops after the first copy.
    for (std::int64_t offset = 0; offset < end - start; offset += srcLen) {
        for (const Event& e : one) {
            const std::int64_t at = start + offset + e.tick;
            if (at >= end) continue;
            Event n = e;
            n.tick = static_cast<Ticks>(at);
            // Notes are shortened to the variation's end, as in rebuild.
            if (isNote(n.status)) n.length = static_cast<Ticks>(std::min<std::int64_t>(n.length, end - at));
            added.push_back(std::move(n));
        }
        if (!fillToLength) break;
    }
    std::vector<Event> controls = sourceTrackEvents(*src, srcData, 0, sourceTrack, sq.data().division(), targetTrack);
    std::erase_if(controls, [](const Event& e) { return isNote(e.status) || tq::kindOf(e.status) == status::NoteOff; });
    if (action == 2) {
        // Only the target track's settings in the control bar give way to the imported ones.
        std::erase_if(events, [&](const Event& e) {
            return e.tick < barTicksOf(sq.data()) && isChannelStatus(e.status) && channelOf(e.status) == targetTrack;
        });
        for (Event& e : controls)
            e.tick = 0;
        appendNew(added, std::move(controls));
    } else if (action == 3) {
        for (Event& e : controls)
            e.tick = start;
        appendNew(added, std::move(controls));
    }
    // The new events get their ids just before they are assigned; until now the copies had id 0.
    SequenceData& d = beginStyleEdit(*s, sq, "Import track");
    appendNew(events, std::move(added));
    d.assign(std::move(events));
    sq.commit();
    TrackSettings& t =
        s->variations[static_cast<std::size_t>(targetPart - 1)].tracks[static_cast<std::size_t>(targetTrack)];
    if (copyTrackSettings)
        t = src->variations[static_cast<std::size_t>(sourcePart - 1)].tracks[static_cast<std::size_t>(sourceTrack)];
    // A track without a destination would not sound, so an undefined one takes the defaults. This
    // covers an unchanged target as well as undefined settings copied from the import.
    if (!t.defined()) t = defaultTrack(targetTrack);
    return 0;
}

TQSEQ_API int32_t StyleSetPart(int32_t part)
{
    ApiCall call("StyleSetPart");
    registry().currentPart = part;
    return 0;
}

TQSEQ_API int32_t StyleGetPartName(int32_t styleId, int32_t* part, char* name)
{
    ApiCall call("StyleGetPartName");
    if (!call.require(part, "part")) return 0;
    // Looks the style up without logging: a missing style or part is an ordinary answer here,
    // given as -1 in *part and an empty name.
    Style* s = validId(styleId) ? registry().find(styleId) : nullptr;
    if (!s || *part < 1 || static_cast<std::size_t>(*part) > s->variations.size()) {
        *part = -1;
        if (name) name[0] = 0;
        return 0;
    }
    if (name) copyOut(name, kNameBuf, s->variations[static_cast<std::size_t>(*part - 1)].name);
    return 0;
}

// Gives a part's first bar and its length in bars, counted from the start of the style sequence.
// Part 0 is answered as well, unlike in StyleGetPartName; an unknown part sets *part to -1 and the
// other two to 0.
TQSEQ_API int32_t StyleGetPartBars(int32_t styleId, int32_t* part, int32_t* offset, int32_t* length)
{
    ApiCall call("StyleGetPartBars");
    if (!call.require(part, "part")) return 0;
    Style* s = validId(styleId) ? registry().find(styleId) : nullptr;
    if (s && *part == 0) {
        // The control area: the first bar, before every variation.
        if (offset) *offset = 0;
        if (length) *length = s->offsetOf(1);
        return 0;
    }
    if (!s || *part < 1 || static_cast<std::size_t>(*part) > s->variations.size()) {
        *part = -1;
        if (offset) *offset = 0;
        if (length) *length = 0;
        return 0;
    }
    if (offset) *offset = s->offsetOf(static_cast<std::size_t>(*part));
    if (length) *length = s->variations[static_cast<std::size_t>(*part - 1)].bars;
    return 0;
}

TQSEQ_API int32_t StyleSetPartBars(int32_t styleId, int32_t part, int32_t newLength, int32_t fill, int32_t fromStart)
{
    ApiCall call("StyleSetPartBars");
    Style* s = styleOrLog(call, styleId);
    if (!s) return 0;
    if (part < 1 || static_cast<std::size_t>(part) > s->variations.size() || newLength < 1 || newLength > 999) {
        userError(call, "Invalid variation or length.");
        return 0;
    }
    std::vector<LayoutEntry> entries = currentLayout(*s);
    LayoutEntry& p = entries[static_cast<std::size_t>(part - 1)];
    // Compares with the old length, so it must run before the length is replaced. Filling only
    // makes sense when the variation grows.
    p.fill = fill != 0 && newLength > p.bars;
    p.fromStart = fromStart != 0;
    p.bars = newLength;
    // The variations behind this one move by the difference in length; rebuild takes care of that.
    rebuild(*s, seqOf(styleId), std::move(entries), "Variation length");
    return 0;
}

// Appends a variation at the end of the style. From copyFrom it takes the track settings, and the
// events too if copyEvents is set; without a valid copyFrom it starts empty.
TQSEQ_API int32_t StylePartAdd(int32_t styleId, const char* name, int32_t lengthBars, int32_t copyFrom,
                               int32_t copyEvents, int32_t fillToLength)
{
    ApiCall call("StylePartAdd");
    Style* s = styleOrLog(call, styleId);
    if (!s) return 0;
    const bool hasSource = copyFrom >= 1 && static_cast<std::size_t>(copyFrom) <= s->variations.size();
    std::vector<LayoutEntry> entries = currentLayout(*s);
    LayoutEntry p;
    p.name = std::string(textArg(name)).substr(0, kNameMax);
    // A length of 0 or less means the source's length, or 4 bars without a source. Larger values
    // are capped at 999, the limit StyleSetPartBars also has.
    p.bars = lengthBars > 0 ? std::min(lengthBars, 999) : (hasSource ? s->variations[copyFrom - 1].bars : 4);
    if (hasSource) {
        p.tracks = s->variations[static_cast<std::size_t>(copyFrom - 1)].tracks;
        // If the source stays 0, rebuild copies no events and the fill flag has no effect. The
        // copied events get new ids, since the original variation comes earlier in the list and
        // keeps its own.
        if (copyEvents) p.source = copyFrom;
        p.fill = fillToLength != 0;
    }
    entries.push_back(std::move(p));
    rebuild(*s, seqOf(styleId), std::move(entries), "New variation");
    return 0;
}

TQSEQ_API int32_t StylePartDelete(int32_t styleId, int32_t part)
{
    ApiCall call("StylePartDelete");
    Style* s = styleOrLog(call, styleId);
    if (!s) return 0;
    if (part < 1 || static_cast<std::size_t>(part) > s->variations.size()) {
        logLine(kLogError, "StylePartDelete: no variation " + std::to_string(part));
        return 0;
    }
    std::vector<LayoutEntry> entries = currentLayout(*s);
    // Leaving the entry out is enough: rebuild drops its events and closes the gap.
    entries.erase(entries.begin() + (part - 1));
    rebuild(*s, seqOf(styleId), std::move(entries), "Delete variation");
    return 0;
}

// Changes the velocity of notes in the scope's variations, on one track or, with a negative track,
// on all. Operations: 1 scales by a percentage, 2 sets a value, 3 varies at random, 4 fades in and
// 5 fades out over each variation.
TQSEQ_API int32_t StyleVelocity(int32_t styleId, int32_t part, int32_t track, int32_t operation, int32_t value,
                                int32_t scope)
{
    ApiCall call("StyleVelocity");
    Style* s = styleOrLog(call, styleId);
    if (!s || part < 1 || static_cast<std::size_t>(part) > s->variations.size() || operation < 1 || operation > 5)
        return 0;
    Sequence& sq = store().obtain(seqOf(styleId));
    std::vector<Event> events = sq.data().events();
    // A fixed seed makes the random operation repeatable: the same notes and value give the same
    // result.
    std::minstd_rand random(12345);
    // The scope is limited to 3, which keeps the control area out.
    for (std::int32_t p : scopeParts(*s, part, std::min(scope, 3))) {
        const auto [from, to] = partRange(*s, sq.data(), p);
        for (Event& e : events) {
            if (!isNote(e.status) || e.tick < from || e.tick >= to || (track >= 0 && channelOf(e.status) != track))
                continue;
            // Runs from 0 at the variation's start to just under 1 at its end. A note of velocity
            // 100 a quarter of the way in becomes 25 when fading in and 75 when fading out.
            const double pos = to > from ? double(e.tick - from) / double(to - from) : 0.0;
            double v = e.d2;
            switch (operation) {
            case 1:
                // The value is a change in percent: 25 turns 80 into 100, and -50 turns it into
                // 40.
                v = e.d2 * (1.0 + value / 100.0);
                break;
            case 2:
                v = value;
                break;
            case 3: {
                // A value of 20 gives factors between 0.8 and 1.2. The sign is dropped, as the
                // distribution needs its lower bound first.
                const double spread = std::abs(static_cast<double>(value)) / 100.0;
                std::uniform_real_distribution<double> d(-spread, spread);
                v = e.d2 * (1.0 + d(random));
                break;
            }
            case 4:
                v = e.d2 * pos;
                break;
            case 5:
                v = e.d2 * (1.0 - pos);
                break;
            }
            // Limited to 1 to 127 first, then rounded: 64.6 becomes 65, and 127 becomes 127.5,
            // which is cut back to 127. The lower limit is 1 because MIDI reads a note-on with
            // velocity 0 as a note-off.
            e.d2 = static_cast<int>(std::clamp(v, 1.0, 127.0) + 0.5); // any value the dialog passes
        }
    }
    SequenceData& d = beginStyleEdit(*s, sq, "Velocity");
    d.assign(std::move(events));
    sq.commit();
    return 0;
}

TQSEQ_API int32_t StyleFinish(int32_t styleId)
{
    ApiCall call("StyleFinish");
    if (styleOrLog(call, styleId)) markDirty(styleId);
    return 0;
}

// Copies one track of a part into the sequence kTrackEditSeq for editing by itself, starting at
// tick 0. The style is not changed; StyleInsertTrack brings the result back. Returns the part's
// length in bars, 1 for the control area, or 0 on failure.
TQSEQ_API int32_t StyleExtractTrack(int32_t styleId, int32_t part, int32_t track, const char* /*viewName*/)
{
    ApiCall call("StyleExtractTrack");
    Style* s = styleOrLog(call, styleId);
    TrackSettings* t = s ? trackOrLog(call, *s, part, track) : nullptr;
    if (!t) return 0;
    const SequenceData& src = store().dataOf(seqOf(styleId));
    const auto [from, to] = partRange(*s, src, part);
    // The copy sits on the channel where the track sounds, or on the track's own number if no
    // destination is set.
    const int dest = t->destChan >= 0 ? t->destChan : track;
    auto out = std::make_shared<SequenceData>();
    // Set while the new sequence is still empty, so the ticks copied below keep the style's own
    // scale.
    out->rescaleDivision(src.division());
    out->setBaseTimeSignature(src.baseNumerator(), src.baseDenominator());
    out->setBaseTempoUs(src.initialTempoUs());
    std::vector<Event> events;
    for (const Event& e : src.events()) {
        // Tempo and time signature at the very start come along whichever part is extracted, and
        // they keep their tick and status.
        const bool header = e.tick == 0 && (e.status == status::Tempo || e.status == status::TimeSignature);
        if (!header && !(isChannelStatus(e.status) && channelOf(e.status) == track && e.tick >= from && e.tick < to))
            continue;
        Event n = e;
        if (!header) {
            n.tick = e.tick - from;
            n.status = kindOf(e.status) + dest;
        }
        n.id = store().newEventId();
        n.serial = 0;
        events.push_back(std::move(n));
    }
    out->assign(std::move(events));
    store().obtain(kTrackEditSeq).reset(std::move(out));
    // Remembers where the track came from, which StyleInsertTrack needs to find its place again.
    registry().extraction = {styleId, part, track};
    return part == 0 ? 1 : s->variations[static_cast<std::size_t>(part - 1)].bars;
}

TQSEQ_API int32_t StyleInsertTrack(int32_t styleId)
{
    ApiCall call("StyleInsertTrack");
    const auto x = registry().extraction;
    Style* s = styleOrLog(call, styleId);
    // The remembered extraction must belong to this style, and its part must still exist.
    if (!s || x.style != styleId || !s->part(x.part)) {
        logLine(kLogError, "StyleInsertTrack: no track of style " + std::to_string(styleId) + " was extracted");
        return 0;
    }
    Sequence& sq = store().obtain(seqOf(styleId));
    const auto range = partRange(*s, sq.data(), x.part);
    // Starts from all events except the track's old ones in the part's range, which the edited
    // ones replace.
    std::vector<Event> events;
    for (const Event& e : sq.data().events())
        if (!(isChannelStatus(e.status) && channelOf(e.status) == x.track && e.tick >= range.first &&
              e.tick < range.second))
            events.push_back(e);
    for (const Event& e : store().dataOf(kTrackEditSeq).events()) {
        // Skips the tempo and time signature that extraction added, so they do not enter the style
        // a second time.
        if (!isChannelStatus(e.status)) continue;
        // Undoes the shift made by extraction: with the part starting at 1920, tick 480 goes back
        // to 2400. Events past the part's end are dropped, so an edit cannot make the variation
        // longer.
        const std::int64_t at = std::int64_t(range.first) + e.tick;
        if (at >= range.second) continue;
        Event n = e;
        n.tick = static_cast<Ticks>(at);
        // Returns from the sounding channel to the track number, by which the style sequence tells
        // its tracks apart.
        n.status = kindOf(e.status) + x.track;
        if (isNote(n.status)) n.length = static_cast<Ticks>(std::min<std::int64_t>(n.length, range.second - at));
        n.id = store().newEventId();
        n.serial = 0;
        events.push_back(std::move(n));
    }
    SequenceData& d = beginStyleEdit(*s, sq, "Edit track");
    d.assign(std::move(events));
    sq.commit();
    TrackSettings& t = (*s->part(x.part))[static_cast<std::size_t>(x.track)];
    // Notes may have been written on a track that had no settings yet; the defaults give it a
    // destination.
    if (!t.defined()) t = defaultTrack(x.track);
    return 0;
}

TQSEQ_API int32_t StyleEditorSetChord(int32_t root, int32_t type, int32_t /*zero*/)
{
    ApiCall call("StyleEditorSetChord");
    // A negative type means no chord, and the last one set stays in force.
    if (type < 0) return 0;
    registry().auditionRoot = std::clamp(root, 0, 11);
    registry().auditionType = std::clamp(type, 0, 33);
    return 0;
}

TQSEQ_API int32_t SwitchStyle(int32_t styleId)
{
    ApiCall call("SwitchStyle");
    const bool changed = registry().currentStyle != styleId;
    // Stored without a range check, so the id may name no style; SendControlData checks it when it
    // is used.
    registry().currentStyle = styleId;
    if (changed) style::live().styleLoaded(styleId); // the live window shows the style now in use
    return 0;
}

// Sends the controller messages of the style in use to the MIDI ports. Returns -1, logged as
// information and not as an error, when no style is loaded.
TQSEQ_API int32_t SendControlData(void)
{
    ApiCall call("SendControlData");
    // The live window plays the live slot's style when one is loaded; everywhere else the current style.
    std::int32_t id = registry().currentStyle;
    if (engine().windowCode == kLiveWindow && registry().find(kLiveSlot)) id = kLiveSlot;
    const Style* s = validId(id) ? registry().find(id) : nullptr;
    const Sequence* sq = s ? store().find(seqOf(id)) : nullptr;
    if (!sq) {
        logLine(kLogInfo, "SendControlData: no style " + std::to_string(id));
        return -1;
    }
    // controlMessages works out what to send from the track settings and the events together, so
    // both halves of the style are needed here.
    for (const ShortMessage& m : controlMessages(*s, sq->data()))
        ports().sendChannel(m.bytes.data(), m.length, -1);
    return 0;
}

TQSEQ_API int32_t SetStyleEditorTrack(int32_t track, int32_t destChan)
{
    ApiCall call("SetStyleEditorTrack");
    registry().editorTrack = track;
    registry().editorDestChan = destChan;
    return 0;
}

} // extern "C"
