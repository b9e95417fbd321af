// Accompaniment generation from the song's style, part, chord and command events.

#include "engine/api/ApiStyleLookup.h"
#include "engine/api/ApiSupport.h"
#include "engine/style/Accompaniment.h"
#include "engine/style/StyleRegistry.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace tq;
using namespace tq::api;
using namespace tq::style;

namespace {

// The song's events without the accompaniment generated last into the sequence, with room for `extra` more.
std::vector<Event> withoutGenerated(const SequenceData& d, SeqId seq, std::size_t extra)
{
    std::vector<Event> keep;
    auto it = registry().accompaniment.find(seq);
    if (it == registry().accompaniment.end()) {
        keep.reserve(d.size() + extra);
        keep = d.events();
        return keep;
    }
    std::vector<bool> generated(d.size(), false);
    std::size_t count = 0;
    for (EventId id : it->second) {
        const std::ptrdiff_t i = d.indexOf(id);
        if (i >= 0 && !generated[static_cast<std::size_t>(i)]) {
            generated[static_cast<std::size_t>(i)] = true;
            ++count;
        }
    }
    keep.reserve(d.size() - count + extra);
    for (std::size_t i = 0; i < d.size(); ++i)
        if (!generated[i]) keep.push_back(d.events()[i]);
    return keep;
}

} // namespace

extern "C" {

TQSEQ_API int32_t AccompCreateSequence(int32_t seqId)
{
    ApiCall call("AccompCreateSequence");
    Sequence* sq = store().find(seqId);
    if (!sq) return 0;
    const auto lookup = [seqId](const Event& ref) { return songStyleOf(seqId, ref); };
    // A song sheet's bars take its style's meter first; the accompaniment is made in those bars.
    const std::optional<SheetMeter> meter = sheetMeterOf(sq->peek(), lookup);
    std::optional<SequenceData> laidOut;
    if (meter) {
        laidOut.emplace(sq->peek());
        layOutSheetBars(*laidOut, *meter);
    }
    const SequenceData& song = laidOut ? *laidOut : sq->data();
    // Without a style nothing is generated: nothing to do unless an accompaniment made before goes.
    const bool styled = std::any_of(song.events().begin(), song.events().end(),
                                    [](const Event& e) { return e.status == status::Style; });
    if (!meter && !styled && !registry().accompaniment.count(seqId)) return 0;
    // The new contents in one list: the song's own events, then the generated ones (in tick order).
    std::vector<Event> all = withoutGenerated(song, seqId, 0);
    const std::size_t base = all.size();
    std::vector<std::string> notes;
    generateAccompanimentUnsorted(all, song, lookup, notes);
    for (const std::string& n : notes)
        logLine(kLogInfo, "AccompCreateSequence: " + n);
    const std::size_t made = all.size() - base;
    if (!meter && made == 0 && !registry().accompaniment.count(seqId)) return 0;
    // Ids and serials in tick order; the events past the last id left are dropped.
    thread_local std::vector<std::uint32_t> order;
    tickOrderOf(all, base, order);
    const EventId firstId = made > 0 ? store().newEventIds(made) : 0;
    const std::size_t named =
        firstId < kFirstEventId
            ? 0
            : static_cast<std::size_t>(std::min<std::int64_t>(
                  std::int64_t(made), std::int64_t(std::numeric_limits<EventId>::max()) - firstId + 1));
    if (named < made) {
        stableSortByTick(all.data() + base, all.data() + all.size());
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(base + named), all.end());
        order.resize(named);
        for (std::size_t i = 0; i < named; ++i)
            order[i] = static_cast<std::uint32_t>(base + i);
    }
    registry().accompaniment.erase(seqId);
    std::vector<EventId>& ids = registry().accompaniment[seqId];
    ids.reserve(named);
    // Every event is assigned anew: the edit's copy need not hold the old ones.
    SequenceData& d = sq->beginEdit("Accompaniment", false);
    for (std::size_t i = 0; i < named; ++i) {
        Event& e = all[order[i]];
        e.id = static_cast<EventId>(firstId + static_cast<EventId>(i));
        e.serial = d.nextSerial();
        ids.push_back(e.id);
    }
    mergeTail(all, base, order);
    d.assignInOrder(std::move(all), d.lastSerial());
    if (meter) d.setBaseTimeSignature(meter->numerator, meter->denominator);
    sq->commit();
    return 0;
}

TQSEQ_API int32_t AccompDeleteSequence(int32_t seqId)
{
    ApiCall call("AccompDeleteSequence");
    Sequence* sq = store().find(seqId);
    if (!sq || !registry().accompaniment.count(seqId)) return 0;
    std::vector<Event> keep = withoutGenerated(sq->data(), seqId, 0);
    registry().accompaniment.erase(seqId);
    SequenceData& d = sq->beginEdit("Remove accompaniment", false);
    d.assign(std::move(keep));
    sq->commit();
    return 0;
}

} // extern "C"
