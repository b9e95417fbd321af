#pragma once
// The style wizard: a keyboard style made from bar ranges of a song.
//
// Each row takes `length` bars from bar `fromBar` of the song; channelMap[c] (1..16, 0 none) sends the song's
// channel c + 1 to that style track. The rows' bars, repeated `repeats` more times with a slight variety,
// become the variations; the song's program and controller set-up of the mapped channels before the first row
// becomes the control area.

#include "engine/seq/Event.h"
#include "engine/seq/SequenceData.h"
#include "engine/style/Style.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq::style {

struct WizardRow
{
    std::string name;
    std::int32_t fromBar = 1;
    std::int32_t length = 1;
    std::array<std::uint8_t, 16> channelMap{};
    std::int32_t transposition = 0; // 0 chord, 1 melody
    std::int32_t effect = 0;        // 0 none, 1 fill, 2 fade out, 3 fade in
    std::int32_t velocity = 100;    // percent
    std::int32_t repeats = 0;
};

struct WizardProposal
{
    std::int32_t firstBar = 1;
    std::array<std::uint8_t, 16> channelMap{};
};

// The first bar with a note, and a destination per channel with notes: channel 10 the rhythm track, the lowest
// sounding other channel the bass, the rest the chord, pad and phrase tracks in channel order.
WizardProposal wizardPropose(const SequenceData& song);

struct WizardResult
{
    Style style;
    std::shared_ptr<SequenceData> events;
};

// Builds the style from the rows (rows that name no bars are left out); newId gives the events' ids.
WizardResult wizardBuild(const SequenceData& song, const std::vector<WizardRow>& rows,
                         const std::function<EventId()>& newId);

// One entry of the drum-note conversion table: a note oldNote becomes newNote, its velocity changed by
// velocityChange (clamped to 1..127), or is removed.
struct DrumNoteEntry
{
    std::int32_t newNote = 0;
    std::int32_t velocityChange = 0;
    bool remove = false;
};
using DrumNoteTable = std::array<DrumNoteEntry, 128>;

// Every note maps to itself, unchanged.
DrumNoteTable identityDrumNotes();

// Converts the notes of channel `channel` in [from, to) by the table; the number of notes changed or removed.
std::size_t convertDrumNotes(std::vector<Event>& events, Ticks from, Ticks to, int channel, const DrumNoteTable& table);

// The table as a ".nct" file image, and back: nullopt for an image that is damaged, of another kind or holds a
// value out of range.
std::vector<std::uint8_t> encodeDrumNotes(const DrumNoteTable& table);
std::optional<DrumNoteTable> decodeDrumNotes(const std::uint8_t* data, std::size_t size);

} // namespace tq::style
