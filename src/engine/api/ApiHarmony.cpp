// Melody harmony generated into a song and removed again.

#include "engine/api/ApiStyleLookup.h"
#include "engine/api/ApiSupport.h"
#include "engine/style/Harmony.h"
#include "engine/style/StyleRegistry.h"
#include "engine/tqseq.h"
#include "engine/voices/MultiVoices.h"

#include <algorithm>
#include <limits>

using namespace tq;
using namespace tq::api;
using namespace tq::style;

namespace {

// Flags the events of the harmony generated last into seq; empty when there is none.
std::vector<bool> harmonyFlags(const SequenceData& d, SeqId seq, std::size_t& count)
{
    count = 0;
    auto it = registry().harmony.find(seq);
    // The empty result stands for no recorded harmony; callers must test for it before indexing by
    // event.
    if (it == registry().harmony.end()) return {};
    std::vector<bool> flags(d.size(), false);
    for (EventId id : it->second) {
        const std::ptrdiff_t i = d.indexOf(id);
        // Recorded events may have been deleted since, and an id listed twice must count once: the
        // callers subtract count from the song size.
        if (i >= 0 && !flags[static_cast<std::size_t>(i)]) {
            flags[static_cast<std::size_t>(i)] = true;
            ++count;
        }
    }
    return flags;
}

// One harmony voice per layer of the multi voice set after its first, at least one; none for "none".
int harmonyVoicesOfMultiVoice(std::int32_t voice)
{
    if (voice < 0) return 0;
    int set = 0;
    // Starts at 1 to leave out the first layer. A layer counts once any of its values differs from
    // -1, so two further layers in use give 2 voices.
    for (int k = 1; k < voices::kLayerCount; ++k) {
        voices::Layer layer{};
        if (voices::layer(voice, k, layer) &&
            std::any_of(layer.begin(), layer.end(), [](std::int32_t v) { return v != -1; }))
            ++set;
    }
    return std::max(1, set);
}

} // namespace

extern "C" {

TQSEQ_API int32_t HarmonyCreateSequence(int32_t seqId)
{
    ApiCall call("HarmonyCreateSequence");
    Sequence* sq = store().find(seqId);
    if (!sq) return 0;
    const SequenceData& song = sq->peek();
    std::size_t old = 0;
    const std::vector<bool> flags = harmonyFlags(song, seqId, old);
    std::vector<Event> all;
    // Room for the song without its old harmony, plus half its size as an estimate for the new
    // one.
    all.reserve(song.size() - old + song.size() / 2);
    for (std::size_t i = 0; i < song.size(); ++i)
        if (flags.empty() || !flags[i]) all.push_back(song.events()[i]);
    // Everything from base on is newly generated; the ids and the merge below rely on this border.
    const std::size_t base = all.size();
    // The harmony ends where the accompaniment made from the same chords ends.
    const Ticks until = accompanimentEnd(song, [seqId](const Event& ref) { return songStyleOf(seqId, ref); });
    generateHarmony(all, song, flags, harmonyVoicesOfMultiVoice, until);
    const std::size_t made = all.size() - base;
    // Only when there is neither old nor new harmony is the edit skipped. With made == 0 and old
    // events present it goes on, to remove them.
    if (made == 0 && old == 0) {
        registry().harmony.erase(seqId);
        return 0;
    }
    const EventId firstId = made > 0 ? store().newEventIds(made) : 0;
    if (made > 0 && firstId < kFirstEventId) {
        userError(call, "no more event ids available");
        return -1;
    }
    // The ids are consecutive from firstId, so no more events can be kept than ids up to the
    // maximum: starting two below it leaves 3.
    const std::size_t named =
        made == 0 ? 0
                  : static_cast<std::size_t>(std::min<std::int64_t>(
                        std::int64_t(made), std::int64_t(std::numeric_limits<EventId>::max()) - firstId + 1));
    all.resize(base + named);
    std::vector<std::uint32_t> order;
    tickOrderOf(all, base, order);
    // Replaced only after the checks above, so a failure keeps the record of the old harmony.
    std::vector<EventId>& ids = registry().harmony[seqId];
    ids.clear();
    ids.reserve(named);
    SequenceData& d = sq->beginEdit("Harmony", false);
    for (std::uint32_t place : order) {
        Event& e = all[place];
        // The id follows the place of generation, the serial the tick order, so events on one tick
        // stay in the order that tickOrderOf gave them.
        e.id = static_cast<EventId>(firstId + static_cast<EventId>(place - base));
        e.serial = d.nextSerial();
        ids.push_back(e.id);
    }
    // Must run after ids and serials are set, as it moves the events. It merges the new tail into
    // the song, so assignInOrder receives one ordered list.
    mergeTail(all, base, order);
    d.assignInOrder(std::move(all), d.lastSerial());
    sq->commit();
    return 0;
}

TQSEQ_API int32_t HarmonyDeleteSequence(int32_t seqId)
{
    ApiCall call("HarmonyDeleteSequence");
    Sequence* sq = store().find(seqId);
    if (!sq || !registry().harmony.count(seqId)) return 0;
    std::size_t old = 0;
    // Has to come before the erase below, since harmonyFlags reads the same registry entry.
    const std::vector<bool> flags = harmonyFlags(sq->peek(), seqId, old);
    std::vector<Event> keep;
    keep.reserve(sq->peek().size() - old);
    for (std::size_t i = 0; i < sq->peek().size(); ++i)
        if (flags.empty() || !flags[i]) keep.push_back(sq->peek().events()[i]);
    registry().harmony.erase(seqId);
    // All recorded events were already gone: the record is dropped, but no undo step is made.
    if (old == 0) return 0;
    SequenceData& d = sq->beginEdit("Remove harmony", false);
    d.assign(std::move(keep));
    sq->commit();
    return 0;
}

} // extern "C"
