// Undo and batch steps of sequences. The style steps (StyleSaveUndo, StyleSaveUndoEdit) come with the styles.

#include "engine/api/ApiSupport.h"
#include "engine/tqseq.h"

using namespace tq;
using namespace tq::api;

extern "C" {

TQSEQ_API int32_t SmfGetUndoDescription(int32_t seqId, char* buf)
{
    ApiCall call("SmfGetUndoDescription");
    if (!call.require(buf, "description buffer"))
        return 0;
    const Sequence* s = store().find(seqId);
    copyOut(buf, kUndoBuf, s ? s->undoDescription() : std::string());
    return 0;
}

TQSEQ_API int32_t SmfUndo(int32_t seqId)
{
    ApiCall call("SmfUndo");
    Sequence* s = store().find(seqId);
    if (s)
        s->undo();
    return 0;
}

TQSEQ_API int32_t SmfBatchMut(int32_t seqId, const char* description)
{
    ApiCall call("SmfBatchMut");
    store().obtain(seqId).batch(std::string(textArg(description)));
    return 0;
}

TQSEQ_API int32_t SmfSaveBatchMut(int32_t seqId, const char* description)
{
    ApiCall call("SmfSaveBatchMut");
    store().obtain(seqId).saveUndoPoint(std::string(textArg(description)));
    return 0;
}

} // extern "C"
