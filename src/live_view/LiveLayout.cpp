// The live window's layout: proportional scaling from the design size, the three key layouts, the panels,
// full-size lyrics and the paint of the keys.

#include "live_view/Live.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "instruments/KeyName.h"
#include "platform/Picture.h"
#include "platform/Thread.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

namespace {

// Key labels are told apart by name. They have no fixed design rectangle, since each key layout
// places them from the rectangle of their key.
bool liveLayoutIsLabel(const plat::Control& c)
{
    return c.Name() == "KeyChar" || c.Name() == "KeyText";
}

// Names the controls that share the lyrics and style area; LyricsFullSize leaves their visibility
// alone when it hides the rest.
bool liveLayoutIsPanel(const plat::Control& c)
{
    static const std::set<std::string> panel = {"Lyrics",      "ListStyles",  "ListStyles1",
                                                "ListStyles2", "ListHeading", "Karaoke"};
    return panel.count(c.Name()) != 0;
}

// One scaled coordinate: floor(v * size / design + 0.5).
int32_t liveLayoutScale(int32_t v, int size, double design)
{
    // The product is formed in 64 bits so that a large coordinate times the window size cannot
    // overflow. Halves go up: 19.5 becomes 20 and -19.5 becomes -19.
    return int32_t(std::floor(double(int64_t(v) * size) / design + 0.5));
}

// The key pictures of the bundle; a missing one is logged once per run and its keys are drawn plain.
std::shared_ptr<plat::Picture> liveLayoutPicture(const char* file, bool transparent)
{
    auto p = plat::Picture::Resource(file);
    if (!p) {
        // Once per run and resource folder.
        static std::set<std::string> logged;
        // insert reports true only the first time a folder and file pair is seen, which is what
        // limits the log to one line.
        if (logged.insert(plat::Picture::resourceFolder() + file).second)
            GlobalStuff::LogLine(1,
                                 std::string("Live.Paint: the picture ") + file + " is missing; keys are drawn plain");
        return nullptr;
    }
    if (transparent && !p->Transparent()) p->Transparent(true);
    return p;
}

// Graphics that measure text in the label's font (its size is the caller's).
plat::Graphics& liveLayoutMeasure(const plat::StaticText& label)
{
    // The one-pixel picture exists only for its Graphics and is shared by all callers. Font and
    // boldness are therefore set on each call, and the caller must set the text size before it
    // measures.
    static plat::Picture probe(1, 1);
    plat::Graphics& g = probe.Graphics();
    g.TextFont(label.TextFont());
    g.Bold(label.Bold());
    return g;
}

// A one-line label's text size, made smaller until its text fits the label's width.
void liveLayoutFitWidth(plat::StaticText& label, int size)
{
    plat::Graphics& g = liveLayoutMeasure(label);
    const std::string text = label.Text();
    // Stops at size 1 even if the text is still too wide, so the size never reaches 0.
    while (size > 1) {
        g.TextSize(size);
        if (g.StringWidth(text) <= label.Width()) break;
        --size;
    }
    label.TextSize(size);
}

// A key's name at the window's text size. One too wide for its key is put on two lines, split before its last
// word ("Right" over "Command"), when the key has room for them below it (no text under the name); only a line
// that still does not fit makes the size smaller.
void liveLayoutFitKeyName(plat::StaticText& label, int size, int roomBelow)
{
    std::string name = label.Text();
    // An earlier layout may have put a line break into the name. It is taken out so that the split
    // is decided afresh for the present size.
    name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
    plat::Graphics& g = liveLayoutMeasure(label);
    g.TextSize(size);
    size_t split = std::string::npos;
    // Searches from the end for a capital after a small letter: "RightCommand" splits at 5. The
    // index stops at 1, so i - 1 stays valid, and the casts are needed because isupper and islower
    // are undefined for negative char values.
    for (size_t i = name.size(); i-- > 1;)
        if (std::isupper(static_cast<unsigned char>(name[i])) &&
            std::islower(static_cast<unsigned char>(name[i - 1]))) {
            split = i;
            break;
        }
    if (g.StringWidth(name) > label.Width() && split != std::string::npos && roomBelow >= 2 * g.TextHeight()) {
        label.Text(name.substr(0, split) + "\n" + name.substr(split));
        // Taken at the starting size, before the loop below shrinks the text, so both lines still
        // fit in height afterwards.
        label.Height(2 * g.TextHeight());
        while (size > 1 &&
               std::max(g.StringWidth(name.substr(0, split)), g.StringWidth(name.substr(split))) > label.Width())
            g.TextSize(--size);
        label.TextSize(size);
        return;
    }
    // Writes the name back without its break, which undoes a split made by an earlier layout.
    label.Text(name);
    liveLayoutFitWidth(label, size);
}

// The smallest size an action label is drawn at before what does not fit is shortened.
int liveLayoutLabelFloor(int32_t textSize)
{
    // Three quarters in whole numbers: 13 gives 39 / 4 = 9. The lower bound of 1 keeps tiny
    // windows from asking for size 0.
    return std::max(1, int(textSize) * 3 / 4);
}

} // namespace

// Uses the size frozen by DisplayUserInterface while a layout runs, else the window's present
// width.
int32_t Live::HPos(int32_t x) const
{
    return liveLayoutScale(x, layoutSize_ ? layoutSize_->first : Width(), double(kDesignWidth));
}

// The 1000 is taken off before scaling and put back unscaled, because paintDashboard and
// ShowDashboardValue move labels by exactly 1000 pixels. With the height at twice the design, -900
// stands for 100, scales to 200 and gives -800.
int32_t Live::VPos(int32_t y) const
{
    const int height = layoutSize_ ? layoutSize_->second : Height();
    // A design top below zero stands for a place 1000 pixels above a design place.
    if (y < 0) return liveLayoutScale(y + 1000, height, double(kDesignHeight)) - 1000;
    return liveLayoutScale(y, height, double(kDesignHeight));
}

// Must run while the controls still have their design bounds: each layout scales from these
// records and not from the present bounds, so rounding does not add up over many resizes. Calling
// it later would make the scaled bounds the new design.
void Live::recordDesign()
{
    design_.clear();
    for (int i = 0; i < ControlCount(); ++i) {
        plat::Control* c = Control(i);
        if (!c || liveLayoutIsLabel(*c)) continue;
        design_.push_back({c, c->Left(), c->Top(), c->Width(), c->Height()});
    }
}

// Bundles the window size and the two settings that decide a layout. DisplayUserInterface stores
// the result in laidOut_ once the layout is complete.
Live::LaidOut Live::currentLayout() const
{
    return {Width(), Height(), GlobalStuff::LiveUItype, GlobalStuff::LiveUIbuttons};
}

// Lays the whole window out for its present size. The text size comes first because the key
// layouts fit their labels to it; then come the keys, the recorded controls, the panels, the key
// labels and last what is visible.
void Live::DisplayUserInterface()
{
    // The window keeps its size through a layout; asked of the window, the height measures the menu bar each time.
    layoutSize_.emplace(Width(), Height());
    // Clears the frozen size on each way out, an exception included, so that HPos and VPos go back
    // to asking the window.
    zel::ScopeExit sizeKnown([this] { layoutSize_.reset(); });
    // The smaller of both directions wins, so a window that is only stretched sideways does not
    // get text too tall for its keys.
    TextSize = std::min(HPos(13), VPos(13));
    switch (GlobalStuff::LiveUItype) {
    case 0:
        DisplayUserInterfacePC();
        break;
    case 1:
        DisplayUserInterfaceMIDI();
        break;
    case 2:
        DisplayUserInterfaceTouch();
        break;
    default:
        // For an unknown layout type each key is switched off, so none is painted and none reacts
        // to a click.
        for (int i = 0; i < kKeys; ++i)
            KeyShape[size_t(i)].IsAvailable = false;
        break;
    }
    for (const DesignRect& d : design_) {
        plat::Control& c = *d.control;
        c.SetBounds(HPos(d.left), VPos(d.top), HPos(d.width), VPos(d.height));
        // Only the kinds listed here get the window's text size; other controls just have their
        // bounds scaled.
        const std::string kind = c.Kind();
        if (kind == "StaticText" || kind == "CheckBox" || kind == "RadioButton" || kind == "ListBox" ||
            kind == "EditField")
            c.TextSize(TextSize);
    }
    // Its face once it has its size: each change of a text field's font lays its text out anew.
    ListHeading.TextFont("Arial", true);
    ListHeading.SetBounds(HPos(315), VPos(15), HPos(619), VPos(21));
    // The list takes what the heading leaves of the panel. The heading's real height is used, so
    // that the two meet without a gap from rounding.
    ListStyles.SetBounds(HPos(315), VPos(15) + ListHeading.Height(), HPos(619), VPos(253) - ListHeading.Height());
    ListStyles.TextSize(ListStyles.Height() < 200 ? 12 : 0);
    // Called with the state it already has, this only gives the lyrics and the karaoke display
    // their bounds for the new size; the stored visibilities are not touched.
    LyricsFullSize(LyricsIsFullSize);
    Lyrics.TextSize(TextSize);
    Dashboard.SetBounds(Dashboard2.Left() + 2, Dashboard2.Top() + 2, Dashboard2.Width() - 4, Dashboard2.Height() - 4);
    DisplayKeyLabels();
    // In full size the keys must stay hidden, as showing them here would put them over the lyrics.
    if (!LyricsIsFullSize) {
        for (int i = 0; i < kKeys; ++i) {
            const bool available = KeyShape[size_t(i)].IsAvailable;
            bool showChar = available, showText = available;
            // The computer keyboard layout also names the keys that take no action, while the
            // touch layout shows no key names at all.
            if (GlobalStuff::LiveUItype == 0) showChar = true;
            if (GlobalStuff::LiveUItype == 2) showChar = false;
            if (plat::StaticText* c = KeyChar(i)) c->Visible(showChar);
            if (plat::StaticText* t = KeyText(i)) t->Visible(showText);
        }
    }
    // Cleared only after the key layout has run, because the layout methods set alignment, key
    // names and, for the computer keyboard, availability only while it is set.
    FirstDisplay = false;
    laidOut_ = currentLayout();
    Refresh();
    SetFocus();
}

// Works in two passes. The first sets the rectangles in design units, where many keys take their
// place from keys before them; the second scales. Scaling within the first pass would mix scaled
// and unscaled values.
void Live::DisplayUserInterfacePC()
{
    zel::guard("Live.DisplayUserInterfacePC", [this] {
        constexpr int margin = 25, rowTop = 275, pitch = 52;
        const auto unavailable = [](int i) {
            // These keys take no action. They are still drawn in grey with their names, but a
            // click on them finds nothing.
            return (i >= 1 && i <= 13) || i == 42 || i == 55 || i == 66 || (i >= 67 && i <= 70) || i == 72 || i == 73;
        };
        for (int i = 0; i < kKeys; ++i) {
            CShape& k = KeyShape[size_t(i)];
            plat::StaticText& kc = zel::deref(KeyChar(i), "KeyChar");
            plat::StaticText& kt = zel::deref(KeyText(i), "KeyText");
            if (FirstDisplay) {
                kc.Visible(true);
                kt.Visible(true);
                kt.TextAlign(1); // centred
                kt.MultiLine(true);
                k.IsAvailable = !unavailable(i);
                kc.TextColor(k.IsAvailable ? plat::RGB(0, 0, 0xFF) : plat::RGB(0x88, 0x88, 0x88));
            }
            k.IsBlack = false;
            // Null for key 0, which the first branch handles, so the later branches may use it
            // freely.
            const CShape* prev = i > 0 ? &KeyShape[size_t(i - 1)] : nullptr;
            if (i == 0) {
                k.Left = margin;
                k.Top = rowTop;
            } else if (i == 14 || i == 28 || i == 42 || i == 55 || i == 67) {
                // These indexes begin a new row, 52 units below the last one: 275, 327, 379, 431,
                // 483 and 535.
                k.Left = margin;
                k.Top = prev->Top + pitch;
            } else if (i == 74) {
                k.Left = margin + 782;
                k.Top = prev->Top + 5;
            } else if (i == 75) {
                k.Left = margin + 720;
                k.Top = prev->Top + pitch;
            } else {
                k.Left = prev->Left + prev->Width + 4;
                k.Top = prev->Top;
            }
            const CShape& k13 = KeyShape[13];
            if (i == 27 || i == 54 || i == 66) {
                // Stretches the last key of a row to the right edge of key 13. Key 13 ends at 931
                // and key 27 begins at 844, so key 27 becomes 87 wide.
                k.Width = k13.Left + k13.Width - k.Left;
            } else if (i == 28) {
                k.Width = 87;
            } else if (i == 42) {
                k.Width = 103;
            } else if (i == 55) {
                k.Width = 134;
            } else if (i == 72) {
                k.Width = 71;
            } else if (i == 70) {
                k.Width = KeyShape[57].Left + KeyShape[57].Width - k.Left;
            } else if (i == 71) {
                // Replaces the place given above: the key spans keys 58 to 62 of the row before
                // it, from 289 to 600 in design units.
                k.Left = KeyShape[58].Left;
                k.Width = KeyShape[62].Left + KeyShape[62].Width - k.Left;
            } else if ((i >= 0 && i <= 13) || i == 73) {
                k.Width = 61;
            } else {
                k.Width = 59;
            }
            k.Height = pitch - 3;
        }
        for (int i = 0; i < kKeys; ++i) {
            if (FirstDisplay) zel::deref(KeyChar(i), "KeyChar").Text(GlobalStuff::KeyName(i));
            scaleKeyAndLabels(i);
        }
    });
}

// Lays 73 keys out as a piano in three rows of two octaves, the last row with one more white key.
// Each key is placed from the one before it, so the loop must go up one semitone at a time.
void Live::DisplayUserInterfaceMIDI()
{
    zel::guard("Live.DisplayUserInterfaceMIDI", [this] {
        constexpr int keys = 73;
        int prevLeft = 0, prevTop = 0;
        for (int j = 0; j < kKeys; ++j) {
            CShape& k = KeyShape[size_t(j)];
            if (j >= keys) {
                k.IsAvailable = false;
                continue;
            }
            k.IsAvailable = true;
            plat::StaticText& kc = zel::deref(KeyChar(j), "KeyChar");
            plat::StaticText& kt = zel::deref(KeyText(j), "KeyText");
            if (FirstDisplay) {
                kc.Visible(false);
                kt.Visible(true);
                kt.TextAlign(1); // centred
                kt.MultiLine(true);
            }
            k.Height = 50;
            k.Width = 57;
            k.IsBlack = false;
            kc.TextColor(plat::RGB(0, 0, 0xFF));
            // The semitone within the octave, with 0 as C, decides between white and black.
            const int s = j % 12;
            if (j == 0 || j == 24 || j == 48) {
                k.Left = 35;
                // A row starts every 24 semitones, at the tops 340, 460 and 580.
                k.Top = 340 + 120 * (j / 24);
            } else if (s == 0 || s == 5) {
                // Steps 0 and 5 follow another white key with no black one between them, so they
                // move a full key of 60 to the right.
                k.Left = prevLeft + 60;
                k.Top = prevTop;
            } else if (s == 2 || s == 4 || s == 7 || s == 9 || s == 11) {
                // A white key after a black one moves half a key on and back down by the 55 the
                // black key went up: keys 0, 1 and 2 are at (35, 340), (65, 285) and (95, 340).
                k.Left = prevLeft + 30;
                k.Top = prevTop + 55;
            } else {
                k.IsBlack = true;
                kc.TextColor(plat::RGB(0x88, 0x88, 0xFF));
                k.Left = prevLeft + 30;
                k.Top = prevTop - 55;
            }
            prevLeft = k.Left;
            prevTop = k.Top;
        }
        for (int j = 0; j < kKeys; ++j) {
            if (!KeyShape[size_t(j)].IsAvailable) continue;
            // Key 0 is MIDI note 36, the same offset with which the action thread turns a note
            // into a key.
            zel::deref(KeyChar(j), "KeyChar").Text(GlobalStuff::NoteName(j + 36));
            scaleKeyAndLabels(j);
        }
    });
}

// Fills a grid of equal buttons row by row in design units, then scales the buttons and their
// labels in a second loop.
void Live::DisplayUserInterfaceTouch()
{
    zel::guard("Live.DisplayUserInterfaceTouch", [this] {
        struct Grid
        {
            int rows, columns, px, py;
        };
        static constexpr Grid grids[] = {
            {3, 7, 131, 112}, {4, 9, 102, 90}, {5, 11, 85, 70}, {6, 13, 71, 60}, {7, 8, 115, 50}};
        const int32_t n = GlobalStuff::LiveUIbuttons;
        // A setting outside 0 to 4 gets an empty grid. Each key then counts as outside it and is
        // skipped before the division by the columns, which would be 0.
        const Grid g = n >= 0 && n <= 4 ? grids[n] : Grid{0, 0, 0, 0};
        for (int i = 0; i < kKeys; ++i) {
            CShape& k = KeyShape[size_t(i)];
            plat::StaticText& kc = zel::deref(KeyChar(i), "KeyChar");
            kc.Visible(false);
            if (i >= g.rows * g.columns) {
                k.IsAvailable = false;
                continue;
            }
            k.IsAvailable = true;
            if (FirstDisplay) {
                plat::StaticText& kt = zel::deref(KeyText(i), "KeyText");
                kt.Visible(true);
                kt.TextAlign(1); // centred
                kt.MultiLine(true);
            }
            k.IsBlack = false;
            kc.TextColor(plat::RGB(0, 0, 0xFF));
            k.Height = g.py - 5;
            k.Width = g.px - 5;
            // With setting 1, nine columns of 102 by 90, button 10 is in column 1 of row 1, at
            // left 122 and top 370. The 5 taken off height and width above is the gap between
            // buttons.
            k.Left = 20 + (i % g.columns) * g.px;
            k.Top = 280 + (i / g.columns) * g.py;
        }
        for (int i = 0; i < kKeys; ++i) {
            CShape& k = KeyShape[size_t(i)];
            if (!k.IsAvailable) continue;
            CShape& t = KeyTextShape[size_t(i)];
            t.Top = k.Top;
            t.Left = k.Left + 2;
            t.Width = k.Width - 4;
            k.Left = HPos(k.Left);
            k.Width = HPos(k.Width);
            k.Top = VPos(k.Top);
            k.Height = VPos(k.Height);
            plat::StaticText& kt = zel::deref(KeyText(i), "KeyText");
            kt.SetBounds(HPos(t.Left), VPos(t.Top), HPos(t.Width), 1);
            // The height runs from the scaled label top to the scaled key bottom, so rounding
            // cannot push the label past its key.
            kt.Height(k.Top + k.Height - kt.Top());
            // Coarser grids get larger text: with the 4 added below for settings 3 and 4, the
            // settings 0 to 4 add 6, 4, 2, 4 and 2 to the window's text size.
            kt.TextSize(TextSize + 2 * (3 - n));
            if (n == 3 || n == 4) kt.TextSize(kt.TextSize() + 4);
            kt.FitTextSize(liveLayoutLabelFloor(TextSize));
        }
    });
}

void Live::LyricsFullSize(bool on)
{
    zel::guard("Live.LyricsFullSize", [&] {
        // Full size is refused unless the lyrics viewer is the chosen panel; bounds and state then
        // stay as they are.
        if (on && !optLyricsViewer.Value()) return;
        if (on && !LyricsIsFullSize) {
            // Each control's visibility is kept, to be given back exactly when full size ends.
            beforeFullSize_.clear();
            for (int i = 0; i < ControlCount(); ++i) {
                plat::Control* c = Control(i);
                // Controls at or above the window's top edge, such as dashboard labels moved up by
                // 1000, are out of sight already and need no hiding.
                if (!c || liveLayoutIsPanel(*c) || c->Top() <= 0) continue;
                beforeFullSize_.emplace_back(c, c->Visible());
                c->Visible(false);
            }
        } else if (!on && LyricsIsFullSize) {
            for (const auto& [c, visible] : beforeFullSize_)
                c->Visible(visible);
            beforeFullSize_.clear();
        }
        if (on)
            Lyrics.SetBounds(HPos(0), VPos(0), Width(), Height());
        else
            Lyrics.SetBounds(HPos(315), VPos(15), HPos(619), VPos(253));
        Karaoke.SetBounds(Lyrics.Left(), Lyrics.Top(), Lyrics.Width(), Lyrics.Height());
        // A hidden karaoke display without a karaoke song is laid out when it is next shown.
        karaokeDue_ = !Karaoke.Visible() && GlobalStuff::liveFileType != 2;
        if (!karaokeDue_) Karaoke.InitKaraokeText(false, true);
        // Set last, since the branches above compare the wanted state with the old one to find out
        // whether anything must be hidden or restored.
        LyricsIsFullSize = on;
    });
}

// Places a key's character and text labels from its design rectangle, then scales the key and the labels.
void Live::scaleKeyAndLabels(int i)
{
    // k holds design units on entry and scaled pixels on return, so this may run only once per key
    // after a layout has set the rectangles. The label rectangles are derived first, while k is
    // still unscaled.
    CShape& k = KeyShape[size_t(i)];
    CShape& c = KeyCharShape[size_t(i)];
    CShape& t = KeyTextShape[size_t(i)];
    c.Width = k.Width - 4;
    c.Top = k.Top;
    c.Left = k.Left + (k.Width - c.Width) / 2;
    c.Height = 16;
    // The action text starts 14 units below the key's top, overlapping the 16 unit name line by 2.
    t.Top = c.Top + c.Height - 2;
    t.Left = k.Left + 2;
    t.Width = k.Width - 4;
    k.Left = HPos(k.Left);
    k.Width = HPos(k.Width);
    k.Top = VPos(k.Top);
    k.Height = VPos(k.Height);
    plat::StaticText& kc = zel::deref(KeyChar(i), "KeyChar");
    plat::StaticText& kt = zel::deref(KeyText(i), "KeyText");
    kc.SetBounds(HPos(c.Left), VPos(c.Top), HPos(c.Width), VPos(c.Height));
    // A key that can have an action reports no room, as its text is below the name, so its name
    // stays on one line. A grey key offers its full height for a second line.
    liveLayoutFitKeyName(kc, TextSize, k.IsAvailable ? 0 : k.Top + k.Height - kc.Top());
    kt.SetBounds(HPos(t.Left), VPos(t.Top), HPos(t.Width), 1);
    kt.Height(k.Top + k.Height - kt.Top());
    kt.TextSize(TextSize);
    kt.FitTextSize(liveLayoutLabelFloor(TextSize));
}

void Live::paintKey(plat::Graphics& g, const CShape& s)
{
    // Black is tested first, so a black key has the same picture whether or not it is available.
    const char* file = s.IsBlack ? "keyblack.bmp" : s.IsAvailable ? "key.bmp" : "keygrey.bmp";
    const auto picture = liveLayoutPicture(file, true);
    if (!picture) {
        const plat::Color fill = s.IsBlack       ? plat::RGB(0x22, 0x22, 0x22)
                                 : s.IsAvailable ? plat::RGB(0xFF, 0xFF, 0xFF)
                                                 : plat::RGB(0xAA, 0xAA, 0xAA);
        g.ForeColor(fill);
        g.FillRoundRect(s.Left, s.Top, s.Width, s.Height, 6, 6);
        g.ForeColor(plat::RGB(0x66, 0x66, 0x66));
        g.DrawRoundRect(s.Left, s.Top, s.Width, s.Height, 6, 6);
        return;
    }
    if (s.Width <= 0 || s.Height <= 0) return;
    // Scaled once per picture and size; white stays see-through in the scaled copy.
    std::shared_ptr<plat::Picture>& scaled = scaledKeys_[{picture.get(), s.Width, s.Height}];
    if (!scaled) {
        // Keeps the cache from growing through many resizes. Clearing destroys the entry that
        // scaled refers to, so the method starts over and returns without touching the reference
        // again; the second call finds a nearly empty cache and goes no deeper.
        if (scaledKeys_.size() > 64) {
            scaledKeys_.clear();
            paintKey(g, s);
            return;
        }
        scaled = std::make_shared<plat::Picture>(s.Width, s.Height);
        plat::Graphics& sg = scaled->Graphics();
        const int pw = picture->Width(), ph = picture->Height();
        // On a key more than twice as wide as high, only the middle is stretched sideways and the
        // 5 pixel ends keep their width, so the corners are not pulled out of shape. A key of 200
        // by 49 is drawn as 5, 190 and 5.
        if (!s.IsBlack && 2 * s.Height < s.Width) {
            sg.DrawPicture(picture, 0, 0, 5, s.Height, 0, 0, 5, ph);
            sg.DrawPicture(picture, 5, 0, s.Width - 10, s.Height, 5, 0, pw - 10, ph);
            sg.DrawPicture(picture, s.Width - 5, 0, 5, s.Height, pw - 5, 0, 5, ph);
        } else {
            sg.DrawPicture(picture, 0, 0, s.Width, s.Height, 0, 0, pw, ph);
        }
        scaled->Transparent(true);
    }
    g.DrawPicture(scaled, s.Left, s.Top);
}

void Live::Event_Paint(plat::Graphics& g)
{
    zel::guard("Live.Paint", [&] {
        ++PaintCount;
        KeysPainted = 0;
        g.ClearRect(0, 0, g.Width(), g.Height());
        const auto tile = liveLayoutPicture("darkgrey.jpg", false);
        // The size checks matter because the loops step by the tile's width and height; a step of
        // 0 would never end.
        if (tile && tile->Width() > 0 && tile->Height() > 0) {
            const int tw = tile->Width(), th = tile->Height();
            for (int y = 0; y < Height(); y += th)
                for (int x = 0; x < Width(); x += tw)
                    if (g.NeedsDrawing(x, y, tw, th)) g.DrawPicture(tile, x, y);
        } else {
            g.ForeColor(plat::RGB(0x40, 0x40, 0x40));
            g.FillRect(0, 0, g.Width(), g.Height());
        }
        for (int i = 0; i < kKeys; ++i) {
            const CShape& s = KeyShape[size_t(i)];
            // Unavailable keys are drawn only in the computer keyboard layout, where they appear
            // grey. In the other layouts their rectangles may be left over from an earlier layout.
            if (!s.IsAvailable && GlobalStuff::LiveUItype != 0) continue;
            if (!g.NeedsDrawing(s.Left, s.Top, s.Width, s.Height)) continue;
            // Counts only keys that are really drawn in this paint; those outside the area to be
            // redrawn were skipped above.
            ++KeysPainted;
            paintKey(g, s);
        }
    });
}
