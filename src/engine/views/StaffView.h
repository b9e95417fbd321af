#pragma once

// The staff's layout: a page of music notation for one channel (one staff) or for all channels (one staff per
// channel that has notes, "all but 10" leaving out channel 10), as a numbered list of draw objects.
//
// A system is a line of bars across the page, with one staff row per channel, bars aligned across the rows.
// Systems are stacked down the page while they fit; when the rows of one system do not fit, the page holds that
// system's rows that fit and names the row to continue from.
//
// Notation: notes are quantized to the display resolution (triplet eighths are recognised per beat), notes that
// start together form a chord on one stem, a note that still sounds at the next onset is cut there, gaps become
// rests. Values are split at beats and bar lines and tied; eighths and shorter are beamed by beat; accidentals
// follow the key signature and hold to the end of the bar; chords, texts and program changes stand above a
// staff, lyrics below it.
//
// Cost: one pass over the snapshot gathers what the page needs of the whole song (channels used, key signatures,
// the longest note, the clef of each channel) and is kept per snapshot; a page then costs what its bars hold.

#include "engine/seq/Sequence.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tq::views {

// Type codes of the draw objects.
enum StaffObject : std::int32_t {
    SoTrebleClef = 1,
    SoStaffLine = 2,
    SoTimeSignature = 3, // w numerator, h denominator
    SoBlock = 4,         // whole and half rests
    SoRestQuarter = 5,
    SoRestEighth = 6,
    SoRest16 = 7,
    SoRest32 = 8,
    SoHeadWhole = 9,
    SoHeadHalfStemDown = 10,
    SoHeadHalfStemUp = 11,
    SoHeadQuarterStemDown = 12,
    SoHeadQuarterStemUp = 13,
    SoDot = 14,
    SoSharp = 15,
    SoFlat = 16,
    SoNatural = 17,
    SoTie = 18,
    SoBarNumber = 19,
    SoStem = 20,
    SoFlagUp1 = 22,
    SoFlagUp2 = 23,
    SoFlagUp3 = 24,
    SoFlagDown1 = 25,
    SoFlagDown2 = 26,
    SoFlagDown3 = 27,
    SoBarLine = 28,
    SoInsertHead = 29,
    SoBeam = 30, // h thickness
    SoBassClef = 31,
    SoText = 32,
    SoTupletNumber = 33,
    SoLyric = 34,
    SoChordName = 35,
    SoPatchName = 36,
};

struct StaffDrawObject
{
    std::int32_t type = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t number = 0;
    std::string text;
    EventId eventId = -1;     // handed out as the first further value
    Ticks tick = 0;           // the second
    std::int32_t channel = 0; // the third
    // Hit box.
    std::int32_t hitX = 0, hitY = 0, hitW = 0, hitH = 0;
};

struct StaffRequest
{
    SeqId seq = 0;
    std::int32_t channel = -2; // -2 all but channel 10, -1 all, 0..15 one
    bool print = false;
    BarNumber firstBar = 1;
    std::int32_t firstRow = 0;
    std::int32_t width = 0, height = 0;
    std::int32_t grid = 16, resolution = 4; // note values 4, 8, 16, 32
    std::int32_t lineHeight = 8;
};

struct StaffResult
{
    BarNumber nextBar = -1;    // bar after the last laid out; -1 the end of the song was reached
    std::int32_t nextRow = -1; // row to continue from on a further sheet; -1 all rows fitted
    std::int32_t rows = 0;
};

class StaffLayout
{
  public:
    // `cacheable` false: the snapshot may still change (an open undo bracket), so nothing of it is kept.
    StaffResult create(const Sequence::Snapshot& data, bool cacheable, const StaffRequest& request);

    const StaffDrawObject* object(std::int32_t index) const;
    std::size_t objectCount() const { return objects_.size(); }

    // The insert mark for the point: writes ticks (-1 none), pitch, channel, the mark (1 on the staff, 0 on ledger
    // lines), the texts and the area the mark covers; the mark's objects are kept for insertObject().
    struct Snap
    {
        Ticks ticks = -1;
        std::int32_t pitch = -1, channel = 0, mark = 0;
        std::string startText, pitchText;
        std::int32_t left = 0, right = 0, top = 0, bottom = 0;
    };
    Snap snapAt(std::int32_t x, std::int32_t y);
    const StaffDrawObject* insertObject(std::int32_t index) const;

    // The event drawn under the point (-1 none) and the object there (-1 none).
    EventId eventAt(std::int32_t x, std::int32_t y, std::int32_t& objectIndex) const;

    // Edits on the sequence of the last layout; each is one undo step. -1 and a log line for bad values.
    EventId insertNote(Sequence* seq, EventId newId, Ticks ticks, std::int32_t pitch, std::int32_t noteLength,
                       std::int32_t dots, std::int32_t velocity, std::int32_t channel);
    std::int32_t editNote(Sequence* seq, EventId id, Ticks ticks, std::int32_t pitch, std::int32_t lengthStep,
                          std::int32_t velocityStep);

    // The note of the page sounding at `tick` of `seq`: 1 with the object index; 3 with the bar once the tick
    // has left the page; 0 nothing.
    std::int32_t liveDisplay(SeqId seq, Ticks tick, std::int32_t& objectIndex, BarNumber& bar);
    // The first tick after `tick` at which liveDisplay can answer otherwise (a note of the page starts or ends,
    // the page is left); `tick` itself while a page exit waits to be reported; kNoLiveChange when none.
    Ticks nextLiveChangeAfter(SeqId seq, Ticks tick) const;

    // Text measuring: requests are numbered from 1; 0 none left.
    std::int32_t nextMeasureRequest(const Sequence::Snapshot& data, std::int32_t answered, std::int32_t width,
                                    std::int32_t height, std::string& text, std::int32_t& kind);

    SeqId sequence() const { return request_.seq; }
    void clear();

    struct Summary; // what a page needs of the whole snapshot

  private:
    struct Column
    {
        Ticks tick = 0;
        std::int32_t x = 0;
    };
    struct BarSpan
    {
        BarNumber bar = 1;
        Ticks start = 0, end = 0;
        std::int32_t x0 = 0, x1 = 0;
        std::vector<Column> columns;
    };
    struct RowPlace
    {
        std::int32_t channel = 0;
        std::int32_t top = 0;      // row top
        std::int32_t staffTop = 0; // top line
        bool bass = false;
        std::int32_t keySf = 0;
        std::int32_t systemIndex = 0;
    };

    std::int32_t xOfTick(const BarSpan& b, Ticks t) const;
    std::pair<std::int32_t, std::int32_t> textSize(const std::string& text) const;

    StaffRequest request_;
    std::int32_t division_ = 480;
    std::vector<StaffDrawObject> objects_;
    std::vector<StaffDrawObject> insertMark_;
    std::vector<std::vector<BarSpan>> systems_;
    std::vector<RowPlace> rows_;
    std::shared_ptr<const TimeMap> timeMap_; // the laid-out page's, not its whole snapshot (freed with its song)
    Ticks pageStart_ = 0, pageEnd_ = 0;
    bool pageExitReported_ = false;

    std::weak_ptr<const SequenceData> summaryOf_;
    const SequenceData* summaryKey_ = nullptr;
    std::shared_ptr<Summary> summary_;

    std::map<std::string, std::pair<std::int32_t, std::int32_t>> measured_;
    std::vector<std::pair<std::string, std::int32_t>> requests_;
    std::weak_ptr<const SequenceData> requestsOf_;
    const SequenceData* requestsKey_ = nullptr;
    std::int32_t lastSnapChannel_ = 0;

    const Summary& summaryFor(const Sequence::Snapshot& data, bool cacheable);
};

StaffLayout& staffView();

// Ticks of a note value (1..32) with 0..2 dots; 0 for a value that is none of them.
Ticks staffNoteTicks(std::int32_t division, std::int32_t noteLength, std::int32_t dots);

} // namespace tq::views
