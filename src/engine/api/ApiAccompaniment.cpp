// Accompaniment generation from the song's style, part, chord and command events.

#include "engine/api/ApiSupport.h"
#include "engine/style/Accompaniment.h"
#include "engine/style/StyleRegistry.h"
#include "engine/tqseq.h"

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
        if (!generated[i])
            keep.push_back(d.events()[i]);
    return keep;
}

// The generated events between calls: the buffer keeps its room, so a new generation allocates nothing there.
std::vector<Event>& generatedBuffer()
{
    thread_local std::vector<Event> buffer;
    return buffer;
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
    std::vector<Event>& generated = generatedBuffer();
    generated.clear();
    const SequenceData& song = laidOut ? *laidOut : sq->data();
    generateAccompanimentInto(generated, song, lookup, notes);
    for (const std::string& n : notes)
        logLine(kLogInfo, "AccompCreateSequence: " + n);
    if (!meter && generated.empty() && !registry().accompaniment.count(seqId))
        return 0;
    std::vector<Event> all = withoutGenerated(song, seqId, generated.size());
    registry().accompaniment.erase(seqId);
    std::vector<EventId>& ids = registry().accompaniment[seqId];
    ids.reserve(generated.size());
    for (Event& e : generated) {
        e.id = store().newEventId();
        if (e.id < kFirstEventId)
            break;
        e.serial = 0;
        ids.push_back(e.id);
        all.push_back(std::move(e));
    }
    generated.clear();
    // Every event is assigned anew: the edit's copy need not hold the old ones.
    SequenceData& d = sq->beginEdit("Accompaniment", false);
    d.assign(std::move(all));
    if (meter)
        d.setBaseTimeSignature(meter->numerator, meter->denominator);
    sq->commit();
    return 0;
}

TQSEQ_API int32_t AccompDeleteSequence(int32_t seqId)
{
    ApiCall call("AccompDeleteSequence");
    Sequence* sq = store().find(seqId);
    if (!sq || !registry().accompaniment.count(seqId))
        return 0;
    std::vector<Event> keep = withoutGenerated(sq->data(), seqId, 0);
    registry().accompaniment.erase(seqId);
    SequenceData& d = sq->beginEdit("Remove accompaniment", false);
    d.assign(std::move(keep));
    sq->commit();
    return 0;
}

} // extern "C"
