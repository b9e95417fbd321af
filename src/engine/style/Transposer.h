#pragma once

// Moves a style track's notes from its source chord to the chord being played.
//
// Rules (TrackSettings::ntr):
// - root transposition: the pattern moves up by the interval from the source root to the chord's root, an
//   octave lower when the chord's root lies above the track's high key;
// - root fixed: each note moves as little as possible (by at most a tritone) to the place the table gives it;
// - guitar: handled as root fixed with the chord table.
// Tables (TrackSettings::ntt):
// - bypass: no change of the notes' places in the chord; with root fixed the notes are not moved at all;
// - melody: each note keeps its degree of the chord's scale (C major seventh: the major scale; m7: dorian;
//   7: mixolydian; m7b5: locrian with a natural second; ...), chromatic notes keep their distance to it;
// - chord: the source chord's root, third, fifth and seventh go to the chord's own (a triad doubles its root
//   for the seventh, sixth chords take the sixth); other notes (the source chord's further tones, as the eleventh
//   of m7(11), and notes outside it) go by degree and, where that clashes with the chord, up to its next allowed
//   place;
// - bass: melody, with the bass note of a slash chord ("bass on"); the line keeps its degrees as written;
// - melodic / harmonic minor: melody, with the melodic or harmonic minor scale over minor chords.
// A chord allows its tones and the notes of its scale that lie a semitone above none of them (over a major chord the
// ninth and sixth, not the fourth); a place a semitone above a tone that it does not allow clashes. With the melody
// and minor tables a note that the source chord allows moves up out of a clash as with the chord table; a passing
// note of the pattern keeps its degree.
// "Bass on" (any table): with a slash chord the notes on the source root play the bass note (the nearest one,
// at most a fifth away). The note limits then fold the note by octaves into [low, high]; a note that no octave
// fits is dropped. Drum tracks are never transposed.

#include "engine/style/Style.h"

#include <optional>

namespace tq::style {

struct ChordSound
{
    int root = 0;  // 0..11
    int type = 0;  // 0..33
    int bass = -1; // -1 or 0..11
};

// The chord a chord event's values name (root, type, bass as stored): the type held to the known ones, a bass
// outside the twelve none. Nothing when the root is none of the twelve: such an event changes no chord.
std::optional<ChordSound> chordOfEvent(int root, int type, int bass);

// True when the track plays at all over the chord (its note and chord mutes).
bool trackSounds(const TrackSettings& track, const ChordSound& chord);

// The pitch a source note plays over the chord; -1 when it is dropped by the note limits.
int transposeNote(const TrackSettings& track, int pitch, const ChordSound& chord);

// The chord tones of a type as intervals above the root (for tests and the chord root rules).
const std::vector<int>& chordTones(int type);

} // namespace tq::style
