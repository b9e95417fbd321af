// The live window's layout: the three key layouts at the design size and scaled, the panels, the paint of the
// keys, the beat lamps, full-size lyrics and the saved place and size at open.

#include "core/core_test_support.h"
#include "support/TestData.h"

#include "core/GlobalStuff.h"
#include "instruments/KeyName.h"
#include "live_view/Live.h"

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/MemoryBlock.h"
#include "platform/Picture.h"
#include "platform/System.h"

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// The four numbers are a corner and a size, not two corners. The defaulted comparison takes in all
// four, so one EXPECT_EQ on a Rect checks both place and size.
struct Rect
{
    int left, top, width, height;
    bool operator==(const Rect&) const = default;
};

// Lets the test framework print both rectangles in numbers when a comparison fails. It has to
// stand in the same namespace as Rect for the lookup by argument type to find it.
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}

// The two overloads bring a key's shape and a window control to the same type, so that both can be
// compared with the same expected values. A shape has plain fields, a control has getters.
Rect rectOf(const CShape& s)
{
    return {s.Left, s.Top, s.Width, s.Height};
}

Rect rectOf(const plat::Control& c)
{
    return {c.Left(), c.Top(), c.Width(), c.Height()};
}

// Each test starts with newly initialised engine objects, a test synthesizer and its own save
// block. The window itself is not made here: a test asks laidOut for it, or makes it itself once
// the globals it wants to try are set.
class LiveLayoutTest : public coretest::CoreTest
{
  protected:
    // The base fixture comes first, and the engine calls follow it. The save block is replaced for
    // each test, so that what one test leaves in it does not reach the next.
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(1);
        TestSynthWithoutAudio();
        GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
    }
    // The reverse order of the setup: playing stops while the base fixture's surroundings still
    // exist.
    void TearDown() override
    {
        StopPlaying();
        CoreTest::TearDown();
    }
    // A new window in a layout, laid out at a size.
    static Live& laidOut(int32_t type, int32_t buttons, int width, int height)
    {
        // The layout is chosen by these two globals and not by arguments to the window, so they
        // are set before the window is made and laid out. They keep their values after the call.
        GlobalStuff::LiveUItype = type;
        GlobalStuff::LiveUIbuttons = buttons;
        // Closing the old window makes instance() build a new one, so no state is carried from one
        // case to the next. A reference from an earlier call must not be used after this; copy
        // what is needed from it first.
        if (Live* old = Live::existing()) old->Close();
        Live& live = Live::instance();
        // The size is set before the layout, because the layout scales the design to the width and
        // height it finds.
        live.Width(width);
        live.Height(height);
        live.DisplayUserInterface();
        return live;
    }
};

TEST_F(LiveLayoutTest, KeyRectanglesOfTheThreeLayoutsAtTheDesignSizeAndScaled)
{
    // Columns and rows scale separately, each rounded to the nearest pixel. Key 0 is at left 25,
    // top 275 in the 959 x 646 design; at 1200 x 800 it is at 25 * 1200 / 959 = 31.3, so 31, and
    // 275 * 800 / 646 = 340.6, so 341. At 1918 x 1292 every number of its shape is doubled.
    struct Case
    {
        int32_t type, buttons, width, height, key;
        Rect shape;
        Rect text; // the action label in window pixels; width 0: not checked
    };
    // On the two keyboards the action label starts below the key's name: 14 pixels down for key 0
    // at the design size, which leaves 49 - 14 = 35 of the height. A touch button has no name
    // label, so its action label has the full height, with 2 pixels free at either side.
    const Case cases[] = {
        // Computer keyboard.
        {0, 0, 959, 646, 0, {25, 275, 61, 49}, {27, 289, 57, 35}},
        {0, 0, 959, 646, 71, {289, 535, 311, 49}, {}},
        {0, 0, 959, 646, 74, {807, 540, 59, 49}, {}},
        {0, 0, 959, 646, 76, {808, 592, 59, 49}, {}},
        {0, 0, 959, 646, 27, {844, 327, 87, 49}, {}},
        {0, 0, 1200, 800, 0, {31, 341, 76, 61}, {34, 358, 71, 44}},
        {0, 0, 1200, 800, 71, {362, 663, 389, 61}, {}},
        {0, 0, 1918, 1292, 0, {50, 550, 122, 98}, {54, 578, 114, 70}},
        // MIDI keyboard.
        {1, 0, 959, 646, 0, {35, 340, 57, 50}, {37, 354, 53, 36}},
        {1, 0, 959, 646, 1, {65, 285, 57, 50}, {}},
        {1, 0, 959, 646, 4, {155, 340, 57, 50}, {}},
        {1, 0, 959, 646, 5, {215, 340, 57, 50}, {}},
        {1, 0, 959, 646, 12, {455, 340, 57, 50}, {}},
        {1, 0, 959, 646, 24, {35, 460, 57, 50}, {}},
        {1, 0, 959, 646, 49, {65, 525, 57, 50}, {}},
        {1, 0, 959, 646, 72, {875, 580, 57, 50}, {}},
        {1, 0, 1918, 1292, 0, {70, 680, 114, 100}, {74, 708, 106, 72}},
        // Touch grids.
        {2, 0, 959, 646, 0, {20, 280, 126, 107}, {}},
        {2, 0, 959, 646, 6, {806, 280, 126, 107}, {}},
        {2, 0, 959, 646, 7, {20, 392, 126, 107}, {}},
        {2, 0, 959, 646, 20, {806, 504, 126, 107}, {808, 504, 122, 107}},
        {2, 3, 959, 646, 77, {872, 580, 66, 55}, {874, 580, 62, 55}},
        {2, 4, 959, 646, 55, {825, 580, 110, 45}, {}},
        {2, 2, 1200, 800, 0, {25, 347, 100, 80}, {28, 347, 95, 80}},
        {2, 2, 1200, 800, 4, {450, 347, 100, 80}, {}},
    };
    // Every row gets a window of its own, so the order of the rows does not matter and a row can
    // be added anywhere.
    for (const Case& c : cases) {
        Live& live = laidOut(c.type, c.buttons, c.width, c.height);
        const CShape& s = live.KeyShape[size_t(c.key)];
        EXPECT_TRUE(s.IsAvailable) << c.type << "/" << c.buttons << " key " << c.key;
        EXPECT_EQ(rectOf(s), c.shape) << c.type << "/" << c.buttons << " " << c.width << " key " << c.key;
        if (c.text.width > 0) {
            EXPECT_EQ(rectOf(*live.KeyText(c.key)), c.text) << c.type << " " << c.width << " key " << c.key;
            EXPECT_TRUE(live.KeyText(c.key)->Visible()) << c.type << " key " << c.key;
        }
    }
}

TEST_F(LiveLayoutTest, EachLayoutMakesItsKeysAvailableAndLabelsThem)
{
    // The expected counts per layout. The MIDI keyboard has 73 keys, notes 36 to 108, which is six
    // octaves and a closing C; with five black keys to an octave that makes 30. The computer
    // keyboard shows 78 names but only 56 keys that take an action.
    struct Case
    {
        int32_t type, buttons;
        int available, black, keyNames; // keyNames: KeyChar labels shown
    };
    // The last two rows are a touch grid number and a layout number with no keys to them: nothing
    // is available and no label is shown, rather than the keys of another layout.
    for (const Case& c : {Case{0, 0, 56, 0, 78}, Case{1, 0, 73, 30, 73}, Case{2, 0, 21, 0, 0}, Case{2, 3, 78, 0, 0},
                          Case{2, 4, 56, 0, 0}, Case{2, 5, 0, 0, 0}, Case{3, 0, 0, 0, 0}}) {
        Live& live = laidOut(c.type, c.buttons, 959, 646);
        int available = 0, black = 0, names = 0, texts = 0;
        for (int i = 0; i < Live::kKeys; ++i) {
            const CShape& s = live.KeyShape[size_t(i)];
            // A bool adds 0 or 1, so these sums are counts. Black keys are counted only where the
            // key is also available.
            available += s.IsAvailable;
            black += s.IsAvailable && s.IsBlack;
            names += live.KeyChar(i)->Visible();
            texts += live.KeyText(i)->Visible();
            if (!s.IsAvailable) {
                EXPECT_FALSE(live.KeyText(i)->Visible()) << c.type << " key " << i;
            }
        }
        EXPECT_EQ(available, c.available) << c.type << "/" << c.buttons;
        EXPECT_EQ(black, c.black) << c.type << "/" << c.buttons;
        EXPECT_EQ(names, c.keyNames) << c.type << "/" << c.buttons;
        // Together with the check in the loop this ties the action labels to the available keys
        // exactly: none is hidden on an available key and none is shown on another.
        EXPECT_EQ(texts, c.available) << c.type << "/" << c.buttons;
        EXPECT_FALSE(live.FirstDisplay);
    }
    // The key-name label of the MIDI keyboard is the note's name, light blue on black keys.
    Live& midi = laidOut(1, 0, 959, 646);
    // A MIDI key's index is its note less 36, so the first key is note 36 and key 72 is note 108.
    // Key 1 is then note 37, a black key, which is why the colour is looked at there.
    EXPECT_EQ(midi.KeyChar(0)->Text(), GlobalStuff::NoteName(36));
    EXPECT_EQ(midi.KeyChar(72)->Text(), GlobalStuff::NoteName(108));
    EXPECT_EQ(midi.KeyChar(1)->TextColor(), plat::RGB(0x88, 0x88, 0xFF));
    // A second layout at the same size gives the same rectangles.
    const auto before = midi.KeyShape;
    // Nothing was changed in between, so a layout that moved the keys on from where they are,
    // instead of placing them anew, would show up here.
    midi.DisplayUserInterface();
    for (int i = 0; i < Live::kKeys; ++i)
        EXPECT_EQ(rectOf(midi.KeyShape[size_t(i)]), rectOf(before[size_t(i)]));
    // Touch labels grow with fewer buttons.
    struct Size
    {
        int32_t buttons, size;
    };
    // The buttons value picks a grid and is not a number of buttons: 0 is the grid of 21 with text
    // size 19, 4 the grid of 56 with text size 15.
    for (const Size s : {Size{0, 19}, Size{1, 17}, Size{2, 15}, Size{3, 17}, Size{4, 15}}) {
        Live& touch = laidOut(2, s.buttons, 959, 646);
        EXPECT_EQ(touch.KeyText(0)->TextSize(), s.size) << s.buttons;
    }
}

TEST_F(LiveLayoutTest, TheWindowHoldsItsDesignedControlsAndALabelPairForEveryKeyRecord)
{
    // The sum is 45 + 2 * 119 + 1 = 284. A control added to the window's design changes the first
    // number and so the expected total.
    Live& live = laidOut(0, 0, 959, 646);
    // The 45 designed controls, 119 added labels in each array, and the lamps' hidden element 0.
    EXPECT_EQ(live.ControlCount(), 284);
    // Both arrays run from 0 to 119, and the index after the last gives null instead of failing.
    // The first two checks are assertions because labels up to that index are dereferenced below.
    ASSERT_NE(live.KeyChar(119), nullptr);
    ASSERT_NE(live.KeyText(119), nullptr);
    EXPECT_EQ(live.KeyChar(120), nullptr);
    // Labels from kKeys on belong to no key of any layout. They exist and have their alignment,
    // but must stay hidden after a layout.
    for (int i = Live::kKeys; i < Live::kKeyLabels; ++i) {
        EXPECT_FALSE(live.KeyChar(i)->Visible()) << i;
        EXPECT_FALSE(live.KeyText(i)->Visible()) << i;
        EXPECT_EQ(live.KeyText(i)->TextAlign(), 1) << i;
    }
    // The frames behind the record box and the two radio buttons.
    EXPECT_EQ(rectOf(live.RoundRectangle1), (Rect{30, 47, 101, 25}));
    // The extra parentheses are needed: the macro would otherwise take the commas between the
    // braces as separators of its own arguments.
    EXPECT_EQ(rectOf(live.RoundRectangle2), (Rect{146, 13, 142, 62}));
    EXPECT_EQ(live.RoundRectangle1.FillColor(), plat::RGB(0xCC, 0xCC, 0xCC));
    EXPECT_EQ(live.RoundRectangle2.CornerWidth(), 16);
    EXPECT_TRUE(live.RoundRectangle1.Visible());
    EXPECT_TRUE(live.RoundRectangle2.Visible());
}

TEST_F(LiveLayoutTest, KeyLabelsFitTheirKeysAtEveryLayoutAndSize)
{
    // The actions are kept by the engine and not by the window, so setting them once serves all
    // the windows made below. Every key gets a text, which means that each available key has an
    // action label to measure.
    for (int i = 0; i < Live::kKeys; ++i)
        ASSERT_EQ(LiveSetKeyAction(i, 4, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "Var", ""), 0);
    struct Layout
    {
        int32_t type, buttons;
    };
    struct Size
    {
        int width, height;
    };
    for (const Layout l :
         {Layout{0, 0}, Layout{1, 0}, Layout{2, 0}, Layout{2, 1}, Layout{2, 2}, Layout{2, 3}, Layout{2, 4}}) {
        for (const Size z : {Size{959, 646}, Size{1200, 800}, Size{640, 480}, Size{1600, 1000}}) {
            Live& live = laidOut(l.type, l.buttons, z.width, z.height);
            const std::string where = std::to_string(l.type) + "/" + std::to_string(l.buttons) + " at " +
                                      std::to_string(z.width) + "x" + std::to_string(z.height);
            // Hidden and empty labels are skipped below, so a layout that showed nothing would
            // pass every check. The count prevents that: the smallest grid has 21 buttons, each
            // labelled "Var", which is just over the 20 asked for.
            int checked = 0;
            for (int i = 0; i < Live::kKeys; ++i) {
                const CShape& k = live.KeyShape[size_t(i)];
                for (plat::StaticText* label : {live.KeyChar(i), live.KeyText(i)}) {
                    if (!label->Visible() || label->Text().empty()) continue;
                    ++checked;
                    // The metrics come from the label's own widget, so they follow the text size
                    // the layout has given this label at this window size.
                    const QFontMetrics fm = label->widget()->fontMetrics();
                    const QStringList lines = QString::fromStdString(label->Text()).split(QLatin1Char('\n'));
                    // Each line of the text whole (a name on one line at least), within the key.
                    const int lineCount = label->Name() == "KeyChar" ? int(lines.size()) : 1;
                    // The first line takes the font's height and each further one a line spacing.
                    // Two lines therefore need height + lineSpacing, and one line needs the height
                    // alone.
                    EXPECT_LE(fm.height() + fm.lineSpacing() * (lineCount - 1), label->Height())
                        << where << " key " << i << " " << label->Name();
                    for (const QString& line : lines)
                        EXPECT_LE(fm.horizontalAdvance(line), label->Width())
                            << where << " key " << i << " " << label->Name() << " " << label->Text();
                    // Label and key are both in window pixels. The edges may coincide but the
                    // label may not reach past the key on any side.
                    EXPECT_GE(label->Left(), k.Left) << where << " key " << i;
                    EXPECT_GE(label->Top(), k.Top) << where << " key " << i;
                    EXPECT_LE(label->Left() + label->Width(), k.Left + k.Width) << where << " key " << i;
                    EXPECT_LE(label->Top() + label->Height(), k.Top + k.Height) << where << " key " << i;
                }
            }
            EXPECT_GT(checked, 20) << where;
        }
    }
}

// A name run together from two words that is too wide for its key, on a key with no text under its name, is
// written on two lines at the window's text size rather than shrunk to fit one.
TEST_F(LiveLayoutTest, ALongKeyNameOnAKeyWithoutATextTakesTwoLinesAtTheWindowsTextSize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size z : {Size{959, 646}, Size{1200, 800}}) {
        Live& live = laidOut(0, 0, z.width, z.height);
        int twoLines = 0;
        for (int i = 0; i < Live::kKeys; ++i) {
            const std::string name = GlobalStuff::KeyName(i);
            // Only these two names are looked for. They are found by name and not by index, so the
            // test does not depend on where the keys stand in the table.
            if (name != "RightCommand" && name != "RightOption") continue;
            SCOPED_TRACE(name + " at " + std::to_string(z.width));
            const plat::StaticText& label = *live.KeyChar(i);
            // These keys take no action, so no action label lies under the name and there is room
            // for a second line.
            EXPECT_FALSE(live.KeyShape[size_t(i)].IsAvailable);
            // The first five characters are "Right"; the rest goes on the second line, so
            // "RightCommand" is expected as "Right", a line break and "Command".
            EXPECT_EQ(label.Text(), "Right\n" + name.substr(5));
            EXPECT_EQ(label.TextSize(), live.TextSize) << "as the other key names";
            ++twoLines;
        }
        // Both names must have been met. Without this the test would pass with no check made if a
        // key were renamed.
        EXPECT_EQ(twoLines, 2);
    }
}

// What a key's action label draws: its lines, measured with the label's font at the size it draws them.
struct DrawnLabel
{
    // The lines are those drawn after wrapping and shortening, which can differ from the label's
    // text. The width and the height are in pixels, for comparison with the label's own.
    std::vector<std::string> lines;
    bool shortened = false;
    int widest = 0, height = 0;
    // Used in failure messages only. The bar marks where a line was broken, so "Lyrics" and "full"
    // read as "Lyrics|full".
    std::string joined() const
    {
        std::string s;
        for (const std::string& line : lines)
            s += (s.empty() ? "" : "|") + line;
        return s;
    }
};

// Fitted() gives the lines and the text size chosen for them, which may be smaller than the
// label's set size. Measuring with the set size would give too large a result for a label that was
// shrunk to fit.
DrawnLabel drawnLabel(const plat::StaticText& label)
{
    const plat::FittedText f = label.Fitted();
    // This is a copy of the widget's font, so changing its size for the measurement does not touch
    // the label.
    QFont font = label.widget()->font();
    font.setPixelSize(f.size);
    const QFontMetrics fm(font);
    DrawnLabel d{f.lines, f.shortened, 0, 0};
    for (const std::string& line : f.lines)
        d.widest = std::max(d.widest, fm.horizontalAdvance(QString::fromStdString(line)));
    // The empty case is separate because size() - 1 is unsigned and would wrap round at zero.
    d.height = f.lines.empty() ? 0 : fm.height() + int(f.lines.size() - 1) * fm.lineSpacing();
    return d;
}

// A space at which a line was broken is not drawn, so the joined lines can lack blanks the text
// has. "Lyrics full" drawn on two lines joins to "Lyricsfull"; with the blanks taken out of both,
// the two are equal again.
std::string withoutBlanks(std::string s)
{
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// Every function given to a key without a label (as the function picker gives it), chords as the chord chooser
// gives them and long names a key set may hold are drawn inside their key in every layout: the functions' and
// the chords' labels whole (at the design size and larger), a name too long for the key shortened at its end with
// an ellipsis, never cut on both sides.
TEST_F(LiveLayoutTest, EveryFunctionChordAndLongNameIsDrawnInsideItsKeyInEveryLayout)
{
    // One action to put on a key. A bass of -1 means a chord without a separate bass note, and the
    // number fields that do not belong to the type are left at 0.
    struct Action
    {
        int32_t type, func, root, chord, bass;
        std::string label; // "": the engine names the key
        bool whole;        // drawn whole at the design size and larger
    };
    std::vector<Action> actions;
    // Functions 0 to 78 give 79 actions. With the fixed chord, the widest chord and the two long
    // names the list has 83.
    for (int32_t f = 0; f <= 78; ++f)
        actions.push_back({1, f, 0, 0, -1, "", true});
    actions.push_back({3, 0, 2, 3, -1, "", true}); // Dmaj7(#11)
    // The widest chord the chooser writes: a root and a bass, the widest type, in the keys' font.
    {
        // This window is made only for its font. Key 14 serves as a scratch key: each chord is
        // written to it and the name the engine made is read back.
        Live& live = laidOut(0, 0, 959, 646);
        const QFontMetrics fm(live.KeyText(14)->widget()->font());
        int widest = 0;
        Action chord{3, 0, 0, 0, 0, "", true};
        char name[512] = {};
        // All 34 * 12 * 12 = 4896 combinations are tried, because the widest name depends on the
        // width of the letters in the keys' font and cannot be told from the number of characters.
        for (int32_t type = 0; type < 34; ++type) {
            for (int32_t root = 0; root < 12; ++root) {
                for (int32_t bass = 0; bass < 12; ++bass) {
                    ASSERT_EQ(LiveSetKeyAction(14, 3, 0, 0, 60, root, type, bass, "", "", 0, 0, "", ""), 0);
                    int32_t t = 0, u = 0;
                    char other[1024] = {};
                    // Only the name is wanted. The other results all go into the same few
                    // variables, overwriting each other, and are not used.
                    LiveGetKeyAction(14, &t, &u, &u, &u, &u, &u, &u, other, other, &u, &u, &u, name, other, other, &u);
                    const int w = fm.horizontalAdvance(QString::fromUtf8(name));
                    // A strict comparison, so the first of several equally wide chords is kept.
                    if (w > widest) {
                        widest = w;
                        chord = {3, 0, root, type, bass, "", true};
                    }
                }
            }
        }
        actions.push_back(chord);
    }
    // Names that an older key set holds as its labels.
    actions.push_back({1, 25, 0, 0, -1, "Accompaniment volume up", false});
    actions.push_back({1, 61, 0, 0, -1, "Lyrics full size on/off", false});

    struct Layout
    {
        int32_t type, buttons;
    };
    struct Size
    {
        int width, height;
        // Whether the labels must be drawn whole at this size. At 640 x 480 even an action marked
        // whole may be shortened; the strict check below needs both flags.
        bool whole;
    };
    for (const Layout l :
         {Layout{0, 0}, Layout{1, 0}, Layout{2, 0}, Layout{2, 1}, Layout{2, 2}, Layout{2, 3}, Layout{2, 4}}) {
        for (const Size z : {Size{959, 646, true}, Size{1200, 800, true}, Size{640, 480, false}}) {
            Live& live = laidOut(l.type, l.buttons, z.width, z.height);
            const std::string where = std::to_string(l.type) + "/" + std::to_string(l.buttons) + " at " +
                                      std::to_string(z.width) + "x" + std::to_string(z.height);
            // The labels of the layout's keys, and the key each shows.
            std::vector<std::pair<int, int32_t>> labels;
            // In the touch grids other than 3, the label's index is a button number and BtnToKey
            // gives the key whose action it shows. In grid 3 and on the keyboards the index is
            // used as the key number itself.
            const bool buttons = l.type == 2 && l.buttons != 3;
            for (int i = 0; i < Live::kKeys; ++i)
                if (live.KeyShape[size_t(i)].IsAvailable) labels.emplace_back(i, buttons ? Live::BtnToKey(i) : i);
            // The number of labels is also the step of the next loop, which would not advance at
            // zero.
            ASSERT_FALSE(labels.empty()) << where;
            // The actions are dealt out in rounds, one to each label. With 83 actions and the 21
            // buttons of the first grid that takes four rounds, starting at 0, 21, 42 and 63.
            for (size_t first = 0; first < actions.size(); first += labels.size()) {
                for (size_t j = 0; j < labels.size(); ++j) {
                    // The remainder fills the last round from the start of the list, so that no
                    // key keeps an action of the round before. With 21 labels, label 20 of the
                    // round starting at 63 would be action 83 and gets action 0.
                    const Action& a = actions[(first + j) % actions.size()];
                    ASSERT_EQ(LiveSetKeyAction(labels[j].second, a.type, a.func, 0, 60, a.root, a.chord, a.bass, "", "",
                                               0, 0, a.label.c_str(), ""),
                              0);
                }
                // The labels are refreshed only after the whole round is set. Without this they
                // would still show the previous actions.
                live.DisplayKeyLabels();
                // The second condition leaves out the keys that were filled up from the start of
                // the list, since those actions have already been checked in the first round.
                for (size_t j = 0; j < labels.size() && first + j < actions.size(); ++j) {
                    const Action& a = actions[first + j];
                    const int i = labels[j].first;
                    const CShape& k = live.KeyShape[size_t(i)];
                    const plat::StaticText& t = *live.KeyText(i);
                    const std::string what = where + " key " + std::to_string(i) + " \"" + t.Text() + "\"";
                    ASSERT_FALSE(t.Text().empty()) << what;
                    // The label lies on its key; what it draws lies inside the label.
                    EXPECT_GE(t.Left(), k.Left) << what;
                    EXPECT_GE(t.Top(), k.Top) << what;
                    EXPECT_LE(t.Left() + t.Width(), k.Left + k.Width) << what;
                    EXPECT_LE(t.Top() + t.Height(), k.Top + k.Height) << what;
                    const DrawnLabel d = drawnLabel(t);
                    ASSERT_FALSE(d.lines.empty()) << what;
                    EXPECT_LE(d.widest, t.Width()) << what << " drawn " << d.joined();
                    EXPECT_LE(d.height, t.Height()) << what << " drawn " << d.joined();
                    std::string drawn;
                    for (const std::string& line : d.lines)
                        drawn += line;
                    // From here there are three cases: a label that must be whole, one that may be
                    // shortened but was not and so must show all its text, and one that was
                    // shortened.
                    if (a.whole && z.whole) {
                        EXPECT_FALSE(d.shortened) << what << " drawn " << d.joined();
                        // On the computer keyboard at its design size, at the keys' own text size.
                        if (l.type == 0 && z.width == 959)
                            EXPECT_EQ(t.Fitted().size, t.TextSize()) << what << " drawn " << d.joined();
                        EXPECT_EQ(withoutBlanks(drawn), withoutBlanks(t.Text())) << what << " drawn " << d.joined();
                    } else if (!d.shortened) {
                        EXPECT_EQ(withoutBlanks(drawn), withoutBlanks(t.Text())) << what << " drawn " << d.joined();
                    } else {
                        // Each line is the label's text from a word's start on, in order: whole, or its start and
                        // an ellipsis; the first line is its beginning.
                        const std::string text = t.Text(), ellipsis = "\u2026";
                        // The place in the text up to which lines have been matched. Each search
                        // starts there, so lines that are repeated or out of order are not
                        // accepted.
                        size_t from = 0;
                        bool cut = false;
                        for (size_t n = 0; n < d.lines.size(); ++n) {
                            std::string line = d.lines[n];
                            // The ellipsis takes several bytes, so the end of the line is compared
                            // as a string. The length is tested first, because for a shorter line
                            // the subtraction would wrap round.
                            const bool ends =
                                line.size() >= ellipsis.size() &&
                                line.compare(line.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0;
                            if (ends) line.resize(line.size() - ellipsis.size());
                            cut = cut || ends;
                            const size_t at = text.find(line, from);
                            ASSERT_NE(at, std::string::npos) << what << " drawn " << d.joined();
                            if (n == 0) EXPECT_EQ(at, 0u) << what << " drawn " << d.joined();
                            // A line may begin at the start of the text, after a blank, or at a
                            // slash or an opening bracket, where a break is allowed without a
                            // blank. In "Lyrics full size on/off" a line could thus start at
                            // "/off" but not at "ff".
                            EXPECT_TRUE(at == 0 || text[at - 1] == ' ' || text[at] == '/' || text[at] == '(')
                                << what << " drawn " << d.joined();
                            from = at + line.size();
                        }
                        // A label that reports itself as shortened must show it: at least one of
                        // its lines has to end in the ellipsis.
                        EXPECT_TRUE(cut) << what << " drawn " << d.joined();
                    }
                }
            }
        }
    }
}

TEST_F(LiveLayoutTest, ScalingPlacesThePanelsTheDashboardAndTheLamps)
{
    // Expected places in window pixels. The parked rectangle has a negative top, which puts that
    // control above the window's upper edge, where it is not seen.
    struct Case
    {
        int width, height, textSize;
        Rect heading, list, dashboard2, dashboard, lamp1, parked;
        int listTextSize; // a tall list asks for the system size (0), which keeps the size it has
    };
    // The list begins where its heading ends: 15 + 21 = 36 at the design size, 19 + 26 = 45 at
    // 1200 x 800. The dashboard lies 2 pixels inside its frame on every side, so 268 x 175 becomes
    // 264 x 171, and this border is still 2 pixels at the larger size.
    const Case cases[] = {
        {959,
         646,
         13,
         {315, 15, 619, 21},
         {315, 36, 619, 232},
         {20, 83, 268, 175},
         {22, 85, 264, 171},
         {44, 25, 8, 9},
         {30, -914, 39, 20},
         13},
        {1200,
         800,
         16,
         {394, 19, 775, 26},
         {394, 45, 775, 287},
         {25, 103, 335, 217},
         {27, 105, 331, 213},
         {55, 31, 10, 11},
         {38, -893, 49, 25},
         16},
    };
    for (const Case& c : cases) {
        Live& live = laidOut(0, 0, c.width, c.height);
        EXPECT_EQ(live.TextSize, c.textSize) << c.width;
        EXPECT_EQ(rectOf(live.ListHeading), c.heading) << c.width;
        EXPECT_EQ(rectOf(live.ListStyles), c.list) << c.width;
        EXPECT_EQ(rectOf(live.Dashboard2), c.dashboard2) << c.width;
        EXPECT_EQ(rectOf(live.Dashboard), c.dashboard) << c.width;
        EXPECT_EQ(rectOf(*live.BeatDisplay(1)), c.lamp1) << c.width;
        EXPECT_EQ(rectOf(live.StyleName1), c.parked) << c.width;
        EXPECT_EQ(live.ListStyles.TextSize(), c.listTextSize) << c.width;
        EXPECT_EQ(live.chkRecord.TextSize(), c.textSize) << c.width;
    }
    // In a small window the list does not follow the other texts down: it has size 12 where the
    // window's text size is 9.
    Live& small = laidOut(0, 0, 640, 480);
    EXPECT_EQ(small.TextSize, 9);
    EXPECT_EQ(small.ListStyles.TextSize(), 12);
    // A height changed and changed back puts every control back.
    Live& live = laidOut(0, 0, 1200, 800);
    // All the places are copied before the height changes. If a layout scaled from the present
    // places and not from the design, the rounding of each pass would add up and some controls
    // would come back a pixel off.
    std::vector<Rect> first;
    for (int i = 0; i < live.ControlCount(); ++i)
        first.push_back(rectOf(*live.Control(i)));
    live.Height(700);
    live.DisplayUserInterface();
    live.Height(800);
    live.DisplayUserInterface();
    for (int i = 0; i < live.ControlCount(); ++i)
        EXPECT_EQ(rectOf(*live.Control(i)), first[size_t(i)]) << live.Control(i)->Name();
}

// Pictures of one colour per part: a key picture's left cap, middle and right cap differ.
void writeKeyPictures(const QString& folder)
{
    // Red fills columns 0 to 4, green columns 55 to 59 and blue the 50 between. The colour of one
    // painted pixel therefore tells which part of the picture it came from.
    QImage key(60, 60, QImage::Format_RGB32);
    key.fill(QColor(0, 0, 200));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 5; ++x) {
            key.setPixelColor(x, y, QColor(200, 0, 0));
            key.setPixelColor(59 - x, y, QColor(0, 200, 0));
        }
    // A failed assertion here ends only this helper and marks the test as failed; the calling test
    // goes on.
    ASSERT_TRUE(key.save(folder + "/key.bmp", "BMP"));
    QImage grey(60, 60, QImage::Format_RGB32);
    grey.fill(QColor(120, 120, 0));
    ASSERT_TRUE(grey.save(folder + "/keygrey.bmp", "BMP"));
    QImage black(40, 60, QImage::Format_RGB32);
    black.fill(QColor(10, 10, 10));
    ASSERT_TRUE(black.save(folder + "/keyblack.bmp", "BMP"));
    QImage tile(64, 64, QImage::Format_RGB32);
    tile.fill(QColor(80, 0, 80));
    // JPEG does not keep colours exactly even at quality 100, which is one reason why painted
    // colours are compared with a tolerance.
    ASSERT_TRUE(tile.save(folder + "/darkgrey.jpg", "JPG", 100));
}

// Calls the paint handler directly on an image in memory, so the window need not be shown. A pixel
// that nothing is drawn on stays white. The alpha byte is masked off, so an expected colour
// compared for equality must be masked too.
QRgb paintedAt(Live& live, int x, int y)
{
    QImage image(live.Width(), live.Height(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the drawing before the image is read.
        plat::Graphics g(&image);
        live.Event_Paint(g);
    }
    return image.pixel(x, y) & 0xFFFFFFu;
}

// Each channel may differ by up to 11, enough for the lossy tile and for blending when a picture
// is stretched, and far less than the difference between the test's colours.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 12 && std::abs(qGreen(a) - qGreen(b)) < 12 &&
           std::abs(qBlue(a) - qBlue(b)) < 12;
}

TEST_F(LiveLayoutTest, PaintDrawsEachKeyStateWithItsPicture)
{
    // The picture folder is global, so the old one is kept and put back at the end. It is set
    // before the window is made, so that the window finds the test's pictures from its first paint
    // on.
    const std::string savedFolder = plat::Picture::resourceFolder();
    QTemporaryDir folder;
    writeKeyPictures(folder.path());
    plat::Picture::setResourceFolder(folder.path().toStdString() + "/");
    Live& live = laidOut(0, 0, 959, 646);
    struct Case
    {
        int32_t type;
        CShape shape;
        int dx, dy; // the pixel looked at, from the key's corner
        QRgb expected;
    };
    const QRgb red = qRgb(200, 0, 0), blue = qRgb(0, 0, 200), green = qRgb(0, 200, 0), back = qRgb(80, 0, 80);
    // Pixel 7 tells the two ways of drawing apart. In the 101-pixel key the left cap keeps its 5
    // pixels, so 7 is already blue; in the 100-pixel key the cap is stretched to 5 * 100 / 60 =
    // 8.3 pixels, so 7 is still red. An unavailable key has the grey picture in layout 0 and shows
    // the background in layout 1.
    const Case cases[] = {
        // 101 x 50 is drawn in three slices: 5-pixel caps, the middle stretched.
        {0, {100, 100, 101, 50, true, false}, 2, 25, red},
        {0, {100, 100, 101, 50, true, false}, 7, 25, blue},
        {0, {100, 100, 101, 50, true, false}, 98, 25, green},
        // 100 x 50 is drawn whole: the picture's 5-pixel cap becomes 8 pixels.
        {0, {100, 100, 100, 50, true, false}, 7, 25, red},
        {0, {100, 100, 100, 50, true, false}, 98, 25, green},
        {0, {100, 100, 40, 50, true, true}, 20, 25, qRgb(10, 10, 10)},
        {0, {100, 100, 40, 50, false, false}, 20, 25, qRgb(120, 120, 0)},
        {1, {100, 100, 40, 50, false, false}, 20, 25, back},
        {1, {100, 100, 40, 50, false, true}, 20, 25, back},
    };
    // The layout type is changed without a new layout, which would overwrite the shape placed by
    // hand. All other shapes are emptied first, so only the one key can colour the pixel looked
    // at.
    for (const Case& c : cases) {
        GlobalStuff::LiveUItype = c.type;
        for (CShape& s : live.KeyShape)
            s = CShape{};
        live.KeyShape[5] = c.shape;
        EXPECT_TRUE(near(paintedAt(live, c.shape.Left + c.dx, c.shape.Top + c.dy), c.expected))
            << c.type << " " << c.shape.Width << " +" << c.dx << " " << std::hex << c.expected;
    }
    // This point lies outside the one key left, so the background tile must show.
    EXPECT_TRUE(near(paintedAt(live, 5, 5), back));
    plat::Picture::setResourceFolder(savedFolder);
}

TEST_F(LiveLayoutTest, AMissingPictureIsAPlainKeyLoggedOnce)
{
    // The log is opened before the first paint, because the missing picture is reported while
    // painting.
    const std::string logPath = openLog();
    const std::string savedFolder = plat::Picture::resourceFolder();
    QTemporaryDir empty;
    plat::Picture::setResourceFolder(empty.path().toStdString() + "/");
    Live& live = laidOut(0, 0, 959, 646);
    const CShape& s = live.KeyShape[20];
    const int64_t paints = live.PaintCount;
    EXPECT_EQ(paintedAt(live, s.Left + s.Width / 2, s.Top + s.Height / 2), qRgb(255, 255, 255) & 0xFFFFFFu);
    // A second paint, whose colour is not used: it gives the window the chance to log the missing
    // picture again.
    paintedAt(live, 5, 5);
    EXPECT_EQ(live.PaintCount, paints + 2);
    // Releases the log before its file is read back, so that the lines written are in it.
    GlobalStuff::LogFile.reset();
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    int keyLines = 0;
    // The text looked for does not match lines about keygrey.bmp or keyblack.bmp, so only reports
    // of the plain key's picture are counted.
    for (std::string line; std::getline(text, line);)
        keyLines += line.find("key.bmp is missing") != std::string::npos;
    EXPECT_EQ(keyLines, 1) << text.str();
    plat::Picture::setResourceFolder(savedFolder);
}

TEST_F(LiveLayoutTest, APaintDrawsOnlyTheKeysInItsArea)
{
    Live& live = laidOut(0, 0, 959, 646);
    // Two keys that lie apart: the small area touches the first and not the second.
    const CShape key = live.KeyShape[20], other = live.KeyShape[40];
    QImage image(live.Width(), live.Height(), QImage::Format_ARGB32);
    // Paints everything or only a 4 x 4 area in the first key's corner, and returns the colours at
    // the centres of both keys. The centre lies outside the small area, so the comparison also
    // shows that a key touched by the area is drawn as a whole.
    const auto paint = [&](bool small) {
        image.fill(Qt::white);
        plat::Graphics g(&image);
        if (small) g.PaintArea(key.Left + 2, key.Top + 2, 4, 4);
        live.Event_Paint(g);
        return std::pair(image.pixel(key.Left + key.Width / 2, key.Top + key.Height / 2),
                         image.pixel(other.Left + other.Width / 2, other.Top + other.Height / 2));
    };
    const auto full = paint(false);
    // KeysPainted is the count of the latest paint and not a running total, so it must be read
    // before the next paint.
    EXPECT_GT(live.KeysPainted, 60);
    const auto small = paint(true);
    EXPECT_EQ(live.KeysPainted, 1);
    EXPECT_EQ(small.first, full.first);   // the key in the area is drawn
    EXPECT_NE(small.second, full.second); // the other is not

    // A lamp step repaints the window under the lamp only: none of the keys, which lie below the lamps.
    int64_t paints = live.PaintCount;
    // Painting now goes through the window system, so events have to be handled until a paint
    // arrives. The limit of 500 rounds keeps the test from hanging if none does.
    live.Show();
    for (int i = 0; i < 500 && live.PaintCount == paints; ++i)
        plat::DoEvents(10);
    // The first step lights lamp 1, and its repaint is let through before the count is taken. The
    // paint waited for afterwards is then that of the step to beat 2.
    live.PlayPassStarting();
    live.UpdateBeatLamps("1:01");
    plat::DoEvents(0);
    paints = live.PaintCount;
    live.UpdateBeatLamps("1:02");
    for (int i = 0; i < 500 && live.PaintCount == paints; ++i)
        plat::DoEvents(10);
    // Asserted first, because without a new paint KeysPainted would still hold the count of an
    // earlier one.
    ASSERT_GT(live.PaintCount, paints);
    EXPECT_EQ(live.KeysPainted, 0);
}

TEST_F(LiveLayoutTest, LampsFollowTheBeatIn44And68)
{
    Live& live = laidOut(0, 0, 959, 646);
    const plat::Color off = plat::RGB(0, 0, 0), red = plat::RGB(255, 0, 0), green = plat::RGB(0, 255, 0);
    const auto lamps = [&live] {
        std::vector<plat::Color> out;
        // The lamps are elements 1 to 4; element 0 is the hidden one and is left out.
        for (int i = 1; i <= 4; ++i)
            out.push_back(live.BeatDisplay(i)->FillColor());
        return out;
    };
    struct Step
    {
        const char* time;
        std::vector<plat::Color> lamps;
    };
    // Position texts "bar:beat" as the play shows them. 4/4: one lamp per beat.
    for (const Step& s : {Step{"1:01", {red, off, off, off}}, Step{"1:02", {off, green, off, off}},
                          Step{"1:03", {off, off, green, off}}, Step{"1:04", {off, off, off, green}},
                          Step{"2:01", {red, off, off, off}}}) {
        live.UpdateBeatLamps(s.time);
        EXPECT_EQ(lamps(), s.lamps) << s.time;
    }
    // 6/8: beats 5 and 6 leave the fourth lamp lit until the next bar.
    live.PlayPassStarting();
    for (const Step& s : {Step{"1:01", {red, off, off, off}}, Step{"1:04", {off, off, off, green}},
                          Step{"1:05", {off, off, off, green}}, Step{"1:06", {off, off, off, green}},
                          Step{"2:01", {red, off, off, off}}, Step{"12:02", {off, green, off, off}}}) {
        // The steps jump from beat 1 to beat 4, so a lamp must follow the position given and not
        // count calls. The last step, 12:02, has a bar of two digits: the beat is what follows the
        // colon, wherever that stands.
        live.UpdateBeatLamps(s.time);
        EXPECT_EQ(lamps(), s.lamps) << s.time;
    }
    // Full-size lyrics leave the lamps alone.
    live.LyricsIsFullSize = true;
    // Beat 1 would light the red lamp, but the lamps must stay as 12:02 left them, with the second
    // one green.
    live.UpdateBeatLamps("3:01");
    EXPECT_EQ(lamps(), (std::vector<plat::Color>{off, green, off, off}));
}

TEST_F(LiveLayoutTest, FullSizeLyricsCoverTheWindowAndGiveBackEachControlsVisibility)
{
    Live& live = laidOut(0, 0, 1200, 800);
    // Chosen with the style browser: nothing changes.
    live.LyricsFullSize(true);
    // While the style browser is chosen there are no lyrics on show, so the request is ignored and
    // the other controls stay visible.
    EXPECT_FALSE(live.LyricsIsFullSize);
    EXPECT_TRUE(live.chkRecord.Visible());

    live.optLyricsViewer.Value(true);
    live.optLyricsViewer_Action();
    live.chkRecord.Visible(false); // hidden before: stays hidden after
    live.KeyChar(3)->Visible(false);
    // The visibility is noted after the two controls were hidden by hand. Restoring has to give
    // back these states; showing everything again would fail on those two.
    std::vector<std::pair<plat::Control*, bool>> before;
    for (int i = 0; i < live.ControlCount(); ++i)
        before.emplace_back(live.Control(i), live.Control(i)->Visible());

    live.LyricsFullSize(true);
    EXPECT_TRUE(live.LyricsIsFullSize);
    EXPECT_EQ(rectOf(live.Lyrics), (Rect{0, 0, 1200, 800}));
    EXPECT_EQ(rectOf(live.Karaoke), (Rect{0, 0, 1200, 800}));
    EXPECT_TRUE(live.Lyrics.Visible());
    // The casts give the list a single element type, which the loop needs, as the controls are of
    // different classes.
    for (plat::Control* c :
         {static_cast<plat::Control*>(&live.optLyricsViewer), static_cast<plat::Control*>(&live.Dashboard),
          static_cast<plat::Control*>(live.BeatDisplay(1)), static_cast<plat::Control*>(live.KeyText(20))})
        EXPECT_FALSE(c->Visible()) << c->Name();
    // A layout while in full size fits the lyrics to the new size.
    live.Width(1000);
    // A layout normally shows the action labels of available keys. In full size it must leave them
    // hidden and only resize the lyrics.
    live.DisplayUserInterface();
    EXPECT_EQ(rectOf(live.Lyrics), (Rect{0, 0, 1000, 800}));
    EXPECT_FALSE(live.KeyText(20)->Visible());
    live.Width(1200);
    live.DisplayUserInterface();

    live.LyricsFullSize(false);
    EXPECT_FALSE(live.LyricsIsFullSize);
    // The lyrics take the place of the heading and the list together: both start at the heading's
    // top, 19, and 26 + 287 = 313 is their joint height.
    EXPECT_EQ(rectOf(live.Lyrics), (Rect{394, 19, 775, 313}));
    EXPECT_EQ(rectOf(live.Karaoke), rectOf(live.Lyrics));
    for (const auto& [c, visible] : before)
        EXPECT_EQ(c->Visible(), visible) << c->Name() << " " << c->Index();
}

TEST_F(LiveLayoutTest, AHiddenKaraokeDisplayGetsItsTextWhenAKaraokeSongComesToBeShownOrPlayed)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    const std::string bytes = coretest::readFile(kar);
    // The length is passed with the data below because a MIDI file is binary and may hold zero
    // bytes, which would end a plain string early.
    ASSERT_FALSE(bytes.empty());
    SmfLoad(GlobalStuff::CurrentSeqId, bytes.data(), int32_t(bytes.size()));
    // Built at a layout with a karaoke song: what the display holds when it comes into use.
    GlobalStuff::liveFileType = 2;
    // This window only supplies the expected numbers. They are copied out, because the next
    // laidOut closes it.
    Live& reference = laidOut(0, 0, 1000, 800);
    EXPECT_FALSE(reference.Karaoke.Visible());
    const int32_t count = reference.Karaoke.TextCount;
    const int32_t height = reference.Karaoke.TextHeight;
    // Guards against a comparison of nothing with nothing: an empty display would make every case
    // below pass.
    ASSERT_GT(count, 20);
    ASSERT_GT(height, 0);
    struct Case
    {
        const char* name;
        // The way in which the hidden display comes into use. The play step needs the text
        // although the display stays hidden, so shown differs between the cases.
        std::function<void(Live&)> use;
        bool shown;
    };
    const Case cases[] = {
        {"the lyrics viewer shows it",
         [](Live& live) {
             live.optLyricsViewer.Value(true);
             live.optLyricsViewer_Action();
         },
         true},
        {"a play step passes it",
         [](Live& live) {
             live.Show();
             zel::PlayStep step;
             step.tick = 10;
             live.NextLiveDisplayTick(step);
             live.LiveDisplayStep(step);
         },
         false},
    };
    for (const Case& c : cases) {
        // A style is chosen: the hidden display's text waits, through every layout.
        GlobalStuff::liveFileType = 0;
        // Laid out at 1200 and then at 1000, the width of the reference window. Text that had been
        // fitted to the earlier width could come out with another height than the reference.
        Live& live = laidOut(0, 0, 1200, 800);
        live.Width(1000);
        live.DisplayUserInterface();
        EXPECT_FALSE(live.Karaoke.Visible()) << c.name;
        EXPECT_EQ(live.Karaoke.TextCount, 0) << c.name;
        // The song is a karaoke song now: the display has the text laid out for its present place.
        GlobalStuff::liveFileType = 2;
        c.use(live);
        EXPECT_EQ(live.Karaoke.Visible(), c.shown) << c.name;
        EXPECT_EQ(rectOf(live.Karaoke), rectOf(live.Lyrics)) << c.name;
        EXPECT_EQ(live.Karaoke.TextCount, count) << c.name;
        EXPECT_EQ(live.Karaoke.TextHeight, height) << c.name;
        live.Close();
    }
    // The file type is a global that the fixture does not reset, so it is set back for the tests
    // that follow.
    GlobalStuff::liveFileType = 0;
}

TEST_F(LiveLayoutTest, TheWindowOpensInsideTheScreenLaidOut)
{
    const int screenHeight = plat::MainScreenHeight();
    // A saved place partly off the left edge and a saved height 400 pixels more than the screen
    // has, so both the position and the size must be corrected at opening. laidOut is not used,
    // since it would set a size of its own.
    GlobalStuff::LiveLeft = -20;
    GlobalStuff::LiveTop = 300;
    GlobalStuff::LiveWidth = 900;
    GlobalStuff::LiveHeight = screenHeight + 400;
    Live& live = Live::instance();
    live.Show();
    EXPECT_GE(live.Left(), 0);
    EXPECT_GE(live.Top(), 0);
    EXPECT_LE(live.Top() + live.Height(), screenHeight);
    EXPECT_FALSE(live.FirstDisplay);
    // The expected size is computed from the window's own scale, because the final size depends on
    // the screen the test runs on. 61 x 49 is key 0 in the design.
    EXPECT_EQ(live.KeyShape[0].Width, live.HPos(61));
    EXPECT_EQ(live.KeyShape[0].Height, live.VPos(49));
    live.Close();
}

TEST_F(LiveLayoutTest, ALabelRefreshLeavesTheSelectedKeysActionInTheFields)
{
    // The two keys differ in type, note, label and description, so fields left over from the other
    // key would be noticed.
    ASSERT_EQ(LiveSetKeyAction(3, 4, 0, 0, 64, 0, 0, -1, "", "", 0, 0, "E", "the third"), 0);
    ASSERT_EQ(LiveSetKeyAction(77, 3, 0, 0, 60, 7, 2, -1, "", "", 0, 0, "G", ""), 0);
    Live& live = laidOut(0, 0, 959, 646);
    // The refresh goes through the labels of all keys, while these fields describe the selected
    // key alone. If they were left as key 77 sets them, the type would be 3 and the label "G".
    live.SelectedKey = 3;
    live.DisplayKeyLabels();
    EXPECT_EQ(live.type1, 4);
    EXPECT_EQ(live.note, 64);
    EXPECT_EQ(live.KeyLabel, "E");
    EXPECT_EQ(live.KeyDescription, "the third");
}

} // namespace
