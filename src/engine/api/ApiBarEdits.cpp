// Bar-range edits and the event clipboards.

#include "engine/api/ApiSupport.h"
#include "engine/edit/BarEdits.h"
#include "engine/tqseq.h"

using namespace tq;
using namespace tq::api;

namespace {

// Hands an edit's problem to the user and the log; returns the value the call gives back.
int32_t reportEdit(const ApiCall& call, const edit::Outcome& outcome, int32_t result = 0)
{
    // An empty message means there was no problem. The result is returned either way, so a
    // reported problem does not by itself change what the C caller receives.
    if (!outcome.message.empty()) userError(call, outcome.message);
    return result;
}

} // namespace

extern "C" {

TQSEQ_API int32_t SmfEditAdjust(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16, int32_t notes,
                                int32_t controllers, int32_t controllerType, int32_t newFirst, int32_t newLast)
{
    ApiCall call("SmfEditAdjust");
    // The C interface passes switches as integers, and any value other than 0 turns one on. The
    // channel selection text is turned into the edit's own form by channelsOf, as in the other
    // edits that take chanSel16.
    return reportEdit(call, edit::adjust(store().obtain(seqId), firstBar, lastBar, edit::channelsOf(chanSel16),
                                         notes != 0, controllers != 0, controllerType, newFirst, newLast));
}

TQSEQ_API int32_t SmfEditChannels(int32_t seqId, int32_t firstBar, int32_t lastBar, const uint8_t* map16)
{
    ApiCall call("SmfEditChannels");
    // A missing map ends the call before the sequence is touched. It returns 0, the same value as
    // a finished edit, so the return value does not tell the two apart.
    if (!call.require(map16, "channel map")) return 0;
    std::array<std::uint8_t, 16> map{};
    // Exactly 16 bytes are read, one for each MIDI channel, so the caller's array must have at
    // least that many.
    std::copy(map16, map16 + 16, map.begin());
    return reportEdit(call, edit::switchChannels(store().obtain(seqId), firstBar, lastBar, map));
}

TQSEQ_API int32_t SmfEditQuantize(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16,
                                  int32_t resolution)
{
    ApiCall call("SmfEditQuantize");
    // The resolution is handed on as given; a complaint about it or about the bars would come back
    // in the outcome's message.
    return reportEdit(
        call, edit::quantize(store().obtain(seqId), firstBar, lastBar, edit::channelsOf(chanSel16), resolution));
}

TQSEQ_API int32_t SmfEditCopy(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16,
                              const char* kindSel16, int32_t controller, int32_t mode)
{
    ApiCall call("SmfEditCopy");
    // The sequence's id goes along with the sequence itself. kindSel16 is passed on as raw text,
    // while chanSel16 is converted first.
    return reportEdit(call, edit::copy(seqId, store().obtain(seqId), firstBar, lastBar, edit::channelsOf(chanSel16),
                                       kindSel16, controller, mode));
}

TQSEQ_API int32_t SmfEditPaste(int32_t targetSeqId, int32_t sourceSeqId, int32_t bar, int32_t channel, int32_t mode)
{
    ApiCall call("SmfEditPaste");
    // Two sequences are involved, so the edit gets the whole store and both ids, target first,
    // instead of one obtained sequence.
    return reportEdit(call, edit::paste(store(), targetSeqId, sourceSeqId, bar, channel, mode));
}

TQSEQ_API int32_t SmfEditDelete(int32_t seqId, int32_t bar1, int32_t bar2, int32_t mode)
{
    ApiCall call("SmfEditDelete");
    // Takes the id beside the sequence, like SmfEditCopy.
    return reportEdit(call, edit::deleteBars(seqId, store().obtain(seqId), bar1, bar2, mode));
}

TQSEQ_API int32_t SmfEditHumanize(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16,
                                  int32_t bassPatchVariety, int32_t pitchVariety, int32_t velocityVariety,
                                  int32_t noteStartVariety, int32_t noteLengthVariety)
{
    ApiCall call("SmfEditHumanize");
    // The five variety amounts are passed by position and share one type, so their order here must
    // match the parameters of edit::humanize.
    return reportEdit(call, edit::humanize(store().obtain(seqId), firstBar, lastBar, edit::channelsOf(chanSel16),
                                           bassPatchVariety, pitchVariety, velocityVariety, noteStartVariety,
                                           noteLengthVariety));
}

TQSEQ_API int32_t SmfEditSlide(int32_t seqId, int32_t firstBar, int32_t lastBar, int32_t channel, int32_t kind,
                               int32_t ticks)
{
    ApiCall call("SmfEditSlide");
    // The outcome is kept in a variable because two parts of it are needed: the message for the
    // user and atStart as the return value. This call and SmfEditTranspose are the ones here that
    // return something other than 0.
    const edit::Outcome o = edit::slide(store().obtain(seqId), firstBar, lastBar, channel, kind, ticks);
    return reportEdit(call, o, o.atStart);
}

TQSEQ_API int32_t SmfEditTranspose(int32_t seqId, int32_t firstBar, int32_t lastBar, const char* chanSel16,
                                   int32_t semitones, int32_t chords)
{
    ApiCall call("SmfEditTranspose");
    const edit::Outcome o =
        edit::transpose(store().obtain(seqId), firstBar, lastBar, edit::channelsOf(chanSel16), semitones, chords != 0);
    // notMoved is returned even when a message was reported.
    return reportEdit(call, o, o.notMoved);
}

TQSEQ_API int32_t SmfEditProcessBarTriggers(int32_t seqId, int32_t triggerChannel, int32_t triggerNote,
                                            int32_t snapChannel, int32_t snapResolution, int32_t snap,
                                            int32_t createBars)
{
    ApiCall call("SmfEditProcessBarTriggers");
    // Gets the store as well as the obtained sequence. snap and createBars are switches, while
    // snapResolution stays a number.
    return reportEdit(call, edit::processBarTriggers(store(), store().obtain(seqId), triggerChannel, triggerNote,
                                                     snapChannel, snapResolution, snap != 0, createBars != 0));
}

} // extern "C"
