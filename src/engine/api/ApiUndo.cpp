// Undo and batch steps of sequences, and of styles (their events and settings).

#include "engine/api/ApiSupport.h"
#include "engine/style/StyleRegistry.h"
#include "engine/style/StyleUndo.h"
#include "engine/tqseq.h"

using namespace tq;
using namespace tq::api;

extern "C" {

// An unknown sequence gives an empty text and still returns 0, so the caller has to look at the
// buffer and not at the result. The buffer must hold kUndoBuf bytes, because the call takes no
// length.
TQSEQ_API int32_t SmfGetUndoDescription(int32_t seqId, char* buf)
{
    ApiCall call("SmfGetUndoDescription");
    if (!call.require(buf, "description buffer")) return 0;
    const Sequence* s = store().find(seqId);
    copyOut(buf, kUndoBuf, s ? s->undoDescription() : std::string());
    return 0;
}

TQSEQ_API int32_t SmfUndo(int32_t seqId)
{
    ApiCall call("SmfUndo");
    Sequence* s = store().find(seqId);
    // Events go back first. The style settings follow only when undo() reports success, so an id
    // without a sequence changes nothing.
    if (s && s->undo()) style::restoreSettingsAfterUndo(seqId, *s);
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

TQSEQ_API int32_t StyleSaveUndo(int32_t styleId, const char* description)
{
    ApiCall call("StyleSaveUndo");
    style::Style* s = styleId >= 0 && styleId <= style::kMaxStyleId ? style::registry().find(styleId) : nullptr;
    if (!s) {
        logLine(kLogError, "StyleSaveUndo: no style " + std::to_string(styleId));
        return 0;
    }
    // The events of style n are in sequence 100 + n: style 3 works on sequence 103. Passing both
    // the style and its sequence ties the settings to the same undo history that SmfUndo(103)
    // later steps through.
    style::saveStyleUndo(*s, store().obtain(100 + styleId), std::string(textArg(description)));
    return 0;
}

TQSEQ_API int32_t StyleSaveUndoEdit(int32_t styleId, const char* description, int32_t flag)
{
    ApiCall call("StyleSaveUndoEdit");
    style::Style* s = styleId >= 0 && styleId <= style::kMaxStyleId ? style::registry().find(styleId) : nullptr;
    if (!s) {
        logLine(kLogError, "StyleSaveUndoEdit: no style " + std::to_string(styleId));
        return 0;
    }
    // Same id rule as in StyleSaveUndo; any non-zero flag counts as true.
    style::styleUndoBatch(*s, store().obtain(100 + styleId), std::string(textArg(description)), flag != 0);
    return 0;
}

} // extern "C"
