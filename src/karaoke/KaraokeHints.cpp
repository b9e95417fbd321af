// Extraction of lyrics and chords as text, hit-testing and pointer hints.

#include "core/ViewRegistry.h"
#include "karaoke/Karaoke.h"
#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"

namespace {

// Length in characters (UTF-8 code points).
size_t characters(const std::string& s)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "é" with its two
    // bytes counts as 1.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Pads by characters and not bytes, so chords stay above their syllables in accented text too. A
// string already long enough is left alone.
void padTo(std::string& s, size_t length)
{
    while (characters(s) < length) {
        s += ' ';
        zel::karaoke::yieldSometimes();
    }
}

void trimRight(std::string& s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

} // namespace

// Writes the items as plain text to the end of the player's editor: 1 gives lyrics, 2 chords, 3
// both with the chords above. Two lines grow side by side and are padded to equal length, item by
// item, until a break writes them out.
void Karaoke::Extract(int32_t what)
{
    if (what < 1 || what > 3) return;
    std::string out;
    zel::guard("Karaoke.Extract", [&] {
        SeqKaraoke* player = dynamic_cast<SeqKaraoke*>(ParentWindow());
        if (!player) player = SeqKaraoke::existing();
        CEditField& editor = zel::deref(player ? &player->Editor : nullptr);
        // Whatever was extracted reaches the editor, also when an error ends the walk.
        zel::ScopeExit append([&] {
            if (!out.empty()) editor.Text(editor.Text() + out);
        });
        const bool lyrics = what == 1 || what == 3;
        const bool chords = what == 2 || what == 3;
        std::string chordLine, lyricLine;
        auto writeLines = [&] {
            if (chords) out += chordLine + "\r";
            if (lyrics) out += lyricLine + "\r";
            chordLine.clear();
            lyricLine.clear();
        };
        const int32_t mode = GlobalStuff::KaraokeMode;
        for (int32_t i = 0; i < TextCount; ++i) {
            const CKaraokeText& t = item(i);
            if (t.Text.empty() && t.LineFeed == 0 && !lyricLine.empty()) {
                // A chord between two syllables of a line.
                const size_t before = characters(chordLine);
                // The padding after the last chord is free room, so the new chord uses it first.
                // "C   " over "some" becomes "C G  " for the stored chord "G ", and the lyric line
                // is then padded to 5.
                trimRight(chordLine);
                chordLine += " " + t.Chord + " ";
                padTo(chordLine, before);
                padTo(lyricLine, characters(chordLine));
                zel::karaoke::yieldSometimes();
                continue;
            }
            // The blank stands in for a missing or empty next text, so that no hyphen follows and
            // next[0] can be read.
            const std::string next = (i + 1 < TextCount && !item(i + 1).Text.empty()) ? item(i + 1).Text : " ";
            std::string lyric = lyrics ? t.Text : "";
            if (lyrics && t.LineFeed == 0 && !lyric.empty() && lyric.back() != ' ' && lyric.back() != '-' &&
                next[0] != ' ' && mode != 1 && mode != 4)
                lyric += "-";
            std::string chord = chords ? t.Chord : "";
            // Both parts take the width of the longer one: "I " under "Am7 " is padded to 4, and
            // the next syllable starts below the next chord.
            const size_t width = std::max(characters(lyric), characters(chord));
            padTo(lyric, width);
            padTo(chord, width);
            chordLine += chord;
            lyricLine += lyric;
            // The first round writes the line and clears it, so a second break gives an empty
            // line.
            for (int32_t k = 0; k < t.LineFeed; ++k)
                writeLines();
            zel::karaoke::yieldSometimes();
        }
        // The last line of a song often has no break of its own.
        if (!chordLine.empty() || !lyricLine.empty()) writeLines();
    });
}

// Expects layout coordinates: x through TextX, y with the scroll offset added. The edges count as
// inside, so on a border shared by two items the earlier one wins. The result is -1 when nothing
// is hit.
int32_t Karaoke::FindKaraoke(int32_t x, int32_t y)
{
    int32_t found = -1;
    zel::guard("Karaoke.FindKaraoke", [&] {
        for (int32_t i = 0; i < TextCount; ++i) {
            const CKaraokeText& t = item(i);
            if (t.Left <= x && int64_t(x) <= int64_t(t.Left) + t.Width && t.Top <= y &&
                int64_t(y) <= int64_t(t.Top) + t.Height) {
                found = i;
                return;
            }
            zel::karaoke::yieldSometimes();
        }
    });
    return found;
}

void Karaoke::Event_MouseMove(int x, int y)
{
    zel::guard("Karaoke.MouseMove", [&] {
        SeqKaraoke* player = SeqKaraoke::existing();
        if (!zel::isCurrentWindow(zel::WindowCode::Karaoke) || !player || player->bFullscreen) return;
        // Undoes the painting's shift: y 50 with Offset 400 and no subtitle space is 450 in the
        // layout.
        const int64_t textY = int64_t(y) + Offset - SubtitleVoid;
        const int32_t i = FindKaraoke(TextX(x), int32_t(std::clamp<int64_t>(textY, INT32_MIN, INT32_MAX)));
        std::string hint;
        // The hit test covers the whole song, also items not shown at the moment, so OnScreen has
        // the last word.
        if (i >= 0 && item(i).OnScreen) {
            const CKaraokeText& t = item(i);
            const int32_t bar = SmfTicksToBars(GlobalStuff::CurrentSeqId, t.Ticks);
            const int32_t mode = GlobalStuff::KaraokeMode;
            // In mode 3 the upper half of a row is the chord: with Top 80 and Height 40, a textY
            // below 100 means the chord. The result stays in the member after the move.
            InChordArea = mode == 2 || (mode == 3 && double(textY) < t.Top + t.Height / 2.0);
            if (!(InChordArea && t.Chord.empty()))
                hint = (InChordArea ? "Rightclick to edit chord: " + t.Chord : "Rightclick to edit lyric: " + t.Text) +
                       " at bar: " + std::to_string(bar);
        }
        // Also set when nothing was hit, which wipes the previous hint.
        player->MouseDisplay.Text(hint);
    });
}

void Karaoke::Event_MouseExit()
{
    zel::guard("Karaoke.MouseMove", [] {
        SeqKaraoke* player = SeqKaraoke::existing();
        if (zel::isCurrentWindow(zel::WindowCode::Karaoke) && player) player->MouseDisplay.Text("");
    });
}
