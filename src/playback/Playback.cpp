/*
 * Carries out the Play and Stop commands and brings the 16 MIDI channels to the state the sequence
 * has at the start bar. SequencerSetBar stores the ids of the events in force in the SeqChannel
 * records, and SequencerSendChannels reads those records to send the values, so they run in that
 * order and before SmfPlay. The display thread is woken once the engine has been started. In the
 * style editor the same code works on the style's sequence, with tracks and channels mapped
 * through the engine while its simple view is on.
 */
#include "playback/Playback.h"
#include "core/ViewRegistry.h"
#include "playback/NotHeard.h"

#include "core/CSeqChannel.h"
#include "core/EnginePlayer.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ProgramThread.h"
#include "engine/tqseq.h"
#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/PushButton.h"
#include "platform/Thread.h"
#include "playback/CSequencerPlay.h"
#include <algorithm>

#include <array>
#include <chrono>
#include <limits>
#include <optional>
#include <string>

namespace zel::playback {

void tellOnceWhenNotHeard()
{
    if (GlobalStuff::bNotHeardTold) return;
    // Device 0 is the one asked about; should the engine change the index, the name is dropped and
    // nothing is told.
    int32_t index = 0;
    std::array<char, 512> name{};
    MidiPortGetNameDest(&index, name.data());
    name.back() = 0;
    const std::string synth = index == 0 ? std::string(name.data()) : std::string();
    const std::string mark = " (no audio device)";
    // The length is tested first, as the unsigned subtraction would wrap round for a name shorter
    // than the mark.
    if (synth.size() < mark.size() || synth.compare(synth.size() - mark.size(), mark.size(), mark) != 0) return;
    bool used = false;
    for (int32_t channel = 0; channel < 16 && !used; ++channel) {
        int32_t device = -1;
        MidiPortGetChannelDevice(channel, &device);
        used = device == 0;
    }
    // Returns with the flag still unset, so a later play that does use device 0 can still tell the
    // user.
    if (!used) return;
    GlobalStuff::bNotHeardTold = true;
    GlobalStuff::LogLine(1, "Play: the built-in synthesizer has no audio device; the user is told");
    // A notice, not a modal box: the play goes on and the transport's buttons keep saying what it does.
    plat::Notice("No audio device was found: the built-in synthesizer plays without sound. Choose a MIDI output "
                 "in the Preferences (MIDI Ports) to hear the song on another instrument.");
}

// The thread object stays with its holder; the result can be null, which wakeSequencerPlay tests
// for.
CSequencerPlay* sequencerPlay()
{
    return zel::programThread<CSequencerPlay>().get();
}

void wakeSequencerPlay()
{
    CSequencerPlay* play = sequencerPlay();
    if (!play) {
        GlobalStuff::LogLine(1, "The playback display thread is not running");
        return;
    }
    // Set before Resume: the thread suspends itself only when the flag is false, so a wake-up that
    // arrives while it is still ending a pass is kept.
    play->WakeRequested = true;
    play->Resume();
}

// With a usual pause of 15 and a longest of 1000, a wait of 40 gives 40, a wait of 2500 gives
// 1000, and a wait of 0 or less gives 15.
int followPauseMs(int32_t tick, int usualMs, int longestMs)
{
    const int32_t wait = GetSeqPlayWait(tick);
    if (wait <= 0) return usualMs;
    return std::min<int>(wait, longestMs);
}

} // namespace zel::playback

namespace GlobalStuff {

namespace {

CSeqChannel& channelRecord(int32_t ch)
{
    return zel::deref(SeqChannel.at(size_t(ch)).get());
}

// Lets the other cooperative threads run. On the UI thread these loops are too short to turn the event loop for.
void yield()
{
    if (plat::isInCooperativeThread()) plat::Thread::YieldToNext();
}

} // namespace

// True for the first 500 ms after StopPlayingAndWaitTime: at 499 ms a click is too soon, at 500 it
// is not.
bool PlayClickTooSoon()
{
    return zel::playback::nowMs() - StopPlayingAndWaitTime < 500;
}

namespace {

// The sequencer's recording edits the controllers in force: their values at the start bar.
void takeRecordingValues()
{
    struct Pair
    {
        int32_t CSeqChannel::*id;
        int32_t CSeqChannel::*value;
        const char* log;
    };
    static const Pair pairs[] = {
        {&CSeqChannel::ModEventId, &CSeqChannel::ModRecordingValue, "Invalid eventId in PlayButtonAction mod"},
        {&CSeqChannel::VolEventId, &CSeqChannel::VolRecordingValue, "Invalid eventId in PlayButtonAction vol"},
        {&CSeqChannel::PanEventId, &CSeqChannel::PanRecordingValue, "Invalid eventId in PlayButtonAction pan"},
        {&CSeqChannel::ReverbEventId, &CSeqChannel::ReverbRecordingValue, "Invalid eventId in PlayButtonAction reverb"},
        {&CSeqChannel::ChorusEventId, &CSeqChannel::ChorusRecordingValue, "Invalid eventId in PlayButtonAction chorus"},
    };
    for (int32_t ch = 0; ch < 16; ++ch) {
        CSeqChannel& rec = channelRecord(ch);
        for (const Pair& p : pairs) {
            // SequencerSetBar leaves 0 where it found no event. Such a controller gets -1, which
            // cannot be mistaken for a real value, since 0 is one.
            if (rec.*p.id > 0) {
                int32_t id = rec.*p.id, v1 = 0, v2 = 0, v3 = 0;
                SmfGetEventDB(CurrentSeqId, &id, &v1, &v2, &v3);
                if (id == -1) LogLine(1, p.log);
                rec.*p.value = v2;
            } else {
                rec.*p.value = -1;
            }
        }
        yield();
    }
}

// The view in front, else the current one, that plays from where it stands with its own options.
bool viewTakesPlayOptions(zel::PlayOptions& options)
{
    zel::View* front = zel::frontView();
    if (front && front->TakePlayOptions(options)) return true;
    zel::View* current = zel::existingView(zel::WindowCode(CurrentWindow));
    // The current view is asked only when it is not the front view, so no view is asked twice.
    return current && current != front && current->TakePlayOptions(options);
}

} // namespace

void PlayButtonAction(plat::PushButton& button, int32_t startBar, int32_t endBar, bool loop, bool halfSpeed)
{
    zel::guard("Global.PlayButtonAction", [&] {
        bKaraokeBarscrolling = false;
        // The button's caption is the state that decides: any text other than these two does
        // nothing.
        const std::string caption = button.Caption();
        if (caption == "Play") {
            if (zel::player::isPlaying() != 0) return;
            zel::PlayOptions options;
            // A view that takes the options plays from where it stands, so the channels are not
            // chased to startBar in that case.
            if (viewTakesPlayOptions(options)) {
                if (options.record) {
                    SequencerRecording = true;
                    takeRecordingValues();
                }
            } else if (!bActivatedFromStyleEditor) {
                SequencerSetBar(startBar);
                SequencerSendChannels();
            }
            zel::forEachOpenView([](zel::View& v) { v.ShowPlayButton(true); });
            // A front view that starts the play itself ends the command here: the engine start,
            // the wake-up and the notice below are skipped.
            if (zel::View* front = zel::frontView(); front && front->StartPlayInFront(startBar)) return;
            SmfPlay(CurrentSeqId, startBar, endBar, loop ? 1 : 0, options.inputChannel, options.metronome,
                    halfSpeed ? 1 : 0);
            // Only after SmfPlay: a pass lasts while the engine plays or a pause holds it, so a
            // thread woken earlier could find nothing playing and end its pass at once.
            zel::playback::wakeSequencerPlay();
            zel::playback::tellOnceWhenNotHeard();
        } else if (caption == "Stop") {
            // Cleared before the wait, because the display thread runs pass after pass while it is
            // set and bSequencerPlaying falls only after the last one.
            bPlaylistPlaying = false;
            StopPlayingAndWait();
        }
    });
}

void ResetPlayButton()
{
    zel::forEachOpenView([](zel::View& v) { v.ShowPlayButton(false); });
}

void AllNotesOff()
{
    zel::guard("Global.AllNotesOff", [] { MidiPortAllNotesOff(); });
}

// --- Edited sequence and the simple view's mapping ---

namespace {

// The part the current view edits; nullptr outside the style editor.
std::optional<zel::EditedPart> editedPart()
{
    if (!zel::isCurrentWindow(zel::WindowCode::StyleEditor)) return std::nullopt;
    zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    // A current style editor without a view is an error, unlike the empty result above, which is
    // the normal case in other windows.
    if (!editor) throw zel::NilObjectException("NilObject");
    return editor->EditedStylePart();
}

bool simpleView()
{
    const auto part = editedPart();
    return part && part->simple;
}

// Does not ask whether the style editor is the current window; it throws when there is no editor
// view or no part, so callers test simpleView() first.
int32_t selectedPart()
{
    zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    const auto part = editor ? editor->EditedStylePart() : std::nullopt;
    if (!part) throw zel::NilObjectException("NilObject");
    return part->part;
}

} // namespace

// Styles share the engine's sequence ids with an offset of 100: style 3 is sequence 103.
int32_t DefinedSeqId()
{
    return zel::isCurrentWindow(zel::WindowCode::StyleEditor) ? CurrentStyleId + 100 : CurrentSeqId;
}

// Outside the simple view channel and track are the same number. A part of -1 stands for the
// selected part.
int32_t SimpleChanToTrack(int32_t part, int32_t channel)
{
    if (!simpleView()) return channel;
    if (part == -1) part = selectedPart();
    int32_t track = -1, isAlternate = 0;
    // Here the channel is known and the track goes in as -1 to be filled in; SimpleTrackToChan
    // makes the same call the other way round. The engine writes to the local copies, not to the
    // caller's variables.
    StyleGetSimplified(CurrentStyleId, part, &track, &channel, &isAlternate);
    return track;
}

int32_t SimpleTrackToChan(int32_t part, int32_t track)
{
    if (!simpleView()) return track;
    if (part == -1) part = selectedPart();
    int32_t channel = -1, isAlternate = 0;
    StyleGetSimplified(CurrentStyleId, part, &track, &channel, &isAlternate);
    return channel;
}

bool IsAlternate(int32_t channel)
{
    if (!simpleView()) return false;
    int32_t track = -1, isAlternate = 0;
    StyleGetSimplified(CurrentStyleId, selectedPart(), &track, &channel, &isAlternate);
    return isAlternate != 0;
}

// --- Channel chase and send ---

void SequencerSetBar(int32_t bar)
{
    zel::guard("Global.SequencerSetBar", [bar] {
        for (int32_t ch = 0; ch < 16; ++ch) {
            CSeqChannel& r = channelRecord(ch);
            // An id of 0 means no event. Clearing first keeps ids of an earlier bar or sequence
            // from surviving if a later step throws.
            r.PatchEventId = r.MsbEventId = r.LsbEventId = r.Events = 0;
            r.ModEventId = r.VolEventId = r.PanEventId = r.ReverbEventId = r.ChorusEventId = 0;
        }
        const int32_t b = bar == 0 ? 1 : bar;
        const int32_t seq = DefinedSeqId();
        zel::chase::sequence() = seq;
        const bool style = zel::isCurrentWindow(zel::WindowCode::StyleEditor);
        int32_t target = 0, partStart = 0, partEnd = 0;
        if (style) {
            const auto part = editedPart();
            if (!part) throw zel::NilObjectException("NilObject");
            // The part's offset counts the bars before it: offset 8 and length 4 give the first
            // tick of bar 9 as the start and that of bar 13, the bar after the part, as the end.
            partStart = SmfBarBeatTickToTicks(seq, part->offset + 1, 1, 0);
            partEnd = SmfBarBeatTickToTicks(seq, part->offset + 1 + part->length, 1, 0);
            target = partStart;
        } else {
            // The chase target is the first tick of the bar after the start bar: bar 5 gives bar
            // 6, and bar 0 counts as 1 and gives bar 2. The largest bar number is used as it is,
            // since adding 1 would overflow.
            target = SmfBarBeatTickToTicks(seq, b < std::numeric_limits<int32_t>::max() ? b + 1 : b, 1, 0);
        }
        // The whole song is chased in one engine pass; the simple view maps its tracks to channels first.
        std::array<int32_t, 16> countMap{}, stateMap{};
        for (int32_t ch = 0; ch < 16; ++ch) {
            // In the simple view the events are counted with the selected part's mapping, but the
            // channel state is mapped with part 0. Elsewhere both maps are the identity.
            countMap[size_t(ch)] = SimpleTrackToChan(-1, ch);
            stateMap[size_t(ch)] = SimpleTrackToChan(0, ch);
        }
        // Outside the style editor the count range is the whole int32_t range, so no tick is left
        // out.
        const int32_t countFrom = style ? partStart : std::numeric_limits<int32_t>::min();
        const int32_t countTo = style ? partEnd : std::numeric_limits<int32_t>::max();
        std::array<int32_t, 16 * 9> chased{};
        SequencerPlayEventId =
            SmfChaseChannels(seq, target, countFrom, countTo, countMap.data(), stateMap.data(), chased.data());
        for (int32_t ch = 0; ch < 16; ++ch) {
            // Nine values for each channel: the event count, the patch id, then seven controller
            // ids. Channel 2 starts at index 18.
            const int32_t* v = &chased[size_t(9 * ch)];
            CSeqChannel& r = channelRecord(ch);
            r.Events = v[0];
            r.PatchEventId = v[1];
            // The order must match the engine's slots 2 to 8, as the loop below assigns by
            // position.
            int32_t* const ids[] = {&r.MsbEventId, &r.LsbEventId,    &r.ModEventId,   &r.VolEventId,
                                    &r.PanEventId, &r.ReverbEventId, &r.ChorusEventId};
            for (size_t k = 0; k < std::size(ids); ++k)
                *ids[k] = v[2 + k];
        }
    });
}

void SequencerSendChannels()
{
    zel::guard("Global.SequencerSendChannels", [] {
        const int32_t seq = zel::isCurrentWindow(zel::WindowCode::StyleEditor) ? CurrentStyleId + 100 : CurrentSeqId;
        struct Step
        {
            int32_t CSeqChannel::*id;
            int32_t status;
            int32_t controller; // -1: bank select only when present; -2: program change
            const int32_t* defaultValue;
            const char* log;
        };
        // The order matters: a MIDI device applies a bank select only with the next program
        // change, so both bank bytes go out before the patch.
        const Step steps[] = {
            {&CSeqChannel::MsbEventId, 176, -1, nullptr, "Invalid eventId in SequencerSendChannels msb"},
            {&CSeqChannel::LsbEventId, 176, -1, nullptr, "Invalid eventId in SequencerSendChannels lsb"},
            {&CSeqChannel::PatchEventId, 192, -2, nullptr, "Invalid eventId in SequencerSendChannels patch"},
            {&CSeqChannel::ModEventId, 176, 1, &ctrlDefault1, "Invalid eventId in SequencerSendChannels mod"},
            {&CSeqChannel::VolEventId, 176, 7, &ctrlDefault7, "Invalid eventId in SequencerSendChannels vol"},
            {&CSeqChannel::PanEventId, 176, 10, &ctrlDefault10, "Invalid eventId in SequencerSendChannels pan"},
            {&CSeqChannel::ReverbEventId, 176, 91, &ctrlDefault91, "Invalid eventId in SequencerSendChannels reverb"},
            {&CSeqChannel::ChorusEventId, 176, 93, &ctrlDefault93, "Invalid eventId in SequencerSendChannels chorus"},
        };
        for (int32_t ch = 0; ch < 16; ++ch) {
            CSeqChannel& r = channelRecord(ch);
            for (const Step& s : steps) {
                // Ids up to 99, with the 0 that SequencerSetBar leaves, count as no event. Then a
                // patch falls back to program 0, a controller to its default, and a bank select is
                // not sent at all.
                if (r.*s.id > 99) {
                    int32_t id = r.*s.id, v1 = 0, v2 = 0, v3 = 0;
                    SmfGetEventDB(seq, &id, &v1, &v2, &v3);
                    if (id == -1) LogLine(1, s.log);
                    // The channel is added to the status byte: a controller for ch 9 goes out as
                    // 176 + 9 = 185.
                    MidiPortSendShort(s.status + ch, v1, v2);
                } else if (s.controller == -2) {
                    MidiPortSendShort(s.status + ch, 0, 0);
                } else if (s.controller >= 0) {
                    MidiPortSendShort(s.status + ch, s.controller, *s.defaultValue);
                }
            }
            // Once per channel, so that other cooperative threads are not held up for the whole
            // round of messages.
            yield();
        }
    });
}

} // namespace GlobalStuff
