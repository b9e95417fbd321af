// The live window's dashboard, its panel switches and the live action thread.
#include "live_view/Live.h"

#include <chrono>

#include "core/EnginePlayer.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "playback/CSequencerPlay.h"
#include "playback/NotHeard.h"
#include "playback/Playback.h"

#include <algorithm>
#include <array>
#include <chrono>

std::array<plat::StaticText*, 25> Live::dashboardFields()
{
    return {&StyleName1, &VoiceName1, &PartName1,  &ChordName1,    &TempoValue1, &Transposition1, &Drums1,
            &Bass1,      &Other1,     &LeftHand1,  &Accomp1,       &RightHand1,  &StyleName,      &VoiceName,
            &PartName,   &ChordName,  &TempoValue, &Transposition, &Drums,       &Bass,           &Other,
            &LeftHand,   &Accomp,     &RightHand,  &Variety};
}

void Live::paintDashboard(plat::Graphics& g)
{
    g.ForeColor(Dashboard.FillColor());
    g.FillRect(0, 0, g.Width(), g.Height());
    for (plat::StaticText* label : dashboardFields()) {
        const int x0 = label->Left() - DashBoard3.Left();
        const int y0 = label->Top() + 1000 - DashBoard3.Top();
        g.FillRect(x0, y0, label->Width() + 2, label->Height());
    }
    for (plat::StaticText* label : dashboardFields()) {
        g.ForeColor(label->TextColor());
        g.TextFont(label->TextFont());
        g.TextSize(label->TextSize());
        g.Bold(label->Bold());
        const std::string text = label->Text();
        // The variety line, longer than its box in a wide font, gets smaller until it fits the box.
        if (label == &Variety)
            for (int size = label->TextSize(); size > 1 && g.StringWidth(text) > label->Width();)
                g.TextSize(--size);
        int x = label->Left() - DashBoard3.Left();
        if (label->TextAlign() == 2) x = int(label->Left() + label->Width() - DashBoard3.Left() - g.StringWidth(text));
        const int y = label->Top() + 1000 - DashBoard3.Top() + label->TextSize() + 2;
        g.DrawString(text, x, y);
    }
}

std::string Live::dashboardState()
{
    std::string key = std::to_string(Dashboard.FillColor().rgb()) + ' ' + std::to_string(DashBoard3.Left()) + ' ' +
                      std::to_string(DashBoard3.Top());
    for (plat::StaticText* label : dashboardFields()) {
        for (const int v : {int(label->TextColor().rgb()), label->TextSize(), int(label->Bold()), label->Left(),
                            label->Top(), label->Width(), label->Height(), label->TextAlign()})
            (key += ' ') += std::to_string(v);
        for (const std::string& text : {label->TextFont(), label->Text()})
            ((key += ' ') += std::to_string(text.size()) + ':') += text;
    }
    return key;
}

void Live::ShowDashboardValue(plat::StaticText& label, const std::string& text)
{
    zel::guard("Live.ShowDashboardValue", [&] {
        if (label.Top() > 0) label.Top(label.Top() - 1000);
        if (label.Text() != text) label.Text(text);
    });
}

void Live::ShowDashboardValues()
{
    zel::guard("Live.ShowDashboardValues", [&] {
        for (plat::StaticText* label : dashboardFields())
            ShowDashboardValue(*label, label->Text());
        DashBoard3.Refresh(false);
    });
}

void Live::DisplayLiveWindow()
{
    using namespace GlobalStuff;
    zel::guard("Live.DisplayLiveWindow", [&] {
        std::array<char, 20> part{}, chord{};
        std::array<char, 512> voiceName{};
        int32_t tempo = 0, tempoHigh = 0, transposition = 0, drumsMuted = 0, drumsVol = 0, bassMuted = 0, bassVol = 0,
                otherMuted = 0, otherVol = 0, accompVol = 0, leftMuted = 0, leftVol = 0, rightVol = 0, fullSize = -1,
                page = 0, unused = 0, paused = 0, varVelocity = 0, varPitch = 0, varBass = 0;
        LiveGetDashboardInfo(part.data(), chord.data(), &tempo, &tempoHigh, voiceName.data(), &transposition,
                             &drumsMuted, &drumsVol, &bassMuted, &bassVol, &otherMuted, &otherVol, &accompVol,
                             &leftMuted, &leftVol, &rightVol, &fullSize, &page, &unused, &paused, &varVelocity,
                             &varPitch, &varBass);
        part.back() = chord.back() = voiceName.back() = '\0';
        const auto onOff = [](int32_t muted, int32_t value) {
            return muted == 1 ? std::string("Off") : std::to_string(value);
        };
        ShowDashboardValue(Drums, onOff(drumsMuted, drumsVol));
        ShowDashboardValue(Bass, onOff(bassMuted, bassVol));
        ShowDashboardValue(Other, onOff(otherMuted, otherVol));
        ShowDashboardValue(LeftHand, onOff(leftMuted, leftVol));
        ShowDashboardValue(Accomp, std::to_string(accompVol));
        if (liveFileType == 0) {
            ShowDashboardValue(StyleName1, "Style:");
            if (paused == 1) {
                ShowDashboardValue(StyleName, "Paused...");
            } else if (!OpenedStyleFile) {
                Title("Live - Untitled.sty");
                ShowDashboardValue(StyleName, "Untitled.sty");
            } else {
                Title("Live - " + OpenedStyleFile->Name());
                ShowDashboardValue(StyleName, OpenedStyleFile->Name());
            }
            ShowDashboardValue(PartName, part.data());
            ShowDashboardValue(ChordName, chord.data());
        } else {
            if (liveFileType == 1 || liveFileType == 2) {
                ShowDashboardValue(StyleName1, liveFileType == 1 ? "Mid:" : "Kar:");
                if (paused == 1)
                    ShowDashboardValue(StyleName, "Paused...");
                else if (OpenedMidiFile)
                    ShowDashboardValue(StyleName, OpenedMidiFile->Name());
            }
            ShowDashboardValue(PartName, "-");
            ShowDashboardValue(ChordName, "-");
        }
        TempoValue.TextColor(tempoHigh == 1 ? plat::RGB(0xFF, 0, 0) : plat::RGB(0x00, 0x33, 0x66));
        ShowDashboardValue(TempoValue, std::to_string(tempo));
        ShowDashboardValue(VoiceName, voiceName.data());
        ShowDashboardValue(Transposition, std::to_string(transposition));
        ShowDashboardValue(RightHand, std::to_string(rightVol));
        ShowDashboardValue(Variety, "Variety: velocity=" + std::to_string(varVelocity) +
                                        " pitch=" + std::to_string(varPitch) + " bass=" + std::to_string(varBass));
        DashBoard3.RefreshIfChanged(false);
        if (fullSize == 1 && !LyricsIsFullSize)
            LyricsFullSize(true);
        else if (fullSize == 0 && LyricsIsFullSize)
            LyricsFullSize(false);
        Lyrics.TextSize(TextSize);
        LyricsIsKaraoke = false;
        if (page != 0) {
            // A page is the lines shown, from the line at the field's top to the one at its bottom (at least 8).
            const int top = Lyrics.LineNumAtCharPos(Lyrics.CharPosAtXY(0, 1));
            const int bottom = Lyrics.LineNumAtCharPos(Lyrics.CharPosAtXY(0, Lyrics.Height()));
            const int pageLines = std::max(8, bottom - top);
            Lyrics.ScrollPosition(std::max(0, page == 1 ? top + pageLines - 1 : top - pageLines + 1));
        }
        SetFocus();
    });
}

void Live::RefreshCheckButtons()
{
    zel::guard("Live.RefreshCheckButtons", [&] {
        optLyricsViewer.Refresh();
        optStyleBrowser.Refresh();
        chkRecord.Refresh();
    });
}

void Live::optLyricsViewer_Action()
{
    zel::guard("Live.optLyricsViewer.Action", [&] {
        const bool karaoke = GlobalStuff::liveFileType == 2;
        if (karaoke) karaokeUpToDate();
        Karaoke.Visible(karaoke);
        Lyrics.Visible(!karaoke);
        ListStyles.Visible(false);
        ListHeading.Visible(false);
        RefreshCheckButtons();
    });
}

void Live::optStyleBrowser_Action()
{
    zel::guard("Live.optStyleBrowser.Action", [&] {
        Lyrics.Visible(false);
        Karaoke.Visible(false);
        ListStyles.Visible(true);
        ListHeading.Visible(true);
        RefreshCheckButtons();
    });
}

void CLiveAction::Event_Run()
{
    for (;;) {
        if (!Pass()) return;
        Sleep(PauseAfterPass(std::chrono::steady_clock::now()));
    }
}

int CLiveAction::PauseAfterPass(std::chrono::steady_clock::time_point now)
{
    // Close polling while the window follows a play, the accompaniment moves or the MIDI input was just used,
    // else a rest that a key of the window cuts short (Wake). A dashboard refresh alone (a style loaded) is no
    // sign that more follows.
    if (beat_ != lastSeenBeat_ || note_ > 0) lastActivity_ = now;
    lastSeenBeat_ = beat_;
    const bool active = zel::isCurrentWindow(zel::WindowCode::Live) &&
                        (zel::player::isPlaying() == 1 || now - lastActivity_ < kActiveFor);
    return active || wakePending_ ? kActiveMs : kRestMs;
}

void CLiveAction::Wake()
{
    wakePending_ = true;
    if (State() == Sleeping) Resume();
}

bool CLiveAction::Pass()
{
    using namespace GlobalStuff;
    if (bClosing || !OpenWindowLive) {
        errors_.Flush();
        return false;
    }
    ++Passes;
    // A failing pass does not end the thread: the next pass runs; an error that repeats is counted, not logged again.
    errors_.Run([&] {
        // Called from outside the thread (a test), the pass lets the pending events run; the thread waits in
        // its loop.
        if (!plat::isInCooperativeThread()) plat::Application::DoEvents(1);
        // What rings from here on asks for another pass; a message shown may have more behind it.
        wakePending_ = false;
        if (DisplayMessageIfAny()) wakePending_ = true;
        if (!zel::isCurrentWindow(zel::WindowCode::Live)) return;
        Live* live = Live::existing();
        if (!live) return;
        LiveGetActions(&beat_, &refresh_, &resume_, &note_, &released_);
        // A play begun since the last pass (a key of the window, the MIDI keyboard's chord, the remote app): a
        // synthesizer nobody hears is told once.
        const bool plays = zel::player::isPlaying() == 1;
        if (plays && !played_) zel::playback::tellOnceWhenNotHeard();
        played_ = plays;
        CSequencerPlay* play = zel::playback::sequencerPlay();
        // The playback-display thread drives the lamps while it follows a song.
        const bool followed =
            play && play->State() != plat::Thread::Suspended && play->State() != plat::Thread::NotRunning;
        if (beat_ != lastBeat_ && !followed && !live->LyricsIsFullSize) {
            lastBeat_ = beat_;
            if (beat_ <= 4) {
                for (int i = 1; i <= 4; ++i) {
                    plat::OvalShape* lamp = live->BeatDisplay(i);
                    if (!lamp) continue;
                    if (i == beat_)
                        lamp->FillColor(i == 1 ? plat::RGB(255, 0, 0) : plat::RGB(0, 255, 0));
                    else if (lamp->FillColor() != plat::RGB(0, 0, 0))
                        lamp->FillColor(plat::RGB(0, 0, 0));
                }
            }
        }
        if (resume_ == 1) zel::playback::wakeSequencerPlay();
        // MIDI note 37 is key 1, and so on up to key 77; note 36 and below press nothing.
        if (note_ > 36 && note_ - 36 <= 77)
            live->ProcessKey(0, note_ - 36, released_);
        else if (note_ - 36 > 77)
            LogLine(1, "CliveAction: MIDI note " + std::to_string(note_) + " reaches no live key");
        if (refresh_ == 1 && zel::isCurrentWindow(zel::WindowCode::Live)) live->DisplayLiveWindow();
    });
    return true;
}
