/*
 * Turns bar ranges of a song into a keyboard style, and separately remaps drum notes by a table
 * that can be stored as bytes. The proposal tallies notes per song channel to suggest a channel
 * map, which a caller can put into rows. The build then makes two passes over the song's data: the
 * set-up in force at the first used row goes to tick 0, and the rows' notes and controllers are
 * laid end to end behind it as variations. Ids are given once all events are gathered. Nothing is
 * kept between calls, and the drum-note functions work only on the table and events handed to
 * them.
 */
#include "engine/style/Wizard.h"

#include "engine/tweak/Tweaker.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace tq::style {

namespace {

constexpr int kSongDrumChannel = 9;
constexpr int kWizardMaxBars = 999;

// Tally of one song channel's notes. pitchSum / count is the mean pitch that picks the bass; notes
// is set together with the first count, so checking it first rules out a division by zero.
struct WizChannelUse
{
    bool notes = false;
    std::int64_t pitchSum = 0;
    std::int64_t count = 0;
};

// The source chord of the bars: the major or minor triad whose tones cover most of the sounding time.
std::pair<int, int> wizardSourceChord(const std::vector<const Event*>& notes)
{
    std::array<double, 12> weight{};
    // Weights are sounding ticks per pitch class, so long notes outweigh short ones; a zero-length
    // note still counts as one tick.
    for (const Event* e : notes)
        weight[static_cast<std::size_t>(e->d1 % 12)] += std::max<Ticks>(e->length, 1);
    int bestRoot = 0, bestType = 0;
    double best = -1.0;
    for (int root = 0; root < 12; ++root)
        for (int minor = 0; minor < 2; ++minor) {
            // The root counts 1.2 times to separate chords that share tones. With C, E and G
            // sounding 100 ticks each, C major scores 120 + 100 + 100 = 320, E minor 220 and A
            // minor 200.
            const double score = weight[static_cast<std::size_t>(root)] * 1.2 +
                                 weight[static_cast<std::size_t>((root + (minor ? 3 : 4)) % 12)] +
                                 weight[static_cast<std::size_t>((root + 7) % 12)];
            // Only a clearly higher score replaces the best, so a tie keeps the lower root, and
            // major before minor: C, E, G and A in equal amounts give C major, not A minor.
            // Without notes all scores are 0 and the first candidate, C major, is returned.
            if (score > best + 1e-9) {
                best = score;
                bestRoot = root;
                bestType = minor ? 8 : 0; // "m" : major
            }
        }
    return {bestRoot, bestType};
}

// Starts from the destination's defaults and overrides them by source. A drum source wins over
// everything else and returns early, so the row's transposition and chord do not touch it.
TrackSettings wizardTrackSettings(int dest, bool drumSource, const WizardRow& row, std::pair<int, int> chord)
{
    TrackSettings t = defaultTrack(dest);
    if (drumSource) {
        t.drum = 1;
        t.ntr = NtrRootFixed;
        t.ntt = NttBypass;
        t.bassOn = false;
        return t;
    }
    // A pitched channel was sent to a track that is a drum track by default. The flag has to go,
    // since drum tracks are not transposed and the part would ignore the chord played.
    if (t.drum) {
        t.drum = 0;
        t.ntr = NtrRootTrans;
        t.ntt = NttMelody;
    }
    if (row.transposition == 1) {
        t.ntr = NtrRootTrans;
        t.ntt = NttMelody;
        t.bassOn = false;
    }
    // The chord the notes were written in; transposition measures its intervals from here, so a
    // wrong source chord shifts the whole part.
    t.chordNote = chord.first;
    t.chordType = chord.second;
    return t;
}

} // namespace

WizardProposal wizardPropose(const SequenceData& song)
{
    WizardProposal out;
    std::array<WizChannelUse, 16> use{};
    Ticks first = -1;
    for (const Event& e : song.events()) {
        if (!isNote(e.status)) continue;
        WizChannelUse& u = use[static_cast<std::size_t>(channelOf(e.status))];
        u.notes = true;
        u.pitchSum += e.d1;
        ++u.count;
        // Takes the minimum explicitly, with -1 meaning no note yet; a song without notes keeps
        // the proposal's default first bar.
        if (first < 0 || e.tick < first) first = e.tick;
    }
    if (first >= 0) out.firstBar = std::max<BarNumber>(1, song.timeMap().barOf(first));
    int bass = -1;
    double lowest = 1e9;
    for (int c = 0; c < 16; ++c) {
        const WizChannelUse& u = use[static_cast<std::size_t>(c)];
        if (c == kSongDrumChannel || !u.notes) continue;
        const double mean = double(u.pitchSum) / double(u.count);
        // The strict comparison lets the lower channel win when two have the same mean pitch.
        if (mean < lowest) {
            lowest = mean;
            bass = c;
        }
    }
    if (use[kSongDrumChannel].notes) out.channelMap[kSongDrumChannel] = 10;
    if (bass >= 0) out.channelMap[static_cast<std::size_t>(bass)] = 11;
    std::uint8_t next = 12;
    // Destinations 12 to 16 leave room for five more channels; further ones stay at 0, unmapped.
    // With notes on indices 0, 1, 2 and 9 and index 1 the lowest, the map becomes 9 to 10, 1 to
    // 11, 0 to 12 and 2 to 13.
    for (int c = 0; c < 16 && next <= 16; ++c)
        if (use[static_cast<std::size_t>(c)].notes && c != kSongDrumChannel && c != bass)
            out.channelMap[static_cast<std::size_t>(c)] = next++;
    return out;
}

WizardResult wizardBuild(const SequenceData& song, const std::vector<WizardRow>& rows,
                         const std::function<EventId()>& newId)
{
    WizardResult out;
    out.events = std::make_shared<SequenceData>();
    SequenceData& data = *out.events;
    // Taking over the song's division lets ticks and note lengths be copied without conversion.
    data.rescaleDivision(song.division());
    const TimeMap& songTime = song.timeMap();

    std::vector<const WizardRow*> used;
    // The length check also protects the division by length further down. The pointers refer into
    // rows, which must stay unchanged during the build.
    for (const WizardRow& r : rows)
        if (r.fromBar > 0 && r.length > 0) used.push_back(&r);
    // The first used row in list order sets the end of the set-up, even if a later row names an
    // earlier bar. The meter found there gives the bar length for the whole style.
    const Ticks setupEnd = used.empty() ? 0 : songTime.ticksOf(used.front()->fromBar, 1, 0);
    const Meter& meter = songTime.meterAt(setupEnd);
    data.setBaseTimeSignature(meter.numerator, meter.denominator);
    const Ticks bar = meter.barTicks;

    // Which song channel feeds each style track (first mapping wins for the set-up).
    std::array<int, 16> sourceOf{};
    // Inverts the channel maps: index is the style track, value the song channel, -1 when nothing
    // feeds it.
    sourceOf.fill(-1);
    for (const WizardRow* r : used)
        for (int c = 0; c < 16; ++c) {
            const int d = r->channelMap[static_cast<std::size_t>(c)];
            if (d >= 1 && d <= 16 && sourceOf[static_cast<std::size_t>(d - 1)] < 0)
                sourceOf[static_cast<std::size_t>(d - 1)] = c;
        }

    std::vector<Event> events;
    // Control area: tempo, time signature and the set-up of the mapped channels before the first row.
    {
        const Event* tempo = nullptr;
        const Event* timeSig = nullptr;
        std::map<std::pair<int, int>, const Event*> last; // (song channel, controller or -1 program)
        for (const Event& e : song.events()) {
            // Stopping here relies on the song's events being in tick order. Events exactly on the
            // first row's start still belong to the set-up, and later ones overwrite earlier ones
            // in the map, leaving the values in force.
            if (e.tick > setupEnd) break;
            if (e.status == status::Tempo)
                tempo = &e;
            else if (e.status == status::TimeSignature)
                timeSig = &e;
            else if (e.tick < setupEnd || e.tick == setupEnd) {
                const int kind = isChannelStatus(e.status) ? tq::kindOf(e.status) : 0;
                if (kind == status::Program)
                    last[{channelOf(e.status), -1}] = &e;
                else if (kind == status::Controller && e.d1 != 120 && e.d1 != 121 && e.d1 != 123)
                    last[{channelOf(e.status), e.d1}] = &e;
            }
        }
        data.setBaseTempoUs(tempo ? tempo->d1 : song.initialTempoUs());
        for (const Event* meta : {tempo, timeSig})
            if (meta) {
                Event e = *meta;
                e.tick = 0;
                events.push_back(std::move(e));
            }
        for (int d = 0; d < 16; ++d) {
            const int c = sourceOf[static_cast<std::size_t>(d)];
            if (c < 0) continue;
            // Bank select before the program, the rest after it.
            for (const int number : {0, 32, -1})
                if (auto it = last.find({c, number}); it != last.end()) {
                    Event e = *it->second;
                    e.tick = 0;
                    e.status = tq::kindOf(e.status) + d;
                    events.push_back(std::move(e));
                }
            for (const auto& [key, ev] : last)
                if (key.first == c && key.second > 0 && key.second != 32) {
                    Event e = *ev;
                    e.tick = 0;
                    e.status = tq::kindOf(e.status) + d;
                    events.push_back(std::move(e));
                }
        }
    }

    // Bar offset 0 is the control area, so the first variation starts one bar in.
    std::int64_t offsetBars = 1;
    for (std::size_t ri = 0; ri < used.size(); ++ri) {
        const WizardRow& row = *used[ri];
        const std::int32_t length = std::min(row.length, kWizardMaxBars);
        // Caps the copies so that a variation stays within 999 bars. Length 4 with 3 repeats gives
        // 4 copies, 16 bars; length 400 with 5 repeats gives only 999 / 400 = 2 copies, 800 bars.
        const std::int32_t copies = std::max(1, std::min(1 + std::clamp(row.repeats, 0, 200), kWizardMaxBars / length));
        // Ends the build at the first row that would pass the total limit; the rows after it are
        // dropped too, even shorter ones.
        if (offsetBars + std::int64_t(length) * copies > std::int64_t(kWizardMaxBars) * 16) break;
        const Ticks from = songTime.ticksOf(row.fromBar, 1, 0);
        const Ticks to = songTime.ticksOf(row.fromBar + length, 1, 0);
        // The song's bars may have another meter than the style's. At 480 ticks per quarter, two
        // 3/4 bars in a 4/4 style fill 2880 of 3840 ticks and leave a gap; two 5/4 bars, 4800
        // ticks, are cut to 3840.
        const Ticks span = std::min<Ticks>(to - from, Ticks(length) * bar);
        const Ticks varTicks = Ticks(length) * copies * bar;
        const Ticks start = static_cast<Ticks>(offsetBars * bar);

        std::vector<const Event*> taken;
        std::vector<const Event*> pitched;
        for (const Event& e : song.events()) {
            if (e.tick >= to) break;
            if (e.tick < from || !isChannelStatus(e.status)) continue;
            const int c = channelOf(e.status);
            const int d = row.channelMap[static_cast<std::size_t>(c)];
            const int kind = tq::kindOf(e.status);
            // Programs and bank selects inside the row are left out; the variation uses the sounds
            // set in the control area.
            if (d < 1 || d > 16 || kind == status::Program || (kind == status::Controller && (e.d1 == 0 || e.d1 == 32)))
                continue;
            if (e.tick - from >= span) continue;
            taken.push_back(&e);
            // Drum note numbers select instruments rather than pitches, so they must not influence
            // the guessed chord.
            if (isNote(e.status) && c != kSongDrumChannel) pitched.push_back(&e);
        }
        const std::pair<int, int> chord = wizardSourceChord(pitched);

        Variation var;
        var.name = row.name.substr(0, kNameMax);
        var.bars = length * copies;
        std::array<bool, 16> drumDest{};
        for (int c = 0; c < 16; ++c) {
            const int d = row.channelMap[static_cast<std::size_t>(c)];
            if (d < 1 || d > 16) continue;
            TrackSettings& t = var.tracks[static_cast<std::size_t>(d - 1)];
            // Several song channels may feed one track. Their events are merged, but the first
            // channel that defines the track decides its settings.
            if (!t.defined()) t = wizardTrackSettings(d - 1, c == kSongDrumChannel, row, chord);
            if (c == kSongDrumChannel) drumDest[static_cast<std::size_t>(d - 1)] = true;
        }

        const double scale = row.velocity > 0 ? std::min(row.velocity, 200) / 100.0 : 1.0;
        // Seeding by the row's place makes a rebuild from the same rows repeat the same variety.
        std::minstd_rand random(static_cast<unsigned>(ri + 1));
        std::uniform_real_distribution<double> variety(-0.08, 0.08);
        // The fade runs over all copies together, not over each one: effect 2 falls from 1.0 to
        // 0.3, effect 3 rises from 0.3 to 1.0, and both give 0.65 halfway.
        auto fade = [&](Ticks at) {
            const double pos = varTicks > 0 ? double(at) / double(varTicks) : 0.0;
            if (row.effect == 2) return 1.0 - 0.7 * pos;
            if (row.effect == 3) return 0.3 + 0.7 * pos;
            return 1.0;
        };
        for (std::int32_t k = 0; k < copies; ++k) {
            const Ticks base = Ticks(k) * Ticks(length) * bar;
            for (const Event* src : taken) {
                Event e = *src;
                const int d = row.channelMap[static_cast<std::size_t>(channelOf(src->status))] - 1;
                e.status = tq::kindOf(src->status) + d;
                e.tick = start + base + (src->tick - from);
                e.track = -1;
                e.serial = 0;
                if (isNote(e.status)) {
                    const Ticks end = base + span;
                    // Cuts a note at the end of its copy's span so it does not ring into the next
                    // one: starting at 3800 of 3840 with length 200, it keeps 40 ticks.
                    e.length = std::max<Ticks>(1, std::min<Ticks>(e.length, end - (base + src->tick - from)));
                    double v = src->d2 * scale * fade(base + src->tick - from);
                    // The first copy keeps the song's dynamics; later ones vary by up to 8
                    // percent, so 100 becomes about 92 to 108.
                    if (k > 0) v *= 1.0 + variety(random);
                    e.d2 = std::clamp(static_cast<int>(std::lround(v)), 1, 127);
                    // Every second copy changes cymbal sounds, limited to tracks the song's drum
                    // channel feeds, because elsewhere 42 and 51 are ordinary pitches.
                    if (k % 2 == 1 && drumDest[static_cast<std::size_t>(d)]) {
                        if (e.d1 == 42)
                            e.d1 = 44; // closed hi-hat: pedal hi-hat
                        else if (e.d1 == 51)
                            e.d1 = 59; // ride: ride 2
                    }
                }
                events.push_back(std::move(e));
            }
        }
        // The fill is added on top of the notes already there, in the last beat of the last copy.
        // It goes to the first track fed by drums, or else to index 9 with default settings.
        if (row.effect == 1) {
            int rhythm = -1;
            for (int d = 0; d < 16 && rhythm < 0; ++d)
                if (drumDest[static_cast<std::size_t>(d)]) rhythm = d;
            if (rhythm < 0) {
                rhythm = 9;
                var.tracks[9] = defaultTrack(9);
            }
            const Ticks beat = meter.beatTicks;
            const Ticks step = std::max<Ticks>(1, beat / 4);
            const Ticks rollStart = start + varTicks - beat;
            // With a beat of 480 ticks the four strokes lie 120 apart and last 60, with velocities
            // 70, 85, 100 and 115 before the row's scaling.
            for (int i = 0; i < 4; ++i) {
                Event e;
                e.status = status::NoteOn + rhythm;
                e.tick = rollStart + i * step;
                e.d1 = 38; // acoustic snare
                e.d2 = std::clamp(static_cast<int>(std::lround((70 + 15 * i) * scale)), 1, 127);
                e.length = std::max<Ticks>(1, step / 2);
                events.push_back(std::move(e));
            }
        }
        out.style.variations.push_back(std::move(var));
        offsetBars += std::int64_t(length) * copies;
    }
    for (int d = 0; d < 16; ++d)
        if (sourceOf[static_cast<std::size_t>(d)] >= 0)
            out.style.control[static_cast<std::size_t>(d)] =
                wizardTrackSettings(d, sourceOf[static_cast<std::size_t>(d)] == kSongDrumChannel, WizardRow{}, {0, 2});
    // Copied events still carry the song's ids, and repeated bars carry them several times, so
    // every event gets a new one before the list is handed over.
    for (Event& e : events)
        e.id = newId();
    data.assign(std::move(events));
    return out;
}

DrumNoteTable identityDrumNotes()
{
    DrumNoteTable t{};
    // Only the note needs setting, as the other fields default to no change; without this loop
    // every note would become note 0.
    for (int n = 0; n < 128; ++n)
        t[static_cast<std::size_t>(n)].newNote = n;
    return t;
}

std::size_t convertDrumNotes(std::vector<Event>& events, Ticks from, Ticks to, int channel, const DrumNoteTable& table)
{
    std::size_t changed = 0;
    std::vector<Event> keep;
    keep.reserve(events.size());
    for (Event& e : events) {
        // Events outside the selection pass through untouched and in order. The pitch check comes
        // before the lookup because the pitch indexes the 128-entry table.
        if (!isNote(e.status) || channelOf(e.status) != channel || e.tick < from || e.tick >= to || e.d1 < 0 ||
            e.d1 > 127) {
            keep.push_back(std::move(e));
            continue;
        }
        const DrumNoteEntry& c = table[static_cast<std::size_t>(e.d1)];
        if (c.remove) {
            ++changed;
            continue;
        }
        const int note = std::clamp(c.newNote, 0, 127);
        const int velocity = std::clamp(e.d2 + c.velocityChange, 1, 127);
        // Compared before the event is overwritten and after clamping, so an entry without effect
        // does not count: velocity 127 raised by 20 stays 127.
        if (note != e.d1 || velocity != e.d2) ++changed;
        e.d1 = note;
        e.d2 = velocity;
        keep.push_back(std::move(e));
    }
    events = std::move(keep);
    return changed;
}

// The drum-note table's image: the tweaker's envelope under "TQDN" around 128 × (remove 0/1, new note 0..127,
// velocity change -127..127 as a signed byte).
namespace {
constexpr const char* kDrumNoteMagic = "TQDN";
}

std::vector<std::uint8_t> encodeDrumNotes(const DrumNoteTable& table)
{
    std::vector<std::uint8_t> payload;
    payload.reserve(table.size() * 3);
    for (const DrumNoteEntry& e : table) {
        payload.push_back(e.remove ? 1 : 0);
        payload.push_back(static_cast<std::uint8_t>(std::clamp(e.newNote, 0, 127)));
        // Negative changes are stored in two's complement, so -5 becomes byte 251. The clamp to
        // -127 means -128 is never written.
        payload.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(e.velocityChange, -127, 127))));
    }
    return tweak::wrapImage(kDrumNoteMagic, payload);
}

std::optional<DrumNoteTable> decodeDrumNotes(const std::uint8_t* data, std::size_t size)
{
    const auto payload = tweak::imagePayload(kDrumNoteMagic, data, size);
    DrumNoteTable table{};
    // The size must match exactly, 128 entries of 3 bytes, which keeps the reads below inside the
    // payload.
    if (!payload || payload->second != table.size() * 3) return std::nullopt;
    const std::uint8_t* p = payload->first;
    for (DrumNoteEntry& e : table) {
        const int remove = p[0], note = p[1], velocity = static_cast<std::int8_t>(p[2]);
        p += 3;
        // One bad entry rejects the whole table, so a caller never gets a partly filled one. The
        // signed cast turns 251 back into -5, and -128 is refused.
        if (remove > 1 || note > 127 || velocity < -127) return std::nullopt;
        e = {note, velocity, remove == 1};
    }
    return table;
}

} // namespace tq::style
