/*
 * Builds a song's accompaniment in two steps: one pass over the events gathers chords, commands,
 * parts and styles, then a walk through time decides which variation plays up to the next change.
 * A generator turns each such stretch into transposed notes and channel events, and it needs the
 * complete chord and command lists before the first stretch is rendered. Output is appended in the
 * order it is made; one entry point leaves it so, the others sort the new part by tick. Run
 * without a generator, the same walk only finds the end tick. Two separate functions detect a song
 * sheet whose bars do not suit its style and move its events into the style's bars.
 */
#include "engine/style/Accompaniment.h"

#include "engine/style/Transposer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <optional>

namespace tq::style {

namespace {

// A chord and the tick from which it holds. The list of these is searched by bisection, so it must
// be filled in tick order.
struct ChordAt
{
    Ticks tick;
    ChordSound chord;
};

// Half-open stretch of song ticks: from belongs to it, to does not.
struct Interval
{
    Ticks from, to;
};

// Level of a variation name, taken from its last character: "Fill In BA" gives A, the level the
// fill leads to. An empty name or any other last character gives A.
char letterOf(const std::string& name)
{
    if (!name.empty() && name.back() >= 'A' && name.back() <= 'D') return name.back();
    return 'A';
}

// Case-sensitive search; of several variations with one name the first wins, and -1 means none.
int findExact(const Style& s, const std::string& name)
{
    for (std::size_t i = 0; i < s.variations.size(); ++i)
        if (s.variations[i].name == name) return static_cast<int>(i);
    return -1;
}

// The variation that plays for a part name, -1 for none (see the header for the replacements).
int resolveVariation(const Style& s, const std::string& name)
{
    // Must come first: the last fallback returns index 0, which needs at least one variation.
    if (s.variations.empty()) return -1;
    int v = findExact(s, name);
    if (v >= 0) return v;
    const std::string kind = kindOf(name);
    const char letter = letterOf(name);
    // The wanted level is tried first, then A to D: "Main C" searches in the order C, A, B, C, D.
    // The second try of C costs only a search.
    const std::string order = std::string(1, letter) + "ABCD";
    for (char x : order) {
        // Fills carry a doubled letter, so a missing "Fill In BA" is looked for as "Fill In AA"
        // first.
        const std::string candidate = kind == "Fill In" ? kind + " " + x + x : kind + " " + x;
        if ((v = findExact(s, candidate)) >= 0) return v;
    }
    // An ending gets no substitute of another kind. The -1 makes the walk stop playing, where a
    // main variation would repeat on.
    if (kind == "Ending") return -1;
    // Recurses once only, as long as kindOf gives "Main" for the name built here; the call below
    // then stays in the Main branch.
    if (kind != "Main") return resolveVariation(s, std::string("Main ") + letter);
    // No level matched, so any main variation will do, and failing that the first variation of the
    // style.
    for (std::size_t i = 0; i < s.variations.size(); ++i)
        if (kindOf(s.variations[i].name) == "Main") return static_cast<int>(i);
    return 0;
}

// A GM, GS or XG system on: it resets every channel, the song's own included.
bool isSystemReset(const Event& e)
{
    const std::string_view m = e.text;
    // A read past the end gives -1, which equals no byte, so a short message fails the tests. The
    // masked test holds too: -1 & 0xF0 is 0xF0, not 0x10.
    auto byte = [&](std::size_t i) { return i < m.size() ? static_cast<unsigned char>(m[i]) : -1; };
    if (byte(0) != 0xF0) return false;
    if (byte(1) == 0x7E && byte(3) == 0x09) return true;                                       // GM / GM2 on
    if (byte(1) == 0x41 && byte(3) == 0x42 && byte(5) == 0x40 && byte(7) == 0x7F) return true; // GS reset
    return byte(1) == 0x43 && (byte(2) & 0xF0) == 0x10 && byte(3) == 0x4C && byte(6) == 0x7E;  // XG on
}

// Collects the song's chords and commands, then writes the events of each stretch it is asked to
// render. It keeps references to the song, its time map, the log and the output, so all of these
// must outlive it. The memory of slash chords already served carries over from one render call to
// the next.
class Generator
{
  public:
    Generator(const SequenceData& song, std::vector<std::string>& log, std::vector<Event>& out)
        : out_(out), song_(song), map_(song.timeMap()), log_(log)
    {
    }

    // An event that gives no chord is dropped, so the chord before it stays in force.
    void addChord(Ticks t, const Event& e)
    {
        if (const std::optional<ChordSound> chord = chordOfEvent(e.d1, e.d2, e.d3)) chords_.push_back({t, *chord});
    }

    // Compares in lower case, so "T2" and "t2" do the same, while the log message quotes the text
    // as written.
    void addCommand(const Event& e)
    {
        std::string text = e.text;
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (text.empty() || text == "zel") return;
        const char letter = text[0];
        // One digit from 1 to 9 is read: "t4" gives 4, while "t" and "t0" give 1.
        const int count = text.size() > 1 && text[1] >= '1' && text[1] <= '9' ? text[1] - '0' : 1;
        // Counts whole bars from the bar that holds the command: "t2" in the middle of bar 5 ends
        // at the start of bar 7, so the rest of bar 5 and all of bar 6 are covered.
        const Ticks end = map_.ticksOf(map_.barOf(e.tick) + count, 1, 0);
        switch (letter) {
        case 'd':
        case 'b':
        case 'i':
            modes_.push_back({e.tick, letter});
            break;
        case 't':
            tacet_.push_back({e.tick, end});
            break;
        case 's':
            stopTime_.push_back({e.tick, end});
            break;
        default:
            log_.push_back("command \"" + e.text + "\" changes nothing in the accompaniment");
        }
    }

    // Control-area set-up of the style at tick t, each channel event on the channel where the track's notes
    // play: the destination of variation var (-1 none resolved yet: the first variation that has the track).
    // A channel no variation plays gets no set-up, so the song's own channels keep theirs. Several tracks that
    // play on one channel give it the set-up of one of them (the first that variation var plays there, else the
    // first any variation plays there), once.
    void initialise(const StyleSource& src, Ticks t, int var)
    {
        const Style& style = *src.style;
        // Output channel of a source track, -1 when no variation defines it. A negative destChan
        // means the track plays on its own channel.
        auto destOf = [&](int source) {
            const TrackSettings* tr = nullptr;
            if (var >= 0 && static_cast<std::size_t>(var) < style.variations.size())
                tr = &style.variations[static_cast<std::size_t>(var)].tracks[static_cast<std::size_t>(source)];
            if (!tr || !tr->defined())
                for (const Variation& v : style.variations)
                    if (v.tracks[static_cast<std::size_t>(source)].defined()) {
                        tr = &v.tracks[static_cast<std::size_t>(source)];
                        break;
                    }
            if (!tr || !tr->defined()) return -1;
            return tr->destChan >= 0 ? tr->destChan : source;
        };
        const auto playsIn = [&](int v, int source) {
            return v >= 0 && static_cast<std::size_t>(v) < style.variations.size() &&
                   style.variations[static_cast<std::size_t>(v)].tracks[static_cast<std::size_t>(source)].defined();
        };
        // For each output channel, the source track that may set it up. The first pass admits only
        // tracks that var plays, the second fills channels still free. If tracks 11 and 12 both go
        // to channel 3 and var plays only 12, the first pass gives 3 to track 12 and the second
        // finds it taken.
        std::array<int, kTracks> sourceOf;
        sourceOf.fill(-1);
        for (const bool inVariation : {true, false})
            for (int source = 0; source < kTracks; ++source) {
                const int dest = destOf(source);
                if (dest < 0 || dest >= kTracks || sourceOf[static_cast<std::size_t>(dest)] >= 0) continue;
                if (!inVariation || playsIn(var, source)) sourceOf[static_cast<std::size_t>(dest)] = source;
            }
        // Set-up is read from the style's first bar only, measured in the style's own meter.
        const Ticks barEnd = src.events->timeMap().ticksOf(2, 1, 0);
        for (const Event& e : src.events->events()) {
            if (e.tick >= barEnd) break;
            if (e.status == status::MultiVoice || (e.status == status::SysEx && !isSystemReset(e))) {
                Event out = e;
                // All set-up lands on the one tick t, so its order now rests on the order of
                // appending, which a sort must keep.
                out.tick = t;
                out.id = 0;
                out.serial = 0;
                out.track = -1;
                out_.push_back(std::move(out));
            } else if (isChannelStatus(e.status) && !isNote(e.status) && tq::kindOf(e.status) != status::NoteOff) {
                const int dest = destOf(channelOf(e.status));
                // Drops the messages of a track that lost its output channel to another one, so
                // two set-ups never mix on one channel.
                if (dest < 0 || dest >= kTracks || sourceOf[static_cast<std::size_t>(dest)] != channelOf(e.status))
                    continue;
                Event out = e;
                out.status = tq::kindOf(e.status) + dest;
                out.tick = t;
                out.id = 0;
                out.serial = 0;
                out.track = -1;
                out_.push_back(std::move(out));
            }
        }
    }

    // Plays variation `var` of src, started at song tick varStart, over [from, to).
    void render(const StyleSource& src, int var, Ticks varStart, Ticks varLen, Ticks from, Ticks to)
    {
        const Style& style = *src.style;
        const SequenceData& sd = *src.events;
        const std::int64_t styleBar = sd.timeMap().meterAt(0).barTicks;
        // Pattern bounds in style ticks. The offset of variation var sits at index var + 1 and
        // counts in bars.
        const std::int64_t srcStart = std::int64_t(style.offsetOf(static_cast<std::size_t>(var) + 1)) * styleBar;
        const std::int64_t srcEnd =
            srcStart + std::int64_t(style.variations[static_cast<std::size_t>(var)].bars) * styleBar;
        // Style ticks become song ticks by num / den: with 480 against 96, style tick 24 becomes
        // 24 * 480 / 96 = 120. Multiplying first in 64 bits keeps the precision, and measuring
        // from the pattern's start keeps rounding from adding up.
        const std::int64_t num = song_.division();
        const std::int64_t den = std::max(1, sd.division());
        const auto& events = sd.events();
        const auto first = std::lower_bound(events.begin(), events.end(), srcStart,
                                            [](const Event& e, std::int64_t t) { return e.tick < t; });
        const TrackTable& tracks = style.variations[static_cast<std::size_t>(var)].tracks;
        // Start of the repeat that contains from. With varStart 0, varLen 1920 and from 5000, 5000
        // / 1920 is 2, so the cycle starts at 3840. Needs varLen above 0 and from not before
        // varStart.
        std::int64_t cycle = varStart + (std::int64_t(from) - varStart) / varLen * varLen;
        // Room for what the cycles write, at once rather than in steps (notes split at chord changes add to the
        // events of the pattern; room not written to costs no memory).
        const auto last =
            std::lower_bound(first, events.end(), srcEnd, [](const Event& e, std::int64_t t) { return e.tick < t; });
        const std::int64_t cycles = (std::int64_t(to) - cycle + varLen - 1) / varLen;
        const std::size_t want = out_.size() + static_cast<std::size_t>(std::max<std::int64_t>(cycles, 0)) *
                                                   static_cast<std::size_t>(last - first) * 3 / 2;
        // Grows by at least half the present capacity; reserving just what each call wants could
        // copy the whole output again for every short stretch.
        if (want > out_.capacity()) out_.reserve(std::max(want, out_.capacity() + out_.capacity() / 2));
        for (; cycle < to; cycle += varLen) {
            // Window of this repeat, relative to its start: the first one may begin part-way (from
            // 5000 in the cycle at 3840 gives lo 1160) and the last is cut at to.
            const std::int64_t lo = std::max<std::int64_t>(from - cycle, 0);
            const std::int64_t hi = std::min<std::int64_t>(to - cycle, varLen);
            for (auto it = first; it != events.end() && it->tick < srcEnd; ++it) {
                const std::int64_t offset = (it->tick - srcStart) * num / den;
                if (offset < lo) continue;
                // Offsets never fall as the pattern advances, so nothing later in this repeat can
                // fit either.
                if (offset >= hi) break;
                // The stretch's end goes along as the limit for note lengths: a note may ring into
                // the next repeat, but not into the next variation.
                emit(*it, tracks[channelOf(it->status)], static_cast<Ticks>(cycle + offset), num, den, to);
            }
        }
    }

    // Must not grow while a note is being written, since emit walks it by pointer.
    std::vector<ChordAt> chords_;
    std::vector<Event>& out_;

  private:
    // The last chord at or before t; before the first chord, the first one. With chords at 0, 960
    // and 1920, tick 960 gives the second. Null only when the song has no chords.
    const ChordAt* chordAt(Ticks t) const
    {
        if (chords_.empty()) return nullptr;
        auto it =
            std::upper_bound(chords_.begin(), chords_.end(), t, [](Ticks x, const ChordAt& c) { return x < c.tick; });
        return it == chords_.begin() ? &chords_.front() : &*(it - 1);
    }

    static bool inside(const std::vector<Interval>& list, Ticks t)
    {
        for (const Interval& i : list)
            if (t >= i.from && t < i.to) return true;
        return false;
    }

    // Reads the whole list, so the last entry at or before t wins, also when two share a tick.
    // Before any command every instrument plays.
    char modeAt(Ticks t) const
    {
        char mode = 'i';
        for (const auto& [tick, letter] : modes_)
            if (tick <= t) mode = letter;
        return mode;
    }

    // Decides by the start of a note alone, so one already sounding when a silence begins is not
    // cut. Controllers do not pass through here and keep flowing while notes are silent.
    bool silenced(const TrackSettings& tr, int dest, Ticks t) const
    {
        const char mode = modes_.empty() ? 'i' : modeAt(t);
        if (mode == 'd' && !tr.drum) return true;
        // Under "b" a track counts as bass by its transposition table or by its output channel;
        // channels count from 0, so 10 is MIDI channel 11.
        if (mode == 'b' && !tr.drum && tr.ntt != NttBass && dest != 10) return true;
        // Unlike the two modes, this silences drums as well.
        if (inside(tacet_, t)) return true;
        // Beats are those of the song's time map, not the style's. A note starting anywhere within
        // beat 1 passes.
        if (!stopTime_.empty() && inside(stopTime_, t)) {
            const Position p = map_.positionOf(t);
            if (p.beat != 1) return true;
        }
        return false;
    }

    // A piece cut down to nothing is dropped, but a pattern note that had no length to begin with
    // is kept with length 0.
    void pushNote(int dest, int pitch, const Event& src, Ticks start, Ticks end)
    {
        if (end <= start && src.length > 0) return;
        Event& n = out_.emplace_back();
        n.status = status::NoteOn + dest;
        n.d1 = pitch;
        n.d2 = src.d2;
        n.tick = start;
        n.length = std::max<Ticks>(0, end - start);
        n.offVelocity = src.offVelocity;
    }

    // Puts one pattern event at song tick at. Multi voices and controllers are copied over; a note
    // is checked for silence, transposed for the chord at its start, then split where chords
    // change under it.
    void emit(const Event& e, const TrackSettings& tr, Ticks at, std::int64_t num, std::int64_t den, Ticks spanEnd)
    {
        if (e.status == status::MultiVoice) { // the variation's multi voice, for the melody
            Event v = e;
            v.tick = at;
            v.id = 0;
            v.serial = 0;
            v.track = -1;
            out_.push_back(std::move(v));
            return;
        }
        // Note-offs are not needed because each note carries its length. System exclusive inside a
        // pattern is left out too.
        if (!isChannelStatus(e.status) || tq::kindOf(e.status) == status::NoteOff || !tr.defined()) return;
        const int dest = tr.destChan >= 0 ? tr.destChan : channelOf(e.status);
        if (!isNote(e.status)) {
            Event c = e;
            c.status = tq::kindOf(e.status) + dest;
            c.tick = at;
            c.id = 0;
            c.serial = 0;
            c.track = -1;
            out_.push_back(std::move(c));
            return;
        }
        // Comes before the slash chord test, so a silenced note does not use up the chord's bass
        // note.
        if (silenced(tr, dest, at)) return;
        // A note with a length keeps at least one tick: length 1 at 480 / 960 scales to 0 and
        // becomes 1. The end is then capped at the stretch's end, yet never falls before the
        // start.
        const std::int64_t scaled = std::int64_t(e.length) * num / den;
        Ticks end = static_cast<Ticks>(std::min<std::int64_t>(
            std::int64_t(at) + std::max<std::int64_t>(scaled, e.length > 0 ? 1 : 0), std::max(spanEnd, at)));
        const ChordAt* current = chordAt(at);
        // Reached only when the song has no chords at all: drums play their pattern pitch, the
        // rest stays silent.
        if (!current) {
            if (tr.drum) pushNote(dest, e.d1, e, at, end);
            return;
        }
        if (!trackSounds(tr, current->chord)) return;
        int pitch = transposeNote(tr, e.d1, current->chord);
        if (pitch < 0) return;
        // Drum notes ring on across chord changes, so they skip the splitting below.
        if (tr.drum) {
            pushNote(dest, pitch, e, at, end);
            return;
        }
        // Bass on: the first note a track plays over a slash chord is its bass note, whatever degree the
        // pattern has there (a waltz bass starts its second bar on the fifth).
        if (slashFirst(tr, dest, *current)) {
            pitch = slashBass(tr, pitch, current->chord.bass);
            if (pitch < 0) return;
        }
        // start and pitch describe the piece now sounding. Each chord change before end either
        // closes that piece and opens another, or ends the note.
        Ticks start = at;
        for (const ChordAt* next = current + 1; next < chords_.data() + chords_.size() && next->tick < end; ++next) {
            if (next->tick <= start) continue;
            const int rule = tr.retrigger;
            if (rule == RtrStop || !trackSounds(tr, next->chord)) {
                // Leaves the loop with a shorter end; the final pushNote writes the piece.
                end = next->tick;
                break;
            }
            int newPitch;
            // A new slash chord takes precedence over the retrigger rule and starts from the pitch
            // now sounding.
            if (slashFirst(tr, dest, *next)) {
                newPitch = slashBass(tr, pitch, next->chord.bass);
            } else if (rule == RtrPitchShiftToRoot || rule == RtrRetriggerToRoot) {
                // Shortest way to the new root; the extra + 12 is needed because % keeps the sign
                // in C++. Pitch 64 to root 0: -64 % 12 is -4, made 8, then -4, giving 60.
                int d = ((next->chord.root - pitch) % 12 + 12) % 12;
                if (d > 6) d -= 12;
                newPitch = pitch + d;
                if (newPitch < 0 || newPitch > 127) newPitch = -1;
            } else {
                // Starts from the pattern's own note, not the pitch now sounding, so shifts do not
                // pile up over several chords.
                newPitch = transposeNote(tr, e.d1, next->chord);
            }
            if (newPitch < 0) {
                end = next->tick;
                break;
            }
            // With a shift rule an unchanged pitch goes on as one note. The retrigger rules strike
            // it again even at the same pitch.
            const bool shift = rule == RtrPitchShift || rule == RtrPitchShiftToRoot || rule == RtrNoteGenerator;
            if (shift && newPitch == pitch) continue;
            // A note from 0 to 960 with a chord change at 480 is written as 0 to 480 here, and the
            // rest by a later call.
            pushNote(dest, pitch, e, start, next->tick);
            start = next->tick;
            pitch = newPitch;
        }
        pushNote(dest, pitch, e, start, end);
    }

    // Whether this is the first note of a bass-on track's channel over this slash chord (and from now on not).
    bool slashFirst(const TrackSettings& tr, int dest, const ChordAt& chord)
    {
        if (!tr.bassOn || chord.chord.bass < 0 || dest < 0 || dest > 15) return false;
        // Kept by output channel, so tracks that share one also share the chord's bass note:
        // whichever note comes first takes it.
        Ticks& played = slashPlayed_[static_cast<std::size_t>(dest)];
        if (played == chord.tick) return false;
        played = chord.tick;
        return true;
    }

    // The bass note nearest to pitch (at most a tritone away), folded by octaves into the track's limits; -1
    // when no octave fits.
    static int slashBass(const TrackSettings& tr, int pitch, int bass)
    {
        // pitch 43 with bass 0 gives d = 5 and p = 48. Limits 50 to 55 then lift it to 60, drop it
        // back to 48, and the result is -1, because no C lies between them.
        int d = ((bass - pitch) % 12 + 12) % 12;
        if (d > 6) d -= 12;
        int p = pitch + d;
        const int low = std::max(0, tr.noteLowLimit);
        const int high = std::min(127, tr.noteHighLimit);
        if (low > high) return -1;
        while (p < low)
            p += 12;
        while (p > high)
            p -= 12;
        return p >= low ? p : -1;
    }

    // Filled with the lowest tick value; with zeros, a slash chord at tick 0 would count as
    // already played.
    std::array<Ticks, 16> slashPlayed_ = [] {
        std::array<Ticks, 16> a;
        a.fill(std::numeric_limits<Ticks>::min());
        return a;
    }();
    const SequenceData& song_;
    const TimeMap& map_;
    std::vector<std::string>& log_;
    std::vector<std::pair<Ticks, char>> modes_;
    std::vector<Interval> tacet_;
    std::vector<Interval> stopTime_;
};

} // namespace

std::optional<SheetMeter> sheetMeterOf(const SequenceData& song, const std::function<StyleSource(const Event&)>& lookup)
{
    bool sheet = false;
    const Event* styleRef = nullptr;
    for (const Event& e : song.events()) {
        // Tested before the tick filter, so a time signature anywhere in the song rules the
        // conversion out. For the same reason the next line continues instead of leaving the loop.
        if (e.status == status::TimeSignature) return std::nullopt;
        if (e.tick > 0) continue;
        if (e.status == status::SheetCommand && e.text == "zel")
            sheet = true;
        else if (e.status == status::Style && !styleRef)
            styleRef = &e;
    }
    if (!sheet || !styleRef) return std::nullopt;
    const StyleSource src = lookup(*styleRef);
    if (!src.style || !src.events || src.events->division() <= 0) return std::nullopt;
    const Meter& style = src.events->timeMap().meterAt(0);
    SheetMeter m;
    m.sheetBar = song.timeMap().meterAt(0).barTicks;
    // Style bar in song ticks, rounded to nearest: a 3/4 bar of 288 at division 96 becomes (288 *
    // 480 + 48) / 96 = 1440 in a song of division 480.
    m.styleBar = static_cast<Ticks>((std::int64_t(style.barTicks) * song.division() + src.events->division() / 2) /
                                    src.events->division());
    m.numerator = style.numerator;
    m.denominator = style.denominator;
    // A sheet bar of 1920 against 1440 leaves 480, so the meter is returned; against 960 it leaves
    // 0 and the sheet stays as it is. Zero or negative bars are refused, as layOutSheetBars
    // divides by the sheet bar.
    if (m.styleBar <= 0 || m.sheetBar <= 0 || m.sheetBar % m.styleBar == 0) return std::nullopt;
    return m;
}

void layOutSheetBars(SequenceData& song, const SheetMeter& meter)
{
    std::vector<Event> events = song.events();
    for (Event& e : events) {
        // With bars of 1920 and 1440, tick 3360 is bar 1 plus 1440 and moves to 1440 + 1440 =
        // 2880, the start of bar 2. Order can change: 1680 stays put while 1920 moves to 1440, so
        // the list handed to assign may be out of tick order.
        const std::int64_t t = std::int64_t(e.tick / meter.sheetBar) * meter.styleBar + e.tick % meter.sheetBar;
        e.tick = static_cast<Ticks>(std::min<std::int64_t>(t, std::numeric_limits<Ticks>::max()));
    }
    song.assign(std::move(events));
    song.setBaseTimeSignature(meter.numerator, meter.denominator);
}

std::vector<Event> generateAccompaniment(const SequenceData& song,
                                         const std::function<StyleSource(const Event&)>& lookup,
                                         std::vector<std::string>& log, const GenerateRange& range,
                                         std::vector<SectionAt>* sections)
{
    std::vector<Event> out;
    out.reserve(4096);
    generateAccompanimentInto(out, song, lookup, log, range, sections);
    return out;
}

void generateAccompanimentInto(std::vector<Event>& out, const SequenceData& song,
                               const std::function<StyleSource(const Event&)>& lookup, std::vector<std::string>& log,
                               const GenerateRange& range, std::vector<SectionAt>* sections)
{
    // Only the appended tail is sorted; events already in out stay where they are. The position is
    // kept as an index because generating may move the vector's storage.
    const std::size_t base = out.size();
    generateAccompanimentUnsorted(out, song, lookup, log, range, sections);
    stableSortByTick(out.data() + base, out.data() + out.size());
}

namespace {

// The walk of the song's sections: which variation plays where, rendered by gen (none: the walk only finds where the
// accompaniment ends). The tick where it ends; -1 when the song has no chord, part or command.
Ticks walkSections(Generator* gen, const SequenceData& song, const std::function<StyleSource(const Event&)>& lookup,
                   std::vector<std::string>& log, const GenerateRange& range, std::vector<SectionAt>* sections)
{
    std::vector<std::pair<Ticks, std::string>> parts;
    std::vector<std::pair<Ticks, StyleSource>> styles;
    Ticks last = -1;
    for (const Event& e : song.events()) {
        switch (e.status) {
        case status::Chord:
            if (gen) gen->addChord(e.tick, e);
            last = std::max(last, e.tick);
            break;
        case status::StylePart:
            parts.emplace_back(e.tick, e.text);
            last = std::max(last, e.tick);
            break;
        case status::SheetCommand:
            if (gen) gen->addCommand(e);
            // The opening "zel" does not count as music, so a sheet with nothing else gives -1.
            if (e.text != "zel") last = std::max(last, e.tick);
            break;
        case status::Style: {
            StyleSource src = lookup(e);
            if (!src.style || !src.events) log.push_back("no style loaded for \"" + e.text + "\"");
            // Listed even when lookup found no style, so the style before it stops playing here.
            styles.emplace_back(e.tick, std::move(src));
            break;
        }
        default:
            break;
        }
    }
    if (last < 0) return -1;
    const TimeMap& map = song.timeMap();
    // With the last event in bar 4 the end is the start of bar 5. A given range.until replaces
    // this.
    const Ticks endTick = range.until >= 0 ? range.until : map.ticksOf(map.barOf(last) + 1, 1, 0);
    if (styles.empty()) return endTick;

    StyleSource current;
    std::string partName = "Main A";
    int var = -1;
    Ticks varStart = 0;
    std::int64_t varLen = 1;
    bool playing = true;
    std::size_t pi = 0, si = 0;
    // Records a change of variation. A second change at the same tick overwrites the name, and a
    // repeated name adds no entry.
    auto section = [&](Ticks t, const std::string& name) {
        if (!sections) return;
        if (!sections->empty() && sections->back().tick == t)
            sections->back().name = name;
        else if (sections->empty() || sections->back().name != name)
            sections->push_back({t, name});
    };
    // Starts the current part of the current style at t. varLen is in song ticks: 4 bars of 384 at
    // division 96 become 4 * 384 * 480 / 96 = 7680 at division 480. It is at least 1 because
    // render divides by it.
    auto start = [&](Ticks t) {
        var = current.style ? resolveVariation(*current.style, partName) : -1;
        varStart = t;
        playing = var >= 0;
        section(t, var >= 0 ? current.style->variations[static_cast<std::size_t>(var)].name : std::string());
        if (var >= 0) {
            const SequenceData& sd = *current.events;
            const std::int64_t bar = sd.timeMap().meterAt(0).barTicks;
            varLen =
                std::max<std::int64_t>(1, std::int64_t(current.style->variations[static_cast<std::size_t>(var)].bars) *
                                              bar * song.division() / std::max(1, sd.division()));
        }
    };
    Ticks t = 0;
    // Each pass first takes in the changes due at t, then plays up to the next one. The counter
    // bounds the number of passes.
    for (int guard = 0; guard < 1000000; ++guard) {
        bool restart = false;
        std::optional<Ticks> setUpAt;
        // Styles and parts due at t are both read before start runs, so a style and a part on one
        // tick give a single start with both in force. Of several styles due together only the
        // last is set up.
        while (si < styles.size() && styles[si].first <= t) {
            current = styles[si].second;
            // A style event before range.from still takes effect, but its set-up would lie outside
            // the window and is not written.
            setUpAt =
                current.style && styles[si].first >= range.from ? std::optional<Ticks>(styles[si].first) : std::nullopt;
            ++si;
            restart = true;
        }
        while (pi < parts.size() && parts[pi].first <= t) {
            partName = parts[pi].second;
            ++pi;
            restart = true;
        }
        if (restart) start(t);
        // Follows start, because the set-up depends on the variation just chosen, and precedes
        // render, so that at equal ticks it comes before the notes.
        if (setUpAt && gen) gen->initialise(current, *setUpAt, var);
        const bool finite = var >= 0 && kindOf(current.style->variations[static_cast<std::size_t>(var)].name) != "Main";
        const std::int64_t varEnd = finite ? varStart + varLen : std::numeric_limits<std::int64_t>::max();
        const bool endingAtEnd =
            playing && finite && kindOf(current.style->variations[static_cast<std::size_t>(var)].name) == "Ending";
        // An ending may run past the normal end: started at 5760 with length 7680, it moves a
        // limit of 7680 to 13440.
        std::int64_t limit = endingAtEnd ? std::max<std::int64_t>(endTick, varEnd) : endTick;
        if (t >= limit) return t;
        std::int64_t segEnd = std::min(limit, varEnd);
        if (pi < parts.size()) segEnd = std::min<std::int64_t>(segEnd, parts[pi].first);
        if (si < styles.size()) segEnd = std::min<std::int64_t>(segEnd, styles[si].first);
        // Stretches before range.from are walked but not rendered, so a window starts with the
        // right variation and repeat.
        if (gen && playing && var >= 0 && segEnd > range.from)
            gen->render(current, var, varStart, varLen, std::max(t, range.from), static_cast<Ticks>(segEnd));
        t = static_cast<Ticks>(segEnd);
        if (finite && t >= varEnd && playing) {
            if (kindOf(current.style->variations[static_cast<std::size_t>(var)].name) == "Ending") {
                playing = false;
                var = -1;
                section(t, "");
            } else {
                // Changing partName, and not just var, lets a later style change go on with this
                // main variation instead of playing the intro or fill again.
                partName =
                    std::string("Main ") + letterOf(current.style->variations[static_cast<std::size_t>(var)].name);
                start(t);
            }
        }
    }
    return t;
}

} // namespace

void generateAccompanimentUnsorted(std::vector<Event>& out, const SequenceData& song,
                                   const std::function<StyleSource(const Event&)>& lookup,
                                   std::vector<std::string>& log, const GenerateRange& range,
                                   std::vector<SectionAt>* sections)
{
    Generator gen(song, log, out);
    walkSections(&gen, song, lookup, log, range, sections);
}

// Renders nothing and throws the log away, but still calls lookup for each style event, since the
// length of an ending depends on its style.
Ticks accompanimentEnd(const SequenceData& song, const std::function<StyleSource(const Event&)>& lookup)
{
    std::vector<std::string> log;
    return walkSections(nullptr, song, lookup, log, {}, nullptr);
}

} // namespace tq::style
