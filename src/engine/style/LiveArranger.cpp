/*
 * Plays a style's accompaniment live, following chords and panel functions while it sounds. Each
 * change is written into a script at a coming beat or bar, and regenerate() turns the script into
 * events from that tick on, shapes them by the settings and publishes a new sequence to the
 * running player. The generated stretch ends at a horizon, which actions() has to push forward by
 * being called regularly. Most entry points ask running() first, since it also notices that the
 * player has stopped or that an ending is over. finishRun() then hands the whole run, gathered
 * from the events passed and those still in the sequence, to the live keys.
 */
#include "engine/style/LiveArranger.h"

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/names/Chords.h"
#include "engine/play/PlayPosition.h"
#include "engine/play/Playback.h"
#include "engine/ports/MidiPorts.h"
#include "engine/prefs/Preferences.h"
#include "engine/style/LiveKeys.h"
#include "engine/style/StyleRegistry.h"
#include "engine/style/Transposer.h"
#include "engine/voices/LiveLayers.h"
#include "engine/voices/LivePlayed.h"
#include "engine/voices/MultiVoices.h"

#include <algorithm>
#include <cmath>

namespace tq::style {

namespace {

// The margin has to stay smaller than the stretch generated, or each extension would at once call
// for another.
constexpr int kBarsAhead = 16; // generated ahead of a change
constexpr int kBarsMargin = 8; // generate further when the position comes this close to the end
constexpr int kVolumeStep = 10;
constexpr int kTempoStep = 5;
constexpr int kMinTempo = 1; // the tempo range setTempo takes
constexpr int kMaxTempo = 999;
constexpr int kMaxTransposition = 12;
constexpr int kMaxVariety = 10;
constexpr std::size_t kTaps = 4;           // the tempo of the last taps' spacing
constexpr Nanos kTapGapNs = 2'000'000'000; // a longer pause starts the taps afresh
// Channels count from 0 here, so this is MIDI channel 10, the percussion channel of General MIDI.
constexpr int kMetronomeChannel = 9;
constexpr int kClickAccent = 76, kClick = 77;

} // namespace

// The player outlives the arranger (statics end in reverse order of construction).
LiveArranger::LiveArranger()
{
    (void)playback();
}

LiveArranger::~LiveArranger()
{
    // The player reads seq_, a member of this object, so it has to let go before the members are
    // destroyed.
    stopPlayerReadingSequence();
}

void LiveArranger::stopPlayerReadingSequence()
{
    // The player may be busy with another sequence, such as a song; that one plays on.
    if (playback().player().reads(&seq_.published())) playback().stop();
}

const Style* LiveArranger::style(int& id) const
{
    // The live slot goes first and the registry's current style stands in when the slot is empty.
    // The id is set even when nullptr is returned, so callers have to test the pointer and not the
    // id.
    id = kLiveSlot;
    if (const Style* s = registry().find(id)) return s;
    id = registry().currentStyle;
    return id >= 0 && id <= kMaxStyleId ? registry().find(id) : nullptr;
}

bool LiveArranger::running()
{
    // The start time identifies the run: if the player was stopped, or started again by someone
    // else, the times differ or nothing plays, and the run is closed here. Calling this can
    // therefore end a run and hand over its events, so started_ may change across the call.
    if (started_ && !(playback().player().playing() && playStartNs().load() == startNs_)) finishRun();
    if (started_ && endAt_ >= 0 && position() >= endAt_) {
        playback().stop(); // the ending has played
        finishRun();
    }
    return started_;
}

void LiveArranger::finishRun()
{
    if (!started_) return;
    // Uses the last position seen and not position(), because the player may already be stopped or
    // playing something else. What lies beyond it was generated ahead but not heard, and an ending
    // cuts the run at its own end.
    const Ticks end = endAt_ >= 0 ? std::min(endAt_, lastPos_) : lastPos_;
    std::vector<Event> events = std::move(played_);
    played_.clear();
    // The passed events were moved to played_ whenever the sequence was rebuilt, so the two sets
    // do not overlap and together make up the run.
    for (const Event& e : seq_.data().events())
        if (e.tick < end) events.push_back(e);
    // The channel volumes the functions sent, where they were heard among the accompaniment's events.
    for (Event& e : sent_)
        events.push_back(std::move(e));
    sent_.clear();
    // The three sources are each appended as a block, so they are merged by tick here. Events of
    // one tick go by the rank of their status, and the stable sort keeps equal ones in the order
    // appended.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : sameTickRank(a.status) < sameTickRank(b.status);
    });
    // Cleared before the hand-over, so that a call back into finishRun() returns at once and the
    // run is not delivered twice.
    started_ = false;
    liveKeys().accompanimentStopped(events, seq_.data().baseNumerator(), seq_.data().baseDenominator());
}

Ticks LiveArranger::position()
{
    if (!started_) return 0;
    // The play position comes in thousandths of a tick. Taking the maximum keeps it from going
    // back within a run, so a change is not placed before a tick already reported.
    lastPos_ = std::max(lastPos_, static_cast<Ticks>(std::max<std::int64_t>(0, playPosition().milliNow() / 1000)));
    return lastPos_;
}

Ticks LiveArranger::nextBeat()
{
    const Ticks pos = position();
    const Meter& m = seq_.data().timeMap().meterAt(pos);
    const Ticks beat = std::max<Ticks>(1, m.beatTicks);
    // Strictly after the position, even when that is on a beat: with beats of 480 ticks from a
    // meter start of 0, position 479 gives 480 and position 480 gives 960.
    return m.start + ((pos - m.start) / beat + 1) * beat;
}

Ticks LiveArranger::nextBar()
{
    const TimeMap& tm = seq_.data().timeMap();
    // Also strictly later: on the first tick of bar 5 the answer is the start of bar 6, so a
    // change has up to a whole bar to wait.
    return tm.ticksOf(tm.barOf(position()) + 1, 1, 0);
}

std::string LiveArranger::levelName(const char* kind) const
{
    const std::string k = kind;
    // Fills carry the level twice, as in "Fill In BB", the other kinds once, as in "Main B". The
    // text has to match the variation names of the style exactly.
    return k == "Fill In" ? k + " " + level_ + level_ : k + " " + level_;
}

void LiveArranger::addScript(Ticks tick, int status, const std::string& text, const ChordNow* chord)
{
    // A change replaces the changes of its kind that were to come at or after its tick.
    std::erase_if(script_,
                  [&](const Event& e) { return e.status == status && e.tick >= tick && status != status::Style; });
    // All sheet commands share one status, so a new one also displaces a different command still
    // to come. When two changes of one kind are added together, the earlier tick has to be added
    // first, or it would erase the later.
    Event e;
    e.id = nextId_++;
    e.tick = tick;
    e.status = status;
    e.text = text;
    if (chord) {
        e.d1 = chord->root;
        e.d2 = chord->type;
        e.d3 = chord->bass;
    }
    script_.push_back(std::move(e));
    // The tick is noted so that actions() can report a refresh once the position reaches it.
    if (status != status::Style) changes_.push_back(tick);
}

bool LiveArranger::start(const ChordNow& chord)
{
    // Fixes the style for the whole run: regenerate() looks up styleId_ again and does not ask
    // which style is current.
    const Style* st = style(styleId_);
    if (!st || st->variations.empty()) {
        logLine(kLogError, "LiveSetChord: no style is loaded for live play");
        return false;
    }
    // A style's sequence is stored under its id plus 100.
    const SequenceData& styleData = engine().sequences.dataOf(100 + styleId_);
    const Meter meter = styleData.timeMap().meterAt(0);
    // A tempo the user set survives into the run, otherwise the style's own is taken: 500000
    // microseconds per quarter note gives 120.
    if (!tempoSet_) bpm_ = static_cast<int>(std::lround(60'000'000.0 / std::max(1, styleData.initialTempoUs())));
    script_.clear();
    changes_.clear();
    sections_.clear();
    endAt_ = -1;
    lastBeat_ = 0;
    nextId_ = kFirstEventId;
    tempos_ = {{0, 60'000'000 / std::max(1, bpm_)}};
    auto data = std::make_shared<SequenceData>();
    data->setBaseTimeSignature(meter.numerator, meter.denominator);
    // An empty sequence in the style's meter has to be in place before regenerate(), which takes
    // bar lengths from its time map.
    seq_.reset(std::move(data));
    addScript(0, status::Style, "");
    addScript(0, status::StylePart, introArmed_ ? introName_ : levelName("Main"));
    addScript(0, status::Chord, "", &chord);
    introArmed_ = false;
    horizon_ = 0;
    // shape() reads the channel parts and base volumes during regenerate(), so both have to be set
    // before it.
    classifyChannels();
    baseVolume_.fill(100);
    paused_ = false;
    regenerate(0);

    // The first stretch is generated before the player starts, so it has events to play from tick
    // 0. Whatever was playing is stopped first.
    if (playback().isPlaying()) playback().stop();
    finishRun();
    played_.clear();
    sent_.clear();
    lastPos_ = 0;
    liveKeys().accompanimentStarted();
    // The start time kept here is what running() compares with the player's to tell this run from
    // another.
    startNs_ = playback().startEndless(seq_);
    started_ = true;
    return true;
}

void LiveArranger::regenerate(Ticks from)
{
    const Style* st = registry().find(styleId_);
    const TimeMap& tm = seq_.data().timeMap();
    // Never shortens what is already generated. A change at the start of bar 5 gives events up to
    // the start of bar 21, unless the horizon lies further on.
    const Ticks until = std::max(horizon_, tm.ticksOf(tm.barOf(std::max(from, position())) + kBarsAhead, 1, 0));
    std::vector<Event> generated;
    if (st) {
        SequenceData song;
        song.setBaseTimeSignature(seq_.data().baseNumerator(), seq_.data().baseDenominator());
        // The script is passed whole although events are wanted for one span, since the chord and
        // part in force at its start may have been set long before.
        song.assign(script_);
        StyleSource src{st, engine().sequences.obtain(100 + styleId_).snapshot()};
        std::vector<std::string> log;
        generated = generateAccompaniment(
            song, [&](const Event&) { return src; }, log, {from, until}, &sections_);
        shape(generated, from, until);
    }
    horizon_ = until;
    endAt_ = -1;
    // An ending followed by a section without a name is one after which nothing plays, and that
    // section's tick is where running() stops the player. Worked out anew each time, so a part
    // chosen during the ending can cancel the stop.
    for (std::size_t i = 0; i + 1 < sections_.size(); ++i)
        if (kindOf(sections_[i].name) == "Ending" && sections_[i + 1].name.empty()) endAt_ = sections_[i + 1].tick;
    rebuildSequence(std::move(generated), from);
}

void LiveArranger::rebuildSequence(std::vector<Event> generated, Ticks from)
{
    const SequenceData& old = seq_.data();
    // One bar behind the position stays in the sequence. Older events move to played_, which keeps
    // the sequence short in a long run without losing them for finishRun().
    const Ticks keepFrom = std::max<Ticks>(0, position() - old.timeMap().meterAt(0).barTicks);
    std::vector<Event> events;
    events.reserve(old.size() + generated.size());
    for (const Event& e : old.events()) {
        if (e.status != status::Tempo && e.tick >= keepFrom && e.tick < from)
            events.push_back(e);
        else if (started_ && e.status != status::Tempo && e.tick < keepFrom)
            played_.push_back(e);
    }
    // Tempo events are left out of both copies above and written anew from tempos_ each time.
    // Otherwise they would pile up here and appear twice in the finished run.
    for (const auto& [tick, us] : tempos_) {
        Event t;
        t.id = nextId_++;
        t.tick = tick;
        t.status = status::Tempo;
        t.d1 = us;
        events.push_back(std::move(t));
    }
    for (Event& e : generated) {
        // Kept events retain their ids; new ones take the next free id, so ids stay distinct
        // within the run.
        e.id = nextId_++;
        e.serial = 0;
        events.push_back(std::move(e));
    }
    auto data = std::make_shared<SequenceData>();
    data->setBaseTimeSignature(old.baseNumerator(), old.baseDenominator());
    data->assign(std::move(events));
    // old refers to the data being replaced here, so it must not be read after this point. The
    // player is woken so that it takes up the new sequence without waiting out its current sleep.
    seq_.reset(std::move(data));
    if (started_) playback().player().wake();
}

void LiveArranger::keepAhead()
{
    const TimeMap& tm = seq_.data().timeMap();
    // The tick of bar 9 is the length of 8 bars. With the horizon at the start of bar 17, reaching
    // bar 9 in the same meter extends it to bar 33; what is already generated stays as it is.
    if (position() >= horizon_ - tm.ticksOf(kBarsMargin + 1, 1, 0)) regenerate(horizon_);
}

void LiveArranger::setChord(int root, int type, int bass)
{
    // A root outside 0 to 11 is ignored, while the type is clamped to 0 to 33 and a bass out of
    // range becomes -1.
    if (root < 0 || root > 11) return;
    ChordNow c{root, std::clamp(type, 0, 33), bass >= 0 && bass <= 11 ? bass : -1};
    // Kept even when no style can start, so the harmony and a later resume have the chord.
    chord_ = c;
    updateHarmony();
    if (!running()) {
        start(c);
    } else {
        // A chord waits for the next beat and not the next bar; until then the old one sounds.
        const Ticks at = nextBeat();
        addScript(at, status::Chord, "", &c);
        if (!settings_.hold) addScript(at, status::SheetCommand, "i"); // every part again after a release
        regenerate(at);
    }
    ringLiveNotify(); // the live window shows the start or the chord
}

void LiveArranger::doFunction(int id)
{
    // Asked once at the top, which also closes a run that has ended, so the cases below decide on
    // the true state.
    const bool playing = running();
    const auto letter = [](int first, int id) { return static_cast<char>('A' + (id - first)); };
    switch (id) {
    case 0:
    case 1:
        // Stops at A and D without wrapping, unlike functions 69 to 72. The main is scheduled even
        // if the level did not move.
        if (id == 0 && level_ < 'D')
            ++level_;
        else if (id == 1 && level_ > 'A')
            --level_;
        if (playing) {
            const Ticks at = nextBar();
            addScript(at, status::StylePart, levelName("Main"));
            regenerate(at);
        }
        break;
    case 2:
        if (playing) {
            const Ticks at = nextBar();
            addScript(at, status::StylePart, levelName("Fill In"));
            regenerate(at);
        }
        break;
    case 3:
        if (playing) {
            const Ticks at = nextBar();
            addScript(at, status::StylePart, levelName("Ending"));
            regenerate(at);
        } else {
            // While stopped, the same function arms the intro instead, and the next start() uses
            // it up.
            introArmed_ = true;
            introName_ = levelName("Intro");
        }
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        variation(std::string("Main ") + letter(4, id), false);
        break;
    case 8:
    case 9:
    case 10:
    case 11:
        variation(std::string("Fill In ") + letter(8, id) + letter(8, id), false);
        break;
    case 12:
    case 13:
    case 14:
        variation(std::string("Intro ") + letter(12, id), true);
        break;
    case 15:
    case 16:
    case 17:
        variation(std::string("Ending ") + letter(15, id), false);
        break;
    case 18:
        if (playing) {
            const Ticks at = nextBar();
            addScript(at, status::SheetCommand, "t1"); // one bar of silence
            regenerate(at);
        }
        break;
    case 69:
    case 70:
    case 71:
    case 72: {
        char top = 'A';
        int stId = -1;
        // The highest main the style really has sets where the level wraps: with mains A to C, up
        // from C goes to A and down from A goes to C.
        if (const Style* st = style(stId))
            for (const Variation& v : st->variations)
                if (kindOf(v.name) == "Main") top = std::max(top, levelOf(v.name));
        const bool up = id == 69 || id == 71;
        const char next = up ? (level_ >= top ? 'A' : static_cast<char>(level_ + 1))
                             : (level_ <= 'A' ? top : static_cast<char>(level_ - 1));
        if (id >= 71 && playing) {
            // The fill belongs to the level being left, so its name is built before level_
            // changes. From B going up, "Fill In BB" plays from the next bar and "Main C" follows
            // once the fill's bars are over.
            const std::string fill = levelName("Fill In");
            Ticks at = nextBar();
            addScript(at, status::StylePart, fill);
            int bars = 1;
            if (const Style* st = style(stId))
                for (const Variation& v : st->variations)
                    if (v.name == fill) bars = std::max(1, v.bars);
            const TimeMap& tm = seq_.data().timeMap();
            const Ticks after = tm.ticksOf(tm.barOf(at) + bars, 1, 0);
            level_ = next;
            addScript(after, status::StylePart, levelName("Main"));
            // One pass from the fill's tick covers both entries.
            regenerate(at);
        } else {
            level_ = next;
            if (playing) {
                const Ticks at = nextBar();
                addScript(at, status::StylePart, levelName("Main"));
                regenerate(at);
            }
        }
        break;
    }
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28: {
        // Functions come in pairs, up then down: 22 is offset 3, which gives part 1 and a step of
        // -10. setVolume() does the clamping.
        const Part part = static_cast<Part>((id - 19) / 2);
        setVolume(part, settings_.volume[part] + ((id - 19) % 2 == 0 ? kVolumeStep : -kVolumeStep));
        break;
    }
    case 29:
    case 30:
        setTempo(std::clamp(bpm_ + (id == 29 ? kTempoStep : -kTempoStep), kMinTempo, kMaxTempo));
        break;
    case 37:
        tapTempo();
        break;
    case 55:
        setTempo(styleTempo());
        // setTempo() marks the tempo as chosen by the user, so the mark is taken back afterwards
        // and the next start follows its style again.
        tempoSet_ = false;
        break;
    case 31:
    case 32:
        setTransposition(settings_.transposition + (id == 31 ? 1 : -1));
        break;
    case 33:
    case 34:
    case 35:
        setMuted(static_cast<Part>(id - 33), !settings_.muted[id - 33]);
        break;
    case 36:
        setMuted(Left, !settings_.muted[Left]);
        break;
    case 39:
    case 40:
    case 41:
    case 42:
    case 50:
    case 65:
        settings_.fingering = id;
        break;
    case 43:
    case 44:
        settings_.hold = id == 43;
        break;
    case 73:
    case 74:
    case 75:
    case 76:
    case 77:
    case 78: {
        // Paired like the volumes: 76 lowers the second value. shape() applies the first to every
        // part, the second to drums and the third to bass.
        int& v = settings_.variety[static_cast<std::size_t>((id - 73) / 2)];
        v = std::clamp(v + ((id - 73) % 2 == 0 ? 1 : -1), 0, kMaxVariety);
        applyNow();
        break;
    }
    case 51:
    case 52:
    case 53:
    case 54:
        liveKeys().presetVoice(id - 50);
        break;
    case 67:
    case 68:
        liveKeys().stepPreset(id == 67 ? 1 : -1, nullptr, nullptr, nullptr, nullptr);
        break;
    case 47: // panic
        // Forgets a pause, so that function 56 does not bring the band back after a panic. The
        // player is stopped before the ports are silenced, or it could start new notes behind the
        // silence.
        paused_ = false;
        stopPlayerReadingSequence();
        finishRun();
        ports().silenceAll();
        break;
    case 48:
        resetSettings();
        break;
    case 56:
        if (playing) {
            // A pause closes the run and delivers its events. Resuming is a fresh start from tick
            // 0 with the last chord, not a continuation from the same place.
            paused_ = true;
            stopPlayerReadingSequence();
            finishRun();
        } else if (paused_) {
            paused_ = false;
            if (chord_.root >= 0) start(chord_);
        } else {
            logLine(kLogInfo, "LiveDoFunction: no accompaniment plays to pause");
        }
        break;
    case 57:
        settings_.metronome = !settings_.metronome;
        applyNow();
        break;
    case 58:
        fullSize_ = 0;
        break;
    case 61:
        fullSize_ = fullSize_ ? 0 : 1;
        break;
    case 66:
        settings_.harmony = !settings_.harmony;
        updateHarmony();
        break;
    case 59:
    case 60:
        pageRequest_ = id == 59 ? 1 : -1;
        break;
    default:
        logLine(kLogInfo,
                "LiveDoFunction: function " + std::to_string(id) + " does not concern the live accompaniment");
        // Leaves without ringing the notification, as nothing has changed.
        return;
    }
    ringLiveNotify();
}

bool LiveArranger::lacks(const std::string& name)
{
    int id = -1;
    const Style* st = style(id);
    if (!st) return false; // nothing plays yet: the name is kept for the style to come
    for (const Variation& v : st->variations)
        if (v.name == name) return false;
    // The set remembers style and name together, so repeated presses log once per style.
    if (lackLogged_.insert(std::to_string(id) + "|" + name).second)
        logLine(kLogInfo, "LiveDoFunction: the style has no " + name + "; the accompaniment plays on as it is");
    return true;
}

void LiveArranger::variation(const std::string& name, bool armIntro)
{
    if (lacks(name)) return;
    const std::string kind = kindOf(name);
    if (!running()) {
        // While stopped, a main sets the level and an intro is armed as well; a fill or an ending
        // has nothing to act on and is dropped.
        if (kind == "Main") level_ = levelOf(name);
        if (armIntro) {
            introArmed_ = true;
            introName_ = name;
            level_ = levelOf(name);
        }
        return;
    }
    // An ending leaves the level alone, so the next start still uses the main chosen before it.
    if (kind != "Ending") level_ = levelOf(name);
    const Ticks at = nextBar();
    addScript(at, status::StylePart, name);
    regenerate(at);
}

void LiveArranger::applyNow()
{
    if (!running()) return;
    // The current tick may have been played already, so it is left as it is and the new settings
    // count from the tick after it.
    regenerate(position() + 1);
}

int LiveArranger::styleTempo()
{
    int id = -1;
    if (!style(id)) return bpm_;
    const SequenceData& styleData = engine().sequences.dataOf(100 + id);
    return static_cast<int>(std::lround(60'000'000.0 / std::max(1, styleData.initialTempoUs())));
}

void LiveArranger::tapTempo()
{
    const Nanos now = playNowNs();
    if (!taps_.empty() && now - taps_.back() > kTapGapNs) taps_.clear();
    taps_.push_back(now);
    if (taps_.size() > kTaps) taps_.erase(taps_.begin());
    if (taps_.size() < 2 || taps_.back() <= taps_.front()) return;
    // The average gap, with one gap fewer than taps: four taps across 1.5 seconds are 0.5 seconds
    // apart, which gives 120. A single tap changes nothing.
    const double each = double(taps_.back() - taps_.front()) / double(taps_.size() - 1);
    setTempo(std::clamp(static_cast<int>(std::lround(60e9 / each)), kMinTempo, kMaxTempo));
}

void LiveArranger::classifyChannels()
{
    channelPart_.fill(-1);
    int id = -1;
    const Style* st = style(id);
    if (!st) return;
    const auto take = [&](const TrackTable& tracks) {
        for (int t = 0; t < kTracks; ++t) {
            const TrackSettings& tr = tracks[static_cast<std::size_t>(t)];
            if (!tr.defined()) continue;
            // An undefined destination falls back to the track's own channel, as in
            // controlMessages().
            const int dest = (tr.destChan >= 0 ? tr.destChan : t) & 15;
            channelPart_[static_cast<std::size_t>(dest)] = tr.drum                          ? Drums
                                                           : (tr.ntt == NttBass || t == 10) ? Bass
                                                                                            : Other;
        }
    };
    // The control area goes first and the variations after it, so where tracks share a channel the
    // last defined one decides its part.
    take(st->control);
    for (const Variation& v : st->variations)
        take(v.tracks);
}

void LiveArranger::sendVolumes(Part part)
{
    // Sent at once; while the accompaniment plays, kept at the tick where it is heard for the recording.
    const auto send = [this](int channel, int volume) {
        // Controller 7 is the channel volume.
        const std::uint8_t m[3] = {static_cast<std::uint8_t>(0xB0 | channel), 7, static_cast<std::uint8_t>(volume)};
        ports().sendChannel(m, 3, -1);
        if (!started_) return;
        Event e;
        e.tick = position();
        e.status = status::Controller + channel;
        e.d1 = 7;
        e.d2 = volume;
        sent_.push_back(std::move(e));
    };
    std::array<bool, 16> to{};
    if (part == Right || part == Left) {
        voices::Layer l{};
        bool any = false;
        for (int i = 0; i < voices::kLayerCount; ++i) {
            // mode 1..4 the right hand, 5 the left hand
            if (!voices::layer(voices::current(), i, l) || l[0] <= 0) continue;
            if ((part == Right) == (l[0] <= 4)) {
                to[static_cast<std::size_t>(l[10] & 15)] = true;
                any = true;
            }
        }
        // With no layer set for the right hand, its volume goes to the melody channel.
        if (part == Right && !any) to[voices::kMelodyChannel] = true;
        for (int ch = 0; ch < 16; ++ch)
            if (to[static_cast<std::size_t>(ch)]) send(ch, std::clamp(settings_.volume[part], 0, 127));
        return;
    }
    for (int ch = 0; ch < 16; ++ch) {
        const int p = channelPart_[static_cast<std::size_t>(ch)];
        // The accompaniment volume reaches every channel that has a part, the others just their
        // own. The base volume is scaled again from the unscaled value, so repeated changes do not
        // add up rounding.
        if (p < 0 || (part != Accomp && p != part)) continue;
        send(ch, scaledVolume(ch, baseVolume_[static_cast<std::size_t>(ch)]));
    }
}

int LiveArranger::scaledVolume(int channel, int base) const
{
    const int p = channelPart_[static_cast<std::size_t>(channel & 15)];
    const int part = p < 0 ? 100 : settings_.volume[static_cast<std::size_t>(p)];
    // Both settings act as percentages of the base: base 100, part 80 and accompaniment 50 give
    // 40. A channel without a part counts as 100 for the part.
    return std::clamp(static_cast<int>(std::lround(base * part * settings_.volume[Accomp] / 10000.0)), 0, 127);
}

void LiveArranger::silence(Part part)
{
    for (int ch = 0; ch < 16; ++ch) {
        if (channelPart_[static_cast<std::size_t>(ch)] != part) continue;
        // Controllers 120 and 123 are all sound off and all notes off.
        for (std::uint8_t cc : {std::uint8_t(120), std::uint8_t(123)}) {
            const std::uint8_t m[3] = {static_cast<std::uint8_t>(0xB0 | ch), cc, 0};
            ports().sendChannel(m, 3, -1);
        }
    }
}

void LiveArranger::setVolume(Part part, int volume)
{
    if (part < 0 || part >= kParts) return;
    settings_.volume[part] = std::clamp(volume, 0, 127);
    sendVolumes(part);
    ringLiveNotify();
}

void LiveArranger::setMuted(Part part, bool muted)
{
    if (part != Drums && part != Bass && part != Other && part != Left) return;
    settings_.muted[part] = muted;
    if (part == Left) {
        voices::livePlayed().setLeftMuted(muted, voices::keyboardAreasFromPreferences());
    } else {
        // Regenerating drops the part's coming notes, but those already sounding would ring on,
        // hence the silence after it. started_ is read after applyNow(), which may have found the
        // run over.
        applyNow();
        if (muted && started_) silence(part);
    }
    ringLiveNotify();
}

void LiveArranger::setTransposition(int semitones)
{
    settings_.transposition = std::clamp(semitones, -kMaxTransposition, kMaxTransposition);
    // The keys, the harmony and the accompaniment each hold the shift separately, so all three are
    // updated together.
    voices::livePlayed().setTransposition(settings_.transposition);
    updateHarmony();
    applyNow();
    ringLiveNotify();
}

void LiveArranger::updateHarmony()
{
    int tones = 0;
    if (chord_.root >= 0)
        for (int t : chordTones(chord_.type))
            tones |= 1 << (((chord_.root + settings_.transposition + t) % 12 + 12) % 12);
    voices::liveLayers().setHarmony(settings_.harmony, tones, prefs::current().advanced[prefs::HarmonyPerc]);
}

void LiveArranger::chordReleased()
{
    // With hold on, the chord plays on after the keys are let go. Otherwise the command set here
    // lasts until setChord() adds its counterpart.
    if (settings_.hold || !running()) return;
    const Ticks at = nextBeat();
    addScript(at, status::SheetCommand, "d"); // drums only until the next chord
    regenerate(at);
    ringLiveNotify();
}

void LiveArranger::resetSettings()
{
    settings_ = Settings{};
    taps_.clear();
    voices::livePlayed().clear();
    updateHarmony();
    for (Part p : {Drums, Bass, Other, Right})
        sendVolumes(p);
    setTempo(styleTempo());
    // As in function 55, the style's tempo must not count as a user's choice.
    tempoSet_ = false;
    applyNow();
}

namespace {

// A value from the event's place, the same each time the accompaniment is made again.
std::uint32_t placeHash(Ticks tick, int status, int key)
{
    // Unsigned arithmetic wraps by definition, so the value is the same on every platform.
    std::uint32_t h = static_cast<std::uint32_t>(tick) * 2654435761u ^ static_cast<std::uint32_t>(status) * 40503u ^
                      static_cast<std::uint32_t>(key) * 97u;
    // The shifts carry high bits down, because the callers take remainders, which depend on the
    // low bits.
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

} // namespace

void LiveArranger::shape(std::vector<Event>& generated, Ticks from, Ticks until)
{
    const Settings& s = settings_;
    std::vector<Event> out;
    out.reserve(generated.size() + 64);
    std::array<bool, 16> volumeAtStart{};
    for (Event& e : generated) {
        if (isChannelStatus(e.status)) {
            const int ch = channelOf(e.status);
            const int p = channelPart_[static_cast<std::size_t>(ch)];
            const int kind = tq::kindOf(e.status);
            if (isNote(e.status) && e.d2 > 0) {
                // Notes of a muted part are left out, but its controllers and programs pass, so
                // the channel is set up correctly when the part returns.
                if (p >= 0 && s.muted[static_cast<std::size_t>(p)]) continue;
                // Drum keys choose instruments, so a shift would change the sound and not the
                // pitch. Other notes pushed outside 0 to 127 are dropped.
                if (p != Drums) {
                    e.d1 += s.transposition;
                    if (e.d1 < 0 || e.d1 > 127) continue;
                }
                // The greatest change of velocity either way: a first value of 2 and a drum value
                // of 1 give 8, so the remainder of 17 less 8 lies between -8 and 8. Delays just go
                // later, never before the note's own tick.
                const int vel = s.variety[0] * 3 + (p == Drums ? s.variety[1] * 2 : p == Bass ? s.variety[2] * 2 : 0);
                const int late = p == Drums ? s.variety[1] : p == Bass ? s.variety[2] : 0;
                if (vel > 0 || late > 0) {
                    // Taken before the tick is moved, so it rests on the note's written place and
                    // repeats when the same stretch is generated again.
                    const std::uint32_t h = placeHash(e.tick, e.status, e.d1);
                    if (vel > 0)
                        e.d2 = std::clamp(e.d2 + static_cast<int>(h % std::uint32_t(2 * vel + 1)) - vel, 1, 127);
                    if (late > 0) e.tick += static_cast<Ticks>((h >> 12) % std::uint32_t(late + 1));
                }
            } else if (kind == status::Controller && e.d1 == 7) {
                // The style's own volume is stored before scaling, because sendVolumes() needs it
                // to apply later settings.
                baseVolume_[static_cast<std::size_t>(ch)] = e.d2;
                e.d2 = scaledVolume(ch, e.d2);
                if (e.tick == 0) volumeAtStart[static_cast<std::size_t>(ch)] = true;
            }
        }
        out.push_back(std::move(e));
    }
    // A run starts from the volumes in force, also on the channels whose set-up has none of its own.
    if (from == 0)
        for (int ch = 0; ch < 16; ++ch) {
            const std::size_t c = static_cast<std::size_t>(ch);
            // Channels whose scaled volume equals the base need no message.
            if (channelPart_[c] < 0 || volumeAtStart[c] || scaledVolume(ch, baseVolume_[c]) == baseVolume_[c]) continue;
            Event v;
            v.status = status::Controller + ch;
            v.d1 = 7;
            v.d2 = scaledVolume(ch, baseVolume_[c]);
            out.push_back(std::move(v));
        }
    // Clicks are added after the loop above, so mutes, transposition and variety do not touch
    // them.
    if (s.metronome) {
        const TimeMap& tm = seq_.data().timeMap();
        for (Ticks t = from; t < until;) {
            const Meter& m = tm.meterAt(t);
            const Ticks beat = std::max<Ticks>(1, m.beatTicks);
            // Rounds up to a beat, keeping a tick already on one: with beats of 480, tick 480
            // stays and 500 becomes 960. Going on from b + 1 then finds the next beat and looks up
            // the meter again.
            Ticks b = m.start + (t - m.start + beat - 1) / beat * beat;
            if (b >= until) break;
            Event click;
            click.tick = b;
            click.status = status::NoteOn + kMetronomeChannel;
            click.d1 = (b - m.start) % std::max<Ticks>(1, m.barTicks) == 0 ? kClickAccent : kClick;
            click.d2 = 100;
            click.length = beat / 4;
            out.push_back(click);
            t = b + 1;
        }
    }
    // Delays, volumes and clicks have broken the tick order; events of equal tick keep the order
    // they were added in.
    std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    generated = std::move(out);
}

void LiveArranger::setTempo(int bpm)
{
    if (bpm < 1 || bpm > 999) {
        logLine(kLogError, "LiveSetTempo: invalid tempo " + std::to_string(bpm));
        return;
    }
    bpm_ = bpm;
    tempoSet_ = true;
    if (running()) {
        const Ticks at = nextBeat();
        // Drops tempo changes not yet reached, so quick repeated changes within one beat leave a
        // single entry. At 120 that entry is 500000 microseconds.
        std::erase_if(tempos_, [&](const auto& t) { return t.first >= at; });
        tempos_.emplace_back(at, 60'000'000 / bpm);
        // The notes stay the same, but the tempo reaches the player through a rebuilt sequence.
        regenerate(at);
    }
    ringLiveNotify();
}

void LiveArranger::barBeat(int& bar, int& beat)
{
    bar = 0;
    beat = 0;
    if (!running()) return;
    const Position p = seq_.data().timeMap().positionOf(position());
    bar = p.bar;
    beat = p.beat;
}

int LiveArranger::takePageRequest()
{
    const int r = pageRequest_;
    pageRequest_ = 0;
    return r;
}

void LiveArranger::styleLoaded(int id)
{
    int playedId = -1;
    const Style* st = style(playedId);
    // Loading a style that live play would not use changes nothing here.
    if (!st || playedId != id) return;
    styleRefresh_ = true;
    ringLiveNotify();
    // The request to keep the tempo counts for one load and is used up even during a run.
    const bool keep = keepTempo_;
    keepTempo_ = false;
    // A running accompaniment holds its tempo; when stopped, the new style's tempo replaces even
    // one the user had set.
    if (running() || keep) return;
    tempoSet_ = false;
    const SequenceData& styleData = engine().sequences.dataOf(100 + playedId);
    bpm_ = static_cast<int>(std::lround(60'000'000.0 / std::max(1, styleData.initialTempoUs())));
}

LiveArranger::Actions LiveArranger::actions()
{
    Actions a;
    a.refresh = pageRequest_ != 0 || styleRefresh_ ? 1 : 0; // the dashboard's refresh carries out the request
    styleRefresh_ = false;
    if (running()) {
        // Extends the sequence from this call, so if it stays away for longer than the margin, the
        // accompaniment runs out.
        keepAhead();
        const Ticks pos = position();
        a.beat = seq_.data().timeMap().positionOf(pos).beat; // the beat now (the live window lights its lamp)
        lastBeat_ = a.beat;
        // Several changes may have come due since the last call; they are removed together and
        // give one refresh.
        const auto due = std::remove_if(changes_.begin(), changes_.end(), [&](Ticks t) { return t <= pos; });
        if (due != changes_.end()) {
            a.refresh = 1;
            changes_.erase(due, changes_.end());
        }
    } else {
        lastBeat_ = 0;
    }
    // Whatever else the dashboard shows changed since it was last read or reported: a function, a preset or a
    // call, the band playing or not, or the part heard by itself (an intro or fill goes on with its main).
    Shown now = shown();
    // The first call has nothing to compare with and just records the state.
    if (shown_ && now != *shown_) a.refresh = 1;
    shown_ = std::move(now);
    return a;
}

LiveArranger::Shown LiveArranger::shown()
{
    Shown s;
    s.tempo = bpm_;
    s.part = partName();
    s.chord = chordName();
    s.voice = voices::current();
    s.volume = settings_.volume;
    s.muted = settings_.muted;
    s.transposition = settings_.transposition;
    s.variety = settings_.variety;
    s.paused = paused_;
    s.fullSize = fullSize_;
    return s;
}

std::string LiveArranger::partName()
{
    if (!running()) return introArmed_ ? introName_ : levelName("Main");
    const Ticks pos = position();
    std::string name;
    // Sections come in tick order, so the last one begun is the part now heard, not one scheduled
    // for a later bar.
    for (const SectionAt& s : sections_)
        if (s.tick <= pos) name = s.name;
    return name;
}

std::string LiveArranger::chordName()
{
    ChordNow c = chord_;
    if (running()) {
        const Ticks pos = position();
        Ticks best = -1;
        for (const Event& e : script_)
            if (e.status == status::Chord && e.tick <= pos && e.tick >= best) {
                best = e.tick;
                c = {e.d1, e.d2, e.d3};
            }
    }
    return c.root >= 0 ? names::chordName(c.root, c.type, c.bass) : std::string();
}

void LiveArranger::reset()
{
    // The player has to stop before its sequence is taken away, and finishRun() still reads that
    // sequence, so both come before the clearing.
    stopPlayerReadingSequence();
    finishRun();
    played_.clear();
    lastPos_ = 0;
    seq_.reset(nullptr);
    script_.clear();
    tempos_.clear();
    sections_.clear();
    changes_.clear();
    horizon_ = 0;
    endAt_ = -1;
    styleId_ = -1;
    chord_ = {};
    level_ = 'A';
    introArmed_ = false;
    bpm_ = 120;
    tempoSet_ = false;
    lastBeat_ = 0;
    fullSize_ = 0;
    pageRequest_ = 0;
    styleRefresh_ = false;
    keepTempo_ = false;
    settings_ = Settings{};
    voices::livePlayed().clear();
    // Called after chord_ and settings_ are back to their defaults, so the layers get those and
    // not the old chord's tones.
    updateHarmony();
    channelPart_.fill(-1);
    baseVolume_.fill(100);
    lackLogged_.clear();
    taps_.clear();
    introName_.clear();
    shown_.reset();
    sent_.clear();
    paused_ = false;
}

LiveArranger& live()
{
    // Built on first use, with one arranger shared by all callers.
    static LiveArranger arranger;
    return arranger;
}

} // namespace tq::style
