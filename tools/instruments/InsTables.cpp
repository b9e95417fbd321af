/*
 * Builds the tables of banks and sound names from which the instrument files are written. Fixed
 * arrays of names become lists in which the position in the array gives the program or key number,
 * while sparse banks carry their numbers written out beside each name. insFiles gathers the banks
 * into one record per output file, builds the whole set on the first call and hands out a
 * reference to it. insText in make_instruments.cpp prints banks and patches in the order they have
 * here. It writes a bank's name both above its patch list and beside its bank number, so that name
 * is the link between the two and must differ within a file.
 */
#include "InsTables.h"

namespace insgen {

namespace {

// General MIDI level 1 programs.
// clang-format off
const char* const kGmPrograms[128] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano", "Electric Piano 1",
    "Electric Piano 2", "Harpsichord", "Clavi", "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba",
    "Xylophone", "Tubular Bells", "Dulcimer", "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordion", "Harmonica", "Tango Accordion", "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)",
    "Electric Guitar (jazz)", "Electric Guitar (clean)", "Electric Guitar (muted)", "Overdriven Guitar",
    "Distortion Guitar", "Guitar harmonics", "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)",
    "Fretless Bass", "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2", "Violin", "Viola", "Cello",
    "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani", "String Ensemble 1",
    "String Ensemble 2", "SynthStrings 1", "SynthStrings 2", "Choir Aahs", "Voice Oohs", "Synth Voice",
    "Orchestra Hit", "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "SynthBrass 1",
    "SynthBrass 2", "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon",
    "Clarinet", "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)", "Lead 5 (charang)",
    "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)", "Pad 1 (new age)", "Pad 2 (warm)",
    "Pad 3 (polysynth)", "Pad 4 (choir)", "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)", "FX 5 (brightness)", "FX 6 (goblins)",
    "FX 7 (echoes)", "FX 8 (sci-fi)", "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause",
    "Gunshot"};

// General MIDI level 1 percussion keys 35 to 81.
const char* const kGmDrums[47] = {
    "Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare",
    "Low Floor Tom", "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", "Open Hi-Hat", "Low-Mid Tom",
    "Hi-Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal", "Ride Bell", "Tambourine",
    "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap", "Ride Cymbal 2", "Hi Bongo", "Low Bongo",
    "Mute Hi Conga", "Open Hi Conga", "Low Conga", "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa",
    "Maracas", "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "Hi Wood Block",
    "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle"};

// XG bank 0: the General MIDI set under the XG voice names.
const char* const kXgVoices[128] = {
    "GrandPno", "BritePno", "E.Grand",  "HnkyTonk", "E.Piano1", "E.Piano2", "Harpsi.",  "Clavi.",   "Celesta",
    "Glocken",  "MusicBox", "Vibes",    "Marimba",  "Xylophon", "TubulBel", "Dulcimer", "DrawOrgn", "PercOrgn",
    "RockOrgn", "ChrchOrg", "ReedOrgn", "Acordion", "Harmnica", "TangoAcd", "NylonGtr", "SteelGtr", "Jazz Gtr",
    "CleanGtr", "Mute.Gtr", "Ovrdrive", "Dist.Gtr", "GtrHarmo", "Aco.Bass", "FngrBass", "PickBass", "Fretless",
    "SlapBas1", "SlapBas2", "SynBass1", "SynBass2", "Violin",   "Viola",    "Cello",    "Contrabs", "Trem.Str",
    "Pizz.Str", "Harp",     "Timpani",  "Strings1", "Strings2", "Syn.Str1", "Syn.Str2", "ChoirAah", "VoiceOoh",
    "SynVoice", "Orch.Hit", "Trumpet",  "Trombone", "Tuba",     "Mute.Trp", "Fr.Horn",  "BrasSect", "SynBras1",
    "SynBras2", "SprnoSax", "Alto Sax", "TenorSax", "Bari.Sax", "Oboe",     "Eng.Horn", "Bassoon",  "Clarinet",
    "Piccolo",  "Flute",    "Recorder", "PanFlute", "Bottle",   "Shakhchi", "Whistle",  "Ocarina",  "SquareLd",
    "Saw.Lead", "CaliopLd", "Chiff Ld", "CharanLd", "Voice Ld", "Fifth Ld", "Bass &Ld", "NewAgePd", "Warm Pad",
    "PolySyPd", "ChoirPad", "BowedPad", "MetalPad", "Halo Pad", "SweepPad", "Rain",     "SoundTrk", "Crystal",
    "Atmosphr", "Bright",   "Goblin",   "Echoes",   "Sci-Fi",   "Sitar",    "Banjo",    "Shamisen", "Koto",
    "Kalimba",  "Bagpipe",  "Fiddle",   "Shanai",   "TnklBell", "Agogo",    "SteelDrm", "WoodBlok", "TaikoDrm",
    "MelodTom", "Syn.Drum", "RevCymbl", "FretNoiz", "BrthNoiz", "Seashore", "Tweet",    "Telphone", "Helicptr",
    "Applause", "Gunshot"};

// Makes a full bank 0 (MSB 0, LSB 0) under the given name. The index into kGmPrograms is the
// program number, so the order of that array is part of the data: moving one string renumbers the
// sounds after it.
Bank gmBank(const std::string& name)
{
    // The initializer follows the member order of Bank: name, MSB, LSB, patches. Swapping the two
    // numbers would still compile but give another bank number.
    Bank b{name, 0, 0, {}};
    // Programs count from 0, so 0 is "Acoustic Grand Piano" and 127 is "Gunshot". The bound must
    // match the array size, and the array must be filled completely: a missing string would leave
    // a null pointer at the end, from which a std::string may not be built.
    for (int p = 0; p < 128; ++p)
        b.patches.push_back({p, kGmPrograms[p]});
    return b;
}

// Names the percussion keys; in these entries the program field of Patch holds a key number.
KeyNames gmDrums()
{
    KeyNames k{"General MIDI Drums", {}};
    // Key 35 is the first entry, hence the offset: key 38 reads index 3, "Acoustic Snare", and key
    // 81 reads index 46, the last of the 47. A change of the key range has to change the array
    // size and the offset with it.
    for (int key = 35; key <= 81; ++key)
        k.keys.push_back({key, kGmDrums[key - 35]});
    return k;
}

// The sounds of the built-in synthesizer's General MIDI sound font beyond bank 0: its variation tones
// (bank select MSB 8 and 16) and its drum kits (chosen by program on the drum channel, listed here under
// MSB 127 so that they do not cover the General MIDI names of bank 0).
std::vector<Bank> builtInSynthesizer()
{
    // Bank numbers come out as MSB x 128 + LSB, so the four banks below get 0, 1024, 2048 and
    // 16256.
    std::vector<Bank> banks;
    banks.push_back(gmBank("General MIDI"));
    // A sparse bank: each number is the program of the bank 0 sound that the entry varies, for
    // example 24 "Ukulele" beside "Acoustic Guitar (nylon)". Programs without a variation are left
    // out rather than filled with the bank 0 name.
    banks.push_back({"Variations",
                     8,
                     0,
                     {{4, "Detuned Electric Piano 1"},
                      {5, "Detuned Electric Piano 2"},
                      {6, "Coupled Harpsichord"},
                      {14, "Church Bell"},
                      {16, "Detuned Organ 1"},
                      {17, "Detuned Organ 2"},
                      {19, "Church Organ 2"},
                      {21, "Italian Accordion"},
                      {24, "Ukulele"},
                      {25, "12-String Guitar"},
                      {26, "Hawaiian Guitar"},
                      {28, "Funk Guitar"},
                      {30, "Feedback Guitar"},
                      {31, "Guitar Feedback"},
                      {38, "Synth Bass 3"},
                      {39, "Synth Bass 4"},
                      {40, "Slow Violin"},
                      {48, "Orchestral Strings"},
                      {50, "SynthStrings 3"},
                      {61, "Brass Section 2"},
                      {62, "SynthBrass 3"},
                      {63, "SynthBrass 4"},
                      {80, "Sine Wave"},
                      {107, "Taisho Koto"},
                      {115, "Castanets"},
                      {116, "Concert Bass Drum"},
                      {117, "Melodic Tom 2"},
                      {118, "808 Tom"}}});
    banks.push_back({"Variations 2", 16, 0, {{25, "Mandolin"}}});
    // The numbers are the programs that choose a kit, not keys. The gaps between them belong to
    // the numbering, so the entries cannot be renumbered in sequence.
    banks.push_back({"Drum Kits",
                     127,
                     0,
                     {{0, "Standard Kit"},
                      {8, "Room Kit"},
                      {16, "Power Kit"},
                      {24, "Electronic Kit"},
                      {25, "Analog Kit"},
                      {32, "Jazz Kit"},
                      {40, "Brush Kit"},
                      {48, "Orchestra Kit"}}});
    return banks;
}

// Lists the XG banks in rising bank number: 0, 1, 8192, 16128 and 16256. Bank 1 differs from bank
// 0 by its LSB, the others by their MSB.
std::vector<Bank> xgBanks()
{
    std::vector<Bank> banks;
    // Built here rather than by gmBank because the names come from kXgVoices; the program numbers
    // are the same 0 to 127.
    Bank voices{"XG Voices", 0, 0, {}};
    for (int p = 0; p < 128; ++p)
        voices.patches.push_back({p, kXgVoices[p]});
    banks.push_back(voices);
    // Holds just programs 0 to 7, the eight keyboard sounds that open bank 0, under LSB 1. With
    // MSB 0 the bank number is 0 x 128 + 1 = 1.
    banks.push_back({"XG KSP",
                     0,
                     1,
                     {{0, "GrndPnoK"},
                      {1, "BritPnoK"},
                      {2, "ElGrPnoK"},
                      {3, "HnkyTnkK"},
                      {4, "El.Pno1K"},
                      {5, "El.Pno2K"},
                      {6, "Harpsi.K"},
                      {7, "Clavi. K"}}});
    // MSB 64 gives bank number 64 x 128 = 8192. These effects have no counterpart in bank 0:
    // program 48 is "Dog" here and "Strings1" there, so a name says nothing without its bank.
    banks.push_back({"XG SFX Voices",
                     64,
                     0,
                     {{0, "Cutting Noise"},  {1, "Cutting Noise 2"}, {3, "String Slap"},   {16, "Flute Key Click"},
                      {32, "Shower"},        {33, "Thunder"},        {34, "Wind"},         {35, "Stream"},
                      {36, "Bubble"},        {37, "Feed"},           {48, "Dog"},          {49, "Horse Gallop"},
                      {50, "Bird Tweet 2"},  {54, "Ghost"},          {55, "Maou"},         {64, "Telephone Dial"},
                      {65, "Door Squeak"},   {66, "Door Slam"},      {67, "Scratch Cut"},  {68, "Scratch Split"},
                      {69, "Wind Chime"},    {70, "Telephone Ring 2"}, {80, "Car Engine"}, {81, "Car Stop"},
                      {82, "Car Pass"},      {83, "Car Crash"},      {84, "Siren"},        {85, "Train"},
                      {86, "Jet Plane"},     {87, "Starship"},       {88, "Burst Noise"},  {89, "Roller Coaster"},
                      {90, "Submarine"},     {96, "Laughing"},       {97, "Scream"},       {98, "Punch"},
                      {99, "Heartbeat"},     {100, "Footsteps"},     {112, "Machine Gun"}, {113, "Laser Gun"},
                      {114, "Explosion"},    {115, "Firework"}}});
    // The effect kits have an MSB of their own, one below the drum kits, so program 0 can stand
    // for "SFX Kit 1" here and for "Standard Kit" in the next bank.
    banks.push_back({"XG SFX Kits", 126, 0, {{0, "SFX Kit 1"}, {1, "SFX Kit 2"}}});
    banks.push_back({"XG Drum Kits",
                     127,
                     0,
                     {{0, "Standard Kit"},
                      {1, "Standard Kit 2"},
                      {8, "Room Kit"},
                      {16, "Rock Kit"},
                      {24, "Electro Kit"},
                      {25, "Analog Kit"},
                      {32, "Jazz Kit"},
                      {40, "Brush Kit"},
                      {48, "Classic Kit"}}});
    return banks;
}
// clang-format on

} // namespace

// The list is a function-local static: it is built once, on the first call, and lives until the
// program ends. Callers may therefore keep pointers to its elements, as main in
// make_instruments.cpp does while it writes a file.
const std::vector<InsFile>& insFiles()
{
    // Each row gives file name, title, instrument, banks and note name lists in the member order
    // of InsFile. The first two rows differ in the file name alone, so a change to
    // builtInSynthesizer reaches both files. An empty last member makes insText leave out the
    // .Note Names section. A row with note names needs at least one bank, because insText ties
    // each list to the first bank; "gm.ins" meets this with its single bank 0.
    static const std::vector<InsFile> files = {
        {"vrn.ins", "Instruments of the built-in synthesizer", "Built-in Synthesizer", builtInSynthesizer(), {}},
        {"vor.ins", "Instruments of the built-in synthesizer", "Built-in Synthesizer", builtInSynthesizer(), {}},
        {"gm.ins", "General MIDI level 1", "General MIDI", {gmBank("General MIDI")}, {gmDrums()}},
        {"xg.ins", "XG voices, SFX voices and drum kits", "XG", xgBanks(), {}},
    };
    return files;
}

} // namespace insgen
