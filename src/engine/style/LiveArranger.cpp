#include "engine/style/LiveArranger.h"

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/names/Chords.h"
#include "engine/play/PlayPosition.h"
#include "engine/play/Playback.h"
#include "engine/style/LiveKeys.h"
#include "engine/style/StyleRegistry.h"

#include <algorithm>
#include <cmath>

namespace tq::style {

namespace {

constexpr int kBarsAhead = 16; // generated ahead of a change
constexpr int kBarsMargin = 8; // generate further when the position comes this close to the end

} // namespace

// The player outlives the arranger (statics end in reverse order of construction).
LiveArranger::LiveArranger()
{
    (void)playback();
}

LiveArranger::~LiveArranger()
{
    stopPlayerReadingSequence();
}

void LiveArranger::stopPlayerReadingSequence()
{
    if (playback().player().reads(&seq_.published())) playback().stop();
}

const Style* LiveArranger::style(int& id) const
{
    id = kLiveSlot;
    if (const Style* s = registry().find(id)) return s;
    id = registry().currentStyle;
    return id >= 0 && id <= kMaxStyleId ? registry().find(id) : nullptr;
}

bool LiveArranger::running()
{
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
    const Ticks end = endAt_ >= 0 ? std::min(endAt_, lastPos_) : lastPos_;
    std::vector<Event> events = std::move(played_);
    played_.clear();
    for (const Event& e : seq_.data().events())
        if (e.tick < end) events.push_back(e);
    started_ = false;
    liveKeys().accompanimentStopped(events, seq_.data().baseNumerator(), seq_.data().baseDenominator());
}

Ticks LiveArranger::position()
{
    if (!started_) return 0;
    lastPos_ = std::max(lastPos_, static_cast<Ticks>(std::max<std::int64_t>(0, playPosition().milliNow() / 1000)));
    return lastPos_;
}

Ticks LiveArranger::nextBeat()
{
    const Ticks pos = position();
    const Meter& m = seq_.data().timeMap().meterAt(pos);
    const Ticks beat = std::max<Ticks>(1, m.beatTicks);
    return m.start + ((pos - m.start) / beat + 1) * beat;
}

Ticks LiveArranger::nextBar()
{
    const TimeMap& tm = seq_.data().timeMap();
    return tm.ticksOf(tm.barOf(position()) + 1, 1, 0);
}

std::string LiveArranger::levelName(const char* kind) const
{
    const std::string k = kind;
    return k == "Fill In" ? k + " " + level_ + level_ : k + " " + level_;
}

void LiveArranger::addScript(Ticks tick, int status, const std::string& text, const ChordNow* chord)
{
    // A change replaces the changes of its kind that were to come at or after its tick.
    std::erase_if(script_,
                  [&](const Event& e) { return e.status == status && e.tick >= tick && status != status::Style; });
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
    if (status != status::Style) changes_.push_back(tick);
}

bool LiveArranger::start(const ChordNow& chord)
{
    const Style* st = style(styleId_);
    if (!st || st->variations.empty()) {
        logLine(kLogError, "LiveSetChord: no style is loaded for live play");
        return false;
    }
    const SequenceData& styleData = engine().sequences.dataOf(100 + styleId_);
    const Meter meter = styleData.timeMap().meterAt(0);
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
    seq_.reset(std::move(data));
    addScript(0, status::Style, "");
    addScript(0, status::StylePart, levelName(introArmed_ ? "Intro" : "Main"));
    addScript(0, status::Chord, "", &chord);
    introArmed_ = false;
    horizon_ = 0;
    regenerate(0);

    if (playback().isPlaying()) playback().stop();
    finishRun();
    played_.clear();
    lastPos_ = 0;
    liveKeys().accompanimentStarted();
    startNs_ = playback().startEndless(seq_);
    started_ = true;
    return true;
}

void LiveArranger::regenerate(Ticks from)
{
    const Style* st = registry().find(styleId_);
    const TimeMap& tm = seq_.data().timeMap();
    const Ticks until = std::max(horizon_, tm.ticksOf(tm.barOf(std::max(from, position())) + kBarsAhead, 1, 0));
    std::vector<Event> generated;
    if (st) {
        SequenceData song;
        song.setBaseTimeSignature(seq_.data().baseNumerator(), seq_.data().baseDenominator());
        song.assign(script_);
        StyleSource src{st, engine().sequences.obtain(100 + styleId_).snapshot()};
        std::vector<std::string> log;
        generated = generateAccompaniment(
            song, [&](const Event&) { return src; }, log, {from, until}, &sections_);
    }
    horizon_ = until;
    endAt_ = -1;
    for (std::size_t i = 0; i + 1 < sections_.size(); ++i)
        if (kindOf(sections_[i].name) == "Ending" && sections_[i + 1].name.empty()) endAt_ = sections_[i + 1].tick;
    rebuildSequence(std::move(generated), from);
}

void LiveArranger::rebuildSequence(std::vector<Event> generated, Ticks from)
{
    const SequenceData& old = seq_.data();
    const Ticks keepFrom = std::max<Ticks>(0, position() - old.timeMap().meterAt(0).barTicks);
    std::vector<Event> events;
    events.reserve(old.size() + generated.size());
    for (const Event& e : old.events()) {
        if (e.status != status::Tempo && e.tick >= keepFrom && e.tick < from)
            events.push_back(e);
        else if (started_ && e.status != status::Tempo && e.tick < keepFrom)
            played_.push_back(e);
    }
    for (const auto& [tick, us] : tempos_) {
        Event t;
        t.id = nextId_++;
        t.tick = tick;
        t.status = status::Tempo;
        t.d1 = us;
        events.push_back(std::move(t));
    }
    for (Event& e : generated) {
        e.id = nextId_++;
        e.serial = 0;
        events.push_back(std::move(e));
    }
    auto data = std::make_shared<SequenceData>();
    data->setBaseTimeSignature(old.baseNumerator(), old.baseDenominator());
    data->assign(std::move(events));
    seq_.reset(std::move(data));
    if (started_) playback().player().wake();
}

void LiveArranger::keepAhead()
{
    const TimeMap& tm = seq_.data().timeMap();
    if (position() >= horizon_ - tm.ticksOf(kBarsMargin + 1, 1, 0)) regenerate(horizon_);
}

void LiveArranger::setChord(int root, int type, int bass)
{
    if (root < 0 || root > 11) return;
    ChordNow c{root, std::clamp(type, 0, 33), bass >= 0 && bass <= 11 ? bass : -1};
    chord_ = c;
    if (!running()) {
        start(c);
    } else {
        const Ticks at = nextBeat();
        addScript(at, status::Chord, "", &c);
        regenerate(at);
    }
    ringLiveNotify(); // the live window shows the start or the chord
}

void LiveArranger::doFunction(int id)
{
    const bool playing = running();
    switch (id) {
    case 0:
    case 1:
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
            introArmed_ = true;
        }
        break;
    case 58:
        fullSize_ = 0;
        break;
    case 59:
    case 60:
        pageRequest_ = id == 59 ? 1 : -1;
        break;
    default:
        logLine(kLogInfo,
                "LiveDoFunction: function " + std::to_string(id) + " does not concern the live accompaniment");
        return;
    }
    ringLiveNotify();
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
        std::erase_if(tempos_, [&](const auto& t) { return t.first >= at; });
        tempos_.emplace_back(at, 60'000'000 / bpm);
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
    if (!st || playedId != id) return;
    styleRefresh_ = true;
    ringLiveNotify();
    const bool keep = keepTempo_;
    keepTempo_ = false;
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
    if (!running()) {
        lastBeat_ = 0;
        return a;
    }
    keepAhead();
    const Ticks pos = position();
    a.beat = seq_.data().timeMap().positionOf(pos).beat; // the beat now (the live window lights its lamp)
    lastBeat_ = a.beat;
    const auto due = std::remove_if(changes_.begin(), changes_.end(), [&](Ticks t) { return t <= pos; });
    if (due != changes_.end()) {
        a.refresh = 1;
        changes_.erase(due, changes_.end());
    }
    return a;
}

std::string LiveArranger::partName()
{
    if (!running()) return levelName(introArmed_ ? "Intro" : "Main");
    const Ticks pos = position();
    std::string name;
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
}

LiveArranger& live()
{
    static LiveArranger arranger;
    return arranger;
}

} // namespace tq::style
