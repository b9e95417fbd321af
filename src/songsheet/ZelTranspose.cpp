#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "playback/Playback.h"
#include "songsheet/SheetTranspose.h"

void Zel::Transpose(int32_t delta)
{
    zel::guard("zel.Transpose", [this, delta] {
        if (PopType.ListIndex() == 1) {
            // The chord-by-chord transposition of an unstructured song belongs to the unstructured mode.
            GlobalStuff::LogLine(1, "Zel.Transpose: transposing an unstructured song is not available yet");
            throw zel::NotAvailableException("Transposing an unstructured song is not available");
        }
        bPlayList = false;
        GlobalStuff::StopPlayingAndWait();
        const std::string before = txtSong.Text();
        const std::string after = zel::sheet::transposeSheet(before, delta);
        if (after != before) txtSong.Text(after);
    });
}

namespace {
void transposeButton(Zel& w, int32_t delta, const char* place)
{
    zel::guard(place, [&w, delta] {
        w.bPlayList = false;
        GlobalStuff::StopPlayingAndWait();
        w.Transpose(delta);
        if (w.PopType.ListIndex() == 1)
            w.txtSong.SetFocus();
        else
            w.SetFocus();
    });
}
} // namespace

void Zel::btnTransposeUp_Action()
{
    transposeButton(*this, 1, "zel.TransposeUp");
}

void Zel::btnTransposeDown_Action()
{
    transposeButton(*this, -1, "zel.btnTransposeDown");
}
