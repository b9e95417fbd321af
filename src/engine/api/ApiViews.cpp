// Layouts of the program's views.

#include "engine/api/ApiSupport.h"
#include "engine/play/Playback.h"
#include "engine/tqseq.h"
#include "engine/views/BarView.h"
#include "engine/views/EventListView.h"
#include "engine/views/RollView.h"

using namespace tq;
using namespace tq::api;

extern "C" {

// The layout stays in the shared barView(), from which BarViewGetElement reads single cells, so
// this call has to come first.
TQSEQ_API int32_t BarViewCreate(int32_t seqId, int32_t firstBar, int32_t numberOfBars)
{
    ApiCall call("BarViewCreate");
    views::barView().create(store().dataOf(seqId), firstBar, numberOfBars);
    return 0;
}

// The result and kind answer different questions: -1 means there is no such cell, while 0 with
// kind 0 means the cell exists but is not occupied. Without a cell, kind becomes 0 and label an
// empty text.
TQSEQ_API int32_t BarViewGetElement(int32_t element, int32_t* kind, char* label)
{
    ApiCall call("BarViewGetElement");
    const views::BarCell* cell = views::barView().element(element);
    if (kind) *kind = cell && cell->occupied ? 1 : 0;
    if (label) copyOut(label, kMessageBuf, cell ? cell->label : std::string());
    return cell ? 0 : -1;
}

// firstEventNr and firstTick work in both directions: they bring in the wanted start and take back
// the start that the layout reports. A caller that reuses its variables therefore sends the
// reported values with its next call.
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
    // A null firstEventNr has already become 1 here, so a start by tick needs a negative event
    // number: -1 with tick 480 keeps the 480, while 5 with tick 480 turns the tick into -1.
    if (q.firstEventNr >= 0 && q.firstTick >= 0) q.firstTick = -1; // both given: the number counts
    q.width = width;
    q.height = height;
    q.channelFilter = channelFilter;
    q.typeFilter = typeFilter;
    Sequence* s = store().find(seqId);
    // A missing sequence is laid out from a default snapshot, so the outputs below are still
    // written. The flag after the snapshot is true only when the sequence exists and has no batch
    // open.
    const views::EventListResult r =
        views::eventListView().create(s ? s->snapshot() : Sequence::Snapshot(), s && !s->batchOpen(), q);
    if (firstEventNr) *firstEventNr = r.firstEventNr;
    if (firstTick) *firstTick = r.firstTick;
    if (eventCount) *eventCount = r.eventCount;
    if (numberOfRows) *numberOfRows = r.numberOfRows;
    return 0;
}

// element is both the wanted index and the end mark: it is set to -1 when no cell has that index,
// and a null pointer asks for index -1. On success it is not advanced, so the caller counts up
// itself. On failure only element and text are written; the other outputs keep their old values.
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
    // The position counts thousandths of a tick, and the fraction is dropped: 480999 gives tick
    // 480, so a row is not reported before its tick is reached.
    const Ticks tick = static_cast<Ticks>(playback().positionMilli() / 1000);
    return views::eventListView().rowPlayingAt(playback().playedSequence(), tick);
}

// Partner of EventListGetLiveDisplay: it asks the same layout, with the same tick, when the answer
// will next change, so a caller can wait instead of polling. Both return -1 while nothing plays.
TQSEQ_API int32_t EventListGetNextLiveTick(void)
{
    ApiCall call("EventListGetNextLiveTick");
    if (!playback().isPlaying()) return -1;
    const Ticks tick = static_cast<Ticks>(playback().positionMilli() / 1000);
    return views::eventListView().nextRowChangeAfter(playback().playedSequence(), tick);
}

TQSEQ_API int32_t RollPrepare(int32_t seqId, int32_t channel, int32_t* leftTick, int32_t bottomNote, int32_t pxPerBeat,
                              int32_t pxPerSemitone, int32_t width, int32_t height, int32_t /*kind*/)
{
    ApiCall call("RollPrepare");
    views::RollRequest q;
    q.seq = seqId;
    q.channel = channel;
    q.leftTick = leftTick ? *leftTick : 0;
    q.bottomNote = bottomNote;
    q.pxPerBeat = pxPerBeat;
    q.pxPerSemitone = pxPerSemitone;
    q.width = width;
    q.height = height;
    Sequence* s = store().find(seqId);
    // prepare() returns the left tick it used, which may differ from the one asked for; the caller
    // has to go on with the returned value. Sequence and batch flag follow the same rule as in
    // EventListCreate.
    const Ticks left = views::rollView().prepare(s ? s->snapshot() : Sequence::Snapshot(), s && !s->batchOpen(), q);
    if (leftTick) *leftTick = left;
    return 0;
}

// Meant for a loop over rising indexes after RollPrepare. Past the last beat index turns to -1,
// and bar, beat and x stay as they were.
TQSEQ_API int32_t RollGetBeat(int32_t* index, int32_t* bar, int32_t* beat, int32_t* x)
{
    ApiCall call("RollGetBeat");
    const views::RollBeat* b = views::rollView().beat(index ? *index : -1);
    if (!b) {
        if (index) *index = -1;
        return -1;
    }
    if (bar) *bar = b->bar;
    if (beat) *beat = b->beat;
    if (x) *x = b->x;
    return 0;
}

TQSEQ_API int32_t RollGetNote(int32_t* index, int32_t* x, int32_t* y, int32_t* width, int32_t* height, int32_t* eventId,
                              int32_t* unused1, int32_t* unused2, int32_t* unused3, int32_t* unused4, int32_t* velocity,
                              int32_t* dragFlag)
{
    ApiCall call("RollGetNote");
    const views::RollNote* n = views::rollView().note(index ? *index : -1);
    if (!n) {
        if (index) *index = -1;
        return -1;
    }
    if (x) *x = n->x;
    if (y) *y = n->y;
    if (width) *width = n->width;
    if (height) *height = n->height;
    if (eventId) *eventId = n->eventId;
    // These four outputs carry no data but are set to 0, so the caller never reads uninitialised
    // variables.
    for (int32_t* u : {unused1, unused2, unused3, unused4})
        if (u) *u = 0;
    if (velocity) *velocity = n->velocity;
    if (dragFlag) *dragFlag = n->dragged ? 1 : 0;
    return 0;
}

TQSEQ_API int32_t RollNotePointed(int32_t x, int32_t y, int32_t* unused)
{
    ApiCall call("RollNotePointed");
    if (unused) *unused = 0;
    return views::rollView().notePointed(x, y);
}

TQSEQ_API int32_t RollMouseDown(int32_t x, int32_t y, int32_t mode, int32_t length, int32_t velocity, int32_t channel,
                                int32_t grid, int32_t contextual)
{
    ApiCall call("RollMouseDown");
    views::RollLayout& roll = views::rollView();
    Sequence* s = store().find(roll.sequence());
    // An event id is taken from the store only for mode 1, without the contextual flag and with an
    // existing sequence. In the other cases the layout gets 0 and no id is used up.
    const EventId newId = mode == 1 && !contextual && s ? store().newEventId() : 0;
    return roll.mouseDown(s, x, y, mode, length, velocity, channel, grid, contextual != 0, newId);
}

TQSEQ_API int32_t RollMouseMove(int32_t x, int32_t y, int32_t* hitKind, int32_t* changed, int32_t* pointedNote)
{
    ApiCall call("RollMouseMove");
    int32_t hit = 0, pointed = -1;
    bool didChange = false;
    // mouseMove() fills references, so the results go through locals first; that lets the caller
    // pass null for outputs it does not need.
    views::rollView().mouseMove(x, y, hit, didChange, pointed);
    if (hitKind) *hitKind = hit;
    if (changed) *changed = didChange ? 1 : 0;
    if (pointedNote) *pointedNote = pointed;
    return 0;
}

TQSEQ_API int32_t RollMouseUp(void)
{
    ApiCall call("RollMouseUp");
    views::RollLayout& roll = views::rollView();
    // The layout remembers the sequence by id, and it is looked up again here as in RollMouseDown.
    // If it was removed while the button was down, mouseUp() receives null and not a stale
    // pointer.
    roll.mouseUp(store().find(roll.sequence()));
    return 0;
}

TQSEQ_API int32_t RollGetLiveDisplay(int32_t* kind, int32_t* noteIndex)
{
    ApiCall call("RollGetLiveDisplay");
    // These defaults are the answer while nothing plays: kind 0 and note index -1.
    int32_t k = 0, n = -1;
    if (playback().isPlaying())
        k = views::rollView().liveDisplay(playback().playedSequence(),
                                          static_cast<Ticks>(playback().positionMilli() / 1000), n);
    if (kind) *kind = k;
    if (noteIndex) *noteIndex = n;
    return 0;
}

// Tells when the answer of RollGetLiveDisplay next changes, or -1 while nothing plays.
TQSEQ_API int32_t RollGetNextLiveTick(void)
{
    ApiCall call("RollGetNextLiveTick");
    if (!playback().isPlaying()) return -1;
    const Ticks tick = static_cast<Ticks>(playback().positionMilli() / 1000);
    return views::rollView().nextLiveChangeAfter(playback().playedSequence(), tick);
}

} // extern "C"
