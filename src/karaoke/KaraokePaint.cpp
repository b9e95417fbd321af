// Painting the karaoke display.

#include "karaoke/DrawKaraokeBackground.h"
#include "karaoke/Karaoke.h"
#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/Window.h"

#include <algorithm>
#include <limits>

namespace {

// Draws a whole frame of the karaoke display: background, the items of the current page, then the
// notice band. Event_Paint bars nested paints and goes through Paint1 to paintLocked, which takes
// the display's lock and calls DrawText for each visible item. The pass also records visibility in
// OnScreen, which the playback code reads to decide when to scroll, so a change of Offset needs a
// repaint to bring those flags up to date.
const plat::Color black(0, 0, 0);
const plat::Color white(255, 255, 255);

} // namespace

void Karaoke::Event_Paint(plat::Graphics& g)
{
    (void)g;
    zel::guard("Karaoke.Paint", [this] {
        if (bPainting) return;
        bPainting = true;
        // Runs on an exception as well, so a failed paint does not block the later ones.
        zel::ScopeExit done([this] { bPainting = false; });
        Paint1();
    });
}

void Karaoke::Paint1()
{
    SeqKaraoke* player = SeqKaraoke::existing();
    // Leaving here skips the reset of bIsDirty, so a display passed over in mid-resize keeps its
    // dirty mark.
    if (player && plat::Window::front() == player && player->Resizing) return;
    zel::guard("Karaoke.Paint1", [this] {
        paintLocked();
        bIsDirty = false;
    });
}

void Karaoke::paintLocked()
{
    {
        Guard lock(*this);
        plat::Graphics& g = Graphics();

        // The local shared pointer keeps the picture alive if KaraokePicture is replaced during
        // the drawing.
        const std::shared_ptr<plat::Picture> picture = GlobalStuff::KaraokePicture;
        const int W = g.Width(), H = g.Height();
        if (picture && picture->Width() > 0 && picture->Height() > 0 && W > 0 && H > 0) {
            // Scaled to cover the control, proportions kept, cut at the right or bottom edge.
            const double e = (double(W) / H) / (double(picture->Width()) / picture->Height());
            // Capped before the cast, because converting a double beyond the int range is
            // undefined.
            auto whole = [](double v) { return int(std::min(v, double(std::numeric_limits<int>::max()))); };
            // A 600x300 control with a 400x400 picture gives e = 2, so it is drawn 600x600 and the
            // lower 300 are cut.
            const int w = e > 1 ? W : whole(W / e);
            const int h = e > 1 ? whole(e * H) : H;
            g.DrawPicture(picture, 0, 0, w, h, 0, 0, picture->Width(), picture->Height());
        } else {
            GlobalStuff::DrawKaraokeBackground(*this);
        }

        const int64_t controlHeight = Height();
        bool verseStop = false;
        for (int32_t i = 0; i < TextCount; ++i) {
            CKaraokeText& t = item(i);
            // An item must fit whole, with 10 to spare: at height 281, Offset 100 and SubtitleVoid
            // 0, a Top of 350 and Height of 20 need 280 and show, while a Top of 352 needs 282 and
            // does not.
            const bool hidden =
                t.Top < Offset || controlHeight < int64_t(t.Top) + t.Height + 10 - Offset + SubtitleVoid || verseStop;
            if (hidden) {
                t.OnScreen = false;
            } else {
                t.OnScreen = true;
                DrawText(i, t.Ticks < CurrentTicks, true);
            }
            // NewVerse marks the last item of a verse: it is still drawn itself, and what follows
            // waits for the next page.
            if (t.Top >= Offset && t.NewVerse) verseStop = true;
            // A break on the very first item holds back the rest only until the song moves or, for
            // an empty item at Offset 0, until ScrollbarChanged sets the flag.
            if (i == 0 && (CurrentTicks > 0 || (Offset == 0 && t.Text.empty() && GlobalStuff::bKaraokeBarscrolling)))
                verseStop = false;
            zel::karaoke::yieldSometimes();
        }
        paintNotice(g);
        // An owner's Paint handler draws over the display.
        plat::Canvas::Event_Paint(g);
    }
}

void Karaoke::paintNotice(plat::Graphics& g)
{
    if (notice_.empty()) return;
    // White on a dark band across the foot of the display, readable over any picture.
    g.TextFont("System");
    g.TextSize(14);
    const int band = g.TextHeight() + 8;
    const int top = std::max(0, g.Height() - band);
    g.ForeColor(plat::Color(40, 40, 40));
    g.FillRect(0, top, g.Width(), band);
    g.ForeColor(white);
    g.DrawString(notice_, 8, top + 4 + g.TextAscent(), std::max(1, g.Width() - 16), true);
}

void Karaoke::DrawText(int32_t index, bool sung, bool drawOutline)
{
    zel::guard("Karaoke.drawtext", [&] {
        const CKaraokeText& t = item(index);
        plat::Graphics& g = Graphics();
        g.TextFont(GlobalStuff::KaraokeFontName);
        g.TextSize(GlobalStuff::KaraokeFontSize);
        // Mirrored for right-to-left text: in a width of 580, Left 20 and Width 50 give x = 510,
        // which leaves the same 20 at the right.
        const double x = GlobalStuff::bRightToLeft ? double(Width()) - t.Left - t.Width : double(t.Left);
        const double y = double(t.Top) + t.Height - Offset + SubtitleVoid;
        const int32_t thickness = GlobalStuff::KaraokeOutlineThickness;
        auto outline = [&](const std::string& text, double baseline) {
            g.ForeColor(black);
            g.DrawStringOutline(text, x, baseline, thickness);
        };
        if (!t.Text.empty()) {
            if (thickness > 0 && drawOutline) outline(t.Text, y);
            g.ForeColor(sung ? GlobalStuff::KaraokeColorSung
                             : (GlobalStuff::bSubtitles ? white : GlobalStuff::KaraokeColorLyrics));
            g.DrawString(t.Text, x, y);
        }
        const int32_t mode = GlobalStuff::KaraokeMode;
        // These are the PopMode rows "Chords" and "Chords and lyrics".
        if ((mode == 2 || mode == 3) && !t.Chord.empty()) {
            const double yc = double(t.Top) + g.TextHeight() - Offset + SubtitleVoid;
            if (thickness > 0) outline(t.Chord, yc);
            g.ForeColor(sung ? GlobalStuff::KaraokeColorSung : GlobalStuff::KaraokeColorChords);
            g.DrawString(t.Chord, x, yc);
        }
    });
}

void Karaoke::Refresh1()
{
    Refresh(true);
}
