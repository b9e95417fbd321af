// The song player's layout for the two modes, the buttons of each mode, and the mode switch.

#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "playback/Playback.h"

#include <algorithm>
#include <array>

// Structured mode gives the sheet all the height below its top and parks the live controls 100
// below the window's bottom edge. Unstructured mode keeps 80 free for two rows: with a height of
// 600 and the sheet's top at 60, the sheet is 460 high and ends at 520, and the rows start at 530
// and 565.
void Zel::Resize()
{
    zel::guard("zel.Resize", [this] {
        const int w = Width();
        const int h = Height();
        txtSong.Width(w);
        const bool structured = PopType.ListIndex() == 0;
        txtSong.Height(std::max(0, structured ? h - txtSong.Top() : h - txtSong.Top() - 80));
        const std::array<std::pair<plat::Control*, int>, 10> rows = {{
            {&btnNextChord, -70},
            {&btnFill, -70},
            {&btnVarUp, -70},
            {&btnVarDown, -70},
            {&btnIntroEnding, -70},
            {&chkCursorKeys, -70},
            {&chkAutoStart, -70},
            {&btnRepeatChord, -35},
            {&btnSilence, -35},
            {&chkInsertTiming, -35},
        }};
        for (const auto& [control, offset] : rows)
            control->Top(structured ? h + 100 : h + offset);
    });
}

// Only btnPlay depends on the mode here; the other buttons follow chkAutoStart alone, because in
// structured mode Resize has already moved them out of view.
void Zel::ShowButtons()
{
    const bool autoStart = chkAutoStart.Value();
    btnPlay.Visible(!(PopType.ListIndex() == 1 && !autoStart));
    btnFill.Visible(autoStart);
    btnVarUp.Visible(autoStart);
    btnVarDown.Visible(autoStart);
    btnIntroEnding.Visible(autoStart);
    chkInsertTiming.Visible(autoStart);
    btnRepeatChord.Visible(!autoStart);
    btnSilence.Visible(!autoStart);
    Refresh();
}

void Zel::PopType_Change()
{
    // A NoAction above 0 lets the selection change without stopping the playing or touching the
    // layout.
    if (PopType.NoAction > 0) return;
    GlobalStuff::StopPlayingAndWait();
    Resize();
    if (PopType.ListIndex() == 0)
        SetFocus();
    else
        txtSong.SetFocus();
    ShowButtons();
    Refresh();
}
