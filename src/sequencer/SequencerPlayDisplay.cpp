// The sequencer window while a song plays: its play button, the options a play takes from it, and the live
// display of the play position (time, bar grid, channel knobs, piano).
#include "sequencer/Sequencer.h"

#include "core/CSeqChannel.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "platform/Graphics.h"
#include "platform/Thread.h"

void Sequencer::ShowPlayButton(bool playing)
{
    btnPlay.Caption(playing ? "Stop" : "Play");
}

bool Sequencer::TakePlayOptions(zel::PlayOptions& options)
{
    options.metronome = chkMetronome.Value() ? 1 : 0;
    if (chkRecord.Value()) {
        options.record = true;
        options.inputChannel = popChannelDirection.ListIndex() + 1;
    }
    return true;
}

void Sequencer::PlayPassStarting()
{
    pendingTick_ = pendingStatus_ = pendingData1_ = pendingData2_ = pendingData3_ = 0;
    pendingId_ = GlobalStuff::SequencerPlayEventId;
}

void Sequencer::LiveDisplayStep(zel::PlayStep& step)
{
    if (step.timeChanged) {
        lblTimeList.Text(step.timeText);
        savedBarScroll_ = BarViewScrollBar.Value();
    }
    followBarGrid(step);
    followChannelEvents(step.tick);
}

void Sequencer::LiveDisplayBar(const zel::PlayStep& step)
{
    plat::Graphics& g = BarView.Graphics();
    if (step.lastBar > 0) BarViewDrawBarNumber(g, step.lastBar - BarViewFirstBar, false);
    if (step.bar > 0) BarViewDrawBarNumber(g, step.bar - BarViewFirstBar, true);
}

std::optional<int32_t> Sequencer::NextLiveDisplayTick(const zel::PlayStep& step)
{
    using namespace GlobalStuff;
    // The time text changes at the next beat and the bar grid at the next bar; the knobs and the piano at the
    // first event ahead that they show. Events they do not show are passed over, up to the next beat.
    const int32_t beat = step.nextBeatTick;
    if (beat <= step.tick) return std::nullopt;
    // A chase moved the walk: it starts again at the next step.
    if (SequencerPlayEventId != pendingId_) return std::nullopt;
    if (SequencerPlayEventId < 100) return beat;
    int32_t id = SequencerPlayEventId, tick = pendingTick_, status = pendingStatus_, data1 = pendingData1_;
    int32_t data2 = 0, data3 = 0;
    // A bound on the look-ahead: a beat crowded with events it does not show is walked at the next step.
    constexpr int kMostLooked = 256;
    for (int looked = 0; tick < beat; ++looked) {
        if (looked == kMostLooked || showsPlayedEvent(status, data1)) return tick;
        SmfGetNextEvent(CurrentSeqId, &id, &tick, &status, &data1, &data2, &data3);
        if (id < 100) return beat;
    }
    return beat;
}

void Sequencer::followBarGrid(zel::PlayStep& step)
{
    if (BarViewNumberOfBars > 0 && BarViewFirstBar + BarViewNumberOfBars <= step.bar) {
        BarViewFirstBar += BarViewNumberOfBars;
        if (BarViewScrollBar.Maximum() < BarViewFirstBar) BarViewScrollBar.Maximum(BarViewFirstBar);
        BarViewScrollBar.Value(BarViewFirstBar);
        step.lastBar = 0;
    }
    if (step.bar >= 1 && step.bar < BarViewFirstBar) {
        BarViewFirstBar = step.bar;
        BarViewScrollBar.Value(step.bar);
        step.lastBar = 0;
    }
}

void Sequencer::followChannelEvents(int32_t playTick)
{
    using namespace GlobalStuff;
    // A chase that moved the walk position leaves the pending data to another event: go on after the
    // chased position with nothing pending.
    auto resync = [this] {
        if (SequencerPlayEventId != pendingId_) {
            pendingTick_ = pendingStatus_ = pendingData1_ = pendingData2_ = pendingData3_ = 0;
            pendingId_ = SequencerPlayEventId;
        }
    };
    resync();
    while (OpenWindowSequencer && existing() == this && SequencerPlayEventId >= 100 && pendingTick_ <= playTick) {
        showPlayedEvent(SequencerPlayEventId, pendingStatus_, pendingData1_, pendingData2_);
        int32_t id = SequencerPlayEventId;
        SmfGetNextEvent(CurrentSeqId, &id, &pendingTick_, &pendingStatus_, &pendingData1_, &pendingData2_,
                        &pendingData3_);
        SequencerPlayEventId = id;
        pendingId_ = id;
        plat::Thread::YieldToNext();
        resync();
    }
}

bool Sequencer::showsPlayedEvent(int32_t status, int32_t data1)
{
    if (status < 128 || status > 207) return false;
    if (status >= 192) return true;
    if (status >= 176) return CSeqChannel{}.ControllerEventId(data1) != nullptr;
    return status < 160 && status % 16 == GlobalStuff::PianoChannel && data1 >= 21 && data1 - 21 <= 87;
}

void Sequencer::showPlayedEvent(int32_t id, int32_t status, int32_t data1, int32_t data2)
{
    using namespace GlobalStuff;
    if (!showsPlayedEvent(status, data1)) return;
    const int32_t ch = status % 16;
    CSeqChannel& r = zel::deref(SeqChannel.at(size_t(ch)).get());
    if (status >= 192) {
        r.PatchEventId = id;
        SeqView.DrawInstrument(ch, true);
    } else if (status >= 176) {
        int32_t* slot = r.ControllerEventId(data1);
        if (!slot) return;
        *slot = id;
        // The knob columns of controllers 1, 7, 10, 91 and 93; bank selects redraw the instrument.
        const int32_t column = data1 == 1    ? 17
                               : data1 == 7  ? 18
                               : data1 == 10 ? 19
                               : data1 == 91 ? 20
                               : data1 == 93 ? 21
                                             : -1;
        if (column < 0)
            SeqView.DrawInstrument(ch, true);
        else
            SeqView.DrawElement(11 * ch + column, false, true);
    } else if (status < 160 && ch == PianoChannel) {
        const int32_t key = data1 - 21;
        if (key < 0 || key > 87) return;
        DrawKey(key, status >= 144 && data2 > 0);
    }
}

void Sequencer::EndOfPlaybackReset(bool recordingEnded)
{
    using namespace GlobalStuff;
    if (recordingEnded) BarView.Refresh(true);
    if (!OpenWindowSequencer) return;
    if (playbar > 0) BarViewDrawBarNumber(BarView.Graphics(), playbar - BarViewFirstBar, false);
    lblTimeList.Text("");
    btnPlay.Caption("Play");
    DisplayTempoAndTimesig();
    PianoClear();
    if (OpenWindowSequencer && existing() == this) {
        BarViewScrollBar.Value(savedBarScroll_);
        playbar = 0;
        SeqView.Refresh(true);
    }
}
