/*
 * Tests the plat controls by setting them from code and then reading back their properties, the
 * calls their handlers got, and the Qt widgets underneath. Each test makes a RecordingApp first,
 * then a window, then controls on that window, so the locals die in the reverse order. User input
 * is imitated by driving the Qt widget itself, while drawing is judged from grabbed images or from
 * a style that notes label texts. The later tests cover control arrays, where element zero is the
 * design and added elements take its properties, its handlers and its inherited or own colours.
 */
#include "platform/CheckBox.h"
#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/GroupBox.h"
#include "platform/ListBox.h"
#include "platform/OvalShape.h"
#include "platform/PopupMenu.h"
#include "platform/ProgressBar.h"
#include "platform/PushButton.h"
#include "platform/RadioButton.h"
#include "platform/RoundRectangle.h"
#include "platform/ScrollBar.h"
#include "platform/Slider.h"
#include "platform/StaticText.h"
#include "platform/TabPanel.h"
#include "platform/Window.h"
#include "support/EventCount.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <gtest/gtest.h>

#include <memory>

using uitest::RecordingApp;

namespace {

// Each case makes one control, binds its change handler to a counter and sets a value from code. The handler
// must have run, once, before the setter returned, and must see the new value.
struct SyncCase
{
    // Becomes the last part of the gtest name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    // The case hands its control to the caller's unique_ptr, so the control and its handler live
    // on after the case returns. runs and sawNew are the test body's own variables, which the
    // handler changes through references.
    std::function<void(plat::Window&, std::unique_ptr<plat::Control>&, int& runs, bool& sawNew)> run;
};

// gtest finds this by argument-dependent lookup and prints the case's name for a parameter;
// otherwise it would dump the struct's bytes.
void PrintTo(const SyncCase& c, std::ostream* os)
{
    *os << c.name;
}

// Has no state of its own; it only carries the parameter type that TEST_P and GetParam need.
class SyncChange : public ::testing::TestWithParam<SyncCase>
{
};

TEST_P(SyncChange, HandlerRunsInsideTheSetter)
{
    RecordingApp app;
    plat::Window w;
    // Declared after the window, so the control is deleted while its window still exists.
    std::unique_ptr<plat::Control> control;
    int runs = 0;
    bool sawNew = false;
    GetParam().run(w, control, runs, sawNew);
    // No event loop turns between the setter and this check, so a handler that was merely queued
    // would leave 0 here, and one notified twice would leave 2.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sawNew);
}

const SyncCase syncCases[] = {
    {"PushButtonPush",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* b = new plat::PushButton(&w, "btn");
         c.reset(b);
         // A push carries no value to compare, so running at all counts as having seen it.
         b->Action = [&] { ++runs, saw = true; };
         b->Push();
     }},
    {"CheckBoxValue",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* b = new plat::CheckBox(&w, "chk");
         c.reset(b);
         // The pointer b is captured by value because the local variable ends with this case,
         // while Action stays with the control.
         b->Action = [&runs, &saw, b] { ++runs, saw = b->Value(); };
         b->Value(true);
     }},
    {"RadioButtonValue",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* b = new plat::RadioButton(&w, "opt");
         c.reset(b);
         b->Action = [&runs, &saw, b] { ++runs, saw = b->Value(); };
         b->Value(true);
     }},
    {"PopupMenuListIndex",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* p = new plat::PopupMenu(&w, "pop");
         c.reset(p);
         // The rows go in before Change is bound, so only the ListIndex call below can be counted.
         p->AddRow("a");
         p->AddRow("b");
         // Index and text must already agree inside the handler: index 1 is the second row, "b".
         p->Change = [&runs, &saw, p] { ++runs, saw = p->ListIndex() == 1 && p->Text() == "b"; };
         p->ListIndex(1);
     }},
    {"ListBoxListIndex",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* l = new plat::ListBox(&w, "lst");
         c.reset(l);
         l->AddRow("a");
         l->AddRow("b");
         l->Change = [&runs, &saw, l] { ++runs, saw = l->ListIndex() == 1; };
         l->ListIndex(1);
     }},
    {"ScrollBarValue",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* s = new plat::ScrollBar(&w, "sb");
         c.reset(s);
         s->ValueChanged = [&runs, &saw, s] { ++runs, saw = s->Value() == 42; };
         // No Maximum is set, so the case relies on 42 lying in the range a new ScrollBar starts
         // with.
         s->Value(42);
     }},
    {"SliderValue",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* s = new plat::Slider(&w, "sl");
         c.reset(s);
         s->ValueChanged = [&runs, &saw, s] { ++runs, saw = s->Value() == 7; };
         s->Value(7);
     }},
    {"EditFieldText",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* e = new plat::EditField(&w, "txt");
         c.reset(e);
         e->TextChange = [&runs, &saw, e] { ++runs, saw = e->Text() == "120"; };
         e->Text("120");
     }},
    {"MultiLineEditFieldText",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* e = new plat::EditField(&w, "txt", true);
         c.reset(e);
         // Line breaks read back as carriage returns: "a\nb" goes in and "a\rb" comes out, and the
         // handler must already see the converted text.
         e->TextChange = [&runs, &saw, e] { ++runs, saw = e->Text() == "a\rb"; };
         e->Text("a\nb");
     }},
    {"TabPanelValue",
     [](plat::Window& w, auto& c, int& runs, bool& saw) {
         auto* t = new plat::TabPanel(&w, "tabs");
         c.reset(t);
         t->AppendTab("One");
         t->AppendTab("Two");
         // A panel with tabs starts on page 0, so going to page 1 is a real change.
         t->Change = [&runs, &saw, t] { ++runs, saw = t->Value() == 1; };
         t->Value(1);
     }},
};

// Names each test after its case, for example
// Controls/SyncChange.HandlerRunsInsideTheSetter/SliderValue, where the default would be a bare
// number.
INSTANTIATE_TEST_SUITE_P(Controls, SyncChange, ::testing::ValuesIn(syncCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PushButton, ClickRunsActionAndMouseDownCanTakeThePress)
{
    RecordingApp app;
    plat::Window w;
    plat::PushButton btn(&w, "btnPlay");
    btn.Caption("Play");
    int actions = 0;
    btn.Action = [&] { ++actions; };
    w.Show();
    // Goes through Qt's own click, as a user's click would, and not through Push(), so the link
    // from the widget's signal to Action is what gets tested.
    static_cast<QPushButton*>(btn.widget())->click();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(btn.Caption(), "Play");
    btn.MouseDown = [](int, int) { return true; }; // the press is the handler's: no click
    uitest::press(btn.widget(), {5, 5});
    uitest::release(btn.widget(), {5, 5});
    // Still 1, from the click() above: the press and release made no second click because
    // MouseDown returned true.
    EXPECT_EQ(actions, 1);
}

TEST(CheckBox, SameValueRunsNoAction)
{
    RecordingApp app;
    plat::Window w;
    plat::CheckBox chk(&w, "chkLoop");
    int actions = 0;
    chk.Action = [&] { ++actions; };
    // A new box is already unchecked, so setting false changes nothing and Action must not run.
    chk.Value(false);
    EXPECT_EQ(actions, 0);
    chk.Value(true);
    chk.Value(true);
    // Two calls with true count once, because only the first changes the value; going back to
    // false below makes the second run.
    EXPECT_EQ(actions, 1);
    chk.Value(false);
    EXPECT_EQ(actions, 2);
    EXPECT_FALSE(chk.Value());
}

TEST(RadioButton, SelectingOneClearsTheOthersOfItsGroup)
{
    RecordingApp app;
    plat::Window w;
    plat::RadioButton a(&w, "optA"), b(&w, "optB"), other(&w, "optOther");
    // a and b keep the group they start with; only other moves, so it should be left alone when
    // they clear each other.
    other.Group(1);
    std::vector<std::string> log;
    a.Action = [&] { log.push_back("A"); };
    b.Action = [&] { log.push_back("B"); };
    other.Action = [&] { log.push_back("O"); };
    other.Value(true);
    a.Value(true);
    b.Value(true);
    EXPECT_FALSE(a.Value());
    EXPECT_TRUE(b.Value());
    EXPECT_TRUE(other.Value()); // another group
    // Selecting b clears a without running a's Action; otherwise the log would hold a fourth
    // entry, a second "A".
    EXPECT_EQ(log, (std::vector<std::string>{"O", "A", "B"}));
}

TEST(PopupMenu, SettingTheSameListIndexRunsChangeAgain)
{
    RecordingApp app;
    plat::Window w;
    plat::PopupMenu pop(&w, "popChannel");
    int changes = 0;
    pop.Change = [&] { ++changes; };
    pop.AddRow("Unchanged");
    pop.AddRow("Channel 1");
    EXPECT_EQ(pop.ListIndex(), -1); // adding rows selects nothing
    EXPECT_EQ(changes, 0);
    pop.ListIndex(0);
    pop.ListIndex(0);
    // Unlike a check box, a pop-up reports each ListIndex call, even one that picks the row
    // already chosen.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(pop.Text(), "Unchanged");
    // The tag is read back with any_cast, which throws unless the stored type matches exactly, so
    // the text is stored as a std::string and not as a bare literal.
    pop.RowTag(1, std::string("ch1"));
    EXPECT_EQ(std::any_cast<std::string>(pop.RowTag(1)), "ch1");
    // A row past the end gives an empty any and does not throw.
    EXPECT_FALSE(pop.RowTag(5).has_value());
    pop.ListIndex(9); // out of range: nothing selected, Change still runs
    EXPECT_EQ(pop.ListIndex(), -1);
    EXPECT_EQ(changes, 3);
    pop.ListIndex(1);
    pop.RemoveAllRows();
    EXPECT_EQ(pop.ListCount(), 0);
    // The count was 3; ListIndex(1) makes it 4, and emptying the list while a row is selected runs
    // Change once more, which makes 5.
    EXPECT_EQ(changes, 5);
}

namespace {

// A style that draws as the application's does and keeps the texts of the pop-up and button labels it draws.
class LabelRecordingStyle : public QProxyStyle
{
  public:
    // Builds a base style of its own from the application style's name. Passing the application's
    // style object instead would hand its ownership to this proxy.
    LabelRecordingStyle() : QProxyStyle(QApplication::style()->name()) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // The option holds the text as the control passes it for painting, so any shortening the
        // control did shows up here. The element kind tells which option type the cast may assume.
        if (element == CE_ComboBoxLabel) drawn.push_back(static_cast<const QStyleOptionComboBox*>(option)->currentText);
        if (element == CE_PushButtonLabel) drawn.push_back(static_cast<const QStyleOptionButton*>(option)->text);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because Qt declares drawControl const, yet each draw has to add to the list.
    mutable std::vector<QString> drawn;
};

} // namespace

// A text too wide for its pop-up or push button shows its start and an ellipsis, never a glyph cut at the box's
// edge (a button's centred caption on both sides); a text that fits shows whole.
TEST(PopupMenuAndPushButton, ATextTooWideForItsBoxShowsItsStartWithAnEllipsis)
{
    RecordingApp app;
    const QString longText = QStringLiteral("JazzWaltzMed.S351.sst and a much longer name");
    // The same text is tried in boxes 500 and 120 wide, so the width alone decides whether it is
    // shortened.
    for (const bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "fits" : "too wide");
        plat::Window w;
        w.Width(600);
        w.Height(100);
        plat::PopupMenu pop(&w, "popStyle");
        pop.SetBounds(10, 10, fits ? 500 : 120, 22);
        pop.AddRow(longText.toStdString());
        pop.ListIndex(0);
        plat::PushButton button(&w, "btnStyle");
        button.SetBounds(10, 50, fits ? 500 : 120, 22);
        button.Caption(longText.toStdString());
        // setStyle takes no ownership, and this local dies before the pop-up and the button do, so
        // both are given back the default style at the end of the pass.
        LabelRecordingStyle style;
        pop.widget()->setStyle(&style);
        button.widget()->setStyle(&style);
        w.Show();
        pop.widget()->grab(); // paints the control as the screen shows it
        button.widget()->grab();
        // One label from each control is the least there can be; further paints may add more, and
        // the loop checks those too.
        ASSERT_GE(style.drawn.size(), 2u);
        for (const QString& drawn : style.drawn) {
            if (fits) {
                EXPECT_EQ(drawn, longText);
                continue;
            }
            // The character 0x2026 is the ellipsis. With it chopped off, the rest must be an exact
            // start of the long text.
            ASSERT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
            EXPECT_TRUE(longText.startsWith(drawn.chopped(1))) << drawn.toStdString();
            // The count includes the ellipsis, so at least seven letters of the start must remain:
            // "JazzWal" plus the ellipsis makes 8 and passes.
            EXPECT_GE(drawn.size(), 8) << "as much of the start as the box holds";
        }
        EXPECT_EQ(pop.Text(), longText.toStdString()) << "the row itself keeps its text";
        EXPECT_EQ(button.Caption(), longText.toStdString());
        pop.widget()->setStyle(nullptr);
        button.widget()->setStyle(nullptr);
    }
}

TEST(ScrollBar, ValueBelowMinimumStillRunsHandler)
{
    RecordingApp app;
    plat::Window w;
    plat::ScrollBar sb(&w, "YScrollBar");
    // Range and steps are set before the handler is bound, so seen holds only what the later calls
    // cause.
    sb.Minimum(0);
    sb.Maximum(50);
    sb.LineStep(1);
    sb.PageStep(10);
    std::vector<int> seen;
    sb.ValueChanged = [&] { seen.push_back(sb.Value()); };
    sb.Value(-5); // kept at the minimum, which it already has: the handler runs all the same
    // A request outside the range runs the handler even when the kept value is the old one; a
    // request inside the range that equals the old value, like the second 50 below, does not.
    EXPECT_EQ(seen, (std::vector<int>{0}));
    sb.Value(10);
    sb.Value(-5);
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 0}));
    sb.Value(500);
    EXPECT_EQ(sb.Value(), 50);
    sb.Value(50); // the value it has: no event
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 0, 50}));
    EXPECT_EQ(sb.PageStep(), 10);
    // The value stood at 50, above the new maximum, so it drops to 20 and the change is reported.
    sb.Maximum(20); // the range cuts the value: the handler runs
    EXPECT_EQ(seen.back(), 20);
}

TEST(ScrollBar, UserMoveRunsHandlerAndOrientationFollowsShape)
{
    RecordingApp app;
    plat::Window w;
    plat::ScrollBar sb(&w, "XScrollBar");
    int runs = 0;
    sb.ValueChanged = [&] { ++runs; };
    // No orientation is ever set: 200 by 16 is wider than tall, which makes the bar horizontal,
    // and the swapped size further down turns it vertical.
    sb.SetBounds(0, 0, 200, 16);
    w.Show();
    auto* q = static_cast<QScrollBar*>(sb.widget());
    EXPECT_EQ(q->orientation(), Qt::Horizontal);
    // Does what a click on the bar's arrow does, so the change comes from Qt's side and not
    // through Value().
    q->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(runs, 1);
    sb.SetBounds(0, 0, 16, 200);
    EXPECT_EQ(q->orientation(), Qt::Vertical);
}

TEST(StaticText, TextColourAlignmentAndHelpTag)
{
    RecordingApp app;
    plat::Window w;
    plat::StaticText lbl(&w, "txtChannel");
    lbl.Text("1");
    lbl.TextColor(plat::RGB(255, 255, 255));
    lbl.TextAlign(1);
    lbl.HelpTag("MIDI channel");
    auto* q = static_cast<QLabel*>(lbl.widget());
    EXPECT_EQ(q->text(), "1");
    EXPECT_EQ(q->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    // Tests the one flag with a mask, since the alignment may also carry a vertical part.
    // TextAlign(1) stands for centred.
    EXPECT_TRUE(q->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(q->toolTip(), "MIDI channel");
    EXPECT_EQ(lbl.HelpTag(), "MIDI channel");
}

TEST(Shapes, FillAndBorderShowInTheGrabbedImage)
{
    RecordingApp app;
    plat::Window w;
    plat::OvalShape oval(&w, "Oval1");
    plat::RoundRectangle rr(&w, "RoundRectangle2");
    oval.SetBounds(0, 0, 40, 40);
    oval.FillColor(plat::RGB(255, 0, 0));
    // Without a border the oval is plain fill, so the centre pixel and the corner pixel differ
    // only by the shape.
    oval.BorderWidth(0);
    rr.SetBounds(50, 0, 60, 40);
    rr.FillColor(plat::RGB(0, 0, 255));
    rr.BorderColor(plat::RGB(0, 255, 0));
    rr.BorderWidth(4);
    rr.CornerWidth(20);
    rr.CornerHeight(16);
    w.Show();
    const QImage o = oval.widget()->grab().toImage();
    // The centre of the 40 by 40 oval. The point (1, 1) is about 27 pixels from it, beyond the
    // radius of 20, so it must not show the fill. Positions are image pixels, which match widget
    // coordinates at a device pixel ratio of 1.
    EXPECT_EQ(o.pixelColor(20, 20), QColor(255, 0, 0));
    EXPECT_NE(o.pixelColor(1, 1), QColor(255, 0, 0)); // outside the oval
    const QImage r = rr.widget()->grab().toImage();
    EXPECT_EQ(r.pixelColor(30, 20), QColor(0, 0, 255));
    // Row 1 lies inside the 4-pixel top border, and x = 30 is the middle of the 60-pixel width,
    // clear of the rounded corners.
    EXPECT_EQ(r.pixelColor(30, 1), QColor(0, 255, 0)); // border
    EXPECT_EQ(rr.CornerWidth(), 20);
    EXPECT_EQ(rr.BorderColor(), plat::RGB(0, 255, 0));
}

TEST(TabPanel, PagesShowTheirControlsAndTabsRemoveByPosition)
{
    RecordingApp app;
    plat::Window w;
    plat::TabPanel tabs(&w, "TabPanel1");
    plat::PushButton onFirst(&w, "btnFirst"), onSecond(&w, "btnSecond"), onThird(&w, "btnThird");
    tabs.AppendTab("MIDI Ports");
    tabs.AppendTab("Live Control");
    tabs.AppendTab("Karaoke");
    // Puts each button on its own page; from here on the panel decides whether the button's widget
    // is on screen.
    tabs.AddToPage(onFirst, 0);
    tabs.AddToPage(onSecond, 1);
    tabs.AddToPage(onThird, 2);
    w.Show();
    EXPECT_EQ(tabs.Value(), 0);
    EXPECT_TRUE(onFirst.widget()->isVisible());
    EXPECT_FALSE(onSecond.widget()->isVisible());
    tabs.Value(2);
    EXPECT_TRUE(onThird.widget()->isVisible());
    EXPECT_FALSE(onFirst.widget()->isVisible());
    // Visible() is the control's own setting, while the widget's isVisible() also depends on the
    // page, so leaving a page must not change the former.
    EXPECT_TRUE(onFirst.Visible()); // its own Visible is untouched
    tabs.RemoveTab(1);
    EXPECT_EQ(tabs.TabCount(), 2);
    EXPECT_EQ(tabs.Caption(1), "Karaoke");
    // With "Live Control" gone, "Karaoke" moves from position 2 to 1 and its button moves with it.
    // The removed page's button belongs to no page, which reads as -1, and it stays hidden.
    EXPECT_EQ(tabs.PageOf(onThird), 1);
    EXPECT_EQ(tabs.PageOf(onSecond), -1);
    EXPECT_FALSE(onSecond.widget()->isVisible());
}

TEST(ProgressBarAndGroupBox, Properties)
{
    RecordingApp app;
    plat::Window w;
    plat::ProgressBar bar(&w, "Bar");
    plat::GroupBox box(&w, "GroupBox1");
    bar.Maximum(100);
    bar.Value(42);
    EXPECT_EQ(bar.Value(), 42);
    bar.Value(400);
    // 400 is cut to the maximum of 100.
    EXPECT_EQ(bar.Value(), 100);
    box.Caption("Play");
    EXPECT_EQ(box.Caption(), "Play");
}

TEST(Control, CommonProperties)
{
    RecordingApp app;
    plat::Window w;
    plat::PushButton b(&w, "btnLeft");
    // A control outside an array has the index -1, which tells it apart from element zero.
    EXPECT_EQ(b.Index(), -1);
    b.SetBounds(70, 12, 30, 16);
    EXPECT_EQ(b.Left(), 70);
    EXPECT_EQ(b.Top(), 12);
    EXPECT_EQ(b.Width(), 30);
    EXPECT_EQ(b.Height(), 16);
    b.Enabled(false);
    EXPECT_FALSE(b.Enabled());
    // Hidden before the window first shows; showing the window must not bring the button up with
    // it.
    b.Visible(false);
    w.Show();
    EXPECT_FALSE(b.widget()->isVisible());
    b.Visible(true);
    EXPECT_TRUE(b.widget()->isVisible());
    b.MouseCursor(plat::Control::Cursor::Hidden);
    EXPECT_EQ(b.widget()->cursor().shape(), Qt::BlankCursor);
    b.TextSize(20);
    b.Bold(true);
    EXPECT_EQ(b.TextSize(), 20);
    EXPECT_TRUE(b.Bold());
    EXPECT_EQ(b.ParentWindow(), &w);
}

// A window whose array of buttons is made with it: the design is set up on element zero, then a
// binder gives each element a handler that reports its own index.
class ArrayWindow : public plat::Window
{
  public:
    // Initialised after the Window base is complete, so the array can make its first button on
    // this window straight away.
    plat::ControlArray<plat::PushButton> keys{this, "keys"};
    std::vector<int> pressed;
    ArrayWindow()
    {
        keys->Caption("Key");
        keys->SetBounds(10, 20, 30, 40);
        keys->HelpTag("a key");
        // Binds element zero and each element added later. The index is captured by value, so
        // every button reports its own number into the shared list.
        keys.Bind([this](plat::PushButton& b, int index) { b.Action = [this, index] { pressed.push_back(index); }; });
    }
};

TEST(ControlArray, NewElementsCopyElementZero)
{
    RecordingApp app;
    ArrayWindow w;
    // The array starts with element zero, so the count is 1 before any Add.
    EXPECT_EQ(w.keys.Count(), 1);
    EXPECT_EQ(w.keys->Index(), 0);
    plat::PushButton& k3 = w.keys.Add(3);
    EXPECT_EQ(k3.Index(), 3);
    EXPECT_EQ(k3.Name(), "keys");
    EXPECT_EQ(k3.Caption(), "Key");
    EXPECT_EQ(k3.Left(), 10);
    EXPECT_EQ(k3.Height(), 40);
    EXPECT_EQ(k3.HelpTag(), "a key");
    plat::PushButton& k4 = w.keys.Add();
    // With 0 and 3 taken, Add() without an index gives 4: one past the highest, neither the first
    // gap (1) nor the count (2).
    EXPECT_EQ(k4.Index(), 4);
    // Compares addresses, so this proves that the same button comes back and not an equal copy.
    EXPECT_EQ(&w.keys.Add(3), &k3); // an existing index is not made twice
    EXPECT_EQ(w.keys.Count(), 3);
    EXPECT_EQ(w.ControlCount(), 3);
    k3.Push();
    w.keys(0)->Push();
    k4.Push();
    // The handlers report 3, 0, 4, in push order; element zero was bound too although it existed
    // before Bind.
    EXPECT_EQ(w.pressed, (std::vector<int>{3, 0, 4}));
    w.keys.Remove(3);
    // Asking for an index that is not there gives null, and the window no longer counts the
    // removed button.
    EXPECT_EQ(w.keys(3), nullptr);
    EXPECT_EQ(w.ControlCount(), 2);
}

TEST(ControlArray, CopiedHandlersWithoutBinder)
{
    RecordingApp app;
    plat::Window w;
    plat::ControlArray<plat::CheckBox> boxes(&w, "rc");
    int actions = 0;
    // Set before Add, because without a binder the new element copies the handler that element
    // zero has at that moment. Both copies count into the same variable.
    boxes->Action = [&] { ++actions; };
    boxes->Visible(false);
    plat::CheckBox& b1 = boxes.Add(1);
    EXPECT_FALSE(b1.Visible());
    b1.Value(true);
    EXPECT_EQ(actions, 1);
}

TEST(ControlArray, ACopiedLabelTakesItsTextColourAsItsDesignDoes)
{
    RecordingApp app;
    plat::Window w;
    plat::ControlArray<plat::StaticText> plain(&w, "plain");
    plat::ControlArray<plat::StaticText> blue(&w, "blue");
    blue->TextColor(plat::RGB(0, 0, 0xFF));
    plat::StaticText& p1 = plain.Add(1);
    plat::StaticText& b1 = blue.Add(1);
    // The getters alone could not tell an inherited colour from a copied fixed one, so the palette
    // change below puts that to the test.
    EXPECT_EQ(p1.TextColor(), plain->TextColor());
    EXPECT_EQ(b1.TextColor(), plat::RGB(0, 0, 0xFF));
    // The plain design shows the window's text colour, and so does its copy; the blue ones keep blue.
    QPalette red = w.content()->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    // Changed only after the copies exist: a label with no colour of its own follows its parent's
    // palette, while one that had been given a fixed colour would stay as it was.
    w.content()->setPalette(red);
    for (plat::StaticText* label : {&*plain, &p1})
        EXPECT_EQ(label->widget()->palette().color(QPalette::WindowText), QColor(Qt::red)) << label->Index();
    for (plat::StaticText* label : {&*blue, &b1})
        EXPECT_EQ(label->widget()->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF)) << label->Index();
}

TEST(ControlArray, ACopiedEditFieldTakesItsColoursAndPointerAsItsDesignDoes)
{
    RecordingApp app;
    plat::Window w;
    // Starts from the window's present palette and changes two roles, so the other colours stay as
    // they were.
    QPalette window = w.content()->palette();
    window.setColor(QPalette::Base, Qt::darkBlue);
    window.setColor(QPalette::Text, Qt::red);
    // A plain design shows the window's colours and the text pointer, and so does its copy; a yellow one with a
    // hidden pointer keeps both and takes the window's text colour.
    for (const bool yellow : {false, true}) {
        // A fresh array for each pass, destroyed at its end. The window outlives the loop, so the
        // yellow fields are made when it already has the changed palette.
        plat::ControlArray<plat::EditField> fields(&w, yellow ? "yellow" : "plain");
        if (yellow) {
            fields->BackColor(plat::RGB(0xFF, 0xFF, 0));
            fields->MouseCursor(plat::Control::Cursor::Hidden);
        }
        plat::EditField& copy = fields.Add(1);
        EXPECT_EQ(copy.TextColor(), fields->TextColor());
        EXPECT_EQ(copy.BackColor(), fields->BackColor());
        EXPECT_EQ(copy.MouseCursor(), fields->MouseCursor());
        w.content()->setPalette(window);
        for (plat::EditField* field : {&*fields, &copy}) {
            const QPalette& p = field->widget()->palette();
            // Yellow is the field's own background and must win over the window's dark blue, while
            // the text colour, which neither design sets, comes from the window as red.
            EXPECT_EQ(p.color(QPalette::Base), yellow ? QColor(0xFF, 0xFF, 0) : QColor(Qt::darkBlue)) << yellow;
            EXPECT_EQ(p.color(QPalette::Text), QColor(Qt::red)) << yellow << field->Index();
            EXPECT_EQ(field->widget()->cursor().shape(), yellow ? Qt::BlankCursor : Qt::IBeamCursor) << yellow;
        }
    }
}

// Records the show and hide steps of the labels named so, with the place each one had then.
class ShowSteps : public QObject
{
  public:
    struct Step
    {
        std::string name;
        bool shown;
        // Taken at the moment of the event, because a later move would hide that a label first
        // showed at the wrong place.
        QRect geometry;
    };
    std::vector<Step> steps;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends these two when a child is shown or hidden within its parent, even while the
        // window itself is not on screen, so steps before w.Show() are caught.
        const bool show = event->type() == QEvent::ShowToParent, hide = event->type() == QEvent::HideToParent;
        if ((show || hide) && qobject_cast<QLabel*>(watched))
            steps.push_back({watched->objectName().toStdString(), show, static_cast<QWidget*>(watched)->geometry()});
        // Returning false lets the event go on to its receiver; the filter only watches.
        return false;
    }
};

TEST(ControlArray, AnElementShowsOnlyAtItsDesignsPlaceAndAHiddenOneOnlyWhenShown)
{
    RecordingApp app;
    plat::Window w;
    plat::ControlArray<plat::StaticText> shown(&w, "shown");
    plat::ControlArray<plat::StaticText> hidden(&w, "hidden");
    for (auto* design : {&shown, &hidden}) {
        (*design)->SetBounds(5, 6, 70, 20);
        (*design)->Text("Label");
        (*design)->TextColor(plat::RGB(0, 0, 0xFF));
    }
    // Done before the filter is installed, so the design's own hiding is not recorded and the list
    // holds only the steps of the copies.
    hidden->Visible(false);
    ShowSteps steps;
    QCoreApplication::instance()->installEventFilter(&steps);
    plat::StaticText& s1 = shown.Add(1);
    plat::StaticText& h1 = hidden.Add(1);
    // The shown design's copy shows once, at the design's place; the hidden one's is never shown, nor polished.
    ASSERT_EQ(steps.steps.size(), 2u);
    EXPECT_EQ(steps.steps[0].name, "shown");
    EXPECT_TRUE(steps.steps[0].shown);
    EXPECT_EQ(steps.steps[0].geometry, QRect(5, 6, 70, 20));
    EXPECT_EQ(steps.steps[1].name, "hidden");
    EXPECT_FALSE(steps.steps[1].shown);
    // The window is not shown yet, so isVisible() would be false here; isVisibleTo asks whether
    // the label would appear along with its parent.
    EXPECT_TRUE(s1.widget()->isVisibleTo(w.content()));
    EXPECT_TRUE(h1.widget()->isHidden());
    // Polishing is the style's one-time setup before a widget first appears. An untouched flag
    // shows that the hidden copy was not shown for a moment and then hidden.
    EXPECT_FALSE(h1.widget()->testAttribute(Qt::WA_WState_Polished));
    // Shown later, it has the design's place, text and colour.
    w.Show();
    h1.Visible(true);
    // Removed before the remaining steps so that they are not recorded; the filter is a local
    // object.
    QCoreApplication::instance()->removeEventFilter(&steps);
    EXPECT_TRUE(h1.widget()->isVisible());
    EXPECT_TRUE(h1.widget()->testAttribute(Qt::WA_WState_Polished));
    for (plat::StaticText* label : {&s1, &h1}) {
        EXPECT_EQ(label->widget()->geometry(), QRect(5, 6, 70, 20)) << label->Name();
        EXPECT_EQ(label->Text(), "Label");
        EXPECT_EQ(label->widget()->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
    }
    // Made on a shown window, an element shows at once.
    plat::StaticText& s2 = shown.Add(2);
    EXPECT_TRUE(s2.widget()->isVisible());
    EXPECT_EQ(s2.widget()->geometry(), QRect(5, 6, 70, 20));
}

TEST(Control, FamilyAndWeightTogetherAreOneFontChange)
{
    RecordingApp app;
    plat::Window w;
    plat::EditField field(&w, "field");
    // The size is set before the filter goes in, so its font change is not counted; each step
    // below must then leave the size at 15.
    field.TextSize(15);
    testsupport::EventCount changes(QEvent::FontChange);
    field.widget()->installEventFilter(&changes);
    struct Case
    {
        const char* family;
        bool bold;
        int changes; // font changes so far
    };
    // The counts are running totals. Repeating the same font keeps 1, a change of weight alone
    // gives 2, and new family with new weight gives 3, where two separate changes would have given
    // 4.
    for (const Case& c : {Case{"Courier New", true, 1}, Case{"Courier New", true, 1}, Case{"Courier New", false, 2},
                          Case{"Arial", true, 3}}) {
        field.TextFont(c.family, c.bold);
        EXPECT_EQ(field.TextFont(), c.family);
        EXPECT_EQ(field.Bold(), c.bold) << c.family;
        EXPECT_EQ(field.TextSize(), 15);
        EXPECT_EQ(changes.count, c.changes) << c.family << " " << c.bold;
    }
}

} // namespace

#include "platform/ComboBox.h"

namespace {

TEST(ComboBox, RowsIndexAndEditableText)
{
    RecordingApp app;
    plat::Window w;
    plat::ComboBox pop(&w, "popBass");
    // Eleven rows, each named after its position, so index 7 must read "7".
    for (int i = 0; i <= 10; ++i)
        pop.AddRow(std::to_string(i));
    // The counters and handlers come after the rows, so filling the list is not counted.
    int changes = 0, texts = 0;
    pop.Change = [&] { ++changes; };
    pop.TextChange = [&] { ++texts; };
    pop.ListIndex(0);
    EXPECT_EQ(changes, 1);
    pop.ListIndex(7);
    EXPECT_EQ(pop.ListIndex(), 7);
    EXPECT_EQ(pop.Text(), "7");
    pop.Text("typed");
    EXPECT_EQ(pop.Text(), "typed");
    // Only a lower bound, since choosing rows above may also have reported a text change.
    EXPECT_GE(texts, 1);
    EXPECT_EQ(pop.ListIndex(), 7); // typing selects no row
    // Kind() gives a C string, so the characters are compared and not the pointers.
    EXPECT_STREQ(pop.Kind(), "ComboBox");
}

} // namespace
