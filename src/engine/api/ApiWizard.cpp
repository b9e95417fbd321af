// The style wizard and the drum-note conversion table.

#include "engine/PreparedBuffer.h"
#include "engine/api/ApiSupport.h"
#include "engine/play/Playback.h"
#include "engine/style/StyleRegistry.h"
#include "engine/style/StyleUndo.h"
#include "engine/style/Wizard.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <cstring>

using namespace tq;
using namespace tq::api;
using namespace tq::style;

extern "C" {

// Starts a wizard run: rows left over from an earlier run are dropped, so this has to come before
// the WizardPartAdd calls, and WizardFinish ends the run. The proposal is made from sequence 0,
// the same one WizardFinish builds from.
TQSEQ_API int32_t WizardInit(int32_t* firstBar, uint8_t* channelMap)
{
    ApiCall call("WizardInit");
    registry().wizardRows.clear();
    const WizardProposal p = wizardPropose(store().dataOf(0));
    if (firstBar) *firstBar = p.firstBar;
    // Copies the whole map without a length from the caller, so the buffer must have room for all
    // its entries.
    if (channelMap) std::memcpy(channelMap, p.channelMap.data(), p.channelMap.size());
    return 0;
}

TQSEQ_API int32_t WizardPartAdd(const char* name, int32_t fromBar, int32_t length, const uint8_t* channelMap,
                                int32_t transposition, int32_t effect, int32_t velocity, int32_t repeats)
{
    ApiCall call("WizardPartAdd");
    // Bars count from 1. A refused row is not stored, and the rows added before it remain.
    if (fromBar < 1 || length < 1 || !channelMap) {
        userError(call, "The row \"" + std::string(textArg(name)) + "\" names no bars.");
        return -1;
    }
    WizardRow row;
    row.name = std::string(textArg(name));
    row.fromBar = fromBar;
    row.length = length;
    std::memcpy(row.channelMap.data(), channelMap, row.channelMap.size());
    // Entries above 16 are set to 0: 16 stays, 17 becomes 0.
    for (std::uint8_t& d : row.channelMap)
        if (d > 16) d = 0;
    row.transposition = transposition;
    row.effect = effect;
    row.velocity = velocity;
    row.repeats = repeats;
    // Rows are kept in the order of the calls, and wizardBuild() receives them in that order.
    registry().wizardRows.push_back(std::move(row));
    return 0;
}

TQSEQ_API int32_t WizardFinish(void)
{
    ApiCall call("WizardFinish");
    // The style the editor shows; never a song's style or the import slot.
    std::int32_t id = registry().currentStyle;
    // In all these cases the result goes to style 0 and replaces what is there.
    if (id < 0 || id > kMaxStyleId || (id >= kFirstSongSlot && id <= kLastSongSlot) || id == kImportSlot) id = 0;
    // Event ids come from the store, the same source that RollMouseDown uses for new notes.
    WizardResult built = wizardBuild(store().dataOf(0), registry().wizardRows, [] { return store().newEventId(); });
    registry().wizardRows.clear();
    registry().put(id, std::move(built.style));
    // Style and events have to be replaced together: style 3 belongs to sequence 103.
    Sequence& sq = store().obtain(100 + id);
    sq.reset(std::move(built.events));
    sq.setName("");
    sq.setDirty(true);
    // Runs after reset(), because it needs the new events to find their programs.
    preloadSynthPrograms(sq);
    registry().currentStyle = id;
    return id;
}

TQSEQ_API int32_t DrumNoteConversion(int32_t styleSeqId, const char* variationName, int32_t track)
{
    ApiCall call("DrumNoteConversion");
    const std::int32_t id = styleSeqId - 100;
    Style* s = id >= 0 && id <= kMaxStyleId ? registry().find(id) : nullptr;
    if (!s || track < 0 || track > 15) {
        userError(call, "no style sequence " + std::to_string(styleSeqId) + " or track " + std::to_string(track));
        return -1;
    }
    Sequence& sq = store().obtain(styleSeqId);
    // The meter at tick 0 gives the bar length for the whole style.
    const Ticks bar = sq.data().timeMap().meterAt(0).barTicks;
    const std::string wanted(textArg(variationName));
    // The conversion works on a copy, so an unknown variation name leaves the sequence and its
    // undo history untouched.
    std::vector<Event> events = sq.data().events();
    std::size_t changed = 0;
    // An empty name selects all variations and therefore counts as found from the start.
    bool found = wanted.empty();
    // k counts from 1 for offsetOf(), while the vector counts from 0, hence the k - 1. The loop
    // does not stop at a match, so variations sharing a name are all converted.
    for (std::size_t k = 1; k <= s->variations.size(); ++k) {
        if (!wanted.empty() && s->variations[k - 1].name != wanted) continue;
        found = true;
        // Offsets and lengths are in bars. With 1920 ticks per bar, offset 4 and 2 bars, the range
        // runs from 7680 to 11520.
        const Ticks from = Ticks(s->offsetOf(k)) * bar;
        changed +=
            convertDrumNotes(events, from, from + Ticks(s->variations[k - 1].bars) * bar, track, registry().drumNotes);
    }
    if (!found) {
        userError(call, "no variation \"" + wanted + "\"");
        return -1;
    }
    // The edit is opened only after all checks, since each opened edit must reach commit() below.
    // The step is committed even when no note changed.
    SequenceData& d = beginStyleEdit(*s, sq, "Drum note conversion");
    d.assign(std::move(events));
    sq.commit();
    sq.setDirty(true);
    return static_cast<int32_t>(changed);
}

TQSEQ_API int32_t GetDrumNoteConversion(int32_t oldNote, int32_t* newNote, int32_t* velocityChange, uint8_t* deleteFlag)
{
    ApiCall call("GetDrumNoteConversion");
    // A note out of range returns -1 without a user error and leaves the outputs as they were.
    if (oldNote < 0 || oldNote > 127) return -1;
    const DrumNoteEntry& e = registry().drumNotes[static_cast<std::size_t>(oldNote)];
    if (newNote) *newNote = e.newNote;
    if (velocityChange) *velocityChange = e.velocityChange;
    if (deleteFlag) *deleteFlag = e.remove ? 1 : 0;
    return 0;
}

TQSEQ_API int32_t SetDrumNoteConversion(int32_t oldNote, int32_t newNote, int32_t velocityChange, int32_t deleteFlag)
{
    ApiCall call("SetDrumNoteConversion");
    // All values are checked before the entry is written, so a refused call changes nothing.
    if (oldNote < 0 || oldNote > 127 || newNote < 0 || newNote > 127 || velocityChange < -127 || velocityChange > 127) {
        userError(call, "value out of range");
        return -1;
    }
    registry().drumNotes[static_cast<std::size_t>(oldNote)] = {newNote, velocityChange, deleteFlag != 0};
    return 0;
}

TQSEQ_API int32_t LoadNct(const void* fileBytes, int32_t size)
{
    ApiCall call("LoadNct");
    if (!call.require(fileBytes, "file bytes") || size < 0) return -1;
    auto table = decodeDrumNotes(static_cast<const std::uint8_t*>(fileBytes), std::size_t(size));
    if (!table) {
        userError(call, "The file is no drum note conversion table or it is damaged.");
        return -1;
    }
    // The table is replaced only after decoding has succeeded; a damaged file leaves the old one
    // in use.
    registry().drumNotes = *table;
    return 0;
}

// Leaves the encoded table in the prepared buffer and returns its size in bytes, which the caller
// needs to fetch it.
TQSEQ_API int32_t SaveNctPrepare(void)
{
    ApiCall call("SaveNctPrepare");
    setPreparedBuffer(encodeDrumNotes(registry().drumNotes));
    return int32_t(preparedBufferSize());
}

} // extern "C"
