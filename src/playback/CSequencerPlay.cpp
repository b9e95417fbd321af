#include "playback/CSequencerPlay.h"

#include "arranger/SeqArranger.h"
#include "channel_view/CSeqChannel.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"
#include "event_list/SeqEventList.h"
#include "karaoke/SeqKaraoke.h"
#include "live_view/Live.h"
#include "piano_roll/SeqRoll.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Window.h"
#include "core/EnginePlayer.h"
#include "playback/EngineViews.h"
#include "playback/Playback.h"
#include "sequencer/Sequencer.h"
#include "staff/SeqStaff.h"

#include <cstdlib>
#include <cstring>

namespace {

// The window while it is open; nullptr otherwise (a closed window is never made again here).
template <class W> W* openWindow(bool openFlag)
{
    return openFlag ? W::existing() : nullptr;
}

bool isFront(plat::Window* w)
{
    return w && plat::Window::front() == w;
}

const plat::Color kBlack = plat::RGB(0, 0, 0);

} // namespace

CSequencerPlay::~CSequencerPlay()
{
    Kill();
}

void CSequencerPlay::Event_Run()
{
    using namespace GlobalStuff;
    timeBuffer_.fill(0);
    for (;;) {
        Suspend();
        plat::DoEvents(1);
        if (bClosing) return;
        ++WakeUps;
        bSequencerPlaying = true;
        {
            // Whatever ends the passes (an error, the thread's end), the flag that StopPlayingAndWait waits
            // for falls.
            zel::ScopeExit clear([] { bSequencerPlaying = false; });
            try {
                do
                    PlayPass();
                while (bPlaylistPlaying);
            } catch (const plat::ThreadKilled&) {
                throw;
            } catch (const std::exception& e) {
                LogLine(1, std::string("CSequencerPlay: the play display stopped after an error: ") + e.what());
                bPlaylistPlaying = false;
            } catch (...) {
                LogLine(1, "CSequencerPlay: the play display stopped after an error");
                bPlaylistPlaying = false;
            }
        }
        DisplayMessageIfAny();
        ++MessagesShown;
        plat::Thread::YieldToNext();
    }
}

void CSequencerPlay::clearPlayMemories()
{
    lastTimeText_.clear();
    lastBeat_ = 0;
    lastBar_ = 0;
    pendingTick_ = pendingStatus_ = pendingData1_ = pendingData2_ = pendingData3_ = 0;
    pendingId_ = GlobalStuff::SequencerPlayEventId;
}

void CSequencerPlay::PlayPass()
{
    using namespace GlobalStuff;
    ++PlayPasses;
    clearPlayMemories();
    if (SeqKaraoke* k = openWindow<SeqKaraoke>(OpenWindowKaraoke)) {
        for (int32_t i = 0; i < k->RecordedKaraokeCount && i < int32_t(k->RecordedKaraoke.size()); ++i)
            k->RecordedKaraoke[size_t(i)].reset();
        k->RecordedKaraokeCount = 0;
        bSkipLine = false;
    }
    while (zel::player::isPlaying() == 1 || bPaused) {
        PollStep();
        plat::DoEvents(kPollPauseMs);
    }
    EndOfPlaybackReset();
    plat::Thread::YieldToNext();
}

void CSequencerPlay::PollStep()
{
    using namespace GlobalStuff;
    ++PollSteps;
    Sequencer* seq = openWindow<Sequencer>(OpenWindowSequencer);
    SeqKaraoke* karaoke = openWindow<SeqKaraoke>(OpenWindowKaraoke);
    if (isFront(seq) || isFront(karaoke)) plat::DoEvents(1);
    seq = openWindow<Sequencer>(OpenWindowSequencer);
    karaoke = openWindow<SeqKaraoke>(OpenWindowKaraoke);

    playTick_ = int32_t(double(GetSeqPlayTime()) / 1000.0);
    timeBuffer_.fill(0);
    SmfGetTimeA(CurrentSeqId, playTick_, timeBuffer_.data());
    timeBuffer_.back() = 0;
    const size_t length = std::strlen(timeBuffer_.data());
    timeText_ = length > 5 ? std::string(timeBuffer_.data(), length - 5) : std::string();

    if (timeText_ != lastTimeText_) {
        if (seq) {
            seq->lblTimeList.Text(timeText_);
            savedBarScroll_ = seq->BarViewScrollBar.Value();
        }
        lastTimeText_ = timeText_;
        Live* live = Live::existing();
        if (isFront(live)) UpdateBeatLamps(timeText_);
    }

    playbar = SmfTicksToBars(CurrentSeqId, playTick_);

    if (seq) {
        followBarGrid();
        followChannelEvents(playTick_);
    }
    if (playbar != lastBar_) markBar();

    if (openWindow<SeqStaff>(OpenWindowStaff)) {
        int32_t kind = 0, a = 0, b = 0;
        zel::views::staffGetLiveDisplay(kind, a, b);
        StaffLiveDisplay(kind, a, b);
    }
    if (openWindow<SeqEventList>(OpenWindowEventList)) EventListLiveDisplay();
    if (openWindow<SeqRoll>(OpenWindowRoll)) RollLiveDisplay();
    karaoke = openWindow<SeqKaraoke>(OpenWindowKaraoke);
    if (karaoke && !bPaused) karaoke->Karaoke.LiveDisplay(playTick_);
    Live* live = Live::existing();
    if (isFront(live) && liveFileType == 2) live->Karaoke.LiveDisplay(playTick_);
}

void CSequencerPlay::UpdateBeatLamps(const std::string& timeText)
{
    Live* live = Live::existing();
    if (!live || live->LyricsIsFullSize) return;
    const std::string tail = timeText.size() >= 2 ? timeText.substr(timeText.size() - 2) : timeText;
    const int32_t beat = int32_t(std::strtol(tail.c_str(), nullptr, 10));
    if (beat == lastBeat_) return;
    lastBeat_ = beat;
    if (beat > 4) return;
    for (int i = 1; i <= 4; ++i) {
        plat::OvalShape* lamp = live->BeatDisplay(i);
        if (!lamp) continue;
        if (i == beat)
            lamp->FillColor(i == 1 ? plat::RGB(255, 0, 0) : plat::RGB(0, 255, 0));
        else if (lamp->FillColor() != kBlack)
            lamp->FillColor(kBlack);
    }
}

void CSequencerPlay::followBarGrid()
{
    using namespace GlobalStuff;
    Sequencer* s = openWindow<Sequencer>(OpenWindowSequencer);
    if (!s) return;
    if (s->BarViewNumberOfBars > 0 && s->BarViewFirstBar + s->BarViewNumberOfBars <= playbar) {
        s->BarViewFirstBar += s->BarViewNumberOfBars;
        if (s->BarViewScrollBar.Maximum() < s->BarViewFirstBar) s->BarViewScrollBar.Maximum(s->BarViewFirstBar);
        s->BarViewScrollBar.Value(s->BarViewFirstBar);
        lastBar_ = 0;
    }
    if (playbar >= 1 && playbar < s->BarViewFirstBar) {
        s->BarViewFirstBar = playbar;
        s->BarViewScrollBar.Value(playbar);
        lastBar_ = 0;
    }
}

void CSequencerPlay::markBar()
{
    using namespace GlobalStuff;
    if (Sequencer* s = openWindow<Sequencer>(OpenWindowSequencer)) {
        plat::Graphics& g = s->BarView.Graphics();
        if (lastBar_ > 0) s->BarViewDrawBarNumber(g, lastBar_ - s->BarViewFirstBar, false);
        if (playbar > 0) s->BarViewDrawBarNumber(g, playbar - s->BarViewFirstBar, true);
    }
    if (openWindow<SeqArranger>(OpenWindowArranger)) ArrangerLiveDisplay(playbar);
    if (SeqKaraoke* k = openWindow<SeqKaraoke>(OpenWindowKaraoke)) k->lblBar.Text(std::to_string(playbar));
    lastBar_ = playbar;
}

void CSequencerPlay::followChannelEvents(int32_t playTick)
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
    while (OpenWindowSequencer && SequencerPlayEventId >= 100 && pendingTick_ <= playTick) {
        applyEvent(SequencerPlayEventId, pendingStatus_, pendingData1_, pendingData2_);
        int32_t id = SequencerPlayEventId;
        SmfGetNextEvent(CurrentSeqId, &id, &pendingTick_, &pendingStatus_, &pendingData1_, &pendingData2_,
                        &pendingData3_);
        SequencerPlayEventId = id;
        pendingId_ = id;
        plat::Thread::YieldToNext();
        resync();
    }
}

void CSequencerPlay::applyEvent(int32_t id, int32_t status, int32_t data1, int32_t data2)
{
    using namespace GlobalStuff;
    Sequencer* s = openWindow<Sequencer>(OpenWindowSequencer);
    if (!s || status < 128 || status > 207) return;
    const int32_t ch = status % 16;
    CSeqChannel& r = zel::deref(SeqChannel.at(size_t(ch)).get());
    if (status >= 192) {
        r.PatchEventId = id;
        s->SeqView.DrawInstrument(ch, true);
    } else if (status >= 176) {
        int32_t column = -1;
        switch (data1) {
        case 0:
            r.MsbEventId = id;
            break;
        case 32:
            r.LsbEventId = id;
            break;
        case 1:
            r.ModEventId = id;
            column = 17;
            break;
        case 7:
            r.VolEventId = id;
            column = 18;
            break;
        case 10:
            r.PanEventId = id;
            column = 19;
            break;
        case 91:
            r.ReverbEventId = id;
            column = 20;
            break;
        case 93:
            r.ChorusEventId = id;
            column = 21;
            break;
        default:
            return;
        }
        if (column < 0)
            s->SeqView.DrawInstrument(ch, true);
        else
            s->SeqView.DrawElement(11 * ch + column, false, true);
    } else if (status < 160 && ch == PianoChannel) {
        const int32_t key = data1 - 21;
        if (key < 0 || key > 87) return;
        s->DrawKey(key, status >= 144 && data2 > 0);
    }
}

void CSequencerPlay::EndOfPlaybackReset()
{
    using namespace GlobalStuff;
    if (SequencerRecording) {
        if (SequencerRecordedEvents == 1) SmfKeepRecording(CurrentSeqId);
        SequencerRecording = false;
        if (Sequencer* s = Sequencer::existing()) s->BarView.Refresh(true);
    }
    if (Sequencer* s = openWindow<Sequencer>(OpenWindowSequencer)) {
        if (playbar > 0) s->BarViewDrawBarNumber(s->BarView.Graphics(), playbar - s->BarViewFirstBar, false);
        s->lblTimeList.Text("");
        s->btnPlay.Caption("Play");
        s->DisplayTempoAndTimesig();
        s->PianoClear();
        if (openWindow<Sequencer>(OpenWindowSequencer) == s) {
            s->BarViewScrollBar.Value(savedBarScroll_);
            playbar = 0;
            s->SeqView.Refresh(true);
        }
    }
    playbar = 0;
    if (SeqEventList* e = openWindow<SeqEventList>(OpenWindowEventList)) e->btnPlay.Caption("Play");
    if (SeqStaff* st = openWindow<SeqStaff>(OpenWindowStaff)) {
        st->Staff.Refresh(true);
        st->btnPlay.Caption("Play");
    }
    if (SeqRoll* r = openWindow<SeqRoll>(OpenWindowRoll)) {
        r->Roll.Refresh(true);
        r->btnPlay.Caption("Play");
    }
    if (SeqArranger* a = openWindow<SeqArranger>(OpenWindowArranger)) {
        a->Refresh(true);
        a->btnPlay.Caption("Play");
    }
    if (openWindow<SeqKaraoke>(OpenWindowKaraoke)) {
        KaraokeFinish();
        if (!bPlaylistPlaying) {
            if (SeqKaraoke* k = openWindow<SeqKaraoke>(OpenWindowKaraoke)) {
                k->btnPlay.Caption("Play");
                k->btnPlayList.Caption("Play");
                k->btnPause.Caption("Pause");
            }
        }
    }
    Live* live = Live::existing();
    if (isFront(live) && liveFileType == 2) {
        live->Karaoke.Offset = 0;
        live->Karaoke.CurrentText = -1;
        live->Karaoke.CurrentPicture = -1;
        live->Karaoke.Refresh1();
    }
    if (isFront(live)) {
        for (int i = 1; i <= 4; ++i) {
            if (Live* l = Live::existing())
                if (plat::OvalShape* lamp = l->BeatDisplay(i)) lamp->FillColor(kBlack);
            plat::Thread::YieldToNext();
        }
    }
}

void CSequencerPlay::StaffLiveDisplay(int32_t kind, int32_t objectIndex, int32_t bar)
{
    zel::guard("CSequencerPlay.StaffLiveDisplay", [&] {
        SeqStaff* w = openWindow<SeqStaff>(GlobalStuff::OpenWindowStaff);
        if (!w) return;
        if (kind == 1) {
            std::array<char, 512> text{};
            int32_t type = 0, x = 0, y = 0, width = 0, height = 0, number = 0, v1 = 0, v2 = 0, v3 = 0;
            if (!zel::views::staffGetDrawObject(objectIndex, type, x, y, width, height, number, text.data(), v1, v2,
                                                v3))
                return;
            text.back() = 0;
            w->Staff.DrawObject(w->Staff.Graphics(), type, x + w->Staff.LeftMargin, y + w->Staff.TopMargin, width,
                                height, number, text.data(), v1, v2, v3, true);
        } else if (kind == 3) {
            w->StaffXScrollBar.Value(bar);
            w->Staff.Refresh(true);
        }
    });
}

void CSequencerPlay::EventListLiveDisplay()
{
    zel::guard("CSequencerPlay.EventListLiveDisplay", [] {
        static int32_t prevRow = -1;
        SeqEventList* w = openWindow<SeqEventList>(GlobalStuff::OpenWindowEventList);
        if (!w) return;
        EventList& list = w->EventList;
        const int32_t row = zel::views::eventListGetLiveDisplay();
        if (row != prevRow && row >= 0) {
            list.CursorRow = row;
            if (prevRow >= 0 && prevRow < list.NumberOfRows) list.DrawRow(prevRow);
            if (row < list.NumberOfRows) list.DrawRow(row);
            prevRow = row;
        }
        // A row that is none (negative) never turns the page, also while the list has no rows.
        if (row >= 0 && row >= list.NumberOfRows - 1) {
            list.CursorRow = 0;
            prevRow = -1;
            w->EventListScrollBar.Value(w->EventListScrollBar.Value() + w->EventListScrollBar.PageStep());
        }
    });
}

void CSequencerPlay::RollLiveDisplay()
{
    zel::guard("CSequencerPlay.RollLiveDisplay", [] {
        SeqRoll* w = openWindow<SeqRoll>(GlobalStuff::OpenWindowRoll);
        if (!w) return;
        int32_t kind = 0, noteIndex = 0;
        zel::views::rollGetLiveDisplay(kind, noteIndex);
        if (kind == 1) {
            int32_t left = 0, top = 0, width = 0, height = 0, eventId = 0;
            if (!zel::views::rollGetNote(noteIndex, left, top, width, height, eventId)) return;
            plat::Graphics& g = w->Roll.Graphics();
            g.ForeColor(plat::RGB(255, 0, 0));
            g.FillRect(left, top, width, height);
            g.ForeColor(plat::RGB(0, 0, 0));
            g.DrawRect(left, top, width, height);
        } else if (kind == 3) {
            w->XScrollBar.Value(w->XScrollBar.Value() + w->XScrollBar.PageStep());
        }
    });
}

void CSequencerPlay::ArrangerLiveDisplay(int32_t bar)
{
    zel::guard("CSequencerPlay.ArrangerLiveDisplay", [bar] {
        static int32_t prevBar = 0;
        SeqArranger* w = openWindow<SeqArranger>(GlobalStuff::OpenWindowArranger);
        if (!w) return;
        if (prevBar - w->firstbar >= 0) w->DrawElement(w->ArrangerCanvas.Graphics(), prevBar - w->firstbar, false);
        if (bar >= w->firstbar + w->numberOfBars) w->YScrollBar.Value(w->YScrollBar.Value() + w->YScrollBar.PageStep());
        w->DrawElement(w->ArrangerCanvas.Graphics(), bar - w->firstbar, true);
        prevBar = bar;
    });
}

void CSequencerPlay::KaraokeFinish()
{
    zel::guard("CSequencerPlay.KaraokeFinish", [this] {
        using namespace GlobalStuff;
        SeqKaraoke* k = openWindow<SeqKaraoke>(OpenWindowKaraoke);
        if (!k || !isFront(k)) return;
        if (k->RecordedKaraokeCount > 0) {
            SmfBatchMut(CurrentSeqId, "Karaoke recording");
            for (int32_t i = 0; i < k->RecordedKaraokeCount && i < int32_t(k->RecordedKaraoke.size()); ++i) {
                const CKaraokeText* t = k->RecordedKaraoke[size_t(i)].get();
                if (!t) continue;
                if (!t->Text.empty()) SmfAddEventNoPointer(CurrentSeqId, t->Ticks, 5, 0, 0, 0, t->Text.c_str());
                std::string chord = t->Chord;
                while (!chord.empty() && chord.back() == ' ')
                    chord.pop_back();
                if (!chord.empty()) SmfAddEventNoPointer(CurrentSeqId, t->Ticks, -2, 0, 0, 0, chord.c_str());
            }
            SmfBatchMut(CurrentSeqId, "Karaoke recording");
            k->RecordedKaraokeCount = 0;
        }
        Karaoke& display = k->Karaoke;
        display.Offset = 0;
        display.CurrentText = -1;
        display.CurrentPicture = -1;
        display.CurrentTicks = 0;
        display.bIsDirty = true;
        display.InitKaraokeText(true, k->bPlayList);
        display.Refresh1();
        if (!bPlaylistPlaying) return;
        const int next = k->PlayList.ListIndex() + 1;
        if (next <= 0 || next >= k->PlayList.ListCount() || k->PlayList.List(next).empty()) {
            bPlaylistPlaying = false;
            return;
        }
        const int64_t start = zel::playback::nowMs();
        while (zel::playback::nowMs() - start < int64_t(KaraokeSongDelay) * 1000) {
            plat::DoEvents(10);
            if (!bPlaylistPlaying || bClosing || !openWindow<SeqKaraoke>(OpenWindowKaraoke)) return;
        }
        k->PlayList.SetListIndexNoAction(next);
        k->StartPlaylistFile();
    });
}
