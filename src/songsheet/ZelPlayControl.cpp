// Play and stop, the tempo field, and the live dashboard of the song player.

#include "core/NumberText.h"
#include "songsheet/Zel.h"

#include "core/EnginePlayer.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ProgramThread.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "platform/System.h"
#include "playback/NotHeard.h"
#include "playback/Playback.h"
#include "songsheet/CZelPlay.h"

#include <cstdlib>

namespace {

// The longest a new start waits for a follower that is still ending (between two songs of a list, say).
constexpr double kFollowerWaitMicros = 2'000'000.0;

// The number at the start of a text (0 when there is none).
int32_t leadingNumber(const std::string& text)
{
    return zel::num::wholeOf(text);
}

// True when the text holds nothing but blanks and line ends from character `from` (counted in characters) on.
bool onlyBlanksFrom(const std::string& text, int32_t from)
{
    int32_t character = 0;
    for (const char c : text) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && character++ < from) continue;
        if (!starts && character <= from) continue;
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') return false;
    }
    return true;
}

} // namespace

void Zel::btnPlay_Action()
{
    zel::guard("zel.btnPlay", [this] {
        const double now = plat::Microseconds() / 1000.0;
        if (now - GlobalStuff::StopPlayingAndWaitTime < 500) return;
        if (btnPlay.Caption() == "Play") {
            StopFollower();
            btnPlay.Caption("Stop");
            if (PopType.ListIndex() == 1) {
                const std::string chord = lblChord.Text();
                MidiPortPlayChord("", chord.c_str());
                int32_t note = -1, type = 0, bass = -1;
                ChordTextToNumbers(chord.c_str(), &note, &type, &bass);
                if (note >= 0)
                    LiveSetChord(note, type, bass);
                else
                    GlobalStuff::LogLine(1, "zel.btnPlay: \"" + chord +
                                                "\" is no chord; the accompaniment is not started");
                if (auto& play = zel::programThread<CZelPlayUnstructured>();
                    play && play->State() == plat::Thread::NotRunning)
                    play->Run();
                txtSong.SetFocus();
                zel::playback::tellOnceWhenNotHeard();
            } else {
                // The sheet's sequence is the current one while its follower plays it (the follower gives the
                // song back when the play ends); a play that does not start, or fails, gives it back here.
                bool started = false;
                const int32_t seqBefore = GlobalStuff::CurrentSeqId;
                const zel::ScopeExit giveBack([&started, seqBefore] {
                    if (!started) GlobalStuff::CurrentSeqId = seqBefore;
                });
                GlobalStuff::CurrentSeqId = GlobalStuff::kSongSheetSeq;
                CreateSeq();
                if (!GlobalStuff::bStyleMissing) {
                    int32_t fromBar = 0, toBar = 0;
                    ticksFrom = 0;
                    selStart = txtSong.SelStart();
                    selLength = txtSong.SelLength();
                    // The caret where typing the song left it (nothing but blanks after it) plays the whole song.
                    if (selLength == 0 && onlyBlanksFrom(txtSong.Text(), selStart)) selStart = 0;
                    if (selStart > 0 || selLength > 0) FindPlayRange(fromBar, toBar);
                    // A range that starts where the song has ended already plays the song from its first bar.
                    if (fromBar > 0 && SmfBarBeatTickToTicks(GlobalStuff::kSongSheetSeq, fromBar, 1, 0) >=
                                           SmfGetLastTick(GlobalStuff::kSongSheetSeq)) {
                        GlobalStuff::LogLine(1, "zel.btnPlay: nothing to play from bar " + std::to_string(fromBar) +
                                                    "; the song plays from its first bar");
                        fromBar = 0;
                        toBar = 0;
                        ticksFrom = 0;
                    }
                    GlobalStuff::SequencerSetBar(fromBar);
                    GlobalStuff::SequencerSendChannels();
                    SmfPlay(GlobalStuff::kSongSheetSeq, fromBar, toBar, 0, 0, 0, 0);
                    if (auto& play = zel::programThread<CZelPlay>()) {
                        started = true;
                        play->Run();
                    }
                }
                // Nothing plays (no style, the song could not be made): the button says so. A started follower
                // puts it back itself when the song ends, an empty one at once.
                if (!started) btnPlay.Caption("Play");
                SetFocus();
                if (started && zel::player::isPlaying() == 1) zel::playback::tellOnceWhenNotHeard();
            }
        } else {
            StopFollower();
            btnPlay.Caption("Play");
            if (PopType.ListIndex() == 1) {
                prevBar = 0;
                prevBeat = 0;
                txtSong.SetFocus();
            } else {
                SetFocus();
            }
        }
        ShowButtons();
    });
}

void Zel::FindPlayRange(int32_t& fromBar, int32_t& toBar)
{
    int32_t id = 0, tick = 0, status = 0, v1 = 0, v2 = 0, v3 = 0;
    SmfGetNextEvent(GlobalStuff::kSongSheetSeq, &id, &tick, &status, &v1, &v2, &v3);
    while (id >= 100) {
        if (status == -8) {
            if (v1 <= selStart) {
                fromBar = SmfTicksToBars(GlobalStuff::kSongSheetSeq, tick);
                ticksFrom = tick;
            }
            if (toBar == 0 && selLength > 0 && selStart + selLength <= v1 + v2)
                toBar = SmfTicksToBars(GlobalStuff::kSongSheetSeq, tick);
        }
        SmfGetNextEvent(GlobalStuff::kSongSheetSeq, &id, &tick, &status, &v1, &v2, &v3);
        plat::Thread::YieldToNext();
    }
}

void Zel::StopFollower()
{
    bPlayList = false;
    GlobalStuff::StopPlayingAndWait();
    if (!zel::programThread<CZelPlay>()) return;
    CZelPlay& follower = *zel::programThread<CZelPlay>();
    if (follower.State() == plat::Thread::NotRunning || plat::Thread::Current() == &follower) return;
    const double deadline = plat::Microseconds() + kFollowerWaitMicros;
    while (follower.State() != plat::Thread::NotRunning && plat::Microseconds() < deadline) {
        if (zel::player::isPlaying() == 1) zel::player::stopPlaying();
        plat::DoEvents(10);
    }
    if (follower.State() != plat::Thread::NotRunning) {
        GlobalStuff::LogLine(1, "zel.StopFollower: the song follower did not end; it is stopped");
        follower.Kill();
    }
}

bool Zel::txtTempo_KeyDown(const std::string& key)
{
    bool handled = false;
    zel::guard("Zel.txtTempo.KeyDown", [&] {
        if (key.empty() || key[0] != '\r') return;
        if (PopType.ListIndex() == 1)
            txtSong.SetFocus();
        else
            SetFocus();
        handled = true;
    });
    return handled;
}

void Zel::txtTempo_LostFocus()
{
    zel::guard("Zel.txtTempo.LostFocus", [this] {
        const int32_t v = leadingNumber(txtTempo.Text());
        if (v > 250)
            txtTempo.Text("250");
        else if (v < 10)
            txtTempo.Text("10");
        const int32_t tempo = leadingNumber(txtTempo.Text());
        if (PopType.ListIndex() == 0) {
            SmfSetTempo(GlobalStuff::kSongSheetSeq, tempo);
            zel::playback::wakeFollowers();
            SetFocus();
        } else {
            LiveSetTempo(tempo);
            txtSong.SetFocus();
        }
    });
}

void Zel::SetTempo(int32_t change)
{
    int64_t t = int64_t(leadingNumber(txtTempo.Text())) + change;
    if (t < 10) t = 10;
    if (t > 250) t = 250;
    txtTempo.Text(std::to_string(t));
    if (PopType.ListIndex() == 0) {
        SmfSetTempo(GlobalStuff::kSongSheetSeq, int32_t(t));
        zel::playback::wakeFollowers();
        SetFocus();
    } else {
        LiveSetTempo(int32_t(t));
        txtSong.SetFocus();
    }
}

void Zel::SetDashboard()
{
    char part[20] = {};
    char chord[20] = {};
    char voice[512] = {};
    int32_t v[20] = {};
    LiveGetDashboardInfo(part, chord, &v[0], &v[1], voice, &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                         &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]);
    part[sizeof part - 1] = '\0';
    chord[sizeof chord - 1] = '\0';
    lblPart.Text(part);
    lblChord.Text(chord);
}
