/*
 * Composes an endless accompaniment bar by bar from a chord text, instrument rows and percussion
 * slots, and plays it. A row's tag says what sounds: below 0 nothing, below kGeneratorTagBase an
 * index into the loops, from there on an index into gens_. start() plans rounds (one pass through
 * a chord sequence) and their bars in plan_, turns them into events and hands these to the player
 * in seq_. Changes made during play go through changeAt(), which remakes the music from the next
 * bar on; upkeep(), run by status() and current(), lengthens the plan before its end, horizon_, is
 * reached.
 */
#include "engine/vor/VorArrangement.h"

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/names/Chords.h"
#include "engine/play/PlayPosition.h"
#include "engine/play/Playback.h"
#include "engine/style/Transposer.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tq::vor {

namespace {

constexpr int kBarsAhead = 8;  // made ahead of a change
// Has to stay below kBarsAhead: were it as large, a freshly made stretch would already count as
// too short and each keepAhead() would remake it.
constexpr int kBarsMargin = 4; // make further when the position comes this close to the end
constexpr std::size_t kMaxChordBars = 512;
// Ticks in a beat of the arrangement; loops recorded at another resolution are rescaled to it in
// initLoops().
constexpr Ticks kDivision = 480;

// The auto-conductor's chord sequences.
constexpr std::array<const char*, 8> kConductorSequences = {
    "C Am F G", "C F G C", "Am F C G", "C G Am Em F C F G", "Dm G C Am", "F G Em Am", "C Em F G", "Am Dm G C",
};

bool vorRepeatToken(const std::string& t)
{
    return t == "%" || t == "." || t == "-";
}

} // namespace

// Each word between blanks or '|' is one bar, and commas split a bar into several chords, 16 at
// most. "C,G | % Am" gives three bars: C then G, G again, Am. An empty text gives no bars, which
// newRound() makes up for.
std::vector<ChordBar> parseChordSequence(const std::string& text)
{
    std::vector<ChordBar> bars;
    // A text that opens with a repeat sign or an unreadable chord starts from this one, the same
    // chord newRound() uses for an empty text.
    ChordNow last{0, 0, -1};
    const std::size_t n = std::min(text.size(), kMaxChordText);
    std::size_t i = 0;
    while (i < n && bars.size() < kMaxChordBars) {
        while (i < n && (std::isspace(static_cast<unsigned char>(text[i])) || text[i] == '|'))
            ++i;
        if (i >= n) break;
        const std::size_t begin = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '|')
            ++i;
        const std::string token = text.substr(begin, i - begin);
        ChordBar bar;
        // The offset just past the bar's word, counted in the whole text: for "C Am" the bars end
        // at 1 and 4. status() reports it as the place being played.
        bar.endOffset = static_cast<int>(i);
        std::size_t from = 0;
        while (from <= token.size() && bar.chords.size() < 16) {
            const std::size_t comma = token.find(',', from);
            const std::string part = token.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            if (!part.empty()) {
                const names::Chord c = vorRepeatToken(part) ? names::Chord{} : names::parseChord(part);
                if (c.root >= 0) last = {c.root, c.type, c.bass};
                bar.chords.push_back(last); // a repeat or a text that is no chord keeps the chord before
            }
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        // A word made of commas alone still counts as a bar, so chords is never empty and
        // barEvents() can index it.
        if (bar.chords.empty()) bar.chords.push_back(last);
        bars.push_back(std::move(bar));
    }
    return bars;
}

Arrangement::Arrangement()
{
    (void)playback(); // the player outlives the arrangement
    loadDefaults();
}

// The player may still be reading seq_, which goes away with this object, so it has to stop first.
Arrangement::~Arrangement()
{
    stopPlayerReadingSequence();
}

void Arrangement::stopPlayerReadingSequence()
{
    // Playback of some other sequence is left running.
    if (playback().player().reads(&seq_.published())) playback().stop();
}

// Puts rows, slots, generators and settings back to their initial state. The plan, the loops and
// the playing sequence are left alone; reset() deals with those.
void Arrangement::loadDefaults()
{
    auto gen = [](int id, int program, int type, int subtype, int lo, int hi, int bar, int beat, int tick, int vol,
                  int vel) {
        NoteGen g;
        g.id = id;
        g.program = program;
        g.type = type;
        g.subtype = subtype;
        g.lowest = lo;
        g.highest = hi;
        g.bar = bar;
        g.beat = beat;
        g.tick = tick;
        g.volume = vol;
        g.velocity = vel;
        return g;
    };
    // A generator's id has to equal its index in gens_, because tags are turned into indexes by
    // subtracting kGeneratorTagBase. Deleted entries therefore stay in place with id -1.
    gens_ = {
        gen(0, 0, 1, 1, 55, 76, 8, 4, 0, 90, 80),    // piano chords
        gen(1, 48, 1, 1, 52, 72, 8, 0, 0, 80, 70),   // strings, a chord a bar
        gen(2, 4, 2, 2, 60, 84, 8, 8, 4, 85, 75),    // electric piano, up and down
        gen(3, 11, 2, 1, 64, 88, 5, 4, 3, 80, 70),   // vibraphone, random
        gen(4, 24, 2, 3, 55, 72, 8, 6, 0, 85, 80),   // guitar, one pitch a bar
        gen(5, 33, 3, 1, 28, 52, 8, 6, 2, 100, 95),  // finger bass
        gen(6, 38, 3, 1, 28, 52, 8, 8, 0, 100, 100), // synth bass
        gen(7, 73, 4, 1, 67, 91, 5, 5, 2, 80, 80),   // flute melody
    };
    auto perc = [](int tag, int drum, int bar, int beat, int tick, int vel) {
        return PercDef{tag, drum, bar, beat, tick, vel};
    };
    percs_ = {
        perc(0, 36, 8, 3, 1, 100), perc(1, 38, 0, 4, 1, 95), perc(2, 42, 8, 8, 6, 75), perc(3, 46, 0, 2, 2, 80),
        perc(4, 54, 0, 8, 4, 70),  perc(5, 70, 0, 8, 7, 60), perc(6, 39, 0, 3, 0, 90), perc(7, 75, 0, 4, 2, 80),
    };
    // The tags above run from 0 to 7, so the next new definition gets 8.
    nextPercTag_ = static_cast<int>(percs_.size());
    channels_.fill(Channel{});
    slots_.fill(-1);
    savedGens_.fill(std::nullopt);
    savedPercs_.fill(std::nullopt);
    savedSlotTags_.fill(-1);
    createdPerc_.fill(-1);
    settings_ = Settings{};
}

// Reads the loops and copies each one's events into loopContent_ at the same index, with ticks
// counted from the loop's start. start() calls it anew each time, so edits to the loops' sequence
// are heard from the next start.
void Arrangement::initLoops()
{
    loops_ = readLoops(engine().sequences.peekOf(kLoopsSeq));
    const SequenceData& data = engine().sequences.peekOf(kLoopsSeq);
    const std::int64_t division = std::max(1, data.division());
    loopContent_.assign(loops_->size(), {});
    const std::vector<Event>& events = data.events();
    for (std::size_t k = 0; k < loops_->size(); ++k) {
        const Loop& loop = (*loops_)[k];
        LoopContent& content = loopContent_[k];
        // The binary search relies on the events being in tick order, as does the stop at
        // loop.end.
        auto it = std::lower_bound(events.begin(), events.end(), loop.start,
                                   [](const Event& e, Ticks t) { return e.tick < t; });
        for (; it != events.end() && it->tick < loop.end; ++it) {
            const Event& e = *it;
            if (!isChannelStatus(e.status) || channelOf(e.status) != loop.channel) continue;
            const int kind = kindOf(e.status);
            // Bank select (0 and 32), program and volume (7) would override what setupEvents()
            // sends for the row. Note-offs can go because a note carries its own length.
            if (kind == status::Program || kind == status::NoteOff ||
                (kind == status::Controller && (e.d1 == 0 || e.d1 == 32 || e.d1 == 7)))
                continue; // the sound is set by the row
            Event c = e;
            // One beat of the loop is one beat of the arrangement.
            c.tick = static_cast<Ticks>(std::int64_t(e.tick - loop.start) * kDivision / loop.beatTicks);
            // With 96 ticks to the loop's beat, a length of 24 becomes 24 * 480 / 96 = 120. The
            // product is taken in 64 bits and capped at 64 beats before it is narrowed to Ticks.
            c.length = static_cast<Ticks>(std::min<std::int64_t>(
                std::int64_t(std::max<Ticks>(0, e.length)) * kDivision / loop.beatTicks, 64 * kDivision));
            // rebuildSequence() gives every generated event a fresh id.
            c.id = 0;
            c.track = -1;
            content.events.push_back(std::move(c));
        }
        (void)division;
    }
}

// Builds the loops on first use. The reference goes stale when start() or reset() replaces them.
const std::vector<Loop>& Arrangement::loops()
{
    if (!loops_) initLoops();
    return *loops_;
}

// Gives -1 both for an empty row and for a channel out of range, so callers need a single test.
int Arrangement::channelIdent(int channel) const
{
    return channel >= 0 && channel < kChannels ? channels_[static_cast<std::size_t>(channel)].tag : -1;
}

// Slots hold tags rather than indexes, since restorePercussion() can erase an entry and shift the
// ones after it. Null means an empty slot or an unknown tag; the pointer holds until percs_
// changes.
const PercDef* Arrangement::slotPercussion(int slot) const
{
    if (slot < 0 || slot >= kSlots) return nullptr;
    const int tag = slots_[static_cast<std::size_t>(slot)];
    for (const PercDef& p : percs_)
        if (p.tag == tag) return &p;
    return nullptr;
}

// The tag is not checked here: one that matches no loop or generator just leaves the row silent,
// as setupEvents() and barEvents() skip it.
void Arrangement::activate(int channel, int tag)
{
    if (channel < 0 || channel >= kChannels) return;
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    c.tag = tag < 0 ? -1 : tag;
    // Drops the row's own volume, so the new sound starts with the volume stored with it.
    c.volume = -1;
    changeAt();
}

void Arrangement::activatePercussion(int slot, int tag)
{
    if (slot < 0 || slot >= kSlots) return;
    slots_[static_cast<std::size_t>(slot)] = tag < 0 ? -1 : tag;
    changeAt();
}

// Limits the values, stores them and, if something differs, remakes the music from the next bar.
// New chords also begin a new round there; any other change carries on within the round.
void Arrangement::setSettings(Settings s)
{
    s.balance = std::clamp(s.balance, 0, 100);
    s.tempo = std::clamp(s.tempo, 20, 999);
    s.beats = std::clamp(s.beats, 1, 12);
    s.steps = std::clamp(s.steps, 1, 12);
    if (s.chords.size() > kMaxChordText) s.chords.resize(kMaxChordText);
    const bool newChords = s.chords != settings_.chords;
    // Compared before the move below empties s. An unchanged set must not cause a rebuild.
    const bool same = !newChords && s.tempo == settings_.tempo && s.beats == settings_.beats &&
                      s.steps == settings_.steps && s.autoConductor == settings_.autoConductor &&
                      s.balance == settings_.balance && s.record == settings_.record;
    // A running round goes on with the tempo it stores, so without this the new tempo would wait
    // for the next round. It also becomes the base from which the auto-conductor varies.
    if (s.tempo != settings_.tempo)
        for (Round& r : plan_.rounds)
            r.tempo = s.tempo;
    // Has to come before changeAt(), which makes the new bars from settings_.
    settings_ = std::move(s);
    if (!same) changeAt(newChords);
}

// A negative volume leaves the volume as it is. Otherwise changeStored decides: false sets an
// override for this row alone, true drops the override and writes into the generator or loop
// itself, and so reaches every row using it without an override.
void Arrangement::setChannel(int channel, bool autoInstrument, bool mute, int volume, bool changeStored)
{
    if (channel < 0 || channel >= kChannels) return;
    Channel& c = channels_[static_cast<std::size_t>(channel)];
    c.autoInstrument = autoInstrument;
    c.mute = mute;
    if (volume >= 0) {
        volume = std::clamp(volume, 0, 127);
        if (!changeStored) {
            c.volume = volume;
        } else {
            c.volume = -1;
            if (c.tag >= kGeneratorTagBase) {
                const std::size_t id = static_cast<std::size_t>(c.tag - kGeneratorTagBase);
                if (id < gens_.size() && gens_[id].id >= 0) gens_[id].volume = volume;
            } else if (c.tag >= 0 && static_cast<std::size_t>(c.tag) < loops().size()) {
                // The call to loops() in the condition above has filled loops_, so it can be
                // dereferenced here.
                Loop& loop = (*loops_)[static_cast<std::size_t>(c.tag)];
                loop.volume = volume;
                // The loops' file keeps it: its volume controller changes (or one is added at the loop's start).
                Sequence& s = engine().sequences.obtain(kLoopsSeq);
                SequenceData& d = s.beginEdit("Loop volume");
                bool changed = false;
                // volumeEvent is the tick of the loop's volume controller, negative when there is
                // none; the event itself is found again by tick, channel and controller number.
                if (loop.volumeEvent >= 0)
                    for (const Event& e : d.events())
                        if (e.tick == loop.volumeEvent && e.status == status::Controller + loop.channel && e.d1 == 7) {
                            changed = d.modify(e.id, [&](Event& x) { x.d2 = volume; });
                            // Leaves at once, because modify() works on the very events being
                            // walked.
                            break;
                        }
                // Also reached when the remembered event is no longer there. The new one goes to
                // the loop's start, and volumeEvent is set so that the next change finds it.
                if (!changed) {
                    Event e;
                    e.id = engine().sequences.newEventId();
                    e.tick = loop.start;
                    e.status = status::Controller + loop.channel;
                    e.d1 = 7;
                    e.d2 = volume;
                    d.insert(std::move(e));
                    loop.volumeEvent = loop.start;
                }
                s.commit();
            }
        }
    }
    // Runs even without a volume, as the mute may have changed.
    changeAt();
}

// Null for empty rows, loops and deleted generators. The pointer leads into gens_, so
// addGenerator() can make it stale.
const NoteGen* Arrangement::channelGenerator(int channel) const
{
    const int tag = channelIdent(channel);
    if (tag < kGeneratorTagBase) return nullptr;
    const std::size_t id = static_cast<std::size_t>(tag - kGeneratorTagBase);
    return id < gens_.size() && gens_[id].id >= 0 ? &gens_[id] : nullptr;
}

// Keeps one copy per channel for restoreGenerator(); saving again overwrites it.
bool Arrangement::saveGenerator(int channel)
{
    const NoteGen* g = channelGenerator(channel);
    if (!g) return false;
    savedGens_[static_cast<std::size_t>(channel)] = *g;
    return true;
}

// Puts the copy back under the id it was saved with, even if the row plays something else by now.
// The copy is used up either way, and the result is false when that generator has been deleted
// since.
bool Arrangement::restoreGenerator(int channel)
{
    if (channel < 0 || channel >= kChannels || !savedGens_[static_cast<std::size_t>(channel)]) return false;
    const NoteGen saved = *savedGens_[static_cast<std::size_t>(channel)];
    savedGens_[static_cast<std::size_t>(channel)].reset();
    if (saved.id < 0 || static_cast<std::size_t>(saved.id) >= gens_.size() ||
        gens_[static_cast<std::size_t>(saved.id)].id < 0)
        return false;
    gens_[static_cast<std::size_t>(saved.id)] = saved;
    changeAt();
    return true;
}

// The id in the given values is ignored: it must stay equal to the index, or the tags would lead
// to the wrong entry. Every row with this generator changes along.
bool Arrangement::setGenerator(int channel, const NoteGen& values)
{
    const NoteGen* g = channelGenerator(channel);
    if (!g) return false;
    const int id = g->id;
    NoteGen v = values;
    v.id = id;
    gens_[static_cast<std::size_t>(id)] = v;
    changeAt();
    return true;
}

// Takes a new index at the end even if deleted entries exist. No row is given the generator here,
// so the music is not remade.
int Arrangement::addGenerator(const NoteGen& values)
{
    NoteGen g = values;
    g.id = static_cast<int>(gens_.size());
    gens_.push_back(g);
    return g.id;
}

bool Arrangement::deleteGenerator(int channel)
{
    const NoteGen* g = channelGenerator(channel);
    if (!g) return false;
    // Worked out first, because g points at the entry whose id the next line overwrites.
    const int tag = g->id + kGeneratorTagBase;
    gens_[static_cast<std::size_t>(g->id)].id = -1;
    for (Channel& c : channels_)
        if (c.tag == tag) c.tag = -1;
    changeAt();
    return true;
}

// Each generator must come with an id equal to its index, or -1 for a deleted one, since
// setGenerator() writes back through the id. Rows and slots keep their tags, which from now on
// refer to the new tables.
void Arrangement::replaceGenerators(std::vector<NoteGen> generators, std::vector<PercDef> percussion)
{
    gens_ = std::move(generators);
    percs_ = std::move(percussion);
    nextPercTag_ = 0;
    // Tags need not be contiguous: 0, 3 and 9 make the next one 10.
    for (const PercDef& p : percs_)
        nextPercTag_ = std::max(nextPercTag_, p.tag + 1);
    savedGens_.fill(std::nullopt);
    savedPercs_.fill(std::nullopt);
    createdPerc_.fill(-1);
    changeAt();
}

ArrangementSetting Arrangement::setting() const
{
    ArrangementSetting a;
    a.settings = settings_;
    for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
        const Channel& c = channels_[ch];
        a.channels[ch] = ChannelSetting{c.tag, c.autoInstrument, c.mute, c.volume};
    }
    a.slots = slots_;
    return a;
}

// Every negative tag or volume becomes -1 and volumes stop at 127. Rows and slots are filled in
// first, so that a rebuild set off by setSettings() already uses them.
void Arrangement::replaceSetting(ArrangementSetting a)
{
    for (std::size_t ch = 0; ch < channels_.size(); ++ch) {
        const ChannelSetting& c = a.channels[ch];
        channels_[ch] =
            Channel{c.tag < 0 ? -1 : c.tag, c.autoInstrument, c.mute, c.volume < 0 ? -1 : std::min(c.volume, 127)};
    }
    for (std::size_t s = 0; s < slots_.size(); ++s)
        slots_[s] = a.slots[s] < 0 ? -1 : a.slots[s];
    setSettings(std::move(a.settings));
    // setSettings() stays quiet when the settings are equal, yet rows or slots may have changed.
    changeAt();
}

// Opens an edit of the slot: remembers its tag and a copy of its definition. setPercussion() then
// changes them and restorePercussion() takes that back, so this has to be called before the other
// two.
void Arrangement::savePercussion(int slot)
{
    if (slot < 0 || slot >= kSlots) return;
    const std::size_t s = static_cast<std::size_t>(slot);
    savedSlotTags_[s] = slots_[s];
    const PercDef* p = slotPercussion(slot);
    savedPercs_[s] = p ? std::optional<PercDef>(*p) : std::nullopt;
    createdPerc_[s] = -1;
}

// Edits the slot's definition in place, which other slots with the same tag hear too. A slot
// without a definition gets a new one, noted in createdPerc_ so that restorePercussion() can
// remove it.
void Arrangement::setPercussion(int slot, const PercDef& values)
{
    if (slot < 0 || slot >= kSlots) return;
    const std::size_t s = static_cast<std::size_t>(slot);
    PercDef v = values;
    for (PercDef& p : percs_)
        if (p.tag == slots_[s]) {
            v.tag = p.tag;
            p = v;
            changeAt();
            return;
        }
    v.tag = nextPercTag_++;
    percs_.push_back(v);
    slots_[s] = v.tag;
    createdPerc_[s] = v.tag;
    changeAt();
}

void Arrangement::restorePercussion(int slot)
{
    if (slot < 0 || slot >= kSlots) return;
    const std::size_t s = static_cast<std::size_t>(slot);
    if (savedPercs_[s])
        for (PercDef& p : percs_)
            if (p.tag == savedPercs_[s]->tag) p = *savedPercs_[s];
    const int created = createdPerc_[s];
    // Has to precede the test below, or the slot itself would still count as a user of the created
    // definition.
    slots_[s] = savedSlotTags_[s];
    // Another slot may have taken up the created definition meanwhile; it is then kept.
    if (created >= 0 && std::none_of(slots_.begin(), slots_.end(), [&](int t) { return t == created; }))
        std::erase_if(percs_, [&](const PercDef& p) { return p.tag == created; });
    createdPerc_[s] = -1;
    savedPercs_[s].reset();
    changeAt();
}

// Returns false for generators and empty rows and leaves the two outputs untouched.
bool Arrangement::channelLoop(int channel, int& loopChannel, Ticks& startTick)
{
    const int tag = channelIdent(channel);
    if (tag < 0 || tag >= kGeneratorTagBase || static_cast<std::size_t>(tag) >= loops().size()) return false;
    const Loop& loop = (*loops_)[static_cast<std::size_t>(tag)];
    loopChannel = loop.channel;
    startTick = loop.start;
    return true;
}

// ---- Playing ------------------------------------------------------------------------------------------------------

bool Arrangement::playing()
{
    // The player may have ended or been started for something else. Its start time then no longer
    // matches the one start() stored, and started_ is cleared here.
    if (started_ && !(playback().player().playing() && playStartNs().load() == startNs_)) started_ = false;
    return started_;
}

// The tick being played, from a clock in thousandths of a tick: 960500 gives 960. Negative times
// count as 0, and so does a stopped arrangement.
Ticks Arrangement::position()
{
    if (!started_) return 0;
    return static_cast<Ticks>(std::max<std::int64_t>(0, playPosition().milliNow() / 1000));
}

// Finds the last bar starting at or before the tick: with bars at 0, 1920 and 3840, tick 2000
// gives the one at 1920. A tick past the end gives the last bar, an empty plan null. The pointer
// is stale once bars are remade.
const Arrangement::PlanBar* Arrangement::barAt(Ticks tick) const
{
    const auto& bars = plan_.bars;
    auto it = std::upper_bound(bars.begin(), bars.end(), tick, [](Ticks t, const PlanBar& b) { return t < b.start; });
    return it == bars.begin() ? nullptr : &*(it - 1);
}

// Strictly after the position: exactly on a bar line it gives the following one, as the bar there
// has already begun. In the last bar it gives horizon_.
Ticks Arrangement::nextBarTick()
{
    if (!playing()) return 0;
    const Ticks pos = position();
    const auto& bars = plan_.bars;
    auto it = std::upper_bound(bars.begin(), bars.end(), pos, [](Ticks t, const PlanBar& b) { return t < b.start; });
    return it == bars.end() ? horizon_ : it->start;
}

// The row's override wins, then the volume of its generator or loop, then 100. The channel must be
// in range.
int Arrangement::volumeOf(int channel) const
{
    const Channel& c = channels_[static_cast<std::size_t>(channel)];
    if (c.volume >= 0) return c.volume;
    if (c.tag >= kGeneratorTagBase) {
        const std::size_t id = static_cast<std::size_t>(c.tag - kGeneratorTagBase);
        return id < gens_.size() ? std::clamp(gens_[id].volume, 0, 127) : 100;
    }
    if (c.tag >= 0 && loops_ && static_cast<std::size_t>(c.tag) < loops_->size())
        return (*loops_)[static_cast<std::size_t>(c.tag)].volume;
    return 100;
}

// Appends the sound of every row that has one, muted rows included, all at one tick. It reads
// loops_ without building it, so makeBars() calls loops() first.
void Arrangement::setupEvents(Ticks at, std::vector<Event>& out) const
{
    auto add = [&](int status, int d1, int d2) {
        Event e;
        e.tick = at;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        out.push_back(std::move(e));
    };
    for (int ch = 0; ch < kChannels; ++ch) {
        const Channel& c = channels_[static_cast<std::size_t>(ch)];
        int program = -1, msb = 0, lsb = 0;
        if (c.tag >= kGeneratorTagBase) {
            const std::size_t id = static_cast<std::size_t>(c.tag - kGeneratorTagBase);
            if (id >= gens_.size() || gens_[id].id < 0) continue;
            program = gens_[id].program;
            msb = gens_[id].msb;
            lsb = gens_[id].lsb;
        } else if (c.tag >= 0 && loops_ && static_cast<std::size_t>(c.tag) < loops_->size()) {
            const Loop& l = (*loops_)[static_cast<std::size_t>(c.tag)];
            program = l.program;
            msb = l.msb;
            lsb = l.lsb;
        } else {
            continue;
        }
        // Bank select takes effect with the next program change, so both halves have to come
        // before it.
        add(status::Controller + ch, 0, std::clamp(msb, 0, 127));
        add(status::Controller + ch, 32, std::clamp(lsb, 0, 127));
        add(status::Program + ch, std::clamp(program, 0, 127), 0);
        add(status::Controller + ch, 7, volumeOf(ch));
    }
}

int Arrangement::autoTagFor(int channel, Chance& chance)
{
    // Candidates of the row's kind: drum loops for row 9, bass for row 10, instruments for the others.
    std::vector<int> gens, loopTags;
    const bool drumRow = channel == 9, bassRow = channel == 10;
    // Type 3 goes to the bass row alone, and type 4, the type of the default flute melody, is not
    // chosen for any row. The drum row has no generators to choose from.
    if (!drumRow)
        for (const NoteGen& g : gens_)
            if (g.id >= 0 && (bassRow ? g.type == 3 : (g.type != 3 && g.type != 4)))
                gens.push_back(g.id + kGeneratorTagBase);
    const std::vector<Loop>& ls = loops();
    for (std::size_t k = 0; k < ls.size(); ++k) {
        const int ch = ls[k].channel;
        if ((drumRow && ch == 9) || (bassRow && ch == 10) || (!drumRow && !bassRow && ch != 9 && ch != 10))
            loopTags.push_back(static_cast<int>(k));
    }
    // With both kinds at hand, balance is the percentage chance of a loop: 0 favours generators,
    // 100 loops. With one kind only, that one is taken.
    const bool wantLoop = loopTags.empty() ? false : (gens.empty() ? true : chance.percent(settings_.balance));
    const std::vector<int>& from = wantLoop ? loopTags : gens;
    // Nothing fits this row, so it keeps what it has.
    if (from.empty()) return channels_[static_cast<std::size_t>(channel)].tag;
    return from[static_cast<std::size_t>(chance.below(static_cast<int>(from.size())))];
}

// Starts the next pass through a chord sequence: the user's text or, with the auto-conductor on,
// one drawn from the list. A text the user has just set is played once before the conductor takes
// over.
Arrangement::Round Arrangement::newRound(const Plan& plan, Ticks start)
{
    Round r;
    r.start = start;
    r.number = plan.rounds.empty() ? 0 : plan.rounds.back().number + 1;
    r.text = settings_.chords;
    r.tempo = settings_.tempo;
    if (settings_.autoConductor && (!plan.userText || r.text.empty())) {
        // Seeded by the round's number, so a round made again under the same number draws the same
        // values. conduct() uses 98 in place of 99 and so has draws of its own.
        Chance chance(seedOf(seed_, r.number, 99));
        const std::string previous = plan.rounds.empty() ? settings_.chords : plan.rounds.back().text;
        std::string text = kConductorSequences[static_cast<std::size_t>(chance.below(kConductorSequences.size()))];
        // Drawing the sequence just played moves on to the entry picked by the round's number:
        // round 3 takes index 4.
        if (text == previous)
            text = kConductorSequences[(static_cast<std::size_t>(r.number) + 1) % kConductorSequences.size()];
        r.text = text;
        const int base = plan.rounds.empty() ? settings_.tempo : plan.rounds.back().tempo;
        // Drifts by -4 to +4 from the round before, so 120 leads to 116..124, within 60..200. The
        // first round keeps the tempo set.
        r.tempo = r.number > 0 ? std::clamp(base + chance.below(9) - 4, 60, 200) : base;
    }
    r.bars = parseChordSequence(r.text);
    // makeBars() needs at least one bar in a round, and barEvents() indexes it.
    if (r.bars.empty()) r.bars.push_back(ChordBar{{ChordNow{0, 0, -1}}, 0});
    return r;
}

// Appends one bar row by row, so the events are not in time order. Random choices are seeded by
// the bar's number and the row, which lets a remade bar come out the same when nothing that shapes
// it has changed.
void Arrangement::barEvents(const Plan& plan, const PlanBar& bar, std::vector<Event>& out)
{
    const Round& round = plan.rounds[bar.round];
    const ChordBar& cb = round.bars[bar.barInRound];
    BarGrid grid;
    grid.start = bar.start;
    grid.beats = bar.beats;
    grid.steps = bar.steps;
    grid.beatTicks = kDivision;
    grid.number = bar.number;
    const int parts = static_cast<int>(cb.chords.size());
    auto chordAt = [&](Ticks t) {
        const int beat = static_cast<int>((t - bar.start) / kDivision);
        // Spreads the chords over the beats: three chords in four beats fall on beats 0, 2 and 3.
        // With more chords than beats some are passed over. The clamp covers ticks outside the
        // bar.
        const int i = std::clamp(beat * parts / std::max(1, bar.beats), 0, parts - 1);
        return cb.chords[static_cast<std::size_t>(i)];
    };
    for (int ch = 0; ch < kChannels; ++ch) {
        const Channel& c = channels_[static_cast<std::size_t>(ch)];
        if (c.mute || c.tag < 0) continue;
        if (c.tag >= kGeneratorTagBase) {
            const std::size_t id = static_cast<std::size_t>(c.tag - kGeneratorTagBase);
            if (id < gens_.size() && gens_[id].id >= 0)
                generateNotes(gens_[id], ch, grid, chordAt, seedOf(seed_, bar.number, ch), out);
            continue;
        }
        if (static_cast<std::size_t>(c.tag) >= loopContent_.size()) continue;
        const Loop& loop = (*loops_)[static_cast<std::size_t>(c.tag)];
        const LoopContent& content = loopContent_[static_cast<std::size_t>(c.tag)];
        // The loop's own channel, not the row it plays on, decides the treatment: 9 keeps its keys
        // as drums, 10 follows the chord by the bass rule, others by the chord rule.
        style::TrackSettings ts = style::defaultTrack(loop.channel == 10 ? 9 : 11);
        ts.drum = loop.channel == 9 ? 1 : 0;
        ts.chordNote = 0;
        ts.chordType = 0;
        ts.ntr = style::NtrRootTrans;
        ts.ntt = loop.channel == 10 ? style::NttBass : style::NttChord;
        ts.bassOn = loop.channel == 10;
        ts.highKey = 6;
        ts.noteLowLimit = 0;
        ts.noteHighLimit = 127;
        ts.noteMute = style::kAllRoots;
        ts.chordMute = style::kAllTypes;
        for (int j = 0; j < bar.beats; ++j) {
            // firstBeat counts beats since the start, so a loop runs on across bar lines. An
            // eight-beat loop in bars of three plays beats 6, 7 and 0 in the third bar.
            const int loopBeat = static_cast<int>((bar.firstBeat + j) % std::max(1, loop.beats));
            const Ticks from = loopBeat * kDivision, to = from + kDivision;
            auto it = std::lower_bound(content.events.begin(), content.events.end(), from,
                                       [](const Event& e, Ticks t) { return e.tick < t; });
            for (; it != content.events.end() && it->tick < to; ++it) {
                Event e = *it;
                e.tick = bar.start + j * kDivision + (it->tick - from);
                e.status = kindOf(e.status) + ch;
                // Key aftertouch names a key in d1, so it has to move with its note. Other events
                // pass unchanged.
                if (isNote(e.status) || kindOf(e.status) == status::KeyAftertouch) {
                    const ChordNow cn = chordAt(e.tick);
                    const int p = ts.drum ? e.d1 : style::transposeNote(ts, e.d1, {cn.root, cn.type, cn.bass});
                    if (p < 0 || p > 127) continue;
                    e.d1 = p;
                }
                out.push_back(std::move(e));
            }
        }
    }
    // The 16 keeps the slots' seeds apart from those of the rows, which use their channel number.
    for (int s = 0; s < kSlots; ++s)
        if (const PercDef* p = slotPercussion(s)) generatePercussion(*p, grid, seedOf(seed_, bar.number, 16 + s), out);
}

// Adds whole bars after the plan's last one until `until` is reached, so the last may run past it.
// A setupAt of 0 or more also puts the rows' sounds at that tick, with tempo and time signature if
// a bar starts there.
void Arrangement::makeBars(Plan& plan, Ticks until, std::vector<Event>& out, Ticks setupAt)
{
    (void)loops();
    Ticks start = plan.bars.empty() ? 0 : plan.bars.back().start + plan.bars.back().beats * kDivision;
    auto meta = [&](Ticks at, int status, int d1, int d2) {
        Event e;
        e.tick = at;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        if (status == status::TimeSignature) {
            e.d3 = 24;
            e.offVelocity = 8;
        }
        out.push_back(std::move(e));
    };
    if (setupAt >= 0) setupEvents(setupAt, out);
    while (start < until) {
        const PlanBar* prev = plan.bars.empty() ? nullptr : &plan.bars.back();
        // A new round begins on request, at the very start, or when the bar before was the last of
        // its round.
        if (plan.newRound || plan.rounds.empty() || !prev ||
            prev->barInRound + 1 >= plan.rounds[prev->round].bars.size()) {
            plan.rounds.push_back(newRound(plan, start));
            // Cleared after newRound() has read userText, so the request counts for one round.
            plan.newRound = false;
            plan.userText = false;
        }
        PlanBar bar;
        bar.start = start;
        // Taken from the settings now; bars already in the plan keep the metre they were made
        // with.
        bar.beats = settings_.beats;
        bar.steps = settings_.steps;
        bar.number = prev ? prev->number + 1 : 0;
        bar.firstBeat = prev ? prev->firstBeat + prev->beats : 0;
        bar.round = plan.rounds.size() - 1;
        bar.barInRound = plan.rounds.back().start == start || !prev ? 0 : prev->barInRound + 1;
        const int tempo = plan.rounds.back().tempo;
        const bool tempoChanges = !prev || plan.rounds[prev->round].tempo != tempo || setupAt == start;
        // The event holds microseconds per beat: 120 gives 60000000 / 120 = 500000.
        if (tempoChanges) meta(start, status::Tempo, 60'000'000 / std::max(1, tempo), 0);
        if (!prev || prev->beats != bar.beats || setupAt == start) meta(start, status::TimeSignature, bar.beats, 4);
        // This may move the bars in memory, so prev must not be used from here on.
        plan.bars.push_back(bar);
        barEvents(plan, plan.bars.back(), out);
        start += bar.beats * kDivision;
    }
}

// Works on a plan of its own, so the music being played is not disturbed. Two bars of four beats
// reach up to tick 3840.
std::vector<Event> Arrangement::preview(int bars)
{
    Plan plan;
    std::vector<Event> out;
    const Ticks until = static_cast<Ticks>(std::clamp(bars, 0, 1000)) * settings_.beats * kDivision;
    makeBars(plan, until, out, 0);
    // Stable, so that events at one tick keep their order: bank before program, and both before
    // the notes.
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    return out;
}

// `from` must be a bar line or the horizon, because makeBars() goes on from the end of the last
// bar kept. With startRound the new stretch opens with a new round, else the current round goes
// on.
void Arrangement::regenerate(Ticks from, bool startRound)
{
    // Forget the bars (and rounds) from `from` on and make them again.
    while (!plan_.bars.empty() && plan_.bars.back().start >= from)
        plan_.bars.pop_back();
    // A round that bars still in the plan belong to must stay, as they refer to it by index.
    while (!plan_.rounds.empty() && plan_.rounds.back().start >= from &&
           (plan_.bars.empty() || plan_.bars.back().round < plan_.rounds.size() - 1))
        plan_.rounds.pop_back();
    if (startRound) {
        plan_.newRound = true;
        plan_.userText = true;
    }
    const Ticks pos = position();
    // Does not shorten what was already planned: at least eight bars from the change, or up to the
    // old horizon if that is later.
    const Ticks until = std::max(horizon_, from + kBarsAhead * settings_.beats * kDivision);
    (void)pos;
    std::vector<Event> generated;
    makeBars(plan_, until, generated, from);
    horizon_ = plan_.bars.empty() ? 0 : plan_.bars.back().start + plan_.bars.back().beats * kDivision;
    const Ticks boundary = plan_.bars.empty() ? from : std::min(from, horizon_);
    rebuildSequence(std::move(generated), boundary);
}

// Joins the old events before `from` with the generated ones in a fresh SequenceData and swaps it
// into seq_. Kept events retain their ids.
void Arrangement::rebuildSequence(std::vector<Event> generated, Ticks from)
{
    const SequenceData& old = seq_.data();
    // Unless recording, events more than eight beats back are dropped, so endless play does not
    // pile them up: at tick 10000 those before 6160 go. A recording needs them all for
    // writeRecording().
    const Ticks keepFrom = settings_.record ? 0 : std::max<Ticks>(0, position() - 8 * kDivision);
    std::vector<Event> events;
    events.reserve(old.size() + generated.size());
    for (const Event& e : old.events())
        if (e.tick >= keepFrom && e.tick < from) events.push_back(e);
    for (Event& e : generated) {
        e.id = nextId_++;
        e.serial = 0;
        events.push_back(std::move(e));
    }
    auto data = std::make_shared<SequenceData>();
    data->setBaseTimeSignature(settings_.beats, 4);
    data->assign(std::move(events));
    seq_.reset(std::move(data));
    // On the first build, from start(), the player is not reading seq_ yet and started_ is still
    // false.
    if (started_) playback().player().wake();
}

// Does nothing when stopped, since start() makes everything from the current state. During play
// the bar that sounds is left alone.
void Arrangement::changeAt(bool startRound)
{
    if (!playing()) return;
    const Ticks at = nextBarTick();
    regenerate(at, startRound);
}

void Arrangement::keepAhead()
{
    // In four beats the margin is 4 * 4 * 480 = 7680 ticks: with the horizon at 15360, eight more
    // bars are made once tick 7680 is reached.
    if (position() >= horizon_ - kBarsMargin * settings_.beats * kDivision) regenerate(horizon_, false);
}

// With the auto-conductor on, chooses new instruments once per round for the rows marked for it.
// The first round keeps the user's choice. They are heard from the next bar, as the current one is
// already playing.
void Arrangement::conduct(Ticks at)
{
    const PlanBar* bar = barAt(at);
    if (!bar) return;
    Round& round = plan_.rounds[bar->round];
    if (round.instrumentsChosen || round.number == 0 || !settings_.autoConductor) {
        round.instrumentsChosen = true;
        return;
    }
    // Set before regenerate(), which can add rounds and so leave this reference dangling.
    round.instrumentsChosen = true;
    Chance chance(seedOf(seed_, round.number, 98));
    bool any = false;
    for (int ch = 0; ch < kChannels; ++ch)
        if (channels_[static_cast<std::size_t>(ch)].autoInstrument) {
            channels_[static_cast<std::size_t>(ch)].tag = autoTagFor(ch, chance);
            channels_[static_cast<std::size_t>(ch)].volume = -1;
            any = true;
        }
    if (any) regenerate(nextBarTick(), false);
}

// Starts from tick 0 with a new plan and newly read loops, after stopping whatever else is
// playing. A call during play changes nothing.
bool Arrangement::start()
{
    if (playing()) return true;
    if (playback().isPlaying()) playback().stop();
    initLoops();
    plan_ = Plan{};
    nextId_ = kFirstEventId;
    horizon_ = 0;
    std::vector<Event> generated;
    makeBars(plan_, kBarsAhead * settings_.beats * kDivision, generated, 0);
    // At least one bar exists, because beats is kept at 1 or more and the stretch asked for is
    // therefore not empty.
    horizon_ = plan_.bars.back().start + plan_.bars.back().beats * kDivision;
    seq_.reset(std::make_shared<SequenceData>());
    rebuildSequence(std::move(generated), 0);
    // The start time returned is what playing() compares to tell this playback from a later one.
    startNs_ = playback().startEndless(seq_);
    started_ = true;
    return true;
}

void Arrangement::stop()
{
    const bool was = playing();
    // Read before stopping, because position() gives 0 once started_ is false.
    const Ticks at = position();
    if (was) playback().stop();
    started_ = false;
    // The events of the tick playing at the stop have been sent: they belong to the recording.
    if (was && settings_.record) writeRecording(at + 1);
}

// Replaces the content of sequence 0 with the events before `until`. If recording was switched on
// during play, events dropped earlier are missing from it.
void Arrangement::writeRecording(Ticks until)
{
    std::vector<Event> events;
    for (const Event& e : seq_.data().events()) {
        if (e.tick >= until) break;
        Event c = e;
        // Cuts notes still sounding at the stop: with `until` at 1000, a note at 900 of length 300
        // keeps 100. No note gets shorter than one tick.
        if (isNote(c.status) && c.tick + c.length > until) c.length = std::max<Ticks>(1, until - c.tick);
        c.id = engine().sequences.newEventId();
        events.push_back(std::move(c));
    }
    Sequence& song = engine().sequences.obtain(0);
    SequenceData& d = song.beginEdit("Record arrangement", false);
    d.setBaseTimeSignature(settings_.beats, 4);
    d.assign(std::move(events));
    song.commit();
    logLine(kLogInfo, "the arrangement's recording is in the song");
}

// Nothing here runs on a timer, so status() or current() has to be called regularly during play,
// or the bars made in advance run out.
Ticks Arrangement::upkeep()
{
    // Whatever reports the playing round sees its instruments chosen and the bars after it made.
    const Ticks at = position();
    conduct(at);
    keepAhead();
    return at;
}

void Arrangement::status(int& playingStatus, int& position)
{
    playingStatus = playing() ? 1 : 0;
    position = 0;
    if (!playingStatus) return;
    const Ticks at = upkeep();
    // Looked up after upkeep(), which may have rebuilt the plan and moved its bars.
    if (const PlanBar* bar = barAt(at)) position = plan_.rounds[bar->round].bars[bar->barInRound].endOffset;
}

// Gives the settings when stopped, else what the playing bar was made with. New chords or beats
// therefore show once their bar is reached, while a new tempo shows at once.
void Arrangement::current(std::string& chords, int& tempo, int& beats, int& steps)
{
    chords = settings_.chords;
    tempo = settings_.tempo;
    beats = settings_.beats;
    steps = settings_.steps;
    if (!playing()) return;
    if (const PlanBar* bar = barAt(upkeep())) {
        chords = plan_.rounds[bar->round].text;
        tempo = plan_.rounds[bar->round].tempo;
        beats = bar->beats;
        steps = bar->steps;
    }
}

void Arrangement::reset()
{
    // The player has to let go of seq_ before its data is dropped below.
    stopPlayerReadingSequence();
    started_ = false;
    seq_.reset(nullptr);
    plan_ = Plan{};
    horizon_ = 0;
    loops_.reset();
    loopContent_.clear();
    loadDefaults();
}

// Created on the first call and shared by the whole program.
Arrangement& arrangement()
{
    static Arrangement a;
    return a;
}

} // namespace tq::vor
