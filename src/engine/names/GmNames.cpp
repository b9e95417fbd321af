/*
 * Turns MIDI program and note numbers into display names. Each function checks its number against
 * 0..127 first and answers an empty string outside it, so the table reads and divisions below see
 * valid values only. Melodic programs come straight from a full table, drum kits from a short list
 * with a numbered fallback, and notes are put together from a pitch class and an octave. The
 * tables are constant, so the functions share no changing state.
 */
#include "engine/names/GmNames.h"

namespace tq::names {

namespace {

// General MIDI level 1 instrument names. The grid of the channel window shows what follows a "-",
// so the two names that hold one ("Honky-tonk", "sci-fi") are written with a blank instead.
constexpr const char* kPrograms[128] = {
    // Piano
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky tonk Piano", "Electric Piano 1",
    "Electric Piano 2", "Harpsichord", "Clavi",
    // Chromatic percussion
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    // Organ
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica",
    "Tango Accordion",
    // Guitar
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar harmonics",
    // Bass
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass", "Slap Bass 1", "Slap Bass 2",
    "Synth Bass 1", "Synth Bass 2",
    // Strings
    "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    // Ensemble
    "String Ensemble 1", "String Ensemble 2", "SynthStrings 1", "SynthStrings 2", "Choir Aahs", "Voice Oohs",
    "Synth Voice", "Orchestra Hit",
    // Brass
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "SynthBrass 1", "SynthBrass 2",
    // Reed
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
    // Pipe
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    // Synth lead
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)", "Lead 6 (voice)",
    "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    // Synth pad
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)", "Pad 6 (metallic)",
    "Pad 7 (halo)", "Pad 8 (sweep)",
    // Synth effects
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)", "FX 6 (goblins)",
    "FX 7 (echoes)", "FX 8 (sci fi)",
    // Ethnic
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    // Percussive
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    // Sound effects
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot"};

// Spelled with sharps throughout, unlike the chord roots, which use Eb, Ab and Bb.
constexpr const char* kPitchClasses[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

} // namespace

const char* patchName(std::int32_t program)
{
    if (program < 0 || program > 127) return "";
    // The position in the table is the program number counted from 0, so an entry added, dropped
    // or moved would rename the programs after it. The returned text is a literal that the caller
    // must not free.
    return kPrograms[program];
}

std::string drumKitName(std::int32_t program)
{
    if (program < 0 || program > 127) return {};
    struct Kit
    {
        // Counted from 0, like the argument; only the fallback name below counts from 1.
        std::int32_t program;
        const char* name;
    };
    static constexpr Kit kKits[] = {{0, "Standard Kit"},    {8, "Room Kit"},       {16, "Power Kit"},
                                    {24, "Electronic Kit"}, {25, "Analog Kit"},    {32, "Jazz Kit"},
                                    {40, "Brush Kit"},      {48, "Orchestra Kit"}, {56, "SFX Kit"}};
    // Only an exact number matches, and a program between two kits doesn't take the name of the
    // lower one: 8 is "Room Kit", but 9 becomes "Drum Kit 10".
    for (const Kit& k : kKits)
        if (k.program == program) return k.name;
    return "Drum Kit " + std::to_string(program + 1);
}

std::string noteName(std::int32_t note)
{
    if (note < 0 || note > 127) return {};
    // Octaves count from 0 at note 0, which makes note 60 "C5". For note 61 the remainder 1 gives
    // "C#" and the quotient 5 gives the octave, hence "C#5".
    return std::string(kPitchClasses[note % 12]) + std::to_string(note / 12);
}

} // namespace tq::names
