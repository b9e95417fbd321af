#pragma once

// A keyboard style held by the engine: its variations and the settings of their 16 tracks.
//
// The events live in the style's sequence (100 + style id): bar 1 is the control area (the initialisation
// set-up), then the variations one after another, each a whole number of bars in the style's meter. The
// events of track t carry MIDI channel t (the style file's source channel). The control area is part 0,
// parts 1..n the variations in list order.

#include "engine/seq/Units.h"
#include "engine/smf/SmfFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tq {
class SequenceData;
}
namespace tq::style {

inline constexpr int kTracks = 16;
inline constexpr std::size_t kNameMax = 31;                              // variation and track names, bytes
inline constexpr std::uint16_t kAllRoots = 0x0FFF;                       // note-mute bits: every root plays
inline constexpr std::uint64_t kAllTypes = (std::uint64_t(1) << 34) - 1; // chord-mute bits: every type plays

// Note transposition tables of the track record (generation-1 numbering).
enum Ntt : std::int32_t {
    NttBypass = 0,
    NttMelody = 1,
    NttChord = 2,
    NttBass = 3,
    NttMelodicMinor = 4,
    NttHarmonicMinor = 5
};
// Note transposition rules.
enum Ntr : std::int32_t { NtrRootTrans = 0, NtrRootFixed = 1, NtrGuitar = 2 };
// Retrigger rules.
enum Rtr : std::int32_t {
    RtrStop = 0,
    RtrPitchShift = 1,
    RtrPitchShiftToRoot = 2,
    RtrRetrigger = 3,
    RtrRetriggerToRoot = 4,
    RtrNoteGenerator = 5
};

struct TrackSettings
{
    std::int32_t destChan = -1;          // 0..15; -1 the part does not define the track; -2 a track marked default
    std::string name;                    // at most 31 bytes
    std::int32_t opaque = 0;             // kept for the program, not interpreted
    std::uint16_t noteMute = kAllRoots;  // bit r set: the track plays for chord root r
    std::uint64_t chordMute = kAllTypes; // bit t set: the track plays for chord type t (40 bits kept)
    std::int32_t drum = 0;
    std::int32_t chordNote = 0; // source chord root 0..11
    std::int32_t chordType = 2; // source chord type 0..33 (2 = major seventh)
    std::int32_t ntr = NtrRootTrans;
    std::int32_t ntt = NttMelody;
    bool bassOn = false;      // with a slash chord the track's root notes play the bass note
    std::int32_t highKey = 6; // roots above it play an octave lower (root transposition)
    std::int32_t noteLowLimit = 0;
    std::int32_t noteHighLimit = 127;
    std::int32_t retrigger = RtrPitchShift;

    // Details of the file record, written back.
    std::uint8_t editable = 0;         // Ctab byte 10
    std::vector<std::uint8_t> special; // Ctab byte 26 and the 4 bytes after it (empty: byte 26 is 0)
    bool hasCntt = false;              // the file gave the table in a Cntt record
    std::vector<std::uint8_t> ctb2;    // generation 2: the whole Ctb2 record as read

    bool defined() const { return destChan != -1; }
    bool operator==(const TrackSettings&) const = default;
};

using TrackTable = std::array<TrackSettings, kTracks>;

struct Variation
{
    std::string name;      // "Main A", "Fill In BB", ...
    std::int32_t bars = 1; // length in bars
    TrackTable tracks;
};

// The settings of a style at one undo step of its sequence.
struct SettingsStep
{
    std::size_t depth = 0; // the sequence's undo depth once the step was recorded
    TrackTable control;
    std::vector<Variation> variations;
};

struct Style
{
    std::string path;    // the file's path as the program gave it
    SeqId boundSeq = -1; // the style-reference event this slot was loaded for
    EventId boundEvent = -1;
    std::int32_t generation = 1; // 1 "SFF1", 2 "SFF2"
    TrackTable control;          // part 0
    std::vector<Variation> variations;
    std::vector<smf::Chunk> keptChunks; // chunks after the track other than CASM, byte-exact, in file order
    std::vector<std::uint8_t> prepared; // bytes between StyleSavePrepare and StyleSaveGetBuffer
    // The file as last read or written and the contents it holds: while the sequence still holds those
    // contents and is not marked changed, a save writes these bytes, so that an unchanged style is saved as it
    // came.
    std::vector<std::uint8_t> fileBytes;
    std::shared_ptr<const SequenceData> fileContents;
    std::vector<SettingsStep> settingsUndo; // settings before each undo step of the sequence that changed them

    // Bars before variation k (1-based): the control bar and the variations before it.
    std::int32_t offsetOf(std::size_t k) const;
    // Total number of bars of the style sequence.
    std::int32_t totalBars() const;
    // Settings of part (0 control, 1..n), nullptr when the part does not exist.
    TrackTable* part(std::int32_t p);
    const TrackTable* part(std::int32_t p) const;
};

// Default settings of a track that has events but no record in the file, by its channel.
TrackSettings defaultTrack(int track);

// "Main" of "Main A", "Fill In" of "Fill In BB"; level is the letter ('A'..'D', or 0 when the name has none).
std::string kindOf(const std::string& variationName);
char levelOf(const std::string& variationName);

} // namespace tq::style
