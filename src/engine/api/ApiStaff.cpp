// The staff view's layout, hit tests and edits.

#include "engine/api/ApiSupport.h"
#include "engine/play/Playback.h"
#include "engine/tqseq.h"
#include "engine/views/StaffView.h"

using namespace tq;
using namespace tq::api;

extern "C" {

// Passes the staff view's C calls on to the layout object that views::staffView() returns, and
// copies the answers into the caller's out-parameters. StaffCreate lays out a page from a snapshot
// of the sequence; the draw-object calls and the hit tests then ask that same object for results,
// so they come after it. Insert and edit calls take no sequence id: they look up the one the
// layout names through sequence(). The two live calls ask the layout only while playback runs.
// Apart from index in SmfSetEventPixels, null out-parameters are skipped.
TQSEQ_API int32_t SmfSetEventPixels(int32_t seqId, int32_t* index, int32_t width, int32_t height, char* text,
                                    int32_t* kind)
{
    ApiCall call("SmfSetEventPixels");
    if (!call.require(index, "index")) return 0;
    Sequence* s = store().find(seqId);
    std::string next;
    int32_t nextKind = 0;
    *index = views::staffView().nextMeasureRequest(s ? s->snapshot() : Sequence::Snapshot(), *index, width, height,
                                                   next, nextKind);
    // An index of 0 or less after the call means there is no request, so the text is emptied and
    // the kind set to 0 instead of passing on what the layout left there.
    if (text) copyOut(text, kMessageBuf, *index > 0 ? next : std::string());
    if (kind) *kind = *index > 0 ? nextKind : 0;
    return 0;
}

TQSEQ_API int32_t StaffCreate(int32_t seqId, int32_t channel, int32_t printFlag, int32_t* firstBar, int32_t width,
                              int32_t height, int32_t grid, int32_t resolution, int32_t lineHeight, int32_t* firstRow,
                              int32_t* rows)
{
    ApiCall call("StaffCreate");
    views::StaffRequest q;
    q.seq = seqId;
    q.channel = channel;
    q.print = printFlag != 0;
    // Without start values the page begins at bar 1 and row 0: bars count from 1 here, rows from
    // 0.
    q.firstBar = firstBar ? *firstBar : 1;
    q.firstRow = firstRow ? *firstRow : 0;
    q.width = std::max(0, width);
    q.height = std::max(0, height);
    q.grid = grid;
    q.resolution = resolution;
    q.lineHeight = lineHeight;
    Sequence* s = store().find(seqId);
    // An unknown sequence still gets a layout, made from an empty snapshot. The second argument is
    // true only when the sequence exists and has no edit batch open.
    const views::StaffResult r =
        views::staffView().create(s ? s->snapshot() : Sequence::Snapshot(), s && !s->batchOpen(), q);
    // The start values are overwritten with where the next page begins, so a caller can hand the
    // same variables back to go on.
    if (firstBar) *firstBar = r.nextBar;
    if (firstRow) *firstRow = r.nextRow;
    if (rows) *rows = r.rows;
    return 0;
}

TQSEQ_API int32_t StaffGetDrawObject(int32_t* index, int32_t* type, int32_t* x, int32_t* y, int32_t* width,
                                     int32_t* height, int32_t* number, char* text, int32_t* extra1, int32_t* extra2,
                                     int32_t* extra3)
{
    ApiCall call("StaffGetDrawObject");
    // A null index asks for object -1. When there is no such object, the index is set to -1 and -1
    // is returned, which ends a caller's loop over the objects.
    const views::StaffDrawObject* o = views::staffView().object(index ? *index : -1);
    if (!o) {
        if (index) *index = -1;
        if (text) copyOut(text, kMessageBuf, std::string());
        return -1;
    }
    if (type) *type = o->type;
    if (x) *x = o->x;
    if (y) *y = o->y;
    if (width) *width = o->width;
    if (height) *height = o->height;
    if (number) *number = o->number;
    if (text) copyOut(text, kMessageBuf, o->text);
    if (extra1) *extra1 = o->eventId;
    if (extra2) *extra2 = o->tick;
    if (extra3) *extra3 = o->channel;
    return 0;
}

TQSEQ_API int32_t StaffGetDrawInsertObject(int32_t* index, int32_t* type, int32_t* x, int32_t* y, int32_t* width,
                                           int32_t* height)
{
    ApiCall call("StaffGetDrawInsertObject");
    const views::StaffDrawObject* o = views::staffView().insertObject(index ? *index : -1);
    if (!o) {
        if (index) *index = -1;
        return -1;
    }
    if (type) *type = o->type;
    if (x) *x = o->x;
    if (y) *y = o->y;
    if (width) *width = o->width;
    if (height) *height = o->height;
    return 0;
}

TQSEQ_API int32_t StaffGetTicksPitchChannelAt(int32_t x, int32_t y, char* startText, char* pitchText, int32_t* mark,
                                              int32_t* ticks, int32_t* pitch, int32_t* channel, int32_t* left,
                                              int32_t* right, int32_t* top, int32_t* bottom)
{
    ApiCall call("StaffGetTicksPitchChannelAt");
    const views::StaffLayout::Snap s = views::staffView().snapAt(x, y);
    if (startText) copyOut(startText, kMessageBuf, s.startText);
    if (pitchText) copyOut(pitchText, kMessageBuf, s.pitchText);
    if (mark) *mark = s.mark;
    if (ticks) *ticks = s.ticks;
    if (pitch) *pitch = s.pitch;
    if (channel) *channel = s.channel;
    if (left) *left = s.left;
    if (right) *right = s.right;
    if (top) *top = s.top;
    if (bottom) *bottom = s.bottom;
    return 0;
}

TQSEQ_API int32_t StaffGetEventAt(int32_t x, int32_t y, int32_t* objectIndex)
{
    ApiCall call("StaffGetEventAt");
    int32_t object = -1;
    // The object index stays -1 unless eventAt sets it.
    const EventId id = views::staffView().eventAt(x, y, object);
    if (objectIndex) *objectIndex = object;
    return id;
}

TQSEQ_API int32_t StaffInsertNote(int32_t ticks, int32_t pitch, int32_t noteLength, int32_t dots, int32_t velocity,
                                  int32_t channel)
{
    ApiCall call("StaffInsertNote");
    views::StaffLayout& staff = views::staffView();
    Sequence* s = store().find(staff.sequence());
    // An id is drawn from the store only when there is a sequence to insert into; otherwise 0 is
    // passed along with the null sequence.
    const EventId newId = s ? store().newEventId() : 0;
    return staff.insertNote(s, newId, ticks, pitch, noteLength, dots, velocity, channel);
}

TQSEQ_API int32_t StaffEditNote(int32_t eventId, int32_t ticks, int32_t pitch, int32_t lengthStep, int32_t velocityStep)
{
    ApiCall call("StaffEditNote");
    views::StaffLayout& staff = views::staffView();
    return staff.editNote(store().find(staff.sequence()), eventId, ticks, pitch, lengthStep, velocityStep);
}

TQSEQ_API int32_t StaffGetLiveDisplay(int32_t* kind, int32_t* objectIndex, int32_t* bar)
{
    ApiCall call("StaffGetLiveDisplay");
    int32_t k = 0, o = -1, b = 0;
    // When nothing plays, the defaults go out: kind 0, object -1, bar 0. The position counts
    // thousandths of a tick, so 1234567 becomes tick 1234.
    if (playback().isPlaying())
        k = views::staffView().liveDisplay(playback().playedSequence(),
                                           static_cast<Ticks>(playback().positionMilli() / 1000), o, b);
    if (kind) *kind = k;
    if (objectIndex) *objectIndex = o;
    if (bar) *bar = b;
    return 0;
}

TQSEQ_API int32_t StaffGetNextLiveTick(void)
{
    ApiCall call("StaffGetNextLiveTick");
    // Here -1 means that nothing is playing, so there is no tick to wait for.
    if (!playback().isPlaying()) return -1;
    const Ticks tick = static_cast<Ticks>(playback().positionMilli() / 1000);
    return views::staffView().nextLiveChangeAfter(playback().playedSequence(), tick);
}

} // extern "C"
