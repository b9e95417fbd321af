#include "fourth_edition/CVorPlay.h"

#include "fourth_edition/VortelPhone.h"

#include "engine/tqseq.h"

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

void CVorPlay::Event_Run()
{
    std::array<char, 2048> buffer{};
    int32_t status = 0, position = 0;
    VorGetPlayingStatus(&status, &position);
    VortelPhone* w = VortelPhone::existing();
    if (!w) return;
    vorPlayPlain(*w);
    int32_t last = 0;
    while (status == 1) {
        w = VortelPhone::existing();
        if (!w) return; // the window was closed: no new one is made for it
        plat::EditField& chords = w->txtChordsSequence;
        if (w->chkAuto.Value()) {
            int32_t tempo = 0, beats = 0, ticks = 0;
            buffer.fill(0);
            VorGetArrangement(buffer.data(), &tempo, &beats, &ticks);
            buffer.back() = 0;
            const std::string text = buffer.data();
            if (text != chords.Text()) {
                chords.Text(text);
                last = 0;
                chords.SetBoldRange(0, chords.Length(), false);
            }
            if (std::to_string(tempo) != w->txtTempo.Text()) w->txtTempo.Text(std::to_string(tempo));
            // Metres the pop-ups do not hold leave them as they are.
            if (beats >= 2 && beats <= 7 && w->popBeats.ListIndex() != beats - 2)
                w->popBeats.SetIndexWithoutAction(beats - 2);
            if (ticks >= 2 && ticks <= 6 && w->popTicks.ListIndex() != ticks - 2)
                w->popTicks.SetIndexWithoutAction(ticks - 2);
        }
        if (position != last) {
            if (position < last) {
                chords.SetBoldRange(0, chords.Length(), false);
                chords.SetBoldRange(0, position, true);
            } else {
                chords.SetBoldRange(last, position - last, true);
            }
            last = position;
        }
        plat::DoEvents(kFollowMs);
        VorGetPlayingStatus(&status, &position);
    }
    if ((w = VortelPhone::existing())) vorPlayPlain(*w);
}
