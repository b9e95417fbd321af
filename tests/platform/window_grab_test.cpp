// Pictures of whole windows: waiting until a shown window has painted, and grabbing it with its controls.

#include "platform/CheckBox.h"
#include "platform/ListBox.h"
#include "platform/Menu.h"
#include "platform/Picture.h"
#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/StaticText.h"
#include "platform/Window.h"
#include "platform/WindowGrab.h"

#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One flat colour with at most one visible control, so whether the picture is uniform tells
// whether the button was drawn into it. The button exists either way and is only hidden.
class GrabbedWindow : public plat::Window
{
  public:
    plat::PushButton btnOK{this, "btnOK"};

    explicit GrabbedWindow(bool withButton)
    {
        BackColor(plat::RGB(40, 90, 160));
        Width(240);
        Height(120);
        btnOK.SetBounds(20, 20, 80, 24);
        btnOK.Caption("OK");
        btnOK.Visible(withButton);
    }
};

} // namespace

TEST(WindowGrab, AShownWindowIsGrabbedWithItsControlsAfterItHasPainted)
{
    for (const bool withButton : {true, false}) {
        SCOPED_TRACE(withButton ? "with a button" : "background only");
        GrabbedWindow w(withButton);
        w.Show();
        ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
        const std::shared_ptr<plat::Picture> picture = plat::GrabWindow(w);
        ASSERT_TRUE(picture);
        EXPECT_GE(picture->Width(), 240);
        EXPECT_GE(picture->Height(), 120);
        EXPECT_EQ(picture->IsUniform(), !withButton);
        // Five pixels in from the lower right corner lies far from the button, which ends at 100
        // by 44, so the background colour is expected in both cases.
        EXPECT_EQ(picture->Pixel(picture->Width() - 5, picture->Height() - 5), plat::RGB(40, 90, 160));
        // Deletes itself and the saved file at the end of each round, so the picture has to be
        // read back before that.
        QTemporaryDir dir;
        const std::string path = dir.filePath("w.png").toStdString();
        ASSERT_TRUE(picture->Save(path));
        const std::shared_ptr<plat::Picture> back = plat::Picture::Open(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Width(), picture->Width());
        // The colours have to survive saving and loading: a flat picture must come back flat, and
        // one with a button must not.
        EXPECT_EQ(back->IsUniform(), !withButton);
        w.Close();
    }
}

TEST(WindowGrab, AWindowThatIsNotShownGivesNoPaintAndAnEmptyPicture)
{
    GrabbedWindow w(true);
    // Set before open, so that the window is opened without ever appearing on the screen.
    w.Visible(false);
    w.open();
    EXPECT_FALSE(plat::WaitUntilPainted(w, 10000)) << "returns at once: there is nothing to wait for";
    // The result is dereferenced here: a window without a picture gives an empty Picture of width
    // 0, not a null pointer.
    EXPECT_EQ(plat::GrabWindow(w)->Width(), 0);
}

TEST(WindowGrab, APictureIsUniformWhenEveryPixelHasOneColour)
{
    plat::Picture p(3, 2);
    EXPECT_TRUE(p.IsUniform());
    // Column 2 of row 1 is the last pixel of a picture 3 wide and 2 high, so a comparison that
    // stopped early would miss it.
    p.Pixel(2, 1, plat::RGB(255, 255, 254));
    EXPECT_FALSE(p.IsUniform());
    // With no pixels there are no two that differ, so an empty picture counts as uniform.
    EXPECT_TRUE(plat::Picture(0, 0).IsUniform());
}

namespace {

// One control of each kind that shows text, in boxes that do not overlap. A test fills the one it
// is about and leaves the others without text, so that only this one can be reported.
class TextsWindow : public plat::Window
{
  public:
    plat::StaticText lblText{this, "lblText"};
    plat::PushButton btnText{this, "btnText"};
    plat::CheckBox chkText{this, "chkText"};
    plat::RadioButton optText{this, "optText"};
    plat::ListBox lstRows{this, "lstRows"};

    TextsWindow()
    {
        Width(600);
        Height(400);
        lblText.SetBounds(10, 10, 200, 20);
        btnText.SetBounds(10, 40, 200, 24);
        chkText.SetBounds(10, 70, 200, 20);
        optText.SetBounds(10, 100, 200, 20);
        lstRows.SetBounds(10, 130, 300, 200);
    }
};

} // namespace

TEST(WindowGrab, TextsThatDoNotFitTheirBoxesAreFoundAtTheirFonts)
{
    const std::string shortText = "Fits";
    const std::string longText = "A text far too long for a box of two hundred pixels at any font";
    struct Case
    {
        // The name expected in the report. For a list it includes the row and the column, both
        // counted from 0, so the second row added is row 1.
        std::string control;
        std::function<void(TextsWindow&, const std::string&)> set;
    };
    const std::vector<Case> cases = {
        {"lblText", [](TextsWindow& w, const std::string& t) { w.lblText.Text(t); }},
        {"btnText", [](TextsWindow& w, const std::string& t) { w.btnText.Caption(t); }},
        {"chkText", [](TextsWindow& w, const std::string& t) { w.chkText.Caption(t); }},
        {"optText", [](TextsWindow& w, const std::string& t) { w.optText.Caption(t); }},
        {"lstRows row 1 column 0",
         [](TextsWindow& w, const std::string& t) {
             w.lstRows.AddRow("first");
             // Doubled because the list is 300 wide and the other boxes only 200. The short text
             // stays short enough even twice.
             w.lstRows.AddRow(t + " " + t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        for (const bool tooLong : {false, true}) {
            TextsWindow w;
            c.set(w, tooLong ? longText : shortText);
            w.Show();
            ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
            const std::vector<plat::CutText> cut = plat::CutTexts(w);
            if (!tooLong) {
                // The streamed message is evaluated only when the check fails, that is when the
                // list has a first element to name.
                EXPECT_TRUE(cut.empty()) << cut.front().control << ": " << cut.front().text;
                w.Close();
                continue;
            }
            ASSERT_EQ(cut.size(), 1u);
            EXPECT_EQ(cut[0].control, c.control);
            EXPECT_GT(cut[0].needed, cut[0].available);
            w.Close();
        }
    }

    // The same short text at a large font in a narrow box.
    TextsWindow w;
    w.lblText.Text(shortText);
    // The box is now 30 wide and the text size 40. The text that fitted a box of 200 above is
    // reported as cut, so the measuring must follow the control's own font.
    w.lblText.SetBounds(10, 10, 30, 20);
    w.lblText.TextSize(40);
    w.Show();
    ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
    const std::vector<plat::CutText> cut = plat::CutTexts(w);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut[0].control, "lblText");
    EXPECT_EQ(cut[0].text, shortText);
}

// A label that fits its text draws lines inside its box: wrapped at blanks (a chord's name before "(" and "/"),
// smaller while that does not fit, shortened at the end with an ellipsis at the smallest size; the label keeps its
// whole text, and only a shortened one counts as cut.
TEST(WindowGrab, AFittingLabelDrawsItsLinesInsideItsBoxAndIsCutOnlyWhenShortened)
{
    struct Case
    {
        std::string text;
        // Whether the text is expected to be drawn in full, on however many lines, and so not to
        // be reported as cut.
        bool whole;
    };
    const Case cases[] = {
        {"Tempo up", true},
        {"Ebmaj7(#11)/Bb", true},
        {"Song & One", true},
        {"Accompaniment volume up, and down, and up again", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextsWindow w;
        w.lblText.SetBounds(10, 10, 60, 36);
        w.lblText.Bold(true);
        w.lblText.TextSize(13);
        w.lblText.TextAlign(1);
        w.lblText.MultiLine(true);
        // The smallest size the label may go down to. Together with the text size of 13 it gives
        // the range that the fitted size is checked against.
        w.lblText.FitTextSize(9);
        w.lblText.Text(c.text);
        EXPECT_EQ(w.lblText.Text(), c.text);
        const plat::FittedText fit = w.lblText.Fitted();
        ASSERT_FALSE(fit.lines.empty());
        EXPECT_GE(fit.size, 9);
        EXPECT_LE(fit.size, 13);
        // Measures with the label's own font, bold included, at the size the fitting chose. Any
        // other font would give widths that say nothing about this box.
        QFont font = w.lblText.widget()->font();
        font.setPixelSize(fit.size);
        const QFontMetrics fm(font);
        std::string drawn;
        for (const std::string& line : fit.lines) {
            EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(line)), 60) << line;
            drawn += (drawn.empty() ? "" : " ") + line;
        }
        // The first line takes the full font height and each further one a line spacing: three
        // lines need the height plus two spacings, and that must stay within the 36 of the box.
        EXPECT_LE(fm.height() + int(fit.lines.size() - 1) * fm.lineSpacing(), 36);
        EXPECT_EQ(fit.shortened, !c.whole);
        if (c.whole) {
            // The breaks inside a chord's name take no blank.
            std::string text = c.text, joined = drawn;
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
            EXPECT_EQ(joined, text);
        } else {
            // How much of the text remains depends on the font, so only its beginning and the
            // presence of the ellipsis are checked.
            EXPECT_EQ(drawn.rfind("Accomp", 0), 0u) << drawn;
            EXPECT_NE(drawn.find("\u2026"), std::string::npos) << drawn;
        }
        w.Show();
        ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
        const std::vector<plat::CutText> cut = plat::CutTexts(w);
        EXPECT_EQ(cut.size(), c.whole ? 0u : 1u);
        w.Close();
    }
}

// A list row the list's bottom edge cuts below its text's base line: its descenders are cut, the row reads as
// whole; a list showing its rows whole, or a next row not down to its base line, has none.
TEST(WindowGrab, AListRowWhoseDescendersTheListsEdgeCutsIsACutText)
{
    TextsWindow w;
    w.lstRows.AddRow("Tempo");
    w.lstRows.AddRow("Accompaniment drums loudness");
    w.lstRows.AddRow("Melody loudness");
    // The difference between two rows and one leaves out the frame, which both heights contain;
    // the next line then gets the frame as what remains of one row.
    const int rowHeight = w.lstRows.HeightForRows(2) - w.lstRows.HeightForRows(1);
    const int frame = w.lstRows.HeightForRows(1) - rowHeight;
    const QFontMetrics fm(w.lstRows.widget()->font());
    // The text is centred in its row: with a row of 20, an ascent of 12 and a descent of 4, the
    // base line lies at 14.
    const int baseline = (rowHeight + fm.ascent() - fm.descent()) / 2;
    w.Show();
    ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
    struct Case
    {
        int height;
        bool cut;
    };
    // The first height ends one pixel below the base line of the second row and cuts its
    // descenders. The second shows both rows whole. The third ends four pixels above that base
    // line, so the row is plainly a partial one and is not reported.
    for (const Case c : {Case{frame + rowHeight + baseline + 1, true}, Case{w.lstRows.HeightForRows(2), false},
                         Case{frame + rowHeight + baseline - 4, false}}) {
        SCOPED_TRACE(c.height);
        w.lstRows.Height(c.height);
        // The new height changes what is visible, so the window has to paint again before its
        // texts are examined.
        ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
        const std::vector<plat::CutText> cut = plat::CutTexts(w);
        if (!c.cut) {
            EXPECT_TRUE(cut.empty()) << cut.front().control;
            continue;
        }
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut[0].control, "lstRows row 1 column 0");
        // The part of the row that can be seen: frame and first row taken off the height, base
        // line plus one pixel remain, 15 in the example above.
        EXPECT_EQ(cut[0].available, baseline + 1);
    }
}

namespace {

// A form whose middle row the program may hide, over a gap of the design's own below its first row.
class FormWindow : public plat::Window
{
  public:
    plat::StaticText lblBar{this, "lblBar"};
    plat::StaticText lblChannel{this, "lblChannel"};
    plat::PushButton btnOK{this, "btnOK"};

    // The position of the channel label decides whether hiding it opens a gap between two controls
    // or only leaves space at the lower end.
    explicit FormWindow(int channelTop)
    {
        Width(300);
        Height(200);
        lblBar.SetBounds(20, 20, 100, 20);
        lblBar.Text("Bar:");
        lblChannel.SetBounds(20, channelTop, 100, 20);
        lblChannel.Text("Channel:");
        btnOK.SetBounds(20, 140, 80, 22);
        btnOK.Caption("OK");
    }
};

} // namespace

// An empty band where the program hid a control is a fault; the design's own gap is not. A menu item drawn as the
// text "-" is one, a separator is not.
TEST(WindowGrab, AnEmptyBandOverAHiddenControlAndADashDrawnAsAMenuItemAreLayoutFaults)
{
    struct Case
    {
        const char* name;
        bool hideChannel;
        int channelTop;
        // A fault is reported under the name of the control below the empty band, not under that
        // of the hidden one.
        std::vector<std::string> faults;
    };
    // With the label at 80 hidden, nothing is left between the end of the first row at 40 and the
    // button at 140. At 170 the label lies under the button, which ends at 162, so no visible
    // control follows the empty space.
    for (const Case& c : {Case{"shown", false, 80, {}}, Case{"hidden", true, 80, {"btnOK"}},
                          Case{"hidden below the buttons", true, 170, {}}}) {
        SCOPED_TRACE(c.name);
        FormWindow w(c.channelTop);
        w.lblChannel.Visible(!c.hideChannel);
        w.Show();
        ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
        std::vector<std::string> found;
        for (const plat::LayoutFault& f : plat::LayoutFaults(w))
            found.push_back(f.control);
        EXPECT_EQ(found, c.faults);
        w.Close();
    }

    plat::MenuBar bar;
    // The bar takes ownership of the item, and the reference returned is used to fill the menu; it
    // is good only as long as the bar keeps the item.
    auto& edit = bar.Append(std::make_unique<plat::MenuItem>("EditMenu", "&Edit"));
    edit.Append(std::make_unique<plat::MenuItem>("EditUndo", "&Undo"));
    edit.Append(std::make_unique<plat::MenuItem>("UntitledMenu1", "-"));
    // The blanks around the dash make the difference: this text is no separator but is drawn like
    // any other caption, so it is the one fault expected.
    edit.Append(std::make_unique<plat::MenuItem>("EditDash", " - "));
    FormWindow w(80);
    w.MenuBar(&bar);
    w.Show();
    ASSERT_TRUE(plat::WaitUntilPainted(w, 10000));
    const std::vector<plat::LayoutFault> faults = plat::LayoutFaults(w);
    ASSERT_EQ(faults.size(), 1u) << faults.front().control << ": " << faults.front().what;
    EXPECT_EQ(faults[0].control, "EditDash");
    // The bar is a local object of the test that the window only points to, so it is detached
    // before the two are destroyed.
    w.MenuBar(nullptr);
}
