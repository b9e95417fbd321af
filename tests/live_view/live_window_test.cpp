// The live window: key presses from the mouse, the computer keyboard and the MIDI keyboard on the engine's capture
// port, the assignment menu, the key labels, the dashboard, the style browser and the recordings dialog.

#include "core/core_test_support.h"

#include "core/GlobalStuff.h"
#include "core/KeyPollTarget.h"
#include "core/SingleWindow.h"
#include "live_view/Live.h"
#include "live_view/LiveRecordings.h"

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/MemoryBlock.h"
#include "platform/Menu.h"
#include "platform/Picture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace {

class LiveWindowTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(1);
        TestSynthWithoutAudio();
        TestCaptureOpen();
        GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
    }
    void TearDown() override
    {
        StopPlaying();
        TestCaptureClose();
        CoreTest::TearDown();
    }

    static std::vector<std::vector<uint8_t>> sent()
    {
        std::vector<std::vector<uint8_t>> out;
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t b[8];
            int32_t len = 0;
            TestCaptureGet(i, b, 8, &len, nullptr, nullptr);
            out.emplace_back(b, b + std::min(len, 8));
        }
        return out;
    }
    static void noteKey(int key, int note, const char* label = "")
    {
        ASSERT_EQ(LiveSetKeyAction(key, 4, 0, 0, note, 0, 0, -1, "", "", 0, 0, label, ""), 0);
    }
    static void press(int note)
    {
        const uint8_t on[] = {0x90, uint8_t(note), 100};
        ASSERT_EQ(sent().size(), 1u);
        EXPECT_EQ(sent()[0], std::vector<uint8_t>(on, on + 3));
    }
    using Msgs = std::vector<std::vector<uint8_t>>;

    // A click as the window system delivers it: to the window, which finds the widget under the pointer.
    static void click(Live& live, QPoint p, Qt::MouseButton button)
    {
        QWidget* top = live.content()->window();
        const QPoint inTop = live.content()->mapTo(top, p);
        QTest::mousePress(top->windowHandle(), button, {}, inTop);
        QTest::mouseRelease(top->windowHandle(), button, {}, inTop);
    }
    // Runs f with the next pop-up menu once it is shown (a hang guard closes a menu that never comes).
    static void onPopUp(std::function<void(QMenu&)> f)
    {
        auto* poll = new QTimer;
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, [poll, tries, f] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu && ++*tries < 1000) return;
            poll->stop();
            poll->deleteLater();
            if (menu) f(*menu);
        });
        poll->start(10);
    }
};

TEST_F(LiveWindowTest, AWindowDestroyedWithoutItsCloseLeavesTheKeyPollerNoTarget)
{
    Live& live = Live::instance();
    ASSERT_NE(zel::keyPollTarget(int32_t(zel::WindowCode::Live)), nullptr);
    live.Close();
    EXPECT_EQ(zel::keyPollTarget(int32_t(zel::WindowCode::Live)), nullptr);
    Live::instance();
    ASSERT_NE(zel::keyPollTarget(int32_t(zel::WindowCode::Live)), nullptr);
    zel::destroyAllWindows();
    EXPECT_EQ(zel::keyPollTarget(int32_t(zel::WindowCode::Live)), nullptr);
}

TEST_F(LiveWindowTest, MouseClicksPressAndReleaseOneKey)
{
    Live& live = Live::instance();
    noteKey(0, 60);
    noteKey(1, 62);
    // Key 1 overlaps key 0: the first hit is pressed, and released wherever the mouse goes up.
    live.KeyShape[0] = {10, 10, 40, 40, true, false};
    live.KeyShape[1] = {30, 10, 40, 40, true, false};
    live.KeyShape[2] = {100, 10, 40, 40, false, false};
    EXPECT_TRUE(live.Event_MouseDown(50, 50)); // the right and bottom edges belong to the key
    EXPECT_EQ(live.MouseDownKey, 0);
    live.Event_MouseUp(500, 500);
    EXPECT_EQ(live.MouseDownKey, -1);
    EXPECT_EQ(sent(), (Msgs{{0x90, 60, 100}, {0x80, 60, 64}}));
    live.Event_MouseDown(120, 20); // unavailable
    live.Event_MouseUp(120, 20);
    EXPECT_EQ(sent().size(), 2u);

    // In the touch grid the button's key is pressed.
    GlobalStuff::LiveUItype = 2;
    GlobalStuff::LiveUIbuttons = 4;
    noteKey(14, 64);
    live.Event_MouseDown(60, 20); // button 1 only
    live.Event_MouseUp(60, 20);
    EXPECT_EQ(sent().size(), 4u);
    EXPECT_EQ(sent()[2], (std::vector<uint8_t>{0x90, 64, 100}));
}

TEST_F(LiveWindowTest, AClickAnywhereOnAKeyPressesItAndARightClickOpensItsMenu)
{
    GlobalStuff::LiveUItype = 0;
    Live& live = Live::instance();
    live.Show();
    ASSERT_FALSE(live.FirstDisplay);
    noteKey(14, 60, "Q note");
    live.DisplayKeyLabels();
    const CShape k = live.KeyShape[14];
    // Over the key name, over the action label, and the key's free edge.
    const QPoint points[] = {{k.Left + k.Width / 2, k.Top + 4},
                             {k.Left + k.Width / 2, k.Top + k.Height / 2},
                             {k.Left + k.Width / 2, k.Top + k.Height - 3},
                             {k.Left + 1, k.Top + k.Height / 2}};
    size_t expected = 0;
    for (const QPoint& p : points) {
        click(live, p, Qt::LeftButton);
        expected += 2;
        ASSERT_EQ(sent().size(), expected) << p.x() << "," << p.y();
        EXPECT_EQ(sent()[expected - 2], (std::vector<uint8_t>{0x90, 60, 100}));
        EXPECT_EQ(sent()[expected - 1], (std::vector<uint8_t>{0x80, 60, 64}));
    }
    // The labels cover most of the key.
    EXPECT_EQ(live.content()->childAt(points[1]), live.KeyText(14)->widget());

    // A right click on the label opens the key's assignment menu and plays nothing.
    int32_t opened = 0;
    std::vector<std::string> items;
    const auto editors = Live::ActionEditor();
    Live::ActionEditor() = [&](int32_t kind) { opened = kind; };
    onPopUp([&](QMenu& menu) {
        for (QAction* a : menu.actions())
            items.push_back(a->text().toStdString());
        menu.setActiveAction(menu.actions().at(5));
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    click(live, points[1], Qt::RightButton);
    Live::ActionEditor() = editors;
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[5], "Assign to Note...");
    EXPECT_EQ(opened, 4);
    EXPECT_EQ(live.SelectedKey, 14);
    EXPECT_EQ(sent().size(), expected);
}

TEST_F(LiveWindowTest, ComputerKeysAreHeldBetweenPressAndRelease)
{
    Live& live = Live::instance();
    char name[80];
    int32_t codes[78];
    (void)name;
    // The engine's keyboard table: position 20 holds this code.
    int32_t code = -1;
    for (int32_t c = 0; c < 128 && code < 0; ++c) {
        GlobalStuff::LiveControlKeyDown.assign(129, false);
        noteKey(20, 70);
        TestCaptureClose();
        TestCaptureOpen();
        live.ProcessKey(2, c, 0);
        if (!sent().empty()) code = c;
        live.ProcessKey(2, c, 1);
    }
    (void)codes;
    ASSERT_GE(code, 0);
    TestCaptureClose();
    TestCaptureOpen();
    CKeyboardPollTarget* target = zel::keyPollTarget(4);
    if (!target) {
        live.Show();
        target = zel::keyPollTarget(4);
    }
    ASSERT_NE(target, nullptr);
    target->ProcessKey(code, true);
    EXPECT_TRUE(GlobalStuff::LiveControlKeyDown.at(size_t(code)));
    target->ProcessKey(code, false);
    EXPECT_FALSE(GlobalStuff::LiveControlKeyDown.at(size_t(code)));
    EXPECT_EQ(sent(), (Msgs{{0x90, 70, 100}, {0x80, 70, 64}}));
}

TEST_F(LiveWindowTest, MidiKeyboardNotesReachKeysThroughTheActionThread)
{
    Live& live = Live::instance();
    live.Show();
    GlobalStuff::SetWindow(zel::WindowCode::Live);
    ASSERT_EQ(SetPrefLiveControl(0, 1, 59, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0), 0);
    noteKey(0, 50);
    noteKey(1, 51);
    noteKey(4, 54);
    noteKey(77, 57);
    CLiveAction thread;
    ASSERT_TRUE(thread.Pass()); // the window listens from now on
    TestCaptureClose();
    TestCaptureOpen();
    struct Case
    {
        uint8_t status, note;
        std::vector<uint8_t> expect;
    };
    // Note 37 is key 1; note 36 and below press nothing, so key 0 is never pressed from the MIDI keyboard.
    const Case cases[] = {{0x91, 37, {0x90, 51, 100}},
                          {0x81, 37, {0x80, 51, 64}},
                          {0x91, 40, {0x90, 54, 100}},
                          {0x91, 113, {0x90, 57, 100}},
                          {0x91, 36, {}},
                          {0x81, 36, {}},
                          {0x91, 35, {}},
                          {0x91, 114, {}}};
    for (const Case& c : cases) {
        TestCaptureClose();
        TestCaptureOpen();
        const uint8_t m[] = {c.status, c.note, 90};
        TestMidiInput(m, 3);
        // MIDI thru sends the note itself first; the key's note follows.
        ASSERT_TRUE(thread.Pass());
        Msgs got = sent();
        if (!got.empty()) got.erase(got.begin());
        EXPECT_EQ(got, c.expect.empty() ? Msgs{} : Msgs{c.expect}) << int(c.note);
    }
    GlobalStuff::OpenWindowLive = false;
    EXPECT_FALSE(thread.Pass());
}

TEST_F(LiveWindowTest, TheActionThreadRestsWhileNothingHappensAndAKeyOrTheMidiKeyboardReachesItAtOnce)
{
    Live& live = Live::instance();
    live.Show();
    GlobalStuff::SetWindow(zel::WindowCode::Live);
    ASSERT_EQ(SetPrefLiveControl(0, 1, 59, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0), 0);
    noteKey(0, 50);
    noteKey(1, 50); // the key of MIDI note 37
    ASSERT_NE(live.LiveAction, nullptr);
    CLiveAction& thread = *live.LiveAction;
    const auto waitFor = [](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < until)
            plat::DoEvents(5);
        return done();
    };
    // Nothing plays and no key is used: the thread rests in a sleep that a key can end, with no pass until then.
    ASSERT_TRUE(waitFor([&] { return thread.State() == plat::Thread::Sleeping; }));
    const int64_t passes = thread.Passes;
    plat::DoEvents(500);
    EXPECT_EQ(thread.Passes, passes) << "the thread polls at rest";
    live.ProcessKey(0, 0, 0);
    EXPECT_EQ(thread.State(), plat::Thread::Running) << "a key ends the rest";
    live.ProcessKey(0, 0, 1);

    // What the engine has for the window rings its doorbell, which ends the rest at once; so does the window
    // made current again.
    const std::string styleFile = std::string(ZEL_TESTDATA_DIR) + "/styles/16beat.S556.prs";
    QFile f(QString::fromStdString(styleFile));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << styleFile;
    const QByteArray style = f.readAll();
    const uint8_t chordOn[] = {0x90, 60, 90};
    const struct
    {
        const char* what;
        std::function<void()> act;
    } rings[] = {
        {"a style loaded into the live slot",
         [&] {
             int32_t id = -2;
             StyleLoad(&id, reinterpret_cast<const uint8_t*>(style.data()), -1, -1, styleFile.c_str(),
                       int32_t(style.size()));
         }},
        {"MIDI input", [&] { TestMidiInput(chordOn, 3); }},
        {"the live window made current again",
         [&] {
             GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
             GlobalStuff::SetWindow(zel::WindowCode::Live);
         }},
    };
    for (const auto& ring : rings) {
        SCOPED_TRACE(ring.what);
        StopPlaying();
        ASSERT_TRUE(waitFor([&] { return thread.State() == plat::Thread::Sleeping; }));
        ring.act();
        EXPECT_EQ(thread.State(), plat::Thread::Running) << "the rest goes on";
        const int64_t before = thread.Passes;
        EXPECT_TRUE(waitFor([&] { return thread.Passes > before; }));
    }
    const uint8_t chordOff[] = {0x80, 60, 0};
    TestMidiInput(chordOff, 3);
    StopPlaying();

    // A MIDI-keyboard key arriving during a rest still presses its live key.
    ASSERT_TRUE(waitFor([&] { return thread.State() == plat::Thread::Sleeping; }));
    TestCaptureClose();
    TestCaptureOpen();
    const uint8_t on[] = {0x91, 37, 90};
    TestMidiInput(on, 3);
    EXPECT_EQ(thread.State(), plat::Thread::Running) << "MIDI input ends the rest";
    EXPECT_TRUE(waitFor([&] {
        for (const auto& m : sent())
            if (m == std::vector<uint8_t>{0x90, 50, 100}) return true;
        return false;
    }));
    const uint8_t off[] = {0x81, 37, 0};
    TestMidiInput(off, 3);
}

TEST_F(LiveWindowTest, AStyleLoadedLeavesTheActionThreadRestingAndAMidiKeyMakesItPollClosely)
{
    Live& live = Live::instance();
    live.Show();
    GlobalStuff::SetWindow(zel::WindowCode::Live);
    const std::string styleFile = std::string(ZEL_TESTDATA_DIR) + "/styles/16beat.S556.prs";
    if (!QFile::exists(QString::fromStdString(styleFile))) GTEST_SKIP() << "no test data";
    ASSERT_EQ(SetPrefLiveControl(0, 1, 59, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0), 0);
    noteKey(0, 50);
    // The passes are run by hand: the window's own thread, which the engine's doorbell wakes, takes no action.
    live.LiveAction->Kill();
    CLiveAction thread;
    // The clock the pauses are reckoned with: each step moves it on by hand.
    auto now = std::chrono::steady_clock::now();
    const auto pauseAfterPass = [&](std::chrono::milliseconds later) {
        now += later;
        EXPECT_TRUE(thread.Pass());
        return thread.PauseAfterPass(now);
    };
    EXPECT_EQ(pauseAfterPass({}), CLiveAction::kRestMs) << "nothing happened";

    // A style loaded into the live slot makes the dashboard refresh, and nothing more follows from it.
    QFile f(QString::fromStdString(styleFile));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    int32_t id = -2;
    StyleLoad(&id, reinterpret_cast<const uint8_t*>(bytes.data()), -1, -1, styleFile.c_str(), int32_t(bytes.size()));
    ASSERT_GE(id, 0);
    EXPECT_EQ(pauseAfterPass({}), CLiveAction::kRestMs) << "a style loaded";
    EXPECT_EQ(pauseAfterPass(std::chrono::milliseconds(CLiveAction::kRestMs)), CLiveAction::kRestMs);

    // A key of the MIDI keyboard's live channel: close polling until kActiveFor has passed without another.
    const uint8_t on[] = {0x91, 36, 90};
    TestMidiInput(on, 3);
    EXPECT_EQ(pauseAfterPass({}), CLiveAction::kActiveMs) << "a MIDI key";
    EXPECT_EQ(pauseAfterPass(CLiveAction::kActiveFor - std::chrono::milliseconds(1)), CLiveAction::kActiveMs);
    EXPECT_EQ(pauseAfterPass(std::chrono::milliseconds(1)), CLiveAction::kRestMs) << "kActiveFor after the key";
    const uint8_t off[] = {0x81, 36, 0};
    TestMidiInput(off, 3);
    EXPECT_EQ(pauseAfterPass({}), CLiveAction::kActiveMs) << "its release";

    // Another window in front: the thread rests whatever happens.
    GlobalStuff::SetWindow(zel::WindowCode::Sequencer);
    TestMidiInput(on, 3);
    EXPECT_EQ(pauseAfterPass({}), CLiveAction::kRestMs) << "the live window is not the current view";
    TestMidiInput(off, 3);
}

TEST_F(LiveWindowTest, TheActionThreadLightsTheBeatLamps)
{
    Live& live = Live::instance();
    live.Show();
    GlobalStuff::SetWindow(zel::WindowCode::Live);
    const std::string styleFile = std::string(ZEL_TESTDATA_DIR) + "/styles/16beat.S556.prs";
    if (!QFile::exists(QString::fromStdString(styleFile))) GTEST_SKIP() << "no test data";
    QFile f(QString::fromStdString(styleFile));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    int32_t id = -2;
    StyleLoad(&id, reinterpret_cast<const uint8_t*>(bytes.data()), -1, -1, styleFile.c_str(), int32_t(bytes.size()));
    ASSERT_GE(id, 0);
    LiveSetTempo(600);
    LiveSetChord(0, 0, -1);
    CLiveAction thread;
    bool sawRed = false, sawGreen = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each pass lets the events run, the window's late activation among them: the accompaniment goes on.
    while ((!sawRed || !sawGreen) && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(thread.Pass());
        int lit = 0;
        for (int i = 1; i <= 4; ++i)
            if (live.BeatDisplay(i)->FillColor() != plat::RGB(0, 0, 0)) ++lit;
        EXPECT_LE(lit, 1);
        sawRed = sawRed || live.BeatDisplay(1)->FillColor() == plat::RGB(255, 0, 0);
        for (int i = 2; i <= 4; ++i)
            sawGreen = sawGreen || live.BeatDisplay(i)->FillColor() == plat::RGB(0, 255, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawGreen);
    EXPECT_EQ(IsPlaying(), 1);
}

TEST_F(LiveWindowTest, TheAssignmentMenuMarksTheKindAndCutsAndPastes)
{
    Live& live = Live::instance();
    ASSERT_EQ(LiveSetKeyAction(3, 3, 0, 0, 60, 2, 8, -1, "", "", 0, 0, "Dm", ""), 0);
    const auto menuFor = [&](int key) {
        live.SelectedKey = key;
        std::array<char, 512> d{}, u{}, l{}, t{};
        std::array<char, 1024> desc{};
        int32_t unused;
        LiveGetKeyAction(key, &live.type1, &live.func, &live.voice, &live.note, &live.chordNote, &live.chordType,
                         &live.chordBass, d.data(), u.data(), &unused, &live.menu, &live.autoReturn, l.data(), t.data(),
                         desc.data(), &live.paste);
        live.KeyLabel = l.data();
        auto base = std::make_unique<plat::MenuItem>();
        live.BuildKeyMenu(*base);
        return base;
    };
    auto m = menuFor(3);
    ASSERT_EQ(m->Count(), 9);
    std::vector<std::string> checked;
    for (int i = 0; i < m->Count(); ++i)
        if (m->Item(i)->Checked()) checked.push_back(m->Item(i)->Text());
    EXPECT_EQ(checked, std::vector<std::string>{"Assign to Chord..."});
    EXPECT_TRUE(m->Item(7)->Enabled());  // Cut
    EXPECT_FALSE(m->Item(8)->Enabled()); // Paste
    EXPECT_EQ(live.chordNote, 2);
    live.KeyMenuChosen(m->Item(7));
    m = menuFor(5);
    EXPECT_FALSE(m->Item(7)->Enabled());
    EXPECT_TRUE(m->Item(8)->Enabled());
    live.KeyMenuChosen(m->Item(8));
    EXPECT_EQ(live.KeyText(5)->Text(), "Dm");
    EXPECT_EQ(live.KeyText(3)->Text(), "");
    // An assignment item opens the editor of its kind.
    int32_t opened = 0;
    const auto editors = Live::ActionEditor();
    Live::ActionEditor() = [&](int32_t kind) { opened = kind; };
    live.KeyMenuChosen(m->Item(2));
    EXPECT_EQ(opened, 6); // "Assign to Preset..." is the third item
    Live::ActionEditor() = editors;
}

TEST_F(LiveWindowTest, KeyLabelsTakeTheColourAndHelpOfTheirAction)
{
    Live& live = Live::instance();
    struct Case
    {
        int key, type;
        const char* label;
        const char* description;
        bool black;
        plat::Color colour;
        const char* help;
    };
    const Case cases[] = {
        {0, 1, "Var up", "Next variation", false, plat::RGB(0, 0, 1), "Next variation"},
        {1, 2, "Organ", "x", false, plat::RGB(0x00, 0x66, 0x00), "Multivoice"},
        {2, 3, "C", "x", true, plat::RGB(0xFF, 0x33, 0x66), "Chord"},
        {3, 4, "E4", "", false, plat::RGB(0x66, 0x99, 0x99), "Note"},
        {4, 5, "Sus", "  ", false, plat::RGB(0xFF, 0x66, 0x33), "MIDI messages"},
        {5, 7, "R&B", "Rock & Blues", false, plat::RGB(0x66, 0x00, 0x00), "Rock & Blues"},
        {6, 7, "Menu", "", true, plat::RGB(0x99, 0x33, 0x33), "Submenu"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(LiveSetKeyAction(c.key, c.type, 0, 0, 60, 0, 0, -1, "", "", 0, 0, c.label, c.description), 0);
        live.KeyShape[size_t(c.key)].IsBlack = c.black;
    }
    ASSERT_EQ(LiveSetKeyAction(7, 1, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "", "x"), 0);
    live.KeyText(7)->TextColor(plat::RGB(1, 2, 3));
    live.DisplayKeyLabels();
    for (const Case& c : cases) {
        EXPECT_EQ(live.KeyText(c.key)->TextColor(), c.colour) << c.key;
        EXPECT_EQ(live.KeyText(c.key)->HelpTag(), c.help) << c.key;
        EXPECT_EQ(live.KeyChar(c.key)->HelpTag(), c.help) << c.key;
    }
    EXPECT_EQ(live.KeyText(5)->Text(), "R&B");
    // A function given without a label is named by the engine and looks like any function key.
    EXPECT_EQ(live.KeyText(7)->Text(), "Variation up");
    EXPECT_EQ(live.KeyText(7)->TextColor(), plat::RGB(0, 0, 1));
    EXPECT_EQ(live.KeyText(7)->HelpTag(), "x");

    // Touch grid: label 1 shows key 14, and labels from 56 on keep their text.
    GlobalStuff::LiveUItype = 2;
    GlobalStuff::LiveUIbuttons = 0;
    ASSERT_EQ(LiveSetKeyAction(14, 4, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "Fourteen", ""), 0);
    live.KeyText(60)->Text("keep");
    live.DisplayKeyLabels();
    EXPECT_EQ(live.KeyText(1)->Text(), "Fourteen");
    EXPECT_EQ(live.KeyText(60)->Text(), "keep");
}

TEST_F(LiveWindowTest, PresetKeysLoadTheirFileUnlessTheSaveQuestionIsCancelled)
{
    Live& live = Live::instance();
    const std::string styleFile = std::string(ZEL_TESTDATA_DIR) + "/styles/16beat.S556.prs";
    if (!QFile::exists(QString::fromStdString(styleFile))) GTEST_SKIP() << "no test data";
    ASSERT_EQ(LiveSetPreset(9, 0, styleFile.c_str(), 0, nullptr, "", 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0, 100,
                            100, 100, 0, "Arial", 13, 1, "Line one", 59, 0),
              0);
    // A changed style: Cancel, and Yes with a cancelled save dialog, load nothing.
    GlobalStuff::CurrentStyleId = 0;
    ASSERT_EQ(SmfInit(100), 0);
    SmfAddEventNoPointer(100, 0, 0x90, 60, 100, 100, "");
    ASSERT_EQ(SmfIsDirty(100), 1);
    for (bool yes : {false, true}) {
        if (yes) {
            plat::DialogScript::expectMessage("Yes");
            plat::DialogScript::expectCancel();
        } else {
            plat::DialogScript::expectCancel();
        }
        live.ProcessKey(0, 9, 0);
        EXPECT_FALSE(GlobalStuff::OpenedStyleFile.has_value()) << yes;
    }
    plat::DialogScript::expectMessage("No");
    live.ProcessKey(0, 9, 0);
    ASSERT_TRUE(GlobalStuff::OpenedStyleFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedStyleFile->AbsolutePath(),
              QDir::cleanPath(QString::fromStdString(styleFile)).toStdString());
    EXPECT_EQ(GlobalStuff::liveFileType, 0);
    EXPECT_EQ(live.Lyrics.Text(), "Line one"); // the preset's lyrics
    EXPECT_TRUE(live.optLyricsViewer.Value());

    // A MIDI file that no longer exists loads nothing and leaves the song alone.
    ASSERT_EQ(LiveSetPreset(10, 1, "/no/such/song.mid", 0, nullptr, "", 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0,
                            100, 100, 100, 0, "Arial", 13, 1, "", 59, 0),
              0);
    GlobalStuff::CurrentSeqId = 0;
    live.ProcessKey(0, 10, 0);
    EXPECT_FALSE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_EQ(IsPlaying(), 0);
}

TEST_F(LiveWindowTest, TheDashboardShowsTheEngineState)
{
    Live& live = Live::instance();
    GlobalStuff::liveFileType = 0;
    live.DisplayLiveWindow();
    EXPECT_EQ(live.Title(), "Live - Untitled.sty");
    EXPECT_EQ(live.StyleName.Text(), "Untitled.sty");
    EXPECT_EQ(live.Drums.Text(), "100");
    EXPECT_EQ(live.Accomp.Text(), "100");
    EXPECT_EQ(live.TempoValue.Text(), "120");
    EXPECT_EQ(live.Variety.Text(), "Variety: velocity=0 pitch=0 bass=0");
    EXPECT_LT(live.StyleName.Top(), 0); // drawn, never shown itself
    GlobalStuff::liveFileType = 2;
    live.DisplayLiveWindow();
    EXPECT_EQ(live.StyleName1.Text(), "Kar:");
    EXPECT_EQ(live.PartName.Text(), "-");
    EXPECT_EQ(live.ChordName.Text(), "-");
    EXPECT_EQ(live.Title(), "Live - Untitled.sty");
}

TEST_F(LiveWindowTest, TheVarietyLineStaysInsideItsBox)
{
    Live& live = Live::instance();
    GlobalStuff::liveFileType = 0;
    live.DisplayLiveWindow();
    live.Variety.Text("Variety: velocity=100 pitch=100 bass=100");
    plat::Picture pic(live.DashBoard3.Width(), live.DashBoard3.Height());
    live.DashBoard3.Paint(pic.Graphics());
    const int right = live.Variety.Left() + live.Variety.Width() - live.DashBoard3.Left();
    const int top = live.Variety.Top() + 1000 - live.DashBoard3.Top();
    ASSERT_LT(right, pic.Width());
    const uint32_t fill = live.Dashboard.FillColor().rgb() & 0xFFFFFFu;
    int inked = 0, outside = 0;
    for (int y = std::max(0, top); y < std::min(pic.Height(), top + live.Variety.Height()); ++y)
        for (int x = 0; x < pic.Width(); ++x)
            if ((pic.Pixel(x, y).rgb() & 0xFFFFFFu) != fill) (x < right ? inked : outside)++;
    EXPECT_GT(inked, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(LiveWindowTest, TheStyleBrowserListsTheChainFoldersAndStyles)
{
    Live& live = Live::instance();
    QDir home(QString::fromStdString(homePath_));
    ASSERT_TRUE(home.mkpath("top/mid/low/Zeta"));
    ASSERT_TRUE(home.mkpath("top/mid/low/alpha"));
    ASSERT_TRUE(home.mkpath("top/mid/low/.hidden"));
    for (const char* f :
         {"top/mid/low/b.STY", "top/mid/low/a.prs", "top/mid/low/x.mid", "top/mid/low/.h.sty", "top/mid/low/s.sty"}) {
        QFile file(home.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::string low = home.filePath("top/mid/low").toStdString() + "/";
    GlobalStuff::InitialStyleFolder = low;
    GlobalStuff::ListStylesFolder = low;
    live.DisplayStyleList();
    std::vector<std::string> rows;
    for (int r = 0; r < live.ListStyles.ListCount(); ++r)
        rows.push_back(live.ListStyles.List(r));
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "<< Devices");
    // The chain from the root down to "low", three blanks more on each level.
    const size_t chain = std::count_if(rows.begin(), rows.end(),
                                       [](const std::string& r) { return r.find("<< ") != std::string::npos; }) -
                         1;
    const std::string indent(3 * (chain + 1), ' ');
    const std::vector<std::string> tail(rows.end() - 5, rows.end());
    EXPECT_EQ(tail, (std::vector<std::string>{indent + ">> Zeta", indent + ">> alpha", indent + "a.prs",
                                              indent + "b.STY", indent + "s.sty"}));
    EXPECT_EQ(rows[chain], std::string(3 * chain, ' ') + "<< low >>");
    EXPECT_EQ(live.ListStyles.ListIndex(), int(chain));
    EXPECT_EQ(live.ListHeading.Text(), low);

    // A sub-folder row opens it; the parent row just above climbs one level.
    live.ListStyles.ListIndex(int(rows.size()) - 4); // alpha
    EXPECT_EQ(GlobalStuff::InitialStyleFolder, low + "alpha/");
    live.ListStyles.ListIndex(int(chain)); // "low" is now the parent right above
    EXPECT_EQ(GlobalStuff::InitialStyleFolder, low);
    live.ListStyles.ListIndex(0); // Devices: the volumes
    EXPECT_EQ(GlobalStuff::InitialStyleFolder, "");
    ASSERT_GT(live.ListStyles.ListCount(), 0);
    EXPECT_EQ(live.ListStyles.List(0).rfind(">> ", 0), 0u);
}

TEST_F(LiveWindowTest, AClickOnAParentFolderOfTheStyleBrowserListsThatFolder)
{
    Live& live = Live::instance();
    live.Show();
    QDir home(QString::fromStdString(homePath_));
    ASSERT_TRUE(home.mkpath("top/mid/low/sub"));
    const std::string mid = home.filePath("top/mid").toStdString() + "/";
    // A style dialog chose the folder: the browser's own copy still holds the folder it had (none here).
    GlobalStuff::InitialStyleFolder = mid + "low/";
    GlobalStuff::ListStylesFolder.clear();
    live.DisplayStyleList();
    auto* view = qobject_cast<QTableWidget*>(live.ListStyles.widget());
    ASSERT_NE(view, nullptr);
    const auto clickRow = [&](const std::string& text) {
        int row = -1;
        for (int r = 0; r < live.ListStyles.ListCount(); ++r)
            if (live.ListStyles.List(r).find(text) != std::string::npos) row = r;
        ASSERT_GE(row, 0) << text;
        view->scrollToItem(view->item(row, 0));
        const QRect cell = view->visualItemRect(view->item(row, 0));
        // A hand on the mouse moves a little while the button is down.
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, cell.center());
        QMouseEvent move(QEvent::MouseMove, QPointF(cell.center() + QPoint(1, 1)),
                         QPointF(view->viewport()->mapToGlobal(cell.center() + QPoint(1, 1))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, cell.center() + QPoint(1, 1));
    };
    // The parent row climbs one level, and the heading names the folder listed.
    clickRow("<< mid");
    EXPECT_EQ(GlobalStuff::InitialStyleFolder, mid);
    EXPECT_EQ(live.ListHeading.Text(), mid);
    EXPECT_EQ(live.ListStyles.List(live.ListStyles.ListCount() - 1).find(">> low") != std::string::npos, true);
    // A sub-folder row opens it.
    clickRow(">> low");
    EXPECT_EQ(GlobalStuff::InitialStyleFolder, mid + "low/");
    EXPECT_EQ(live.ListHeading.Text(), mid + "low/");
}

TEST_F(LiveWindowTest, TheStyleListAndTheLyricsGiveTheFocusBackToTheWindow)
{
    Live& live = Live::instance();
    live.Show();
    live.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(live.widget()));
    QDir home(QString::fromStdString(homePath_));
    ASSERT_TRUE(home.mkpath("styles/sub"));
    GlobalStuff::InitialStyleFolder = home.filePath("styles").toStdString() + "/";
    live.DisplayStyleList();
    auto* view = qobject_cast<QTableWidget*>(live.ListStyles.widget());
    ASSERT_NE(view, nullptr);
    // A click on the listed folder's own row changes nothing but takes the focus for a moment.
    const int row = live.ListStyles.ListIndex();
    ASSERT_GE(row, 0);
    view->scrollToItem(view->item(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(row, 0)).center());
    EXPECT_FALSE(live.ListStyles.HasFocus());
    // The arrow keys then reach the window, not the list.
    QTest::keyClick(live.widget(), Qt::Key_Down);
    EXPECT_EQ(live.ListStyles.ListIndex(), row);
    live.optLyricsViewer.Value(true);
    live.Lyrics.SetFocus();
    EXPECT_FALSE(live.Lyrics.HasFocus());
}

TEST_F(LiveWindowTest, ALyricsPageIsTheLinesTheFieldShows)
{
    Live& live = Live::instance();
    live.Show();
    live.optLyricsViewer.Value(true);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "verse line " + std::to_string(i) + "\r";
    // A line's height as the field lays its text out (in fractions of a pixel), at the size it shows it with.
    live.Lyrics.TextSize(live.TextSize);
    live.Lyrics.Text(text);
    QTextDocument* document = static_cast<QTextEdit*>(live.Lyrics.widget())->document();
    const double lineHeight = document->documentLayout()->blockBoundingRect(document->firstBlock()).height();
    struct Case
    {
        int linesHigh; // about this many lines shown
        int step;      // lines moved by a page down
    };
    for (const Case c : {Case{3, 7}, Case{20, 19}, Case{30, 29}}) {
        live.Lyrics.Text(text);
        live.Lyrics.TextSize(live.TextSize);
        // Whole lines and the field's margins (the frame and the text's border above and below).
        live.Lyrics.Height(int(std::lround(c.linesHigh * lineHeight)) + 10);
        live.Lyrics.ScrollPosition(10);
        ASSERT_EQ(LiveDoFunction(59), 0);
        live.DisplayLiveWindow();
        EXPECT_EQ(live.Lyrics.ScrollPosition(), 10 + c.step) << c.linesHigh;
        ASSERT_EQ(LiveDoFunction(60), 0);
        live.DisplayLiveWindow();
        EXPECT_EQ(live.Lyrics.ScrollPosition(), 10) << c.linesHigh;
    }
}

TEST_F(LiveWindowTest, FullSizeLyricsAreLeftByAClickOrACloseRequest)
{
    Live& live = Live::instance();
    live.Show();
    live.Lyrics.Text("La la la");
    live.optLyricsViewer.Value(true);
    live.LyricsFullSize(true);
    ASSERT_TRUE(live.LyricsIsFullSize);
    EXPECT_EQ(live.Lyrics.Width(), live.Width());
    // The close box keeps the window open; the engine's request is cleared, so the next refresh leaves full size.
    live.Close();
    ASSERT_EQ(Live::existing(), &live);
    EXPECT_TRUE(live.Visible());
    live.DisplayLiveWindow();
    EXPECT_FALSE(live.LyricsIsFullSize);
    // A click on the enlarged lyrics leaves full size at once.
    live.LyricsFullSize(true);
    ASSERT_TRUE(live.LyricsIsFullSize);
    click(live, {live.Width() / 2, live.Height() / 2}, Qt::LeftButton);
    EXPECT_FALSE(live.LyricsIsFullSize);
    EXPECT_EQ(live.Lyrics.Left(), live.HPos(315));
    // Not at full size the window closes.
    live.Close();
    EXPECT_EQ(Live::existing(), nullptr);
}

TEST_F(LiveWindowTest, TheStyleBrowserLoadsAStyleUnlessTheSaveQuestionIsCancelled)
{
    const std::string styleFile = std::string(ZEL_TESTDATA_DIR) + "/styles/16beat.S556.prs";
    if (!QFile::exists(QString::fromStdString(styleFile))) GTEST_SKIP() << "no test data";
    Live& live = Live::instance();
    QDir home(QString::fromStdString(homePath_));
    ASSERT_TRUE(home.mkpath("browse"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(styleFile), home.filePath("browse/beat.prs")));
    GlobalStuff::InitialStyleFolder = home.filePath("browse").toStdString() + "/";
    GlobalStuff::ListStylesFolder = GlobalStuff::InitialStyleFolder;
    live.DisplayStyleList();
    const int row = live.ListStyles.ListCount() - 1;
    ASSERT_NE(live.ListStyles.List(row).find("beat.prs"), std::string::npos);

    // A changed style: Cancel, and Yes with a cancelled save dialog, keep it and load nothing.
    GlobalStuff::CurrentStyleId = 0;
    ASSERT_EQ(SmfInit(100), 0);
    SmfAddEventNoPointer(100, 0, 0x90, 60, 100, 100, "");
    ASSERT_EQ(SmfIsDirty(100), 1);
    struct Case
    {
        const char* answer;
        bool saveDialog, loads;
    };
    for (const Case c : {Case{"Cancel", false, false}, Case{"Yes", true, false}, Case{"No", false, true}}) {
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage(c.answer);
        if (c.saveDialog) plat::DialogScript::expectCancel();
        live.ListStyles.SetListIndexNoAction(-1);
        live.ListStyles.ListIndex(row);
        EXPECT_EQ(plat::DialogScript::pending(), 0u) << c.answer;
        ASSERT_FALSE(plat::DialogScript::shown().empty()) << c.answer;
        EXPECT_EQ(plat::DialogScript::shown().front().text, "Style has been changed, do you want to save it?");
        EXPECT_EQ(GlobalStuff::OpenedStyleFile.has_value(), c.loads) << c.answer;
        EXPECT_EQ(GlobalStuff::CurrentStyleId == 0, !c.loads) << c.answer;
    }
    EXPECT_EQ(GlobalStuff::OpenedStyleFile->Name(), "beat.prs");
    EXPECT_EQ(GlobalStuff::liveFileType, 0);
}

TEST_F(LiveWindowTest, RecordingsAreListedAndSaved)
{
    const std::string styleFile = std::string(ZEL_TESTDATA_DIR) + "/styles/16beat.S556.prs";
    if (!QFile::exists(QString::fromStdString(styleFile))) GTEST_SKIP() << "no test data";
    QFile f(QString::fromStdString(styleFile));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    int32_t id = -2;
    StyleLoad(&id, reinterpret_cast<const uint8_t*>(bytes.data()), -1, -1, styleFile.c_str(), int32_t(bytes.size()));
    ASSERT_GE(id, 0);
    Live& live = Live::instance();
    live.chkRecord.Value(true);
    live.chkRecord_Action();
    LiveSetTempo(900);
    LiveSetChord(0, 0, -1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (GetSeqPlayTime() / 1000 < 1920 + 200 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    live.chkRecord.Value(false);
    live.chkRecord_Action(); // stops first
    int32_t bar, beat;
    LiveGetBarBeat(&bar, &beat);

    LiveRecordings& dialog = LiveRecordings::instance();
    dialog.Event_Open();
    ASSERT_EQ(dialog.lstRecordings.ListCount(), 1);
    EXPECT_EQ(dialog.lstRecordings.List(0).rfind("Live 1-", 0), 0u);
    EXPECT_EQ(dialog.SelectedSequence(), 11);
    const std::string target = homePath_ + "/take";
    plat::DialogScript::expectSaveFile(target);
    dialog.btnSave.Push();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(target + ".mid")));
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, homePath_ + "/");
}

} // namespace
