/*
 * Turns a style's text description into the engine's style settings and a sequence of timed
 * events. Reading goes line by line into a Description, with genre files read recursively into the
 * same object, so a later line overrides an earlier one. Steps stay as text until the build, which
 * parses them once for every section that plays the row, so a bad step is reported only then,
 * under the row's stored file and line. The build first emits the set-up events, then lays the
 * twelve sections out in a fixed order, repeats each section's rows to fill its bars and attaches
 * the transposition settings of the tracks used. Any fault ends the work with an exception that
 * names the place.
 */
#include "StyleText.h"
#include "../common/DrumNames.h"

#include "engine/names/Chords.h"
#include "engine/names/GmNames.h"
#include "engine/style/Transposer.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace stylegen {

namespace {

namespace st = tq::style;

// Ticks per quarter note. A bar is 1920 * numerator / denominator ticks, which is whole for all
// four denominators the reader accepts: 5/16 gives 600. The value also decides which step counts
// fit a bar; 12 steps in 4/4 come to 160 ticks each.
constexpr int kDivision = 480;

// The attribute matters to callers: programOf ends in a call to this without a return statement,
// and others use a looked-up iterator or value right after the check.
[[noreturn]] void fail(const std::string& where, const std::string& why)
{
    throw std::runtime_error(where + ": " + why);
}

std::string lower(std::string s)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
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

// Maps a track's name, in any letter case, to its channel index 9 to 15. That number is the key of
// the programs, mix, rules and shift maps and is later added to the status of the track's events.
int trackOf(const std::string& name, const std::string& where)
{
    static const std::map<std::string, int> kTracks = {{"drums", 9}, {"bass", 10},    {"chord1", 11}, {"chord2", 12},
                                                       {"pad", 13},  {"phrase1", 14}, {"phrase2", 15}};
    auto it = kTracks.find(lower(name));
    if (it == kTracks.end())
        fail(where, "unknown track \"" + name + "\" (drums, bass, chord1, chord2, pad, phrase1, phrase2)");
    return it->second;
}

int drumNoteOf(const std::string& name, const std::string& where)
{
    const int key = tooldrums::drumKey(lower(name));
    if (key < 0) fail(where, "unknown drum \"" + name + "\"");
    return key;
}

int kitOf(const std::string& name, const std::string& where)
{
    static const std::map<std::string, int> kKits = {{"standard", 0}, {"room", 8},  {"power", 16}, {"electronic", 24},
                                                     {"analog", 25},  {"jazz", 32}, {"brush", 40}, {"orchestra", 48}};
    auto it = kKits.find(squeezed(name));
    if (it == kKits.end()) fail(where, "unknown drum kit \"" + name + "\"");
    return it->second;
}

// Compares squeezed names, so case, spaces and punctuation in the description do not matter. The
// search runs upwards from 0, so if two patch names squeeze to the same text the lower program
// wins.
int programOf(const std::string& name, const std::string& where)
{
    const std::string key = squeezed(name);
    for (int p = 0; p < 128; ++p)
        if (squeezed(tq::names::patchName(p)) == key) return p;
    fail(where, "unknown instrument \"" + name + "\"");
}

// Accepts a whole number from lo to hi, both included, and fails on anything else.
int number(const std::string& text, const std::string& where, int lo, int hi)
{
    std::size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoi stops quietly at the first odd character, so "12x" converts to 12 with used at 2, and
    // only the comparison with the size of 3 rejects it. A failed or overflowing conversion leaves
    // used at 0, which equals the size of an empty text, hence the separate test for that.
    if (used != text.size() || text.empty()) fail(where, "\"" + text + "\" is not a number");
    if (v < lo || v > hi) fail(where, text + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// "C4" = 60, "F#2", "Bb1"; -1 when the text is not a note name.
int noteOf(const std::string& text)
{
    // Indexed by letter from A, not from C: A is 9 semitones above C, B is 11, and C starts again
    // at 0.
    static const int kPitch[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G') return -1;
    int pc = kPitch[text[0] - 'A'];
    std::size_t i = 1;
    if (text[i] == '#' || text[i] == 'b') {
        pc += text[i] == '#' ? 1 : -1;
        ++i;
    }
    if (i >= text.size()) return -1;
    int octave = 0;
    for (; i < text.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        octave = octave * 10 + (text[i] - '0');
    }
    // Octave 4 holds middle C: "C4" is (4 + 1) * 12 + 0 = 60, and "Bb1" is 2 * 12 + 11 - 1 = 34.
    // The accidental may cross the octave line, so "Cb4" is 59. The top is G9 at 127; "G#9" comes
    // to 128 and is refused.
    const int pitch = (octave + 1) * 12 + pc;
    return pitch >= 0 && pitch <= 127 ? pitch : -1;
}

// The pitches of one step: "E4", "E4+G4+C5", or a chord "Am:4" (its tones from the root in octave 4).
std::vector<int> pitchesOf(const std::string& text, const std::string& where)
{
    std::vector<int> out;
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos) {
        const tq::names::Chord c = tq::names::parseChord(text.substr(0, colon));
        if (c.root < 0) fail(where, "\"" + text.substr(0, colon) + "\" is not a chord name");
        const int octave = number(text.substr(colon + 1), where, 0, 8);
        // With a root of 9 and octave 4 the base is 5 * 12 + 9 = 69. The chord's tones are stacked
        // on it without a range check here; notesOf checks each pitch once the track's shift is
        // added.
        const int base = (octave + 1) * 12 + c.root;
        for (int i : st::chordTones(c.type))
            out.push_back(base + i);
        return out;
    }
    std::size_t from = 0;
    // The comparison is <= so that a trailing "+" still yields one more, empty part, which noteOf
    // refuses. With < a text such as "C4+" would pass as a single note, and an empty text would
    // give no pitches and no error.
    while (from <= text.size()) {
        std::size_t plus = text.find('+', from);
        if (plus == std::string::npos) plus = text.size();
        const std::string part = text.substr(from, plus - from);
        const int p = noteOf(part);
        if (p < 0) fail(where, "\"" + part + "\" is not a note (such as C4, F#2, Bb3) or a chord (such as Am:4)");
        out.push_back(p);
        from = plus + 1;
    }
    return out;
}

// Splits at white space. A "#" starts a comment only where a token would begin, so the sharp in
// "F#2" survives. A quoted token may hold spaces and keeps its quotes, which unquoted removes
// where a plain name is wanted; without a closing quote it takes the rest of the line.
std::vector<std::string> tokenize(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) {
            ++i;
            continue;
        }
        if (line[i] == '#') break; // a comment runs to the line's end
        if (line[i] == '"') {
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                out.push_back(line.substr(i));
                break;
            }
            out.push_back(line.substr(i, close - i + 1));
            i = close + 1;
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])))
            ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string unquoted(const std::string& s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// The steps of a row, cut into bars at "|". Drum rows are one character per step, blanks ignored.
void appendSteps(Row& row, const std::vector<std::string>& tokens, std::size_t from, bool drum)
{
    std::vector<std::string> pieces;
    for (std::size_t i = from; i < tokens.size(); ++i) {
        std::string t = tokens[i];
        std::size_t start = 0;
        // Runs one position past the end so that the last piece is flushed by the same branch as
        // those before a "|". Bar lines therefore need no spaces around them: "C4|D4" becomes
        // "C4", "|", "D4".
        for (std::size_t k = 0; k <= t.size(); ++k) {
            if (k == t.size() || t[k] == '|') {
                if (k > start) pieces.push_back(t.substr(start, k - start));
                if (k < t.size()) pieces.push_back("|");
                start = k + 1;
            }
        }
    }
    // A continuation line finds bars already there and goes on filling the last one; a leading "|"
    // on that line opens a new bar instead.
    if (row.bars.empty()) row.bars.emplace_back();
    for (const std::string& p : pieces) {
        if (p == "|") {
            row.bars.emplace_back();
            continue;
        }
        if (drum) {
            for (char c : p)
                row.bars.back().push_back(std::string(1, c));
        } else {
            row.bars.back().push_back(p);
        }
    }
    // A trailing "|" closes the last bar.
    while (!row.bars.empty() && row.bars.back().empty())
        row.bars.pop_back();
}

void readInto(Description& d, const std::filesystem::path& file, int depth)
{
    // The description itself is depth 0, so genres can nest four levels deep and a fifth level
    // fails.
    if (depth > 4) fail(file.string(), "genres include each other too deeply");
    std::ifstream in(file);
    if (!in) fail(file.string(), "cannot be read");
    std::string line;
    int lineNo = 0;
    // The row or section that a "+" line would extend. The pointers lead into the maps of d, whose
    // elements stay put when others are inserted, so they remain good across lines. At most one of
    // them is set.
    Row* lastRow = nullptr;
    Section* lastSection = nullptr;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = file.filename().string() + ":" + std::to_string(lineNo);
        std::vector<std::string> t = tokenize(line);
        if (t.empty()) continue;
        const std::string key = lower(t[0]);
        // The count includes the key word itself, so need(3) asks for two values after it.
        auto need = [&](std::size_t n) {
            if (t.size() < n) fail(where, "\"" + t[0] + "\" needs more values");
        };
        if (key == "+") {
            if (lastRow) {
                appendSteps(*lastRow, t, 1, lastRow->drumNote >= 0);
            } else if (lastSection) {
                lastSection->items.insert(lastSection->items.end(), t.begin() + 1, t.end());
            } else {
                fail(where, "\"+\" continues nothing");
            }
            continue;
        }
        // Anything but a "+" line ends the previous row or section, so a "+" after a tempo or
        // genre line is an error and cannot add to something further up.
        lastRow = nullptr;
        lastSection = nullptr;
        if (key == "genre") {
            need(2);
            // The genre's lines take effect at this point: what follows in the including file
            // overrides them, and what came before it is overridden by them.
            readInto(d, file.parent_path() / "genres" / (t[1] + ".txt"), depth + 1);
        } else if (key == "meter") {
            need(2);
            const std::size_t slash = t[1].find('/');
            if (slash == std::string::npos) fail(where, "a meter is written as 3/4");
            d.numerator = number(t[1].substr(0, slash), where, 1, 16);
            d.denominator = number(t[1].substr(slash + 1), where, 2, 16);
            if (d.denominator != 2 && d.denominator != 4 && d.denominator != 8 && d.denominator != 16)
                fail(where, "the meter's denominator is 2, 4, 8 or 16");
        } else if (key == "tempo") {
            need(2);
            d.tempo = number(t[1], where, 30, 300);
        } else if (key == "swing") {
            need(2);
            d.swing = number(t[1], where, 50, 75);
        } else if (key == "sound") {
            need(3);
            const int track = trackOf(t[1], where);
            // The name is whatever remains of the line, joined by single spaces, so an instrument
            // name of several words needs no quotes.
            std::string name;
            for (std::size_t i = 2; i < t.size(); ++i)
                name += (i > 2 ? " " : "") + t[i];
            d.programs[track] = track == kDrums ? kitOf(name, where) : programOf(name, where);
        } else if (key == "mix") {
            need(3);
            // Works on the stored entry, so a second mix line for the same track changes just the
            // values it names and keeps the others, such as those set by a genre. Rule lines merge
            // the same way, while sound, shift, row, set and section lines replace what was there.
            Mix& m = d.mix[trackOf(t[1], where)];
            for (std::size_t i = 2; i < t.size(); ++i) {
                const std::size_t eq = t[i].find('=');
                const std::string k = lower(t[i].substr(0, eq));
                // A setting without "=" passes an empty text on purpose, which number refuses.
                const int v = number(eq == std::string::npos ? "" : t[i].substr(eq + 1), where, 0, 127);
                if (k == "vol")
                    m.volume = v;
                else if (k == "pan")
                    m.pan = v;
                else if (k == "rev")
                    m.reverb = v;
                else if (k == "cho")
                    m.chorus = v;
                else
                    fail(where, "mix takes vol=, pan=, rev= and cho=");
            }
        } else if (key == "rule") {
            need(3);
            RuleOverride& r = d.rules[trackOf(t[1], where)];
            for (std::size_t i = 2; i < t.size(); ++i) {
                const std::size_t eq = t[i].find('=');
                if (eq == std::string::npos) fail(where, "a rule is written as name=value");
                const std::string k = lower(t[i].substr(0, eq));
                const std::string v = t[i].substr(eq + 1);
                if (k == "ntr") {
                    static const std::map<std::string, int> m = {
                        {"trans", st::NtrRootTrans}, {"fixed", st::NtrRootFixed}, {"guitar", st::NtrGuitar}};
                    if (!m.count(v)) fail(where, "ntr is trans, fixed or guitar");
                    r.ntr = m.at(v);
                } else if (k == "ntt") {
                    static const std::map<std::string, int> m = {
                        {"bypass", st::NttBypass}, {"melody", st::NttMelody},       {"chord", st::NttChord},
                        {"bass", st::NttBass},     {"mminor", st::NttMelodicMinor}, {"hminor", st::NttHarmonicMinor}};
                    if (!m.count(v)) fail(where, "ntt is bypass, melody, chord, bass, mminor or hminor");
                    r.ntt = m.at(v);
                } else if (k == "rtr") {
                    static const std::map<std::string, int> m = {{"stop", st::RtrStop},
                                                                 {"shift", st::RtrPitchShift},
                                                                 {"shiftroot", st::RtrPitchShiftToRoot},
                                                                 {"retrigger", st::RtrRetrigger},
                                                                 {"retriggerroot", st::RtrRetriggerToRoot}};
                    if (!m.count(v)) fail(where, "rtr is stop, shift, shiftroot, retrigger or retriggerroot");
                    r.retrigger = m.at(v);
                } else if (k == "key") {
                    // Borrows noteOf by adding an octave digit and then drops the octave again:
                    // "F" becomes "F0", which is 17, and 17 % 12 is 5. The remainder also folds
                    // "B#", at 24, back to 0.
                    const int p = noteOf(v + "0");
                    if (p < 0) fail(where, "key is a note name without octave (F, F#)");
                    r.highKey = p % 12;
                } else if (k == "low" || k == "high") {
                    const int p = noteOf(v);
                    if (p < 0) fail(where, "a limit is a note such as C3");
                    (k == "low" ? r.low : r.high) = p;
                } else {
                    fail(where, "rule takes ntr=, ntt=, rtr=, key=, low= and high=");
                }
            }
        } else if (key == "shift") {
            need(3);
            d.shift[trackOf(t[1], where)] = number(t[2], where, -36, 36);
        } else if (key == "row") {
            need(4);
            Row row;
            row.where = where;
            row.track = trackOf(t[2], where);
            std::size_t i = 3;
            if (row.track == kDrums) {
                // A drum row names its instrument between the track and the options, so its
                // options start one token later. From here on a drumNote of 0 or more is what
                // marks the row as a drum row.
                row.drumNote = drumNoteOf(t[3], where);
                row.gate = 50;
                i = 4;
            } else {
                if (row.track == kBass) row.gate = 85;
                if (row.track == 13) row.gate = 98;
            }
            // Options must stand before the steps, since the first token that is neither ends the
            // loop and everything from there is read as steps. A "gate" without "=" hands the
            // whole token to number, which refuses it.
            for (; i < t.size(); ++i) {
                const std::string k = lower(t[i].substr(0, 4));
                if (k == "vel=")
                    row.velocity = number(t[i].substr(4), where, 1, 127);
                else if (k == "gate")
                    row.gate = number(t[i].substr(t[i].find('=') + 1), where, 5, 100);
                else
                    break;
            }
            appendSteps(row, t, i, row.drumNote >= 0);
            d.rows[t[1]] = std::move(row);
            lastRow = &d.rows[t[1]];
        } else if (key == "set") {
            need(2);
            std::vector<std::string> items;
            for (std::size_t i = 2; i < t.size(); ++i)
                if (t[i] != "=") items.push_back(t[i]);
            d.sets[t[1]] = items;
        } else if (key == "section") {
            need(3);
            Section s;
            s.where = where;
            s.bars = number(t[2], where, 1, 16);
            s.items.assign(t.begin() + 3, t.end());
            const std::string name = unquoted(t[1]);
            d.sections[name] = std::move(s);
            lastSection = &d.sections[name];
        } else {
            fail(where, "unknown line \"" + t[0] + "\"");
        }
    }
}

// One sounding note of a row. The tick counts from the start of the row's pass; build adds the
// section's position and cuts the length at the section's end.
struct Note
{
    tq::Ticks tick;
    tq::Ticks length;
    int pitch;
    int velocity;
};

// Moves a tick within its beat so that the off-beat eighth falls at swing percent of the beat.
tq::Ticks swung(tq::Ticks t, int beatTicks, int swing)
{
    if (swing == 50) return t;
    const tq::Ticks beat = t / beatTicks * beatTicks;
    const double p = double(t - beat) / beatTicks;
    const double s = swing / 100.0;
    // Stretches the first half of the beat to the swing share and squeezes the second half into
    // the rest. With a beat of 480 and swing 66, tick 240 has p = 0.5 and lands on 317, while
    // ticks 0 and 480 stay where they are. The mapping never reverses the order of two ticks,
    // which build relies on.
    const double q = p < 0.5 ? p / 0.5 * s : s + (p - 0.5) / 0.5 * (1 - s);
    return beat + static_cast<tq::Ticks>(q * beatTicks + 0.5);
}

// The notes of one pass of a row, from its start; sets rowTicks to its length.
std::vector<Note> notesOf(const Row& row, const Description& d, int barTicks, tq::Ticks& rowTicks)
{
    std::vector<Note> out;
    // Indexes into out of the notes that a "-" step would lengthen. The list is not reset at a bar
    // line, so a note can be held across it.
    std::vector<std::size_t> open;
    std::vector<tq::Ticks> full; // sounding steps of each note, in ticks
    // Meters in eighths with a numerator divisible by 3 swing over a dotted quarter: 6/8 has beats
    // of 720 ticks. Otherwise the beat is the denominator's note, 480 in 3/4 and 240 in 7/8.
    const int beatTicks =
        d.denominator == 8 && d.numerator % 3 == 0 ? kDivision * 3 / 2 : kDivision * 4 / d.denominator;
    const int shift = d.shift.count(row.track) ? d.shift.at(row.track) : 0;
    for (std::size_t b = 0; b < row.bars.size(); ++b) {
        const auto& steps = row.bars[b];
        // Each bar chooses its own step count, as long as it divides the bar evenly. In 4/4 a bar
        // of 1920 ticks takes 16 steps of 120 or 12 steps of 160, but not 7.
        if (steps.empty() || barTicks % static_cast<int>(steps.size()) != 0)
            fail(row.where, "bar " + std::to_string(b + 1) + " has " + std::to_string(steps.size()) +
                                " steps, which do not divide the bar");
        const tq::Ticks stepTicks = barTicks / static_cast<int>(steps.size());
        for (std::size_t s = 0; s < steps.size(); ++s) {
            const std::string& tok = steps[s];
            const tq::Ticks at = static_cast<tq::Ticks>(b * barTicks + s * stepTicks);
            if (row.drumNote >= 0) {
                const char c = tok[0];
                int vel = 0;
                if (c == 'x')
                    vel = 100;
                else if (c == 'X')
                    vel = 122;
                else if (c == 'o')
                    vel = 72;
                else if (c == 'g')
                    vel = 46;
                else if (c >= '1' && c <= '9')
                    vel = (c - '0') * 14;
                else if (c != '.' && c != '-')
                    fail(row.where, std::string("drum step '") + c + "' is none of . x X o g 1-9");
                if (vel > 0)
                    out.push_back({at, std::max<tq::Ticks>(10, stepTicks * row.gate / 100), row.drumNote, vel});
                continue;
            }
            if (tok == "-") {
                if (open.empty()) fail(row.where, "\"-\" holds no note");
                for (std::size_t i : open)
                    full[i] += stepTicks;
                continue;
            }
            // A new note or a rest ends what was held, so a "-" straight after a "." is an error.
            open.clear();
            if (tok == ".") continue;
            std::string body = tok;
            int vel = row.velocity;
            // Marks at the end of a step add up: with the default velocity of 90, "C4!" gives 108,
            // "C4!!" gives 126 and "C4_" gives 68. The result is clamped to 1..127 when the note
            // is stored.
            while (!body.empty() && (body.back() == '!' || body.back() == '_')) {
                vel += body.back() == '!' ? 18 : -22;
                body.pop_back();
            }
            for (int p : pitchesOf(body, row.where)) {
                const int pitch = p + shift;
                if (pitch < 0 || pitch > 127) fail(row.where, "a note is shifted out of range");
                open.push_back(out.size());
                full.resize(out.size() + 1, 0);
                full[out.size()] = stepTicks;
                // The length stays 0 for now because later "-" steps may still extend the note;
                // the loop below computes it from full.
                out.push_back({at, 0, pitch, std::clamp(vel, 1, 127)});
            }
        }
    }
    // Drum rows never fill this list, so it is brought to the size of out to keep the indexes in
    // step.
    full.resize(out.size(), 0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The gate applies to the whole held time, not to the last step: three steps of 120 at
        // gate 90 sound for 324 ticks.
        if (row.drumNote < 0) out[i].length = std::max<tq::Ticks>(10, full[i] * row.gate / 100);
        const tq::Ticks start = swung(out[i].tick, beatTicks, d.swing);
        // Start and end are swung separately, so the length follows the groove. At swing 66 a note
        // at 240 of length 108 moves to 317 and ends at 390 instead of 348, which leaves 73 ticks.
        const tq::Ticks end = swung(out[i].tick + out[i].length, beatTicks, d.swing);
        out[i].tick = start;
        out[i].length = std::max<tq::Ticks>(10, end - start);
    }
    rowTicks = static_cast<tq::Ticks>(row.bars.size() * barTicks);
    return out;
}

// Builds a track's transposition settings in layers: the engine's defaults, this generator's
// values for the kind of track, the description's rule line, and last the fixed rules of intros
// and endings. All patterns are taken to be written over the same source chord, set just below.
st::TrackSettings settingsFor(int track, bool introOrEnding, const Description& d)
{
    st::TrackSettings s = st::defaultTrack(track);
    s.chordNote = 0;
    s.chordType = 2; // C major seventh
    s.noteMute = st::kAllRoots;
    s.chordMute = st::kAllTypes;
    s.bassOn = false;
    if (track == kDrums) {
        s.drum = 1;
        s.ntr = st::NtrRootFixed;
        s.ntt = st::NttBypass;
        s.noteLowLimit = 0;
        s.noteHighLimit = 127;
        s.retrigger = st::RtrStop;
        // Drums leave here, before the rule lines are looked up, so a rule for the drum track has
        // no effect.
        return s;
    }
    s.drum = 0;
    s.highKey = 5; // F: higher roots sound an octave lower
    if (track == kBass) {
        s.ntr = st::NtrRootTrans;
        s.ntt = st::NttBass;
        s.bassOn = true;
        s.noteLowLimit = 28;  // E1
        s.noteHighLimit = 60; // C4
        // For the bass, a chord change moves the sounding note to the new root, where the other
        // pitched tracks shift without that.
        s.retrigger = st::RtrPitchShiftToRoot;
    } else if (track >= 11 && track <= 13) {
        s.ntr = st::NtrRootFixed;
        s.ntt = st::NttChord;
        s.noteLowLimit = 48;  // C3
        s.noteHighLimit = 84; // C6
        s.retrigger = st::RtrPitchShift;
    } else {
        s.ntr = st::NtrRootTrans;
        s.ntt = st::NttMelody;
        s.noteLowLimit = 53;  // F3
        s.noteHighLimit = 96; // C7
        s.retrigger = st::RtrPitchShift;
    }
    auto it = d.rules.find(track);
    if (it != d.rules.end()) {
        const RuleOverride& r = it->second;
        if (r.low) s.noteLowLimit = *r.low;
        if (r.high) s.noteHighLimit = *r.high;
        // Note limits from a rule count in every section, but the transposition rules only in
        // mains and fills, because the block below fixes them for intros and endings.
        if (!introOrEnding) {
            if (r.ntr) s.ntr = *r.ntr;
            if (r.ntt) {
                s.ntt = *r.ntt;
                // The bass flag has to follow the table: a rule that moves the bass track to
                // another table clears it, and one that gives a chord track the bass table sets
                // it.
                s.bassOn = *r.ntt == st::NttBass;
            }
            if (r.highKey) s.highKey = *r.highKey;
            if (r.retrigger) s.retrigger = *r.retrigger;
        }
    }
    if (introOrEnding) {
        // Intros and endings carry their own chord progression: they follow the chord's root only.
        s.ntr = st::NtrRootTrans;
        s.ntt = st::NttBypass;
        s.bassOn = false;
        s.retrigger = st::RtrStop;
        // The limits can only widen here. A chord track's 48 to 84 becomes 43 to 96, and a rule
        // that already allows lower or higher notes keeps its value.
        s.noteLowLimit = std::min(s.noteLowLimit, track == kBass ? 28 : 43);
        s.noteHighLimit = std::max(s.noteHighLimit, track == kBass ? 60 : 96);
    }
    return s;
}

// Resolves a section's item to rows, depth first and in the order written; a row named twice is
// added twice. Sets are looked up before rows, so a set hides a row of the same name. The pointers
// lead into d.rows and hold only while the description lives unchanged.
void expand(const Description& d, const std::string& item, const std::string& where, std::vector<const Row*>& out,
            int depth)
{
    if (depth > 8) fail(where, "sets name each other in a circle");
    auto set = d.sets.find(item);
    if (set != d.sets.end()) {
        for (const std::string& i : set->second)
            expand(d, i, where, out, depth + 1);
        return;
    }
    auto row = d.rows.find(item);
    if (row == d.rows.end()) fail(where, "no row or set \"" + item + "\"");
    out.push_back(&row->second);
}

} // namespace

Description readDescription(const std::filesystem::path& file)
{
    Description d;
    d.name = file.stem().string();
    readInto(d, file, 0);
    return d;
}

const std::vector<std::string>& sectionOrder()
{
    static const std::vector<std::string> kOrder = {"Intro A",    "Intro B",    "Main A",     "Main B",
                                                    "Main C",     "Main D",     "Fill In AA", "Fill In BB",
                                                    "Fill In CC", "Fill In DD", "Ending A",   "Ending B"};
    return kOrder;
}

Built build(const Description& d)
{
    Built out;
    st::Style& style = out.style;
    style.generation = 1;
    const int barTicks = kDivision * 4 * d.numerator / d.denominator;
    std::vector<tq::Event> events;
    tq::EventId id = tq::kFirstEventId;
    // Appends an event under the next id and returns it so that the caller can set a further
    // field. The reference must be used at once, since the next call may move the vector's
    // storage.
    auto add = [&](tq::Ticks tick, int status, int d1, int d2, int d3, std::string text = {}) -> tq::Event& {
        tq::Event e;
        e.id = id++;
        e.tick = tick;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        e.d3 = d3;
        e.text = std::move(text);
        events.push_back(std::move(e));
        return events.back();
    };

    // Set-up: name, meter, tempo, the GM reset, then each track's sound and mix.
    add(0, tq::status::TrackName, 0, 0, 0, d.name);
    add(0, tq::status::TimeSignature, d.numerator, d.denominator, d.denominator == 8 ? 36 : 24).offVelocity = 8;
    // Microseconds per quarter note: a tempo of 120 gives 500000. The division drops the fraction,
    // so 130 gives 461538.
    add(0, tq::status::Tempo, 60000000 / d.tempo, 0, 0);
    add(0, tq::status::SysEx, 0, 0, 0, std::string("\xF0\x7E\x7F\x09\x01\xF7", 6));
    std::set<int> used;
    // Counts the tracks of all rows, including rows that no section plays.
    for (const auto& [name, row] : d.rows)
        used.insert(row.track);
    for (int t : used) {
        const Mix m = d.mix.count(t) ? d.mix.at(t) : Mix{};
        // Spreads the tracks' set-up over separate ticks after the reset at 0: drums at 15, bass
        // at 20, up to 45 for track 15.
        const tq::Ticks at = 10 + 5 * (t - 8);
        // Controllers 0 and 32 select the bank and must come before the program change, which is
        // what makes a bank selection take effect.
        add(at, tq::status::Controller + t, 0, 0, 0);
        add(at, tq::status::Controller + t, 32, 0, 0);
        add(at, tq::status::Program + t, d.programs.count(t) ? d.programs.at(t) : 0, 0, 0);
        add(at, tq::status::Controller + t, 7, m.volume, 0);
        add(at, tq::status::Controller + t, 10, m.pan, 0);
        add(at, tq::status::Controller + t, 91, m.reverb, 0);
        add(at, tq::status::Controller + t, 93, m.chorus, 0);
        style.control[t] = st::defaultTrack(t);
    }

    // All twelve sections are required. A section under any other name is read without complaint
    // but not built. The variations and their bar counts are complete before the next loop asks
    // the style for offsets.
    for (const std::string& name : sectionOrder()) {
        auto it = d.sections.find(name);
        if (it == d.sections.end()) fail(d.name, "the style has no section \"" + name + "\"");
        st::Variation v;
        v.name = name;
        v.bars = it->second.bars;
        style.variations.push_back(std::move(v));
    }
    for (std::size_t k = 0; k < style.variations.size(); ++k) {
        st::Variation& v = style.variations[k];
        const Section& sec = d.sections.at(v.name);
        const bool introOrEnding = v.name.rfind("Intro", 0) == 0 || v.name.rfind("Ending", 0) == 0;
        const tq::Ticks start = style.offsetOf(k + 1) * barTicks;
        const tq::Ticks end = start + v.bars * barTicks;
        std::vector<const Row*> rows;
        for (const std::string& item : sec.items)
            expand(d, item, sec.where, rows, 0);
        if (rows.empty()) fail(sec.where, "the section \"" + v.name + "\" plays nothing");
        for (const Row* row : rows) {
            tq::Ticks rowTicks = 0;
            const std::vector<Note> notes = notesOf(*row, d, barTicks, rowTicks);
            // A row shorter than its section repeats: a two-bar row in a four-bar section plays
            // twice. A longer row is cut off at the section's end.
            for (tq::Ticks cycle = start; cycle < end; cycle += rowTicks) {
                for (const Note& n : notes) {
                    const tq::Ticks at = cycle + n.tick;
                    // Leaving the loop is enough because the notes are in rising tick order, so
                    // those after this one lie beyond the end too.
                    if (at >= end) break;
                    // The length is cut so that no note sounds on into the next section.
                    add(at, tq::status::NoteOn + row->track, n.pitch, n.velocity, 0).length =
                        std::min(n.length, end - at);
                }
            }
            // The settings depend only on the track and the kind of section, so several rows on
            // one track store the same values again.
            v.tracks[static_cast<std::size_t>(row->track)] = settingsFor(row->track, introOrEnding, d);
        }
    }
    out.events.rescaleDivision(kDivision);
    out.events.setBaseTimeSignature(d.numerator, d.denominator);
    out.events.setBaseTempoUs(60000000 / d.tempo);
    out.events.assign(std::move(events));
    return out;
}

} // namespace stylegen
