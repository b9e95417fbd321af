// Layouts of the program's views.

#include "engine/api/ApiSupport.h"
#include "engine/play/Playback.h"
#include "engine/tqseq.h"
#include "engine/views/BarView.h"
#include "engine/views/EventListView.h"

using namespace tq;
using namespace tq::api;

extern "C" {

TQSEQ_API int32_t BarViewCreate(int32_t seqId, int32_t firstBar, int32_t numberOfBars)
{
    ApiCall call("BarViewCreate");
    views::barView().create(store().dataOf(seqId), firstBar, numberOfBars);
    return 0;
}

TQSEQ_API int32_t BarViewGetElement(int32_t element, int32_t* kind, char* label)
{
    ApiCall call("BarViewGetElement");
    const views::BarCell* cell = views::barView().element(element);
    if (kind) *kind = cell && cell->occupied ? 1 : 0;
    if (label) copyOut(label, kMessageBuf, cell ? cell->label : std::string());
    return cell ? 0 : -1;
}

TQSEQ_API int32_t EventListCreate(int32_t seqId, int32_t barOffset, int32_t barLength, int32_t* firstEventNr,
                                  int32_t* firstTick, int32_t width, int32_t height, int32_t channelFilter,
                                  int32_t typeFilter, int32_t* eventCount, int32_t* numberOfRows)
{
    ApiCall call("EventListCreate");
    views::EventListRequest q;
    q.seq = seqId;
    q.barOffset = barOffset;
    q.barLength = barLength;
    q.firstEventNr = firstEventNr ? *firstEventNr : 1;
    q.firstTick = firstTick ? *firstTick : -1;
    if (q.firstEventNr >= 0 && q.firstTick >= 0) q.firstTick = -1; // both given: the number counts
    q.width = width;
    q.height = height;
    q.channelFilter = channelFilter;
    q.typeFilter = typeFilter;
    Sequence* s = store().find(seqId);
    const views::EventListResult r =
        views::eventListView().create(s ? s->snapshot() : Sequence::Snapshot(), s && !s->batchOpen(), q);
    if (firstEventNr) *firstEventNr = r.firstEventNr;
    if (firstTick) *firstTick = r.firstTick;
    if (eventCount) *eventCount = r.eventCount;
    if (numberOfRows) *numberOfRows = r.numberOfRows;
    return 0;
}

TQSEQ_API int32_t EventListGetElement(int32_t* element, int32_t* eventId, int32_t* status, int32_t* row,
                                      int32_t* column, char* text, int32_t* left, int32_t* top, int32_t* width,
                                      int32_t* height)
{
    ApiCall call("EventListGetElement");
    const views::EventListCell* cell = views::eventListView().element(element ? *element : -1);
    if (!cell) {
        if (element) *element = -1;
        if (text) copyOut(text, kMessageBuf, std::string());
        return -1;
    }
    if (eventId) *eventId = cell->eventId;
    if (status) *status = cell->status;
    if (row) *row = cell->row;
    if (column) *column = cell->column;
    if (text) copyOut(text, kMessageBuf, cell->text);
    if (left) *left = cell->left;
    if (top) *top = cell->top;
    if (width) *width = cell->width;
    if (height) *height = cell->height;
    return 0;
}

TQSEQ_API int32_t EventListGetElementAt(int32_t x, int32_t y)
{
    ApiCall call("EventListGetElementAt");
    return views::eventListView().elementAt(x, y);
}

TQSEQ_API int32_t EventListGetLiveDisplay(void)
{
    ApiCall call("EventListGetLiveDisplay");
    if (!playback().isPlaying()) return -1;
    const Ticks tick = static_cast<Ticks>(playback().positionMilli() / 1000);
    return views::eventListView().rowPlayingAt(playback().playedSequence(), tick);
}

} // extern "C"
