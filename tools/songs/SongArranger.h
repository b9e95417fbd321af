/*
 * Turns a Song into timed MIDI events, converts those to file bytes, and can save a block of
 * bytes. arrange() adds the setup, text and melody events first and then walks the bars to derive
 * the accompaniment from the chord list. midiFileBytes() calls arrange() and converts its result,
 * while saveFile() depends on neither. The accompaniment spots a chord change by comparing the
 * addresses chordAt() returns, so the entries of Song::chords must stay in place during the run. A
 * Song needs at least one chord and one tempo, since both lists are read through front().
 */
#pragma once

// A Song (SongSource.h) arranged as a karaoke MIDI file: the melody, lyric events, chord events (XF chord meta
// events), markers, and an accompaniment made from the chords: guitar, bass and strings, and drums when the song
// has a groove. Header-only like SongSource.h.

#include "SongSource.h"

#include "engine/seq/SequenceData.h"
#include "engine/seq/SequenceStore.h"
#include "engine/seq/SmfConvert.h"
#include "engine/smf/SmfWriter.h"
#include "engine/style/Transposer.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace songtool {

namespace detail {

// The chord sounding at a tick.
inline const tq::names::Chord& chordAt(const Song& s, int tick)
{
    // A tick before the first chord gets that first chord, so a bar that begins ahead of it still
    // has harmony.
    const ChordAt* c = &s.chords.front();
    // The scan keeps the last match, so the list has to be in tick order; of two chords on the
    // same tick the later entry wins.
    for (const ChordAt& x : s.chords)
        if (x.tick <= tick) c = &x;
    return c->chord;
}

inline bool plainAscii(const std::string& text)
{
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and pass
    // the test. An empty string counts as plain.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A guitar chord between E3 and D#4 with the root doubled above.
inline std::vector<int> guitarVoicing(const tq::names::Chord& c)
{
    std::vector<int> out;
    // Takes at most the first three tones and folds each into 52..63. Root 0 with tones 0, 4, 7
    // gives 60, 52, 55, sorted to 52, 55, 60, and the doubled root 72 goes on top. The result is
    // therefore ascending, which the strum code relies on for its stroke direction.
    for (int i : tq::style::chordTones(c.type)) {
        if (out.size() == 3) break;
        out.push_back(52 + ((c.root + i) % 12 - 4 + 12) % 12);
    }
    std::sort(out.begin(), out.end());
    out.push_back(52 + (c.root - 4 + 12) % 12 + 12);
    return out;
}

} // namespace detail

// Builds the whole event list in one pass over each source list. programs.at() throws when one of
// the four roles has no entry.
inline tq::SequenceData arrange(const Song& s)
{
    using detail::chordAt;
    std::vector<tq::Event> ev;
    tq::EventId id = tq::kFirstEventId;
    // Channels 0 to 3 map to tracks 1 to 4 and the drums to 5; without named tracks each channel
    // event gets -1.
    auto trackOf = [&](int channel) -> std::int16_t {
        if (!s.namedTracks) return -1;
        return channel == kDrumChannel ? 5 : static_cast<std::int16_t>(channel + 1);
    };
    // The returned reference points into ev and is good only until the next add(), which may
    // reallocate the vector. Callers use it at once to set one more field.
    auto add = [&](int tick, int status, int d1, int d2, int d3, std::string text = {}) -> tq::Event& {
        tq::Event e;
        e.id = id++;
        e.tick = tick;
        e.status = status;
        e.d1 = d1;
        e.d2 = d2;
        e.d3 = d3;
        e.text = std::move(text);
        if (tq::isChannelStatus(status)) e.track = trackOf(tq::channelOf(status));
        ev.push_back(std::move(e));
        return ev.back();
    };
    // A note is a single event carrying its length; no separate note-off is added.
    auto note = [&](int channel, int tick, int length, int pitch, int velocity) {
        add(tick, tq::status::NoteOn + channel, pitch, velocity, 0).length = length;
    };
    add(0, tq::status::TrackName, 0, 0, 0, s.title);
    add(0, tq::status::TimeSignature, s.numerator, s.denominator, 24).offVelocity = 8;
    // Microseconds per quarter note: 120 bpm gives 500000.
    add(0, tq::status::Tempo, 60000000 / s.tempos.front().bpm, 0, 0);
    add(0, tq::status::Text, 0, 0, 0, "@KMIDI KARAOKE FILE");
    add(0, tq::status::Text, 0, 0, 0, "@T" + s.title);
    add(0, tq::status::Text, 0, 0, 0, "@T" + s.author);
    const int channels[4] = {0, 1, 2, 3};
    const char* roles[4] = {"melody", "guitar", "bass", "strings"};
    const char* trackNames[4] = {"Melody", "Guitar", "Bass", "Strings"};
    const int volumes[4] = {105, 85, 95, 62};
    for (int i = 0; i < 4; ++i) {
        add(0, tq::status::Program + channels[i], s.programs.at(roles[i]), 0, 0);
        add(0, tq::status::Controller + channels[i], 7, volumes[i], 0);
        // Pan spreads the parts in steps of 18 around the guitar at 64: melody 46, bass 82,
        // strings 100.
        add(0, tq::status::Controller + channels[i], 10, 64 + (i - 1) * 18, 0);
        add(0, tq::status::Controller + channels[i], 91, 60, 0);
        if (s.namedTracks) add(0, tq::status::TrackName, 0, 0, 0, trackNames[i]).track = trackOf(channels[i]);
    }
    // A negative kit means no drums; the same test guards the drum pattern further down.
    if (s.kit >= 0) {
        add(0, tq::status::Program + kDrumChannel, s.kit, 0, 0);
        add(0, tq::status::Controller + kDrumChannel, 7, 88, 0);
        add(0, tq::status::Controller + kDrumChannel, 10, 64, 0);
        add(0, tq::status::Controller + kDrumChannel, 91, 45, 0);
        if (s.namedTracks) add(0, tq::status::TrackName, 0, 0, 0, "Drums").track = trackOf(kDrumChannel);
    }
    for (const ChordAt& c : s.chords)
        add(c.tick, tq::status::Chord, c.chord.root, c.chord.type, c.chord.bass);
    for (const TextAt& l : s.lyrics)
        add(l.tick, tq::status::Lyric, 0, 0, 0, l.text);
    // One non-ASCII byte in the title, the author, a lyric or a marker is enough to add the
    // unicode:off marker.
    bool ascii = detail::plainAscii(s.title) && detail::plainAscii(s.author);
    for (const TextAt& t : s.lyrics)
        ascii = ascii && detail::plainAscii(t.text);
    for (const TextAt& t : s.markers)
        ascii = ascii && detail::plainAscii(t.text);
    if (!ascii) add(0, tq::status::Marker, 0, 0, 0, "unicode:off");
    for (const TextAt& m : s.markers)
        add(m.tick, tq::status::Marker, 0, 0, 0, m.text);
    // Starts at 1 because the first tempo was already written at tick 0, whatever its own tick.
    for (std::size_t i = 1; i < s.tempos.size(); ++i)
        add(s.tempos[i].tick, tq::status::Tempo, 60000000 / s.tempos[i].bpm, 0, 0);
    // Sounding 95 percent of the written length leaves a gap before the next note: 480 ticks
    // become 456.
    for (const MelodyNote& n : s.notes)
        note(0, n.tick, n.length * 95 / 100, n.pitch, 92);

    const int barTicks = s.barTicks();
    // The accompaniment covers whole bars: the start is rounded down and the end up. With
    // 1920-tick bars, a first chord at 2000 gives 1920 and an end at 5000 gives 5760; an end
    // exactly on a bar line adds no bar.
    const int first = s.chords.front().tick / barTicks * barTicks;
    const int last = (s.end + barTicks - 1) / barTicks * barTicks;
    // The last bar holds its chord: guitar, bass and strings.
    auto finalChord = [&](int bar) {
        const tq::names::Chord& c = chordAt(s, bar);
        const std::vector<int>& tones = tq::style::chordTones(c.type);
        const int third = tones.size() > 1 ? tones[1] : 7;
        const int fifth = tones.size() > 2 ? tones[2] : 7;
        const int low = 40 + ((c.bass >= 0 ? c.bass : c.root) - 4 + 12) % 12;
        // Roots below 4 go up an octave so that this note is never under 52.
        for (int p : {low, c.root + 48 + (c.root < 4 ? 12 : 0), c.root + 48 + third, c.root + 48 + fifth})
            note(1, bar, barTicks - 20, p, 70);
        note(2, bar, barTicks - 20, low - 12, 90);
        for (int i : tones)
            note(3, bar, barTicks - 20, 55 + (c.root - 7 + 12) % 12 + i, 50);
    };
    // The strings hold each chord over its span within the bar.
    auto strings = [&](int bar, int t, const tq::names::Chord& c) {
        int spanEnd = t + kEighth;
        while (spanEnd < bar + barTicks && &chordAt(s, spanEnd) == &c)
            spanEnd += kEighth;
        for (int i : tq::style::chordTones(c.type))
            note(3, t, spanEnd - t - 10, 55 + (c.root - 7 + 12) % 12 + i, 44);
    };

    if (s.comp == "arpeggio") {
        // Per eighth a guitar arpeggio, per chord a bass note, a string chord per chord span.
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
                    if (step == 0) finalChord(bar);
                    continue;
                }
                // Six steps that restart with each bar; in a bar of eight eighths the last two
                // repeat steps 0 and 1. Root 7 with tones 0, 4, 7 has low 43 and plays 43, 50, 59,
                // 62, 59, 55. The closing note is the octave of low only when the fifth is 7.
                const int pattern[6] = {low,
                                        low + 7,
                                        c.root + 48 + third + (c.root + third < 5 ? 12 : 0),
                                        c.root + 48 + fifth,
                                        c.root + 48 + third + (c.root + third < 5 ? 12 : 0),
                                        low + 7 + (fifth == 7 ? 5 : 0)};
                // Notes ring over the following one but stop 20 ticks short of two eighths, so the
                // third at step 2 has ended when step 4 strikes the same pitch.
                note(1, t, kEighth * 2 - 20, pattern[step % 6], step == 0 ? 72 : 58);
                // The test for the bar start comes first, so the look back by an eighth stays
                // inside the bar.
                const bool chordStarts = t == bar || &chordAt(s, t) != &chordAt(s, t - kEighth);
                if (chordStarts) {
                    int spanEnd = t + kEighth;
                    while (spanEnd < bar + barTicks && &chordAt(s, spanEnd) == &c)
                        spanEnd += kEighth;
                    note(2, t, spanEnd - t - 30, low - 12, t == bar ? 92 : 80);
                    strings(bar, t, c);
                }
            }
        }
    } else {
        // Pulses: eighths in 3/8, 6/8, 9/8, 12/8, else quarters. Strum: a down-stroke on every beat (a dotted
        // quarter in those meters) and an up-stroke after some; oompah: bass on the strong pulses, the chord
        // on the others. The bass alternates root and fifth on the strong pulses in both.
        const bool compound = s.denominator == 8 && s.numerator % 3 == 0;
        const int pulse = s.denominator == 8 ? kEighth : kDivision;
        const int pulses = barTicks / pulse;
        const int beat = compound ? 3 * kEighth : pulse;
        // In 4/4 pulses 0 and 2 are strong, in 3/4 only 0, in 6/8 pulses 0 and 3.
        auto strong = [&](int p) {
            if (compound) return p % 3 == 0;
            if (pulses == 3) return p == 0;
            return p % 2 == 0;
        };
        for (int bar = first; bar < last; bar += barTicks) {
            if (bar + barTicks >= last) {
                finalChord(bar);
                continue;
            }
            auto chordStartsAt = [&](int p) {
                return p == 0 || &chordAt(s, bar + p * pulse) != &chordAt(s, bar + (p - 1) * pulse);
            };
            // Counted anew in each bar, so every bar opens on the root.
            int strongCount = 0;
            for (int p = 0; p < pulses; ++p) {
                const int t = bar + p * pulse;
                const tq::names::Chord& c = chordAt(s, t);
                const bool chordStarts = chordStartsAt(p);
                const std::vector<int>& tones = tq::style::chordTones(c.type);
                const int fifth = tones.size() > 2 ? tones[2] : 7;
                const int low = 28 + ((c.bass >= 0 ? c.bass : c.root) - 4 + 12) % 12; // E1..D#2
                if (strong(p) || chordStarts) {
                    // The bass holds until its next note, at most two pulses (one in oompah).
                    int next = p + 1;
                    // Looks ahead for the next pulse that will get a bass note, by the same
                    // condition as above, so that two bass notes never overlap.
                    while (next < pulses && !strong(next) && !chordStartsAt(next))
                        ++next;
                    const int pulsesHeld = std::min(next - p, s.comp == "oompah" ? 1 : 2);
                    // The operand order matters: the count advances on each strong pulse, even
                    // when a chord change forces the root, and not on weak ones. In 4/4 with one
                    // chord, pulse 0 plays the root and pulse 2 the fifth; with a change on pulse
                    // 2 both play a root.
                    const bool root = !strong(p) || strongCount++ % 2 == 0 || chordStarts;
                    note(2, t, pulsesHeld * pulse - 40, root ? low : low + fifth, p == 0 ? 94 : strong(p) ? 84 : 80);
                }
                if (chordStarts) strings(bar, t, c);
                const std::vector<int> voicing = detail::guitarVoicing(c);
                if (s.comp == "oompah") {
                    // Weak pulses take the voicing without its lowest note, cut to half a pulse.
                    if (!strong(p))
                        for (std::size_t i = 0; i + 1 < voicing.size(); ++i)
                            note(1, t, pulse / 2, voicing[i + 1], 60);
                    continue;
                }
                // Passes each pulse in simple meters, where beat equals pulse, and every third one
                // in compound meters.
                if ((p * pulse) % beat != 0) continue;
                // A down-stroke, and on some beats an up-stroke before the next, which ends the down-stroke.
                const int up = t + (compound ? 2 * kEighth : kEighth);
                // Compound meters get an up-stroke on each beat, the others on odd pulses, so 4/4
                // goes down, down-up, down, down-up.
                const bool upStroke = compound || (p / (beat / pulse)) % 2 == 1;
                const int downEnd = upStroke ? up - 20 : t + beat - 40;
                // Each string enters 12 ticks after the one below it, and its length shrinks by
                // the same amount so that all end together.
                for (std::size_t i = 0; i < voicing.size(); ++i)
                    note(1, t + int(i) * 12, downEnd - t - int(i) * 12, voicing[i], p == 0 ? 76 : 64);
                // Runs from the highest note down, 10 ticks apart, and leaves out the lowest.
                if (upStroke)
                    for (std::size_t i = 1; i < voicing.size(); ++i)
                        note(1, up + int(voicing.size() - 1 - i) * 10, kEighth - 30, voicing[i], 48);
            }
        }
    }

    if (s.kit >= 0) {
        for (int bar = first; bar < last; bar += barTicks) {
            // The last bar ignores the groove and gets two hits on its first beat, under the held
            // chord.
            if (bar + barTicks >= last) {
                note(kDrumChannel, bar, 120, 49, 84);
                note(kDrumChannel, bar, 120, 36, 96);
                continue;
            }
            // The groove is chosen once per bar, so one that starts mid-bar takes effect at the
            // next bar line. Bars before the first groove have no drums.
            const Groove* groove = nullptr;
            for (const Groove& g : s.grooves)
                if (g.tick <= bar) groove = &g;
            if (!groove) continue;
            for (const DrumLine& line : groove->lines) {
                // The characters of a line divide the bar evenly: 16 of them over 1920 ticks are
                // 120 apart. A line needs at least one, as the count is the divisor.
                const int step = barTicks / int(line.steps.size());
                for (std::size_t k = 0; k < line.steps.size(); ++k) {
                    const char c = line.steps[k];
                    // The three letters are loud, normal and soft hits; other characters are
                    // rests.
                    if (c == 'X' || c == 'x' || c == 'o')
                        note(kDrumChannel, bar + int(k) * step, std::min(step, 120) - 10, line.note,
                             c == 'X'   ? 112
                             : c == 'x' ? 88
                                        : 58);
                }
            }
        }
    }

    tq::SequenceData data;
    data.rescaleDivision(kDivision);
    data.setBaseTimeSignature(s.numerator, s.denominator);
    data.setBaseTempoUs(60000000 / s.tempos.front().bpm);
    // The events are handed over in the order they were added, not by tick: each part starts again
    // from the first bar.
    data.assign(std::move(ev));
    return data;
}

// The song as the bytes of a format-1 MIDI file, one track per channel.
inline std::vector<std::uint8_t> midiFileBytes(const Song& s)
{
    tq::SmfSaveOptions options;
    options.format = 1;
    options.subType = 0;
    options.xfChords = true;
    return tq::smf::write(tq::smfconv::toFile(arrange(s), options), 1);
}

// Writes the bytes beside the target and then puts them in its place; throws std::runtime_error when it cannot.
inline void saveFile(const std::filesystem::path& target, const void* data, std::size_t size)
{
    std::error_code ec;
    // An error here is not checked, because a missing directory makes the open below fail and is
    // reported there.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::path temp = target;
    // Appended to the full name, so song.mid becomes song.mid.part in the same directory, and the
    // rename need not cross file systems.
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Closing before the test flushes the buffer, so a write that fails only then, as on a
        // full disk, is still noticed. The old target is untouched at this point.
        out.close();
        if (!out) {
            std::filesystem::remove(temp, ec);
            throw std::runtime_error(target.string() + ": cannot be written");
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // The error_code overload keeps a failed removal from throwing in place of the error
        // below.
        std::filesystem::remove(temp, ec);
        throw std::runtime_error(target.string() + ": cannot be written");
    }
}

} // namespace songtool
