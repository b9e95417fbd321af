// Builds the loops file "midiloops.mid" from a readable description (see bundle/loops/README.md).
//
// Usage: make_loops <description> <output .mid>
//
// The file, a format 1 Standard MIDI File at 480 ticks per quarter note, lays the loops one after another, each
// from a bar line: a marker holding the loop's name opens it, and it runs to the next marker (the last loop to the
// end of its last bar). All of a loop's channel events are on its one channel; at its first tick it selects its
// sound: bank select MSB (controller 0), bank select LSB (controller 32), the program and the volume
// (controller 7). The first track holds the time signature, the tempo and the markers; every loop has a track
// of its own that bears its name.

#include "../common/DrumNames.h"
#include "engine/names/GmNames.h"
#include "engine/seq/SequenceData.h"
#include "engine/seq/SmfConvert.h"
#include "engine/smf/SmfWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Turns a line-based text into MIDI loops in three stages. readDescription parses each line into a
// Description, with drumRow and pitchedRow converting the steps of a row into notes timed from the
// row's own start. build then places the loops one behind another, repeats shorter rows until they
// fill their loop, and produces the engine's event list. main has that encoded and puts the file
// in place. Problems in the text are thrown as exceptions carrying the line number, and main alone
// catches them, so no output is begun unless the whole description was accepted.
constexpr int kDivision = 480;
constexpr int kDrumChannel = 9; // 0-based

// Being noreturn, it lets callers such as soundOf end on a failure without a return value, and
// code after a failed check may rely on the check having held.
[[noreturn]] void fail(int line, const std::string& why)
{
    throw std::runtime_error("line " + std::to_string(line) + ": " + why);
}

// Letters and digits only, lower case: "Electric Bass (finger)" -> "electricbassfinger".
std::string squeezed(const std::string& s)
{
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts text only if it is an integer as a whole and within lo..hi, both ends included: "12x"
// fails because stoi stops after two characters.
int number(const std::string& text, int line, int lo, int hi)
{
    std::size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // Empty text needs its own test: stoi throws, used is 0, and that equals the size of the empty
    // text. A number too large for an int also ends here, since stoi throws for it too.
    if (text.empty() || used != text.size()) fail(line, "\"" + text + "\" is not a number");
    if (v < lo || v > hi) fail(line, text + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// A drum is a single word in the description, so a name of several words is written joined or with
// punctuation between them; squeezing removes the punctuation before the lookup.
int drumNoteOf(const std::string& name, int line)
{
    const int key = tooldrums::drumKey(squeezed(name));
    if (key < 0) fail(line, "unknown drum \"" + name + "\"");
    return key;
}

// Returns the program number to select. On the drum channel the names are those of kits, elsewhere
// those of instruments, which is why the caller must know the channel first.
int soundOf(const std::string& name, bool drums, int line)
{
    if (drums) {
        static const std::map<std::string, int> kKits = {{"standard", 0},    {"room", 8},      {"power", 16},
                                                         {"electronic", 24}, {"analog", 25},   {"jazz", 32},
                                                         {"brush", 40},      {"orchestra", 48}};
        auto it = kKits.find(squeezed(name));
        if (it == kKits.end()) fail(line, "unknown drum kit \"" + name + "\"");
        return it->second;
    }
    // Both names are squeezed before comparing, and the lowest matching program wins.
    for (int p = 0; p < 128; ++p)
        if (squeezed(tq::names::patchName(p)) == squeezed(name)) return p;
    fail(line, "unknown instrument \"" + name + "\"");
}

// "C4" = 60, "F#2", "Bb1"; -1 when the text is not a note name.
int noteOf(const std::string& text)
{
    // Semitones above C, indexed from the letter A. The octave digit changes at C, not at A, so A4
    // is (4 + 1) * 12 + 9 = 69, above C4.
    static const int kPitch[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return -1;
    int pc = kPitch[text[0] - 'A'];
    std::size_t i = 1;
    if (text[i] == '#' || text[i] == 'b') pc += text[i++] == '#' ? 1 : -1;
    // Exactly one digit must remain. The length test comes first and keeps "Bb", which has no
    // octave, from being read past its last character. Negative octaves therefore cannot be
    // written.
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    const int pitch = (text[i] - '0' + 1) * 12 + pc;
    // The highest octave is only partly usable: G9 is 127, while A9 would be 129 and is refused.
    return pitch >= 0 && pitch <= 127 ? pitch : -1;
}

struct Note
{
    // The tick counts from the start of the row; build adds the start of the loop and of each
    // repetition. Lengths are in ticks as well.
    int tick, length, pitch, velocity;
};

// One row of a loop: its notes within the row's own bars.
struct Row
{
    int bars = 0;
    std::vector<Note> notes;
};

// Filled line by line while reading. A channel or program of -1 means not given yet, and
// readDescription refuses a loop that still has one at the end; bank and volume keep their
// defaults when left out.
struct Loop
{
    // Where the loop began, for errors that only show once the whole description has been read.
    int line = 0;
    std::string name;
    int channel = -1; // 0-based
    int program = -1;
    int msb = 0, lsb = 0;
    int volume = 100;
    std::vector<Row> rows;
    // Computed after reading, from the lengths of all the rows.
    int bars = 0;
};

struct Description
{
    // In quarter notes a minute. There is one tempo for the whole file, so a later tempo line
    // replaces an earlier one.
    int tempo = 100;
    int numerator = 4;
    std::vector<Loop> loops;
};

// Splits the steps of a row into bars at "|": drum rows one character a step (blanks ignored), pitched rows
// one word a step.
std::vector<std::vector<std::string>> barsOf(const std::vector<std::string>& words, bool drum)
{
    std::vector<std::vector<std::string>> bars(1);
    for (const std::string& w : words) {
        if (drum) {
            for (char c : w) {
                // The bar line may touch the steps in a drum row, as in "x...|x...", whereas a
                // pitched row needs it as a word of its own.
                if (c == '|')
                    bars.emplace_back();
                else
                    bars.back().push_back(std::string(1, c));
            }
        } else if (w == "|") {
            bars.emplace_back();
        } else {
            bars.back().push_back(w);
        }
    }
    // A closing "|" opens a bar that gets no steps; it is dropped here, so a row may end with or
    // without one. An empty bar elsewhere stays and is refused by stepTicks.
    if (!bars.empty() && bars.back().empty()) bars.pop_back();
    return bars;
}

// Ticks are whole numbers, so uneven steps would drift from the beat. In 4/4 a bar has 1920 ticks:
// 16 steps give 120 each and 12 give 160, but 7 leave a remainder and fail.
int stepTicks(int barTicks, std::size_t steps, int line)
{
    if (steps == 0 || barTicks % int(steps) != 0)
        fail(line, "a bar of " + std::to_string(steps) + " steps does not divide evenly");
    return barTicks / int(steps);
}

Row drumRow(int drum, const std::vector<std::vector<std::string>>& bars, int velocity, int barTicks, int line)
{
    Row row;
    row.bars = int(bars.size());
    for (std::size_t b = 0; b < bars.size(); ++b) {
        // Worked out for each bar, so the bars of one row may have different numbers of steps.
        const int step = stepTicks(barTicks, bars[b].size(), line);
        for (std::size_t s = 0; s < bars[b].size(); ++s) {
            const char c = bars[b][s][0];
            // With the row's velocity at 90, x gives 90, X 115, o 60 and g 36. Digits ignore the
            // row's velocity and spread over the full range: 1 is 14, 5 is 70 and 9 is 127.
            int v = 0;
            if (c == '.')
                continue;
            else if (c == 'x')
                v = velocity;
            else if (c == 'X')
                v = std::min(127, velocity + 25);
            else if (c == 'o')
                v = velocity * 2 / 3;
            else if (c == 'g')
                v = velocity * 2 / 5;
            else if (c >= '1' && c <= '9')
                v = (c - '0') * 127 / 9;
            else
                fail(line, std::string("\"") + c + "\" is not a drum step (. x X o g 1-9)");
            // A hit lasts half its step, at most 120 ticks: 60 with sixteen steps in a 4/4 bar,
            // 120 with four, where half a step would be 240.
            row.notes.push_back({int(b) * barTicks + int(s) * step, std::min(step / 2, 120), drum, v});
        }
    }
    return row;
}

// Keeps the latest note or chord open until the next step shows whether it is held, and writes it
// out only when something else follows or the row ends. In 4/4 with gate 90, "C4 - . E4" gives C4
// at tick 0 lasting 864 of its 960 ticks, and E4 at 1440 lasting 432.
Row pitchedRow(const std::vector<std::vector<std::string>>& bars, int velocity, int gate, int barTicks, int line)
{
    Row row;
    row.bars = int(bars.size());
    struct Sounding
    {
        std::vector<int> pitches;
        int start = 0, end = 0, velocity = 0;
    };
    Sounding open;
    // The gate is a percentage of the whole held time, not of the last step. Clearing the pitches
    // marks nothing as open, so a second call adds nothing.
    auto close = [&] {
        for (int p : open.pitches)
            row.notes.push_back({open.start, std::max(1, (open.end - open.start) * gate / 100), p, open.velocity});
        open.pitches.clear();
    };
    for (std::size_t b = 0; b < bars.size(); ++b) {
        const int step = stepTicks(barTicks, bars[b].size(), line);
        for (std::size_t s = 0; s < bars[b].size(); ++s) {
            std::string w = bars[b][s];
            const int at = int(b) * barTicks + int(s) * step;
            if (w == "-") {
                // A hold directly after a rest, or at the start of a row, has nothing to extend.
                // One at the start of a later bar is fine and ties the note across the bar line.
                if (open.pitches.empty()) fail(line, "\"-\" holds no note");
                open.end = at + step;
                continue;
            }
            close();
            if (w == ".") continue;
            int v = velocity;
            // The mark stands at the end of the word and applies to the whole chord, as in
            // "C4+E4+G4!". It has to come off before the notes are read. From velocity 90, "!"
            // gives 110 and "_" gives 67.
            if (w.back() == '!') {
                v = std::min(127, velocity + 20);
                w.pop_back();
            } else if (w.back() == '_') {
                v = velocity * 3 / 4;
                w.pop_back();
            }
            std::size_t from = 0;
            // The comparison includes the end of the word, so an empty part, as after the last
            // plus in "C4+", is still examined and refused.
            while (from <= w.size()) {
                std::size_t plus = w.find('+', from);
                if (plus == std::string::npos) plus = w.size();
                const int p = noteOf(w.substr(from, plus - from));
                if (p < 0) fail(line, "\"" + w.substr(from, plus - from) + "\" is not a note (such as C4, F#2, Bb3)");
                open.pitches.push_back(p);
                from = plus + 1;
            }
            open.start = at;
            open.end = at + step;
            open.velocity = v;
        }
    }
    // The last note has no following step to close it.
    close();
    return row;
}

Description readDescription(const fs::path& path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    Description d;
    std::string raw;
    int lineNo = 0;
    // The returned reference is good only until the next loop is added, because the vector may
    // move its elements; callers use it within one line of the description.
    auto current = [&](int line) -> Loop& {
        if (d.loops.empty()) fail(line, "a loop's line before its \"loop\" line");
        return d.loops.back();
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream ls(raw);
        std::string key;
        if (!(ls >> key)) continue;
        std::vector<std::string> words;
        for (std::string w; ls >> w;)
            words.push_back(w);
        // Rejoining the words with single blanks makes names independent of the spacing in the
        // text.
        std::string rest;
        for (const std::string& w : words)
            rest += (rest.empty() ? "" : " ") + w;
        // Taken anew for each line, since a meter line changes it: 3/4 makes a bar 1440 ticks.
        const int barTicks = kDivision * d.numerator;
        if (key == "tempo") {
            d.tempo = number(rest, lineNo, 20, 300);
        } else if (key == "meter") {
            const std::size_t slash = rest.find('/');
            // Rows are converted to ticks as they are read, so a meter changed after the first
            // loop would leave earlier rows with bars of another length.
            if (slash == std::string::npos || rest.substr(slash + 1) != "4" || !d.loops.empty())
                fail(lineNo, "the meter is written as 4/4 (quarter-note beats), before the first loop");
            d.numerator = number(rest.substr(0, slash), lineNo, 1, 12);
        } else if (key == "loop") {
            if (rest.empty()) fail(lineNo, "a loop needs a name");
            for (const Loop& l : d.loops)
                if (l.name == rest) fail(lineNo, "a second loop named \"" + rest + "\"");
            d.loops.push_back({});
            d.loops.back().line = lineNo;
            d.loops.back().name = rest;
        } else if (key == "channel") {
            current(lineNo).channel = number(rest, lineNo, 1, 16) - 1;
        } else if (key == "sound") {
            Loop& l = current(lineNo);
            // The channel decides whether the name is looked up among kits or instruments.
            if (l.channel < 0) fail(lineNo, "the channel comes before the sound");
            l.program = soundOf(rest, l.channel == kDrumChannel, lineNo);
        } else if (key == "bank") {
            if (words.size() != 2) fail(lineNo, "a bank is written as its MSB and LSB");
            current(lineNo).msb = number(words[0], lineNo, 0, 127);
            current(lineNo).lsb = number(words[1], lineNo, 0, 127);
        } else if (key == "volume") {
            current(lineNo).volume = number(rest, lineNo, 0, 127);
        } else if (key == "drum") {
            Loop& l = current(lineNo);
            if (l.channel != kDrumChannel) fail(lineNo, "drum rows belong to loops on channel 10");
            if (words.size() < 2) fail(lineNo, "a drum row names its drum and its steps");
            int velocity = 90;
            std::size_t first = 1;
            // The velocity is recognised only directly after the drum's name; further on, its
            // characters would be taken as steps.
            if (words[1].rfind("vel=", 0) == 0) {
                velocity = number(words[1].substr(4), lineNo, 1, 127);
                first = 2;
            }
            const std::vector<std::string> steps(words.begin() + std::ptrdiff_t(first), words.end());
            l.rows.push_back(drumRow(drumNoteOf(words[0], lineNo), barsOf(steps, true), velocity, barTicks, lineNo));
        } else if (key == "notes") {
            Loop& l = current(lineNo);
            if (l.channel < 0 || l.channel == kDrumChannel)
                fail(lineNo, "note rows belong to loops on a channel other than 10");
            int velocity = 90, gate = 90;
            std::vector<std::string> steps;
            // Options may stand anywhere among the notes and apply to the whole row, even to the
            // steps before them.
            for (const std::string& w : words) {
                if (w.rfind("vel=", 0) == 0)
                    velocity = number(w.substr(4), lineNo, 1, 127);
                else if (w.rfind("gate=", 0) == 0)
                    gate = number(w.substr(5), lineNo, 5, 100);
                else
                    steps.push_back(w);
            }
            l.rows.push_back(pitchedRow(barsOf(steps, false), velocity, gate, barTicks, lineNo));
        } else {
            fail(lineNo, "unknown line \"" + key + "\"");
        }
    }
    if (d.loops.empty()) throw std::runtime_error(path.string() + ": no loop");
    for (Loop& l : d.loops) {
        if (l.channel < 0 || l.program < 0 || l.rows.empty())
            fail(l.line, "the loop \"" + l.name + "\" needs a channel, a sound and at least one row");
        // The loop lasts until all its rows come round together: rows of 1, 2 and 3 bars make 6.
        // The initial 0 is raised to 1 because a least common multiple with 0 is 0.
        for (const Row& r : l.rows)
            l.bars = std::lcm(std::max(l.bars, 1), r.bars);
        // The limit also catches rows that fit badly together, such as 3 and 8 bars, which would
        // need 24.
        if (l.bars > 16) fail(l.line, "the loop \"" + l.name + "\" would last " + std::to_string(l.bars) + " bars");
    }
    return d;
}

tq::SequenceData build(const Description& d)
{
    std::vector<tq::Event> ev;
    tq::EventId id = tq::kFirstEventId;
    // Ids rise in the order of the calls. The returned reference serves to set a further field at
    // once and must not be kept, as the next call may move the vector's elements.
    auto add = [&](int track, int tick, int status, int d1, int d2, std::string text = {}) -> tq::Event& {
        tq::Event e;
        e.id = id++;
        e.tick = tick;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        e.track = static_cast<std::int16_t>(track);
        e.text = std::move(text);
        ev.push_back(std::move(e));
        return ev.back();
    };
    add(0, 0, tq::status::TrackName, 0, 0, "MIDI loops");
    add(0, 0, tq::status::TimeSignature, d.numerator, 4).d3 = 24;
    ev.back().offVelocity = 8;
    // Microseconds per quarter note, rounded down: 100 beats a minute become 600000.
    add(0, 0, tq::status::Tempo, 60000000 / d.tempo, 0);
    const int barTicks = kDivision * d.numerator;
    int start = 0;
    for (std::size_t k = 0; k < d.loops.size(); ++k) {
        const Loop& l = d.loops[k];
        const int track = int(k) + 1;
        add(0, start, tq::status::Marker, 0, 0, l.name);
        add(track, start, tq::status::TrackName, 0, 0, l.name);
        // The bank goes before the program, since in MIDI a bank select takes effect with the next
        // program change. Adding the channel to the status addresses the loop's own channel.
        add(track, start, tq::status::Controller + l.channel, 0, l.msb);
        add(track, start, tq::status::Controller + l.channel, 32, l.lsb);
        add(track, start, tq::status::Program + l.channel, l.program, 0);
        add(track, start, tq::status::Controller + l.channel, 7, l.volume);
        const int length = l.bars * barTicks;
        for (const Row& r : l.rows)
            for (int from = 0; from < length; from += r.bars * barTicks)
                for (const Note& n : r.notes)
                    add(track, start + from + n.tick, tq::status::NoteOn + l.channel, n.pitch, n.velocity).length =
                        std::min(n.length, length - from - n.tick);
        start += length;
    }
    tq::SequenceData data;
    data.rescaleDivision(kDivision);
    data.setBaseTimeSignature(d.numerator, 4);
    data.setBaseTempoUs(60000000 / d.tempo);
    data.assign(std::move(ev));
    return data;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_loops <description> <output .mid>\n");
        return 2;
    }
    try {
        const Description d = readDescription(argv[1]);
        const tq::SequenceData data = build(d);
        tq::SmfSaveOptions options;
        options.format = 1;
        options.subType = 1; // one track per loop, as built
        const std::vector<std::uint8_t> bytes = tq::smf::write(tq::smfconv::toFile(data, options), 1);
        const fs::path target = argv[2];
        // A bare file name has no parent folder to create.
        if (target.has_parent_path()) fs::create_directories(target.parent_path());
        // The bytes go to a neighbouring file that takes the target's name only at the end, so a
        // failure before the rename leaves an existing target as it was.
        fs::path temp = target;
        temp += ".part";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out) throw std::runtime_error(target.string() + ": cannot be written");
        }
        // The stream was closed at the end of the block above, which writes out its buffer before
        // the file is renamed.
        fs::rename(temp, target);
        std::printf("make_loops: %s, %zu loops\n", target.string().c_str(), d.loops.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_loops: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
