// Writes the installation-default configuration file of one edition ("vrn.cfg", "vor.cfg", "lumetta.cfg" or
// "zel.cfg"), encoded by the engine's own configuration encoder.
//
// Usage: make_config <edition 1-4> <output file>
//
// The value list is the program's configuration order: 278 values, numbers and strings. Every
// value below is the program's start value, so a first start with this file behaves as a start
// without a configuration, except for the few choices commented in the table.

#include "engine/tqseq.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct CfgValue
{
    bool isString;
    std::int32_t number;
    std::string text;
    const char* name; // the program-wide setting it stands for
};

CfgValue num(const char* name, std::int32_t n)
{
    return {false, n, {}, name};
}

CfgValue str(const char* name, std::string s)
{
    return {true, 0, std::move(s), name};
}

// What differs between the editions' files.
struct Edition
{
    std::int32_t window;         // the window stored as current: the one the edition opens first
    std::int32_t karaokeMode;    // 0 words, 3 chords and lyrics
    const char* initialPlaylist; // a bare name is taken from the data folder's "MIDI files"
    // Stored references, relative to the data folder the installation fills (the engine completes them on the
    // first load): the style folder that style dialogs and the live style browser start in, the style that the
    // arranger loads at its first start, and the folder the dialogs for MIDI files and songs start in.
    const char* styleFolder;
    const char* styleFile;
    const char* midiFolder;
};

const Edition kEditions[] = {
    {4, 0, "", "Styles/", "Styles/PopBallad.sty", "MIDI files/"}, // 1, the arranger: the live window with a style
    {10, 0, "", "", "", ""},                                      // 2, the loop and arrangement edition
    {9, 0, "playlist.lst", "", "", "MIDI files/"},                // 3, the karaoke player: its installed playlist
    {11, 3, "", "Styles/", "", "Songs/"},                         // 4, the song player always shows chords and lyrics
};

constexpr int kChordKeys = 20;
constexpr int kNotesPerChordKey = 10;

std::vector<CfgValue> defaultValues(const Edition& edition)
{
    std::vector<CfgValue> v;

    // 1-4: the on-screen piano and the chord keys (MIDI channels counted from 0).
    v.push_back(num("PianoChannel", 0));
    v.push_back(num("PianoVelocity", 100));
    v.push_back(num("ChordChannel", 4));
    v.push_back(num("ChordVelocity", 50));

    // 5-204: the notes of the 20 chord keys, ten each; -1 = no note.
    for (int i = 0; i < kChordKeys * kNotesPerChordKey; ++i)
        v.push_back(num("KeyChord(i).Key(j)", -1));

    // 205-236: window places and sizes: top, left, width, height.
    const struct
    {
        const char* name;
        std::int32_t top, left, width, height;
    } windows[] = {
        {"Sequencer", 50, 200, 830, 490},     {"SeqArranger", 50, 5, 700, 300},
        {"seqEventList", 150, 100, 500, 500}, {"seqRoll", 250, 200, 800, 400},
        {"seqStaff", 350, 300, 800, 500},     {"SeqKaraoke", 450, 400, 600, 400},
        {"Live", 50, 50, 960, 650},           {"MultivoiceDefinition", 200, 200, 745, 545},
    };
    for (const auto& w : windows) {
        v.push_back(num(w.name, w.top));
        v.push_back(num(w.name, w.left));
        v.push_back(num(w.name, w.width));
        v.push_back(num(w.name, w.height));
    }

    // 237-240: karaoke font and mode. The configured font is the one the display starts with.
    v.push_back(num("SaveFontSize", 36));
    v.push_back(str("SaveFontName", "Comic Sans MS"));
    v.push_back(str("KaraokePictureFileName", ""));
    v.push_back(num("KaraokeMode", edition.karaokeMode));

    // 241-254: karaoke display and remote control; colours as red, green, blue.
    v.push_back(num("KaraokeOutlineThickness", 1));
    v.push_back(num("bRemoteEnabled", 0)); // remote control off
    v.push_back(num("bPauseDrumloop", 1));
    v.push_back(num("SaveRightToLeft", 0));
    v.push_back(str("InitialPlaylist", edition.initialPlaylist));
    for (std::int32_t c : {0x66, 0xCC, 0xEE})
        v.push_back(num("KaraokeColorLyrics", c));
    for (std::int32_t c : {0x80, 0x80, 0xFF})
        v.push_back(num("KaraokeColorChords", c));
    for (std::int32_t c : {0xFF, 0x44, 0x44})
        v.push_back(num("KaraokeColorSung", c));

    // 255-258: playlist pause and how lyrics are written by the lyric editor.
    v.push_back(num("KaraokeSongDelay", 0));
    v.push_back(num("KaraokeLyricsType", 0));
    v.push_back(num("KaraokeLinefeedType", 0));
    v.push_back(num("KaraokeNewVerseType", 0));

    // 259: song texts are UTF-8, as the display starts.
    v.push_back(num("SaveUnicode", 1));

    // 260-264: wallpaper 1 ("light rock"), no subtitles, the plain background colour.
    v.push_back(num("KaraokeWallpaper", 1));
    v.push_back(num("SaveSubtitles", 0));
    for (std::int32_t c : {0xD0, 0xD0, 0xD0})
        v.push_back(num("KaraokeColorBackground", c));

    // 265-266: the lyric editor's font.
    v.push_back(num("KaraokeFontSizeEditor", 12));
    v.push_back(str("KaraokeFontNameEditor", "Courier New"));

    // 267-276: audio driver, buffer size and four empty plug-in slots (file, then name).
    v.push_back(num("AsioSelected", 0));
    v.push_back(num("BufSize", 50));
    for (int slot = 0; slot < 4; ++slot) {
        v.push_back(str("VstFile", ""));
        v.push_back(str("VstName", ""));
    }

    // 277-278: remote options of the arranger edition, off.
    v.push_back(num("bDirectTouch", 0));
    v.push_back(num("bStyleList", 0));

    return v;
}

// Edition 1's live window starts with a small key set; each key is the computer key at its place in the
// keyboard table (0 Esc ... 77 Right arrow). No label is given: the engine names each key after what it plays.
bool setLiveKeys()
{
    struct LiveKey
    {
        std::int32_t key, type, func, chordNote, chordType;
    };
    constexpr std::int32_t kFunction = 1, kChord = 3;
    const LiveKey keys[] = {
        // Arrow keys (74 Up above 75 Left, 76 Down, 77 Right), as in the song player: Right variation up, Left
        // variation down, Down fill, Up intro/ending.
        {77, kFunction, 0, 0, 0},
        {75, kFunction, 1, 0, 0},
        {76, kFunction, 2, 0, 0},
        {74, kFunction, 3, 0, 0},
        // The row A S D F G H J: the chords of C major (and G7); the first chord starts the band.
        {43, kChord, 0, 0, 0},
        {44, kChord, 0, 2, 8},
        {45, kChord, 0, 4, 8},
        {46, kChord, 0, 5, 0},
        {47, kChord, 0, 7, 0},
        {48, kChord, 0, 9, 8},
        {49, kChord, 0, 7, 19},
        // - and =: tempo down and up.
        {25, kFunction, 30, 0, 0},
        {26, kFunction, 29, 0, 0},
        // Z X C: drums, bass and the other parts on and off.
        {56, kFunction, 33, 0, 0},
        {57, kFunction, 34, 0, 0},
        {58, kFunction, 35, 0, 0},
        // [ and ]: the lyrics a page up and down.
        {39, kFunction, 60, 0, 0},
        {40, kFunction, 59, 0, 0},
        // Backslash: the lyrics over the whole window and back.
        {41, kFunction, 61, 0, 0},
    };
    for (const LiveKey& k : keys)
        if (LiveSetKeyAction(k.key, k.type, k.func, 0, 60, k.chordNote, k.chordType, -1, "", "", 0, 0, "", "") != 0)
            return false;
    return true;
}

bool writeFile(const std::filesystem::path& target, const std::vector<unsigned char>& bytes)
{
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    return !ec;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string code = argc == 3 ? argv[1] : "";
    if (code.size() != 1 || code[0] < '1' || code[0] > '4') {
        std::fprintf(stderr, "usage: make_config <edition 1-4> <output file>\n");
        return 2;
    }
    const std::int32_t productCode = code[0] - '0';
    const Edition& edition = kEditions[productCode - 1];
    const char* target = argv[2];
    const std::vector<CfgValue> values = defaultValues(edition);
    if (values.size() != 278) {
        std::fprintf(stderr, "make_config: %zu values instead of 278\n", values.size());
        return 1;
    }

    ObjectsInit(productCode);
    // All channels on the first MIDI destination (the built-in synthesizer), GM compatible,
    // no synchronisation master.
    if (SetPrefMidiDevices(0, 0, 0, 0, 0, 0) != 0) {
        std::fprintf(stderr, "make_config: the engine refused the MIDI device settings\n");
        ObjectsClose();
        return 1;
    }

    if (productCode == 1 && !setLiveKeys()) {
        std::fprintf(stderr, "make_config: the engine refused a live key\n");
        ObjectsClose();
        return 1;
    }

    ConfigSaveInit();
    for (const CfgValue& value : values) {
        if (value.isString)
            SetCfgString(value.text.c_str());
        else
            SetCfgValue(value.number);
    }
    // Marked as the installation default, so that the first load starts a first session and places the
    // stored references in the data folder.
    const std::int32_t size = ConfigSavePrepare(edition.window, edition.styleFolder, 0, nullptr, edition.midiFolder, 0,
                                                nullptr, edition.styleFile, 0, nullptr, 1);
    if (size <= 0) {
        std::fprintf(stderr, "make_config: the engine prepared no image\n");
        ObjectsClose();
        return 1;
    }
    std::vector<unsigned char> image(static_cast<std::size_t>(size));
    if (GetBuffer(image.data()) != size) {
        std::fprintf(stderr, "make_config: the engine's image has the wrong size\n");
        ObjectsClose();
        return 1;
    }
    ObjectsClose();

    if (!writeFile(target, image)) {
        std::fprintf(stderr, "make_config: cannot write %s\n", target);
        return 1;
    }
    return 0;
}
