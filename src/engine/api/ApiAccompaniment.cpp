// Accompaniment generation from the song's style, part, chord and command events.

#include "engine/api/ApiSupport.h"
#include "engine/style/Accompaniment.h"
#include "engine/style/StyleRegistry.h"
#include "engine/tqseq.h"

#include <optional>
#include <unordered_set>

using namespace tq;
using namespace tq::api;
using namespace tq::style;

namespace {

// Removes the accompaniment generated last into the sequence (inside an open edit); true when one was there.
bool removeGenerated(SequenceData& d, SeqId seq)
{
    auto it = registry().accompaniment.find(seq);
    if (it == registry().accompaniment.end())
        return false;
    const std::unordered_set<EventId> ids(it->second.begin(), it->second.end());
    registry().accompaniment.erase(it);
    std::vector<Event> keep;
    keep.reserve(d.size());
    for (const Event& e : d.events())
        if (!ids.count(e.id))
            keep.push_back(e);
    d.assign(std::move(keep));
    return true;
}

} // namespace

extern "C" {

TQSEQ_API int32_t AccompCreateSequence(int32_t seqId)
{
    ApiCall call("AccompCreateSequence");
    Sequence* sq = store().find(seqId);
    if (!sq)
        return 0;
    const auto lookup = [&](const Event& ref) {
        StyleSource src;
        const std::int32_t id = registry().styleFor(seqId, ref.id, ref.text);
        if (id >= 0) {
            src.style = registry().find(id);
            src.events = store().obtain(100 + id).snapshot();
        }
        return src;
    };
    // A song sheet's bars take its style's meter first; the accompaniment is made in those bars.
    const std::optional<SheetMeter> meter = sheetMeterOf(sq->peek(), lookup);
    std::optional<SequenceData> laidOut;
    if (meter) {
        laidOut.emplace(sq->peek());
        layOutSheetBars(*laidOut, *meter);
    }
    std::vector<std::string> notes;
    std::vector<Event> generated = generateAccompaniment(laidOut ? *laidOut : sq->data(), lookup, notes);
    for (const std::string& n : notes)
        logLine(kLogInfo, "AccompCreateSequence: " + n);
    if (!meter && generated.empty() && !registry().accompaniment.count(seqId))
        return 0;
    SequenceData& d = sq->beginEdit("Accompaniment");
    if (meter)
        layOutSheetBars(d, *meter);
    removeGenerated(d, seqId);
    std::vector<Event> all = d.events();
    std::vector<EventId>& ids = registry().accompaniment[seqId];
    ids.reserve(generated.size());
    all.reserve(all.size() + generated.size());
    for (Event& e : generated) {
        e.id = store().newEventId();
        if (e.id < kFirstEventId)
            break;
        e.serial = 0;
        ids.push_back(e.id);
        all.push_back(std::move(e));
    }
    d.assign(std::move(all));
    sq->commit();
    return 0;
}

TQSEQ_API int32_t AccompDeleteSequence(int32_t seqId)
{
    ApiCall call("AccompDeleteSequence");
    Sequence* sq = store().find(seqId);
    if (!sq || !registry().accompaniment.count(seqId))
        return 0;
    SequenceData& d = sq->beginEdit("Remove accompaniment");
    removeGenerated(d, seqId);
    sq->commit();
    return 0;
}

} // extern "C"
