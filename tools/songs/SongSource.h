#pragma once

// The song source of the bundle's karaoke songs ("<name>.karaoke"), read into a Song, and medleys put together
// from the sections of other songs. make_karaoke and make_midi_files build MIDI files from it (SongArranger.h).
// Header-only, so that the tests and the fuzz target read songs with the very same code.
//
// One statement a line ("#" at the start or after a blank starts a comment):
//   title <text>            the song's title (a "@T" text event, and the name of the first track)
//   author <text>           the second "@T" line; "Traditional" when not given
//   tempo <n>               quarter notes per minute (20..300); after notes, a change from that place on
//   meter <n>/<d>           the time signature (n 1..16, d 2, 4 or 8), before the first notes
//   melody <instrument>     the melody's General MIDI instrument (channel 1)
//   guitar|bass|strings <instrument>   the accompaniment's instruments (channels 2, 3, 4)
//   comp arpeggio|strum|oompah         how guitar and bass play the chords (arpeggio when not given)
//   drums <kit>             a drum part on channel 10 with that kit: Standard, Room, Power, Electronic, TR-808,
//                           Jazz, Brush, Orchestra
//   beat <drum> <steps>     one drum of the groove: one bar split into as many steps as there are characters,
//                           "X" an accent, "x" a hit, "o" a soft hit, "-" or "." none. Beat lines one after the
//                           other make one groove (at most 16 drums); it plays from the next bar line on ("beat
//                           off": no drums). Drums: kick, kick2, stick, snare, snare2, clap, hat, pedalhat,
//                           openhat, floortom, lowtom, midtom, hightom, crash, ride, ridebell, splash, tambourine,
//                           cowbell, hibongo, lobongo, muteconga, hiconga, loconga, timbale, cabasa, maracas,
//                           claves, woodblock, triangle, shaker, jinglebell
//   tracks named            each part on a track of its own, named after the part
//   unit <n>                the length unit of the following notes: 1/n of a whole note (4, 8, 12, 16, 24; 8
//                           when not given, 12 and 24 for triplets)
//   notes <steps>           melody bars split by "|": "A4/2" a note of two units, "r/4" a rest, "=/2" the
//                           previous note held two units longer, "[Am]" the chord from the next step on; a note
//                           marked "~" ("A4/2~") continues the syllable before
//   words <syllables>       the syllables of the notes line above, in order; "A-" a syllable whose word goes
//                           on, "las," a word's last; the line starts a new lyric line. UTF-8; written to the file
//                           in Windows-1252
//   verse                   the next words line starts a new verse
//   marker <text>           a marker event where the next note starts ("picture:Stage.jpg", "subtitles:on")
//   section <name>          names the song from here to the next section (or the end), for medleys
//   part <song>[: <section>]   a medley: the song "<song>.karaoke" beside this one, whole or one section, each
//                           at its own tempo; a medley has parts instead of notes, all in its meter
// Bars run on across notes lines (a line may end with a pick-up); every bar must fill the meter exactly. A song
// is at most as long as a thousand bars of 4/4.
// Lyrics are lyric events ("/" starts a line, "\" a verse); a song whose texts are not plain ASCII gets a
// "unicode:off" marker at its start, so that the karaoke display reads them as Windows-1252.

#include "engine/names/Chords.h"
#include "engine/names/GmNames.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace songtool {

constexpr int kDivision = 480;
constexpr int kEighth = kDivision / 2;
constexpr int kWholeNote = kDivision * 4;
constexpr int kMaxSongTicks = kWholeNote * 1000; // a thousand bars of 4/4
constexpr std::size_t kMaxGrooveDrums = 16;
constexpr int kDrumChannel = 9;

struct MelodyNote
{
    int tick, length, pitch;
    bool continues; // "~" or "=": no syllable of its own
    int line;
};

struct ChordAt
{
    int tick;
    tq::names::Chord chord;
};

// A lyric or marker text (Windows-1252 bytes) at a tick.
struct TextAt
{
    int tick;
    std::string text;
};

struct DrumLine
{
    int note;
    std::string steps;
};

struct Groove
{
    int tick;
    std::vector<DrumLine> lines; // none: the drums rest
};

struct TempoAt
{
    int tick;
    int bpm;
};

struct Section
{
    std::string name;
    int start, end;
};

struct PartRef
{
    std::string song, section;
    int line;
};

struct Song
{
    std::string title;
    std::string author = "Traditional";
    int numerator = 4, denominator = 4;
    std::vector<TempoAt> tempos = {{0, 100}};
    std::map<std::string, int> programs = {{"melody", 73}, {"guitar", 24}, {"bass", 32}, {"strings", 49}};
    std::string comp = "arpeggio";
    int kit = -1; // the drum kit's program; -1 no drums
    bool namedTracks = false;
    std::vector<MelodyNote> notes;
    std::vector<ChordAt> chords;
    std::vector<TextAt> lyrics;
    std::vector<TextAt> markers;
    std::vector<Groove> grooves;
    std::vector<Section> sections;
    std::vector<PartRef> parts;
    int end = 0;

    int barTicks() const { return kWholeNote * numerator / denominator; }
};

// A song source that cannot be read; what() names the line.
class SongError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

namespace detail {

[[noreturn]] inline void fail(int line, const std::string& why)
{
    throw SongError("line " + std::to_string(line) + ": " + why);
}

inline std::string squeezed(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

inline std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

inline std::string trimmed(std::string_view s)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    return std::string(s.substr(a, b - a));
}

// A whole number of at most six digits; -1 otherwise.
inline int smallNumber(std::string_view s)
{
    if (s.empty() || s.size() > 6) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

inline int programOf(const std::string& name, int line)
{
    for (int p = 0; p < 128; ++p)
        if (squeezed(tq::names::patchName(p)) == squeezed(name)) return p;
    fail(line, "unknown instrument \"" + name + "\"");
}

inline int kitOf(const std::string& name, int line)
{
    static const std::pair<const char*, int> kKits[] = {{"standard", 0},    {"room", 8},      {"power", 16},
                                                        {"electronic", 24}, {"tr808", 25},    {"jazz", 32},
                                                        {"brush", 40},      {"orchestra", 48}};
    for (const auto& [kit, program] : kKits)
        if (squeezed(name) == kit) return program;
    fail(line, "unknown drum kit \"" + name + "\"");
}

// General MIDI drum keys by the names a groove uses.
inline int drumOf(const std::string& name, int line)
{
    static const std::pair<const char*, int> kDrums[] = {
        {"kick", 36},     {"kick2", 35},     {"stick", 37},    {"snare", 38},     {"clap", 39},       {"snare2", 40},
        {"floortom", 41}, {"hat", 42},       {"pedalhat", 44}, {"lowtom", 45},    {"openhat", 46},    {"midtom", 47},
        {"hightom", 50},  {"crash", 49},     {"ride", 51},     {"ridebell", 53},  {"tambourine", 54}, {"splash", 55},
        {"cowbell", 56},  {"hibongo", 60},   {"lobongo", 61},  {"muteconga", 62}, {"hiconga", 63},    {"loconga", 64},
        {"timbale", 65},  {"cabasa", 69},    {"maracas", 70},  {"claves", 75},    {"woodblock", 76},  {"triangle", 81},
        {"shaker", 82},   {"jinglebell", 83}};
    for (const auto& [drum, key] : kDrums)
        if (lowered(name) == drum) return key;
    fail(line, "unknown drum \"" + name + "\"");
}

inline int noteOf(std::string_view text)
{
    static const int kPitch[7] = {9, 11, 0, 2, 4, 5, 7};
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return -1;
    int pc = kPitch[text[0] - 'A'];
    std::size_t i = 1;
    if (text[i] == '#' || text[i] == 'b') pc += text[i++] == '#' ? 1 : -1;
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    const int pitch = (text[i] - '0' + 1) * 12 + pc;
    return pitch <= 127 ? pitch : -1;
}

// UTF-8 text as Windows-1252 bytes; throws when a character has no place there or the UTF-8 is broken.
inline std::string windows1252(std::string_view utf8, int line)
{
    static const std::pair<char32_t, unsigned char> kHigh[] = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86}, {0x2021, 0x87},
        {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91},
        {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98},
        {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F}};
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
        if (extra < 0 || utf8.size() - i <= std::size_t(extra)) fail(line, "the text is not UTF-8");
        char32_t cp = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(utf8[i + std::size_t(k)]);
            if ((cc & 0xC0) != 0x80) fail(line, "the text is not UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += std::size_t(extra) + 1;
        if (cp >= 0xA0 && cp <= 0xFF) {
            out += static_cast<char>(cp);
            continue;
        }
        bool found = false;
        for (const auto& [u, b] : kHigh)
            if (u == cp) {
                out += static_cast<char>(b);
                found = true;
            }
        if (!found) fail(line, "a character of the text has no place in Windows-1252");
    }
    return out;
}

inline int ceilToBar(int tick, int bar)
{
    return (tick + bar - 1) / bar * bar;
}

} // namespace detail

// Reads a song source. Throws SongError naming the line.
inline Song parseSong(std::string_view text)
{
    using namespace detail;
    Song song;
    int lineNo = 0;
    int tick = 0;
    int unit = kEighth;
    std::size_t lineFirstNote = 0; // the notes of the last notes line
    bool wordsPending = false;     // a notes line waits for its words
    bool newVerse = false;
    bool grooveOpen = false; // beat lines add to the last groove until the next notes line
    int barStart = 0;        // bars run on across lines (a line may end with a pick-up)
    bool anyNotes = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string raw(text.substr(pos, eol - pos));
        pos = eol + 1;
        ++lineNo;
        const std::size_t hash = raw.find('#');
        for (std::size_t h = hash; h != std::string::npos; h = raw.find('#', h + 1))
            if (h == 0 || raw[h - 1] == ' ' || raw[h - 1] == '\t') {
                raw.erase(h);
                break;
            }
        const std::string line = trimmed(raw);
        if (line.empty()) continue;
        const std::size_t keyEnd = line.find_first_of(" \t");
        const std::string key = line.substr(0, keyEnd);
        const std::string rest = keyEnd == std::string::npos ? std::string() : trimmed(line.substr(keyEnd));
        const int barTicks = song.barTicks();
        const bool takesText = key == "title" || key == "author" || key == "marker" || key == "section" ||
                               key == "part" || key == "melody" || key == "guitar" || key == "bass" ||
                               key == "strings" || key == "drums" || key == "comp" || key == "tracks" ||
                               key == "tempo" || key == "meter" || key == "unit" || key == "beat";
        if (takesText && rest.empty()) fail(lineNo, "\"" + key + "\" needs a value");
        if (key == "title") {
            song.title = windows1252(rest, lineNo);
        } else if (key == "author") {
            song.author = windows1252(rest, lineNo);
        } else if (key == "tempo") {
            const int bpm = smallNumber(rest);
            if (bpm < 20 || bpm > 300) fail(lineNo, "tempo outside 20..300");
            if (song.tempos.back().tick == tick)
                song.tempos.back().bpm = bpm;
            else
                song.tempos.push_back({tick, bpm});
        } else if (key == "meter") {
            const std::size_t slash = rest.find('/');
            const int n = slash == std::string::npos ? -1 : smallNumber(rest.substr(0, slash));
            const int d = slash == std::string::npos ? -1 : smallNumber(rest.substr(slash + 1));
            if (n < 1 || n > 16 || (d != 2 && d != 4 && d != 8)) fail(lineNo, "a meter is written as 3/4");
            if (anyNotes || !song.parts.empty()) fail(lineNo, "the meter comes before the first notes");
            song.numerator = n;
            song.denominator = d;
        } else if (key == "melody" || key == "guitar" || key == "bass" || key == "strings") {
            song.programs[key] = programOf(rest, lineNo);
        } else if (key == "comp") {
            if (rest != "arpeggio" && rest != "strum" && rest != "oompah")
                fail(lineNo, "comp is arpeggio, strum or oompah");
            song.comp = rest;
        } else if (key == "drums") {
            song.kit = kitOf(rest, lineNo);
        } else if (key == "beat") {
            const int from = std::max(ceilToBar(tick, barTicks), song.grooves.empty() ? 0 : song.grooves.back().tick);
            if (!grooveOpen || song.grooves.empty()) {
                if (!song.grooves.empty() && song.grooves.back().tick == from)
                    song.grooves.back().lines.clear();
                else
                    song.grooves.push_back({from, {}});
                grooveOpen = true;
            }
            if (rest == "off") continue;
            const std::size_t gap = rest.find_last_of(" \t");
            if (gap == std::string::npos) fail(lineNo, "a beat line is written as: beat snare --x---x-");
            const std::string steps = rest.substr(gap + 1);
            const int drum = drumOf(trimmed(rest.substr(0, gap)), lineNo);
            if (song.grooves.back().lines.size() >= kMaxGrooveDrums)
                fail(lineNo, "a groove holds at most " + std::to_string(kMaxGrooveDrums) + " drums");
            if (steps.size() > 96 || barTicks % int(steps.size()) != 0)
                fail(lineNo, "the bar cannot be split into " + std::to_string(steps.size()) + " steps");
            if (steps.find_first_not_of("Xxo-.") != std::string::npos) fail(lineNo, "a step is X, x, o, - or .");
            song.grooves.back().lines.push_back({drum, steps});
        } else if (key == "tracks") {
            if (rest != "named") fail(lineNo, "the only tracks setting is \"tracks named\"");
            song.namedTracks = true;
        } else if (key == "unit") {
            const int n = smallNumber(rest);
            if (n != 4 && n != 8 && n != 12 && n != 16 && n != 24) fail(lineNo, "unit is 4, 8, 12, 16 or 24");
            unit = kWholeNote / n;
        } else if (key == "verse") {
            newVerse = true;
        } else if (key == "marker") {
            song.markers.push_back({tick, windows1252(rest, lineNo)});
        } else if (key == "section") {
            for (const Section& s : song.sections)
                if (lowered(s.name) == lowered(rest)) fail(lineNo, "a second section \"" + rest + "\"");
            if (!song.sections.empty()) song.sections.back().end = tick;
            song.sections.push_back({rest, tick, tick});
        } else if (key == "part") {
            if (anyNotes) fail(lineNo, "a medley has parts instead of notes");
            const std::size_t colon = rest.find(':');
            PartRef part{trimmed(rest.substr(0, colon)), "", lineNo};
            if (colon != std::string::npos) part.section = trimmed(rest.substr(colon + 1));
            if (part.song.empty() || (colon != std::string::npos && part.section.empty()))
                fail(lineNo, "a part is written as: part <song> or part <song>: <section>");
            song.parts.push_back(part);
        } else if (key == "notes") {
            if (!song.parts.empty()) fail(lineNo, "a medley has parts instead of notes");
            anyNotes = true;
            lineFirstNote = song.notes.size();
            wordsPending = true;
            grooveOpen = false;
            std::size_t at = 0;
            while (at < rest.size()) {
                const std::size_t stepEnd = std::min(rest.find_first_of(" \t", at), rest.size());
                std::string step = rest.substr(at, stepEnd - at);
                at = rest.find_first_not_of(" \t", stepEnd);
                if (at == std::string::npos) at = rest.size();
                if (step == "|") {
                    if (tick == barStart) continue;
                    if (tick - barStart != barTicks)
                        fail(lineNo, "a bar holds " + std::to_string((tick - barStart) / unit) + " units of " +
                                         std::to_string(barTicks / unit));
                    barStart = tick;
                    continue;
                }
                while (!step.empty() && step[0] == '[') {
                    const std::size_t close = step.find(']');
                    if (close == std::string::npos) fail(lineNo, "\"" + step + "\" has no \"]\"");
                    const tq::names::Chord c = tq::names::parseChord(step.substr(1, close - 1));
                    if (c.root < 0) fail(lineNo, "\"" + step.substr(1, close - 1) + "\" is not a chord");
                    if (!song.chords.empty() && song.chords.back().tick == tick)
                        song.chords.back().chord = c;
                    else
                        song.chords.push_back({tick, c});
                    step.erase(0, close + 1);
                }
                if (step.empty()) continue;
                const std::size_t slash = step.find('/');
                if (slash == std::string::npos) fail(lineNo, "\"" + step + "\" has no length (A4/2)");
                bool continues = false;
                std::string len = step.substr(slash + 1);
                if (!len.empty() && len.back() == '~') {
                    continues = true;
                    len.pop_back();
                }
                const int units = smallNumber(len);
                if (units < 1 || units > 48) fail(lineNo, "\"" + step + "\" has a length outside 1..48 units");
                const int length = units * unit;
                const std::string pitchText = step.substr(0, slash);
                if (pitchText == "=") {
                    if (song.notes.empty() || song.notes.back().tick + song.notes.back().length != tick)
                        fail(lineNo, "\"=\" holds a note that ends right there");
                    song.notes.back().length += length;
                } else if (pitchText != "r") {
                    const int pitch = noteOf(pitchText);
                    if (pitch < 0) fail(lineNo, "\"" + pitchText + "\" is not a note");
                    song.notes.push_back({tick, length, pitch, continues, lineNo});
                }
                tick += length;
                if (tick > kMaxSongTicks) fail(lineNo, "the song is too long");
            }
            song.end = tick;
        } else if (key == "words") {
            if (!wordsPending) fail(lineNo, "words without a notes line above");
            wordsPending = false;
            std::vector<std::string> syllables;
            std::size_t at = rest.find_first_not_of(" \t");
            while (at != std::string::npos) {
                const std::size_t e = std::min(rest.find_first_of(" \t", at), rest.size());
                syllables.push_back(rest.substr(at, e - at));
                at = rest.find_first_not_of(" \t", e);
            }
            std::size_t s = 0;
            for (std::size_t n = lineFirstNote; n < song.notes.size(); ++n) {
                if (song.notes[n].continues) continue;
                if (s >= syllables.size()) fail(lineNo, "fewer syllables than notes");
                std::string syllable = windows1252(syllables[s], lineNo);
                if (syllable.back() == '-')
                    syllable.pop_back(); // the word goes on: no blank
                else
                    syllable += ' ';
                if (syllable.empty() || syllable[0] == '@') fail(lineNo, "\"" + syllables[s] + "\" is not a syllable");
                if (song.notes[n].tick == 0)
                    fail(lineNo, "a syllable at the song's very start is not shown: begin with a rest");
                if (s == 0 && !song.lyrics.empty()) syllable = (newVerse ? "\\" : "/") + syllable;
                song.lyrics.push_back({song.notes[n].tick, syllable});
                ++s;
            }
            if (s != syllables.size()) fail(lineNo, "more syllables than notes");
            newVerse = false;
        } else {
            fail(lineNo, "unknown line \"" + key + "\"");
        }
    }
    if (!song.sections.empty()) song.sections.back().end = tick;
    if (song.title.empty()) throw SongError("the song has no title");
    if (!song.parts.empty()) return song;
    if (song.end != barStart && song.end - barStart != song.barTicks())
        throw SongError("the last bar does not fill the meter");
    if (song.notes.empty() || song.chords.empty()) throw SongError("the song has no notes or no chords");
    return song;
}

// The text of the song source of that name (without ".karaoke"); throws when there is none.
using SourceLoader = std::function<std::string(const std::string& song)>;

// The medley's parts, one after the other, as one song: each part starts in the same place of its bar as in
// its own song, after one bar of accompaniment and then right after the part before it; it keeps its tempo, its
// chords, its words (from a new verse), its markers and its groove. The medley's own title, instruments,
// accompaniment and drum kit are kept. Throws SongError naming the part.
inline Song assembleMedley(const Song& medley, const SourceLoader& load)
{
    using namespace detail;
    Song out = medley;
    out.parts.clear();
    out.sections.clear();
    out.tempos.clear();
    out.grooves.clear();
    out.markers.clear();
    const int bar = out.barTicks();
    int cursor = bar;
    for (const PartRef& part : medley.parts) {
        const std::string where = "line " + std::to_string(part.line) + ": part \"" + part.song + "\": ";
        Song src;
        try {
            src = parseSong(load(part.song));
        } catch (const std::exception& e) {
            throw SongError(where + e.what());
        }
        if (!src.parts.empty()) throw SongError(where + "a medley cannot be a part");
        if (src.barTicks() != bar || src.numerator != out.numerator)
            throw SongError(where + "its meter is not the medley's");
        int from = 0, to = src.end;
        if (!part.section.empty()) {
            const Section* found = nullptr;
            for (const Section& s : src.sections)
                if (lowered(s.name) == lowered(part.section)) found = &s;
            if (!found) throw SongError(where + "it has no section \"" + part.section + "\"");
            from = found->start;
            to = found->end;
        }
        if (to <= from) throw SongError(where + "the section is empty");
        int place = cursor + ((from % bar) - (cursor % bar) + bar) % bar;
        const int shift = place - from;
        if (place + (to - from) > kMaxSongTicks) throw SongError(where + "the medley is too long");
        auto inside = [&](int t) { return t >= from && t < to; };

        // The chord sounding where the part starts; the first part's also plays the bar before it.
        const ChordAt* sounding = nullptr;
        for (const ChordAt& c : src.chords)
            if (c.tick <= from || (!sounding && c.tick < to)) sounding = &c;
        if (sounding && out.chords.empty())
            out.chords.push_back({0, sounding->chord});
        else if (sounding && sounding->tick < from)
            out.chords.push_back({place, sounding->chord});
        for (const ChordAt& c : src.chords)
            if (inside(c.tick)) {
                if (!out.chords.empty() && out.chords.back().tick == c.tick + shift)
                    out.chords.back().chord = c.chord;
                else
                    out.chords.push_back({c.tick + shift, c.chord});
            }
        for (const MelodyNote& n : src.notes)
            if (inside(n.tick)) out.notes.push_back({n.tick + shift, n.length, n.pitch, n.continues, n.line});
        bool first = true;
        for (const TextAt& l : src.lyrics)
            if (inside(l.tick)) {
                std::string text = l.text;
                if (first && (text[0] == '/' || text[0] == '\\')) text.erase(0, 1);
                if (first && !out.lyrics.empty()) text = "\\" + text;
                first = false;
                out.lyrics.push_back({l.tick + shift, text});
            }
        for (const TextAt& m : src.markers)
            if (inside(m.tick)) out.markers.push_back({m.tick + shift, m.text});

        const TempoAt* tempo = &src.tempos.front();
        for (const TempoAt& t : src.tempos)
            if (t.tick <= from) tempo = &t;
        const int tempoTick = out.tempos.empty() ? 0 : place;
        if (out.tempos.empty() || out.tempos.back().bpm != tempo->bpm) out.tempos.push_back({tempoTick, tempo->bpm});
        for (const TempoAt& t : src.tempos)
            if (t.tick > from && t.tick < to) out.tempos.push_back({t.tick + shift, t.bpm});

        const Groove* groove = nullptr;
        for (const Groove& g : src.grooves)
            if (g.tick <= from) groove = &g;
        const int grooveTick = out.grooves.empty() ? 0 : ceilToBar(place, bar);
        if (groove || !out.grooves.empty())
            out.grooves.push_back({grooveTick, groove ? groove->lines : std::vector<DrumLine>{}});
        for (const Groove& g : src.grooves)
            if (g.tick > from && g.tick < to) {
                if (out.grooves.back().tick == g.tick + shift)
                    out.grooves.back().lines = g.lines;
                else
                    out.grooves.push_back({g.tick + shift, g.lines});
            }
        cursor = to + shift;
    }
    if (out.tempos.empty()) out.tempos.push_back({0, medley.tempos.front().bpm});
    out.end = cursor;
    if (out.notes.empty() || out.chords.empty()) throw SongError("the medley has no notes or no chords");
    return out;
}

} // namespace songtool
