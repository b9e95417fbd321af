#include "fourth_edition/CVorPlay.h"

#include "fourth_edition/VortelPhone.h"

#include "core/PlayStop.h"
#include "engine/tqseq.h"
#include "playback/Playback.h"

#include "platform/Application.h"

#include <array>
#include <string>

namespace {

// The played part is marked by style alone: the text cursor and selection stay the user's, who may be typing.
void vorPlayPlain(VortelPhone& w)
{
    plat::EditField& f = w.txtChordsSequence;
    f.SetBoldRange(0, f.Length(), false);
}

} // namespace

bool CVorPlay::FollowStep(VortelPhone& w)
{
    // Asked before the position: should a bar line pass between the two calls, the rest that follows is none.
    const int32_t next = VorGetNextBarTick();
    int32_t status = 0, position = 0;
    VorGetPlayingStatus(&status, &position);
    nextChange_ = status == 1 ? next : 0;
    if (status != 1) return false;
    plat::EditField& chords = w.txtChordsSequence;
    if (w.chkAuto.Value()) {
        std::array<char, 2048> buffer{};
        int32_t tempo = 0, beats = 0, ticks = 0;
        VorGetArrangement(buffer.data(), &tempo, &beats, &ticks);
        buffer.back() = 0;
        const std::string text = buffer.data();
        if (text != chords.Text()) {
            chords.Text(text);
            marked_ = 0;
            chords.SetBoldRange(0, chords.Length(), false);
        }
        if (std::to_string(tempo) != w.txtTempo.Text()) w.txtTempo.Text(std::to_string(tempo));
        // Metres the pop-ups do not hold leave them as they are.
        if (beats >= 2 && beats <= 7 && w.popBeats.ListIndex() != beats - 2)
            w.popBeats.SetIndexWithoutAction(beats - 2);
        if (ticks >= 2 && ticks <= 6 && w.popTicks.ListIndex() != ticks - 2)
            w.popTicks.SetIndexWithoutAction(ticks - 2);
    }
    if (position != marked_) {
        if (position < marked_) {
            chords.SetBoldRange(0, chords.Length(), false);
            chords.SetBoldRange(0, position, true);
        } else {
            chords.SetBoldRange(marked_, position - marked_, true);
        }
        marked_ = position;
    }
    return true;
}

void CVorPlay::Wake()
{
    if (State() == Sleeping) Resume();
}

void CVorPlay::Event_Run()
{
    VortelPhone* w = VortelPhone::existing();
    if (!w) return;
    const zel::playback::Follower follower(*this);
    vorPlayPlain(*w);
    marked_ = 0;
    while (FollowStep(*w)) {
        Sleep(zel::playback::followPauseMs(nextChange_, kFollowMs, kLongestFollowMs));
        w = VortelPhone::existing();
        if (!w) return; // the window was closed: no new one is made for it
    }
    vorPlayPlain(*w);
}
