#pragma once

// Accompaniment of a song from its style (-3), part (-4), chord (-2) and command (-9) events.
//
// - The style in force is the one of the last style event; its initialisation set-up (the control area's
//   channel messages, system exclusive and multi voices) is written at the style event's tick. A multi-voice
//   event in a variation plays where the variation has it, for the song's melody.
// - The part events choose the variation from their tick on ("Main A", "Intro B", "Fill In CC", ...); a missing
//   one is replaced by the nearest of its kind (another level), then by the main variation of its level. The
//   first part is "Main A" when no part event comes before the music. A variation starts from its first bar
//   at its part event and plays on continuously in time (a style whose bars differ from the song's flows on
//   across the song's bar lines). A main variation repeats; an intro or fill that has played once goes on with
//   the main variation of its level (a fill "Fill In BA" with Main A); an ending plays once and the
//   accompaniment stops until the next part event.
// - Each note of a track plays on the track's destination channel, transposed by Transposer for the chord
//   sounding at its start (before the first chord: the first chord), silent where the track's mutes say so.
//   Without any chord only drum tracks play. A chord change while a note sounds follows the retrigger rule:
//   stop ends the note; pitch shift (and the note generator) ends it and plays the rest at the new pitch
//   unless the pitch stays the same; pitch shift to root does so on the nearest note of the new root;
//   retrigger strikes the new pitch again in any case, retrigger to root on the new root.
// - Commands (text of the -9 event, either case): "d" drums only from here, "b" bass and drums only,
//   "i" every instrument again, "t<n>" silence for n bars (1 without a digit), "s<n>" stop-time for n bars
//   (only what starts in the first beat of each bar sounds). "zel" (the song sheet's opening) and the letters
//   "y" and "o" change nothing here.
// - The accompaniment runs to the end of the bar of the last chord, part or command event, or to the end of
//   an ending playing there.

#include "engine/seq/SequenceData.h"
#include "engine/style/Style.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq::style {

struct StyleSource
{
    const Style* style = nullptr;
    std::shared_ptr<const SequenceData> events;
};

// Part of the song to generate (live play generates ahead in windows).
struct GenerateRange
{
    Ticks from = 0;   // nothing that starts before it is written
    Ticks until = -1; // the end (exclusive); -1: the end of the song as above
};

// A variation playing from a tick ("" once the accompaniment has stopped).
struct SectionAt
{
    Ticks tick;
    std::string name;
};

// A song sheet's bars in the meter of its style.
//
// A song sheet (its opening command "zel" at tick 0, no time signature event) is compiled in bars of the
// sequence's meter. When the bar of the style in force at tick 0 does not fit a whole number of times into that
// bar (3/4 or 6/8 against four beats), the sheet's bars take the style's meter: each bar starts where the same
// bar starts in the style's meter, its events keep their distance from the bar's start (a fourth beat in three
// falls on the next bar's first beat), and the sequence takes the style's time signature. A style whose bar fits
// (2/4 or 4/4 against four beats) plays in step with the sheet as it stands, and nothing changes.
struct SheetMeter
{
    Ticks sheetBar = 0; // bar length the sheet was compiled in
    Ticks styleBar = 0; // the style's bar in the song's ticks
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
};

// The meter the sheet's bars are to take; none when the sequence is no sheet or its bars already fit the style.
std::optional<SheetMeter> sheetMeterOf(const SequenceData& song,
                                       const std::function<StyleSource(const Event&)>& lookup);
// Moves every event of the sheet into the bars of `meter` and sets the sequence's time signature.
void layOutSheetBars(SequenceData& song, const SheetMeter& meter);

// The generated events (ids 0) in time order. lookup resolves a style event; notes go to `log`; sections, when
// given, receives the variations as they follow one another.
std::vector<Event> generateAccompaniment(const SequenceData& song,
                                         const std::function<StyleSource(const Event&)>& lookup,
                                         std::vector<std::string>& log, const GenerateRange& range = {},
                                         std::vector<SectionAt>* sections = nullptr);
// The same, appending the generated events (in time order) to `out` after the events already there.
void generateAccompanimentInto(std::vector<Event>& out, const SequenceData& song,
                               const std::function<StyleSource(const Event&)>& lookup, std::vector<std::string>& log,
                               const GenerateRange& range = {}, std::vector<SectionAt>* sections = nullptr);
// The same, the appended events in the order they are made: in time order within each pass of a pattern, but a
// note split at a chord change comes before the events of the pass that start earlier.
void generateAccompanimentUnsorted(std::vector<Event>& out, const SequenceData& song,
                                   const std::function<StyleSource(const Event&)>& lookup,
                                   std::vector<std::string>& log, const GenerateRange& range = {},
                                   std::vector<SectionAt>* sections = nullptr);

// Where the accompaniment of the song ends (as above: the end of the bar of the last chord, part or command event,
// or of an ending playing there; without a style the end of that bar); -1 when the song has no chord, part or
// command event.
Ticks accompanimentEnd(const SequenceData& song, const std::function<StyleSource(const Event&)>& lookup);

} // namespace tq::style
