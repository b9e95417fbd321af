#pragma once

// Reading and writing keyboard style files (.sty .prs .pst .sst .bcs).
//
// A style file is a Standard MIDI File with one track whose markers open its sections: "SFF1"/"SFF2" and
// "SInt" (the initialisation set-up) at tick 0, then one marker per variation ("Main A", "Fill In BB", ...).
// After the track: CASM (the track settings, one CSEG per group of variations with Sdec, Ctab/Ctb2 and Cntt
// records), then chunks this engine does not interpret (OTSc, FNRc, MDB, ...), kept byte-exact.
//
// Reading lays the events out for the style sequence: the initialisation set-up in bar 1, then each section
// from the start of a bar, its length rounded up to whole bars of the style's meter; a note is cut at the end
// of its section. Markers become the variation table (they are not kept as events). Tracks that have events
// but no record in CASM get defaultTrack() settings; a file without CASM gets them for every track.
// Refused with an English message: what the MIDI reader refuses, a file without any section marker, broken
// CASM structure, a style longer than 10000 bars.
// Writing gives a format-0 file with the markers at the variations' starts, CASM built from the settings
// (variations with equal settings share a CSEG), then the kept chunks.

#include "engine/seq/SequenceData.h"
#include "engine/style/Style.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tq::style {

struct LoadedStyle
{
    Style style;
    std::shared_ptr<SequenceData> events;
    std::vector<std::string> warnings;
};

// On success fills out and returns true; on failure returns false with the reason in error.
bool readStyle(const std::uint8_t* data, std::size_t size, const std::function<EventId()>& newId, LoadedStyle& out,
               std::string& error);

// The file bytes of a style and its sequence.
std::vector<std::uint8_t> writeStyle(const Style& style, const SequenceData& events);

// The CASM chunk's data for the style.
std::vector<std::uint8_t> encodeCasm(const Style& style);

} // namespace tq::style
