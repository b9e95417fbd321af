// Sequences: documents and their state. Loading and saving files live in ApiSmfFiles.cpp.

#include "engine/api/ApiSupport.h"
#include "engine/play/Playback.h"
#include "engine/tqseq.h"
#include "engine/voices/MultiVoices.h"

#include <memory>
#include <set>

using namespace tq;
using namespace tq::api;

extern "C" {

// Resets sequences and reports on their state: dirty mark, change stamp, name and voices without a
// definition. Calls that change a sequence use obtain() and work on the reference it returns,
// while the plain queries use find() and answer an unknown id with 0 or an empty name. SmfInit
// swaps in empty song data, clears the name and then updates the synth's programs.
TQSEQ_API int32_t SmfInit(int32_t seqId)
{
    ApiCall call("SmfInit");
    Sequence& s = store().obtain(seqId);
    // Measured before the reset, since afterwards the snapshot is that of the new, empty song.
    const bool large = s.snapshot()->size() >= kLargeSongEvents;
    s.reset(std::make_shared<SequenceData>());
    s.setName("");
    preloadSynthPrograms(s); // the old song's samples are given back
    if (large) giveBackFreedMemory();
    return 0;
}

TQSEQ_API int32_t SmfIsDirty(int32_t seqId)
{
    ApiCall call("SmfIsDirty");
    const Sequence* s = store().find(seqId);
    return s && s->dirty() ? 1 : 0;
}

TQSEQ_API int64_t SmfGetChangeStamp(int32_t seqId)
{
    ApiCall call("SmfGetChangeStamp");
    const Sequence* s = store().find(seqId);
    return s ? int64_t(s->changeStamp()) : 0;
}

TQSEQ_API int32_t SmfSetDirty(int32_t seqId)
{
    ApiCall call("SmfSetDirty");
    store().obtain(seqId).setDirty(true);
    return 0;
}

// Finds the index-th event, counted from 0, whose voice name is not among the defined ones. A name
// used by two events counts twice, and eventId stays -1 when there are too few.
TQSEQ_API int32_t SmfGetUndefinedVoice(int32_t seqId, int32_t index, int32_t* eventId)
{
    ApiCall call("SmfGetUndefinedVoice");
    if (!call.require(eventId, "eventId")) return 0;
    *eventId = -1;
    std::set<std::string> defined;
    for (int32_t v = 0; v < voices::kVoiceCount; ++v)
        defined.insert(voices::name(v));
    int32_t found = 0;
    for (const Event& e : store().dataOf(seqId).events()) {
        if (e.status != status::MultiVoice || e.text.empty() || defined.count(e.text)) continue;
        // Compares first and counts afterwards, so index 0 stops at the first match and index 2 at
        // the third.
        if (found++ == index) {
            *eventId = e.id;
            break;
        }
    }
    return 0;
}

TQSEQ_API int32_t GetSeqName(int32_t seqId, char* buf)
{
    ApiCall call("GetSeqName");
    if (!call.require(buf, "name buffer")) return 0;
    const Sequence* s = store().find(seqId);
    copyOut(buf, kSeqNameBuf, s ? s->name() : std::string());
    return 0;
}

} // extern "C"
