// Builds a karaoke MIDI file (melody, lyrics, chords and an accompaniment made from the chords) from a
// readable song description.
//
// Usage: make_karaoke <description> <output .mid>
//
// The description, one statement a line ("#" starts a comment):
//   title <text>            the song's title (a "@T" text event, and the name of the melody track)
//   tempo <n>               quarter notes per minute
//   meter <n>/<d>           the time signature
//   melody <instrument>     the melody's General MIDI instrument (channel 1)
//   guitar|bass|strings <instrument>   the accompaniment's instruments (channels 2, 3, 4)
//   notes <steps>           melody bars split by "|": "A4/2" a note of two eighths, "r/4" a rest, "[Am]" the
//                           chord from the next step on; a note marked "~" continues the syllable before
//   words <syllables>       the syllables of the notes line above, in order; "A-" a syllable whose word goes
//                           on, "las," a word's last; the line starts a new lyric line
//   verse                   the next words line starts a new verse
// Lyrics are lyric events ("/" starts a line, "\" a verse), chords are chord events (written as XF chord
// meta events), every bar of notes must fill the meter exactly.

#include "engine/names/Chords.h"
#include "engine/names/GmNames.h"
#include "engine/seq/SequenceData.h"
#include "engine/seq/SequenceStore.h"
#include "engine/seq/SmfConvert.h"
#include "engine/smf/SmfWriter.h"
#include "engine/style/Transposer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kDivision = 480;
constexpr int kEighth = kDivision / 2;

[[noreturn]] void fail(int line, const std::string& why)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + why);
}

std::string squeezed(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int programOf(const std::string& name, int line)
{
    for (int p = 0; p < 128; ++p)
        if (squeezed(tq::names::patchName(p)) == squeezed(name))
            return p;
    fail(line, "unknown instrument \"" + name + "\"");
}

int noteOf(const std::string& text)
{
    static const int kPitch[7] = {9, 11, 0, 2, 4, 5, 7};
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return -1;
    int pc = kPitch[text[0] - 'A'];
    std::size_t i = 1;
    if (text[i] == '#' || text[i] == 'b')
        pc += text[i++] == '#' ? 1 : -1;
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return -1;
    return (text[i] - '0' + 1) * 12 + pc;
}

struct MelodyNote
{
    int tick, length, pitch;
    bool continues; // "~": no syllable of its own
    int line;
};

struct ChordAt
{
    int tick;
    tq::names::Chord chord;
};

struct Song
{
    std::string title;
    int tempo = 100;
    int numerator = 4, denominator = 4;
    std::map<std::string, int> programs = {{"melody", 73}, {"guitar", 24}, {"bass", 32}, {"strings", 49}};
    std::vector<MelodyNote> notes;
    std::vector<ChordAt> chords;
    std::vector<std::pair<int, std::string>> lyrics; // tick, text
    int end = 0;
};

Song readSong(const fs::path& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path.string() + ": cannot be read");
    Song song;
    std::string raw;
    int lineNo = 0;
    int tick = 0;
    std::size_t lineFirstNote = 0; // the notes of the last notes line
    bool wordsPending = false;     // a notes line waits for its words
    bool newVerse = false;
    int barStart = 0; // bars run on across lines (a line may end with a pick-up)
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::size_t hash = raw.find('#');
        if (hash != std::string::npos && (hash == 0 || std::isspace(static_cast<unsigned char>(raw[hash - 1]))))
            raw.erase(hash);
        std::istringstream ls(raw);
        std::string key;
        if (!(ls >> key))
            continue;
        std::string rest;
        std::getline(ls, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        const int barTicks = kDivision * 4 * song.numerator / song.denominator;
        if (key == "title") {
            song.title = rest;
        } else if (key == "tempo") {
            song.tempo = std::stoi(rest);
            if (song.tempo < 20 || song.tempo > 300)
                fail(lineNo, "tempo outside 20..300");
        } else if (key == "meter") {
            if (std::sscanf(rest.c_str(), "%d/%d", &song.numerator, &song.denominator) != 2 || song.numerator < 1 ||
                (song.denominator != 4 && song.denominator != 8 && song.denominator != 2))
                fail(lineNo, "a meter is written as 3/4");
        } else if (key == "melody" || key == "guitar" || key == "bass" || key == "strings") {
            song.programs[key] = programOf(rest, lineNo);
        } else if (key == "verse") {
            newVerse = true;
        } else if (key == "notes") {
            lineFirstNote = song.notes.size();
            wordsPending = true;
            std::istringstream steps(rest);
            std::string step;
            while (steps >> step) {
                if (step == "|") {
                    if (tick == barStart)
                        continue;
                    if (tick - barStart != barTicks)
                        fail(lineNo, "a bar holds " + std::to_string((tick - barStart) / kEighth) + " eighths");
                    barStart = tick;
                    continue;
                }
                while (!step.empty() && step[0] == '[') {
                    const std::size_t close = step.find(']');
                    if (close == std::string::npos)
                        fail(lineNo, "\"" + step + "\" has no \"]\"");
                    const tq::names::Chord c = tq::names::parseChord(step.substr(1, close - 1));
                    if (c.root < 0)
                        fail(lineNo, "\"" + step.substr(1, close - 1) + "\" is not a chord");
                    song.chords.push_back({tick, c});
                    step.erase(0, close + 1);
                }
                if (step.empty())
                    continue;
                const std::size_t slash = step.find('/');
                if (slash == std::string::npos)
                    fail(lineNo, "\"" + step + "\" has no length (A4/2)");
                bool continues = false;
                std::string len = step.substr(slash + 1);
                if (!len.empty() && len.back() == '~') {
                    continues = true;
                    len.pop_back();
                }
                const int eighths = std::stoi(len);
                if (eighths < 1 || eighths > 48)
                    fail(lineNo, "\"" + step + "\" has a length outside 1..48 eighths");
                const std::string pitchText = step.substr(0, slash);
                if (pitchText != "r") {
                    const int pitch = noteOf(pitchText);
                    if (pitch < 0)
                        fail(lineNo, "\"" + pitchText + "\" is not a note");
                    song.notes.push_back({tick, eighths * kEighth, pitch, continues, lineNo});
                }
                tick += eighths * kEighth;
            }
            song.end = tick;
        } else if (key == "words") {
            if (!wordsPending)
                fail(lineNo, "words without a notes line above");
            wordsPending = false;
            std::istringstream ws(rest);
            std::vector<std::string> syllables;
            std::string w;
            while (ws >> w)
                syllables.push_back(w);
            std::size_t s = 0;
            for (std::size_t n = lineFirstNote; n < song.notes.size(); ++n) {
                if (song.notes[n].continues)
                    continue;
                if (s >= syllables.size())
                    fail(lineNo, "fewer syllables than notes");
                std::string text = syllables[s];
                if (text.back() == '-')
                    text.pop_back(); // the word goes on: no blank
                else
                    text += ' ';
                if (s == 0 && !song.lyrics.empty())
                    text = (newVerse ? "\\" : "/") + text;
                song.lyrics.emplace_back(song.notes[n].tick, text);
                ++s;
            }
            if (s != syllables.size())
                fail(lineNo, "more syllables than notes");
            newVerse = false;
        } else {
            fail(lineNo, "unknown line \"" + key + "\"");
        }
    }
    const int barTicks = kDivision * 4 * song.numerator / song.denominator;
    if (song.end != barStart && song.end - barStart != barTicks)
        throw std::runtime_error(path.string() + ": the last bar does not fill the meter");
    if (song.notes.empty() || song.chords.empty())
        throw std::runtime_error(path.string() + ": the song has no notes or no chords");
    return song;
}

// The chord sounding at a tick.
const tq::names::Chord& chordAt(const Song& s, int tick)
{
    const ChordAt* c = &s.chords.front();
    for (const ChordAt& x : s.chords)
        if (x.tick <= tick)
            c = &x;
    return c->chord;
}

tq::SequenceData arrange(const Song& s)
{
    std::vector<tq::Event> ev;
    tq::EventId id = tq::kFirstEventId;
    auto add = [&](int tick, int status, int d1, int d2, int d3, std::string text = {}) -> tq::Event& {
        tq::Event e;
        e.id = id++;
        e.tick = tick;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        e.d3 = d3;
        e.text = std::move(text);
        ev.push_back(std::move(e));
        return ev.back();
    };
    auto note = [&](int channel, int tick, int length, int pitch, int velocity) {
        add(tick, tq::status::NoteOn + channel, pitch, velocity, 0).length = length;
    };
    add(0, tq::status::TrackName, 0, 0, 0, s.title);
    add(0, tq::status::TimeSignature, s.numerator, s.denominator, 24).offVelocity = 8;
    add(0, tq::status::Tempo, 60000000 / s.tempo, 0, 0);
    add(0, tq::status::Text, 0, 0, 0, "@KMIDI KARAOKE FILE");
    add(0, tq::status::Text, 0, 0, 0, "@T" + s.title);
    add(0, tq::status::Text, 0, 0, 0, "@TTraditional");
    const int channels[4] = {0, 1, 2, 3};
    const char* roles[4] = {"melody", "guitar", "bass", "strings"};
    const int volumes[4] = {105, 85, 95, 62};
    for (int i = 0; i < 4; ++i) {
        add(0, tq::status::Program + channels[i], s.programs.at(roles[i]), 0, 0);
        add(0, tq::status::Controller + channels[i], 7, volumes[i], 0);
        add(0, tq::status::Controller + channels[i], 10, 64 + (i - 1) * 18, 0);
        add(0, tq::status::Controller + channels[i], 91, 60, 0);
    }
    for (const ChordAt& c : s.chords)
        add(c.tick, tq::status::Chord, c.chord.root, c.chord.type, c.chord.bass);
    for (const auto& [tick, text] : s.lyrics)
        add(tick, tq::status::Lyric, 0, 0, 0, text);
    for (const MelodyNote& n : s.notes)
        note(0, n.tick, n.length * 95 / 100, n.pitch, 92);

    // Accompaniment: per eighth a guitar arpeggio, per beat-one a bass note, a string chord per chord span.
    const int barTicks = kDivision * 4 * s.numerator / s.denominator;
    const int first = s.chords.front().tick / barTicks * barTicks;
    const int last = (s.end + barTicks - 1) / barTicks * barTicks;
    for (int bar = first; bar < last; bar += barTicks) {
        const bool finalBar = bar + barTicks >= last;
        for (int t = bar; t < bar + barTicks; t += kEighth) {
            const tq::names::Chord& c = chordAt(s, t);
            const std::vector<int>& tones = tq::style::chordTones(c.type);
            const int third = tones.size() > 1 ? tones[1] : 7;
            const int fifth = tones.size() > 2 ? tones[2] : 7;
            const int root = c.bass >= 0 ? c.bass : c.root;
            const int low = 40 + (root - 4 + 12) % 12; // E2..D#3
            const int step = (t - bar) / kEighth;
            if (finalBar) {
                if (step == 0) {
                    for (int p : {low, c.root + 48 + (c.root < 4 ? 12 : 0), c.root + 48 + third, c.root + 48 + fifth})
                        note(1, t, barTicks - 20, p, 70);
                    note(2, t, barTicks - 20, low - 12, 90);
                    for (int i : tones)
                        note(3, t, barTicks - 20, 55 + (c.root - 7 + 12) % 12 + i, 50);
                }
                continue;
            }
            const int pattern[6] = {low, low + 7, c.root + 48 + third + (c.root + third < 5 ? 12 : 0), c.root + 48 + fifth,
                                    c.root + 48 + third + (c.root + third < 5 ? 12 : 0), low + 7 + (fifth == 7 ? 5 : 0)};
            note(1, t, kEighth * 2 - 20, pattern[step % 6], step == 0 ? 72 : 58);
            const bool chordStarts = t == bar || &chordAt(s, t) != &chordAt(s, t - kEighth);
            if (chordStarts) {
                int spanEnd = t + kEighth;
                while (spanEnd < bar + barTicks && &chordAt(s, spanEnd) == &c)
                    spanEnd += kEighth;
                note(2, t, spanEnd - t - 30, low - 12, t == bar ? 92 : 80);
                for (int i : tones)
                    note(3, t, spanEnd - t - 10, 55 + (c.root - 7 + 12) % 12 + i, 44);
            }
        }
    }
    tq::SequenceData data;
    data.rescaleDivision(kDivision);
    data.setBaseTimeSignature(s.numerator, s.denominator);
    data.setBaseTempoUs(60000000 / s.tempo);
    data.assign(std::move(ev));
    return data;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_karaoke <description> <output .mid>\n");
        return 2;
    }
    try {
        const Song song = readSong(argv[1]);
        const tq::SequenceData data = arrange(song);
        tq::SmfSaveOptions options;
        options.format = 1;
        options.subType = 0;
        options.xfChords = true;
        const std::vector<std::uint8_t> bytes = tq::smf::write(tq::smfconv::toFile(data, options), 1);
        const fs::path target = argv[2];
        fs::create_directories(target.parent_path());
        fs::path temp = target;
        temp += ".part";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out)
                throw std::runtime_error(target.string() + ": cannot be written");
        }
        fs::rename(temp, target);
        std::printf("make_karaoke: %s, %zu notes, %zu syllables, %zu chords\n", target.string().c_str(),
                    song.notes.size(), song.lyrics.size(), song.chords.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_karaoke: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
