#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"
#include "playback/Playback.h"
#include "songsheet/ScanYield.h"
#include "songsheet/SheetText.h"
#include "songsheet/SheetTranspose.h"

void Zel::Transpose(int32_t delta)
{
    zel::guard("zel.Transpose", [this, delta] {
        if (PopType.ListIndex() == 1) {
            TransposeUnstructured(delta);
            return;
        }
        bPlayList = false;
        GlobalStuff::StopPlayingAndWait();
        const std::string before = txtSong.Text();
        // A name that had no room to grow moved the rest of its line, which the name shrinking again cannot tell
        // apart from blanks of the sheet's own: the sheet is moved from where the transpositions started.
        if (before != transposedSheet_) {
            untransposedSheet_ = before;
            transposedBy_ = 0;
        }
        transposedBy_ = ((transposedBy_ + delta) % 12 + 12) % 12;
        const std::string after =
            transposedBy_ == 0 ? untransposedSheet_ : zel::sheet::transposeSheet(untransposedSheet_, transposedBy_);
        if (after != before) txtSong.Text(after);
        transposedSheet_ = txtSong.Text();
    });
}

void Zel::TransposeUnstructured(int32_t delta)
{
    GlobalStuff::StopPlayingAndWait();
    bNoStart = true;
    // The chord finder sounds chords again after the run, also after an error.
    zel::ScopeExit restart([this] { bNoStart = false; });
    textPos = 0;
    std::string chord = NextChord();
    while (!chord.empty()) {
        const std::u32string chars = zel::sheet::toChars(chord);
        int32_t note = -1, type = 0, bass = -1;
        ChordTextToNumbers(chord.c_str(), &note, &type, &bass);
        const std::u32string moved = note < 0 || note > 11 ? std::u32string() : zel::sheet::moveChordWord(chars, delta);
        if (moved.empty()) {
            // A name the engine cannot read stays as it is; the scan goes on after it.
            GlobalStuff::LogLine(1, "zel.TransposeUnstructured: \"" + chord + "\" is left as it is");
            textPos += int32_t(chars.size());
        } else {
            // The root and a bass after "/" move; the rest of the name stays.
            std::u32string text = zel::sheet::toChars(txtSong.Text());
            const std::size_t at = std::min(std::size_t(std::max(textPos, 0)), text.size());
            text.erase(at, chars.size());
            txtSong.Text(zel::sheet::toUtf8(text));
            text.insert(at, moved);
            txtSong.Text(zel::sheet::toUtf8(text));
            textPos = int32_t(at + moved.size());
        }
        chord = NextChord();
        zel::sheet::scanYield();
    }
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
