/*
 * Sends made-up Qt key events to a plain widget and checks what plat::Keyboard then says about
 * which keys are down. No test hands Keyboard an event itself: events go through QCoreApplication,
 * so install() must have run before the first one. The key state belongs to no object and outlives
 * a test, so the fixture clears it on both sides. Keys are asked for by small numeric codes, and
 * virtualKeyCode leads from a Qt key to such a code. The last test sends no events and looks only
 * at the names that belong to the codes.
 */
#include "platform/Keyboard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class KeyboardTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // SetUp runs before each test of the fixture, so install() is called repeatedly in one
        // process and has to bear that.
        plat::Keyboard::install();
        plat::Keyboard::reset();
    }
    // A test may end with a key still down, as after a failed ASSERT; without this the key would
    // stay down for tests outside the fixture.
    void TearDown() override { plat::Keyboard::reset(); }

    // sendEvent delivers before it returns, so the event can live on the stack and a test can ask
    // for the key state on its next line.
    void send(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent event(type, key, mods, QString(), autoRepeat);
        QCoreApplication::sendEvent(&target, &event);
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { send(QEvent::KeyPress, key, mods); }
    void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { send(QEvent::KeyRelease, key, mods); }

    QWidget target;
};

struct KeyCase
{
    // The keypad flag is used twice: as the argument of virtualKeyCode and as the KeypadModifier
    // on the events.
    int qtKey;
    bool keypad;
    int code;
};

} // namespace

TEST_F(KeyboardTest, KeysAreDownBetweenPressAndRelease)
{
    // Different Qt keys may share a code: Key_1 and Key_Exclam both give 18, Key_Insert and
    // Key_Help both 114. Each case therefore has to release its key before the next one expects
    // the code to be up. A has code 0, so zero is a real key and cannot mean "none".
    const KeyCase cases[] = {
        {Qt::Key_I, false, 34},          {Qt::Key_D, false, 2},          {Qt::Key_M, false, 46},
        {Qt::Key_V, false, 9},           {Qt::Key_L, false, 37},         {Qt::Key_P, false, 35},
        {Qt::Key_A, false, 0},           {Qt::Key_F, false, 3},          {Qt::Key_Z, false, 6},
        {Qt::Key_Q, false, 12},          {Qt::Key_Insert, false, 114},   {Qt::Key_Help, false, 114},
        {Qt::Key_Delete, false, 117},    {Qt::Key_F1, false, 122},       {Qt::Key_F12, false, 111},
        {Qt::Key_Left, false, 123},      {Qt::Key_Right, false, 124},    {Qt::Key_Down, false, 125},
        {Qt::Key_Up, false, 126},        {Qt::Key_Space, false, 49},     {Qt::Key_Return, false, 36},
        {Qt::Key_Escape, false, 53},     {Qt::Key_Tab, false, 48},       {Qt::Key_Backspace, false, 51},
        {Qt::Key_1, false, 18},          {Qt::Key_0, false, 29},         {Qt::Key_Exclam, false, 18},
        {Qt::Key_5, true, 87},           {Qt::Key_Enter, true, 76},      {Qt::Key_QuoteLeft, false, 50},
        {Qt::Key_Apostrophe, false, 39}, {Qt::Key_PageDown, false, 121}, {Qt::Key_Home, false, 115},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.code);
        const Qt::KeyboardModifiers mods = c.keypad ? Qt::KeypadModifier : Qt::NoModifier;
        // The mapping is checked alone first, then through events. For Key_5 with keypad set, the
        // direct call must give 87, and a press carrying KeypadModifier must put that same 87
        // down.
        EXPECT_EQ(plat::Keyboard::virtualKeyCode(c.qtKey, c.keypad), c.code);
        EXPECT_FALSE(plat::Keyboard::AsyncKeyDown(c.code));
        press(c.qtKey, mods);
        EXPECT_TRUE(plat::Keyboard::AsyncKeyDown(c.code));
        release(c.qtKey, mods);
        EXPECT_FALSE(plat::Keyboard::AsyncKeyDown(c.code));
    }
}

TEST_F(KeyboardTest, SeveralKeysAreDownAtOnce)
{
    press(Qt::Key_A);
    press(Qt::Key_S);
    // Code 0 is A and code 1 is S; releasing A must leave S alone.
    EXPECT_TRUE(plat::Keyboard::AsyncKeyDown(0));
    EXPECT_TRUE(plat::Keyboard::AsyncKeyDown(1));
    release(Qt::Key_A);
    EXPECT_FALSE(plat::Keyboard::AsyncKeyDown(0));
    EXPECT_TRUE(plat::Keyboard::AsyncKeyDown(1));
}

TEST_F(KeyboardTest, AutoRepeatReleasesKeepTheKeyDown)
{
    press(Qt::Key_D);
    // A key held down can arrive as release and press pairs flagged as auto-repeat. After such a
    // pair code 2 must still be down; the unflagged release lifts it.
    send(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier, true);
    send(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, true);
    EXPECT_TRUE(plat::Keyboard::AsyncKeyDown(2));
    release(Qt::Key_D);
    EXPECT_FALSE(plat::Keyboard::AsyncKeyDown(2));
}

TEST_F(KeyboardTest, LosingTheFocusForgetsTheKeys)
{
    press(Qt::Key_M);
    press(Qt::Key_Shift, Qt::ShiftModifier);
    ASSERT_TRUE(plat::Keyboard::AsyncKeyDown(46));
    // No release is sent here. Once another program has the focus, the releases go there, so a key
    // not forgotten at this point would seem held for good.
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &deactivate);
    EXPECT_FALSE(plat::Keyboard::AsyncKeyDown(46));
    EXPECT_FALSE(plat::Keyboard::AsyncShiftKey());
}

TEST_F(KeyboardTest, ModifierKeys)
{
    EXPECT_FALSE(plat::Keyboard::AsyncShiftKey());
    press(Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(plat::Keyboard::AsyncShiftKey());
    EXPECT_TRUE(plat::Keyboard::AsyncKeyDown(plat::Keyboard::ShiftKeyCode));
    release(Qt::Key_Shift);
    EXPECT_FALSE(plat::Keyboard::AsyncShiftKey());

    press(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(plat::Keyboard::AsyncControlKey());
    // The one Control key answers for both the control and the command question.
    EXPECT_TRUE(plat::Keyboard::AsyncCommandKey());
    release(Qt::Key_Control);
    EXPECT_FALSE(plat::Keyboard::AsyncCommandKey());

    press(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(plat::Keyboard::AsyncOptionKey());
    release(Qt::Key_Alt);
    EXPECT_FALSE(plat::Keyboard::AsyncOptionKey());

    // A modifier seen only on another key's event counts too, until an event without it.
    press(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(plat::Keyboard::AsyncShiftKey());
    release(Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(plat::Keyboard::AsyncShiftKey());
}

TEST_F(KeyboardTest, CodesOutsideTheRangeAreNeverDown)
{
    // Valid codes run from 0 to 127. The -1 that virtualKeyCode gives for a key without a code can
    // be passed on to AsyncKeyDown, which answers false.
    EXPECT_FALSE(plat::Keyboard::AsyncKeyDown(-1));
    EXPECT_FALSE(plat::Keyboard::AsyncKeyDown(128));
    EXPECT_EQ(plat::Keyboard::virtualKeyCode(Qt::Key_Launch0, false), -1);
    press(Qt::Key_Launch0); // no code: nothing changes
    // Going through the whole range shows that the press without a code marked no other key by
    // mistake.
    for (int code = 0; code < 128; ++code)
        EXPECT_FALSE(plat::Keyboard::AsyncKeyDown(code)) << code;
}

TEST(KeyboardNames, KeyNames)
{
    const std::pair<int, const char*> cases[] = {
        {0, "A"},        {34, "I"},     {18, "1"},      {29, "0"},     {49, "Space"},          {36, "Return"},
        {53, "Escape"},  {48, "Tab"},   {51, "Delete"}, {122, "F1"},   {111, "F12"},           {121, "PageDown"},
        {116, "PageUp"}, {123, "Left"}, {126, "Up"},    {114, "Help"}, {117, "ForwardDelete"}, {50, "`"},
        {39, "'"},       {27, "-"},     {56, "Shift"},  {82, "Num0"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(plat::Keyboard::KeyName(code), name) << code;
    EXPECT_EQ(plat::Keyboard::KeyName(-1), "");
    EXPECT_EQ(plat::Keyboard::KeyName(128), "");
    // 52 lies inside the range but has no name, and gives the same empty string as a code outside
    // it.
    EXPECT_EQ(plat::Keyboard::KeyName(52), "");
    // Every letter and digit key has a name of one character.
    for (int key = Qt::Key_A; key <= Qt::Key_Z; ++key)
        EXPECT_EQ(plat::Keyboard::KeyName(plat::Keyboard::virtualKeyCode(key, false)),
                  std::string(1, char('A' + (key - Qt::Key_A))));
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        EXPECT_EQ(plat::Keyboard::KeyName(plat::Keyboard::virtualKeyCode(key, false)),
                  std::string(1, char('0' + (key - Qt::Key_0))));
}
