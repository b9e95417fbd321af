// The sequencer window's on-screen piano and the melody and chord keys of the computer keyboard, heard on the
// capture port.
#include "playback/playback_test_support.h"

#include "core/CKeyChord.h"
#include "core/ViewRegistry.h"
#include "instruments/KeyName.h"
#include "platform/Window.h"
#include "sequencer/CKeyboardPoll.h"
#include "sequencer/Sequencer.h"
#include "sequencer/computer_keys.h"

#include <map>
#include <string>

namespace {

using playbacktest::Bytes;
using playbacktest::captured;

// Drives the sequencer window through its mouse, key and field handlers and checks the MIDI bytes
// that come out on the capture port. A test notes TestCaptureCount() before an action and looks at
// the messages captured after that point, so earlier traffic does not count. Piano keys are
// numbered from 0 and sound as note key + 21, which makes key 39 note 60. The key chords are
// initialised and the window shown after the shared set-up; the last test adds the poller, which
// reads the computer keys by itself while the other tests call the handlers directly.
class SequencerPianoTest : public playbacktest::PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        GlobalStuff::InitKeyChords();
        seq_ = &Sequencer::instance();
        seq_->Show();
    }
    void TearDown() override
    {
        // existing() may find no window, and then there is nothing to close. The base class is
        // torn down last because the window was set up on top of it.
        if (Sequencer* s = Sequencer::existing()) s->Close();
        PlaybackTest::TearDown();
    }
    // The messages sent since `from`.
    static std::vector<Bytes> sent(int32_t from) { return captured(from); }
    CKeyChord& chord(int c) { return *GlobalStuff::KeyChord.at(size_t(c)); }
    Sequencer* seq_ = nullptr;
};

TEST_F(SequencerPianoTest, KeysHaveTheirGeometryAndTheCanvasItsWidth)
{
    const Sequencer& s = *seq_;
    struct Case
    {
        int key, left, width, height;
        bool black;
    };
    // White keys step by 12 but are 13 wide, so neighbours share one column: key 39 is white
    // number 23 and starts at 10 + 12 * 23 = 286. A black key starts 9 to the right of the white
    // key before it, as 10 + 9 = 19 for key 1.
    for (const Case& c : {Case{0, 10, 13, 60, false}, Case{1, 19, 7, 36, true}, Case{2, 22, 13, 60, false},
                          Case{39, 10 + 12 * 23, 13, 60, false}, Case{40, 10 + 12 * 23 + 9, 7, 36, true},
                          Case{87, 622, 13, 60, false}}) {
        SCOPED_TRACE(c.key);
        const CPianoKey& k = *s.PianoKey.at(size_t(c.key));
        EXPECT_EQ(k.top, 17);
        EXPECT_EQ(k.left, c.left);
        EXPECT_EQ(k.width, c.width);
        EXPECT_EQ(k.height, c.height);
        EXPECT_EQ(k.black, c.black);
    }
    int whites = 0;
    for (int k = 0; k < 88; ++k)
        whites += s.PianoKey[size_t(k)]->black ? 0 : 1;
    EXPECT_EQ(whites, 52);
    // The array is longer than the keyboard. Slots 88 to 100 exist but hold null, so a loop over
    // the keys has to stop at 88 or test the pointer.
    for (size_t k = 88; k <= 100; ++k)
        EXPECT_EQ(s.PianoKey[k], nullptr);
    EXPECT_EQ(s.Piano.Width(), 645);
}

TEST_F(SequencerPianoTest, KeysAreDrawnPressedAndAWhiteKeyRedrawsItsBlackNeighboursReleased)
{
    Sequencer& s = *seq_;
    s.Piano.Refresh(true);
    QImage& img = surface(s.Piano);
    // Samples 3 pixels in from the key's left edge and drops the alpha byte. Key 2 is read at y 17
    // + 50 = 67, below the black keys, which end at 17 + 36 = 53; key 1 is read inside that
    // height.
    auto at = [&img](const CPianoKey& k, int dy) { return img.pixel(k.left + 3, k.top + dy) & 0xFFFFFFu; };
    const CPianoKey& white = *s.PianoKey[2];
    const CPianoKey& black = *s.PianoKey[1];
    EXPECT_EQ(img.pixel(3, 3) & 0xFFFFFFu, 0x698FA3u) << "the bed";
    EXPECT_EQ(at(white, 50), 0xFFFFFFu);
    EXPECT_EQ(at(black, 20), 0x000000u);
    s.DrawKey(1, true);
    EXPECT_EQ(at(black, 20), 0xAAAAAAu);
    // Keys 1 and 2 overlap, so drawing white key 2 paints over part of black key 1, which then has
    // to be drawn again. Key 1 was drawn pressed just before, so a black pixel proves the released
    // look.
    s.DrawKey(2, true);
    EXPECT_EQ(at(white, 50), 0xAAAAAAu);
    EXPECT_EQ(at(black, 20), 0x000000u) << "the black neighbour is shown released";
    s.PianoClear();
    EXPECT_EQ(at(white, 50), 0xFFFFFFu);
    for (int k = 0; k < 88; ++k)
        EXPECT_FALSE(s.PianoKeyPressed[size_t(k)]);
}

TEST_F(SequencerPianoTest, ComputerKeysMapFromTheirRowsAndMoveWithTheButtons)
{
    Sequencer& s = *seq_;
    // Key index to keyboard-layout position at shift 0.
    std::map<int, int> expected;
    // The ten white keys from 22 to 38 take positions 56 to 65, and the twelve from 39 to 58 take
    // 29 to 40.
    for (int k = 22, p = 56; k <= 38; ++k)
        if (!s.PianoKey[size_t(k)]->black) expected[k] = p++;
    for (int k = 39, p = 29; k <= 58; ++k)
        if (!s.PianoKey[size_t(k)]->black) expected[k] = p++;
    const std::map<int, int> blacks = {{23, 44}, {25, 45}, {28, 47}, {30, 48}, {33, 50}, {35, 51}, {37, 52}, {40, 16},
                                       {42, 17}, {45, 19}, {47, 20}, {49, 21}, {52, 23}, {54, 24}, {57, 26}};
    expected.insert(blacks.begin(), blacks.end());
    ASSERT_EQ(expected.size(), 22u + 15u);
    ASSERT_EQ(expected.at(38), 65);
    ASSERT_EQ(expected.at(58), 40);
    for (int k = 0; k < 88; ++k) {
        SCOPED_TRACE(k);
        const CPianoKey& key = *s.PianoKey[size_t(k)];
        const auto it = expected.find(k);
        EXPECT_EQ(key.keyCode, it == expected.end() ? -1 : GetKeyCode(it->second));
        EXPECT_EQ(key.KeyCharacter, it == expected.end() ? "" : GlobalStuff::KeyName(it->second));
    }

    // The ends: 22 white keys from A0 at -13, up to C8 at 17; the buttons stop there.
    struct Case
    {
        int shift, first, last;
    };
    // The 37 mapped keys are an unbroken run at both ends, 0 to 36 and 51 to 87. The shift counts
    // white keys: at shift 0 the run starts at key 22, white number 13, so -13 brings it to key 0
    // and 17 to white number 30, key 51.
    for (const Case& c : {Case{-13, 0, 36}, Case{17, 51, 87}}) {
        SCOPED_TRACE(c.shift);
        while (s.PianoShift != c.shift)
            c.shift < 0 ? s.btnLeft_Action() : s.btnRight_Action();
        c.shift < 0 ? s.btnLeft_Action() : s.btnRight_Action();
        EXPECT_EQ(s.PianoShift, c.shift);
        EXPECT_EQ(s.PianoKey[size_t(c.first)]->keyCode, GetKeyCode(56));
        EXPECT_EQ(s.PianoKey[size_t(c.last)]->keyCode, GetKeyCode(40));
        int mapped = 0;
        for (int k = 0; k < 88; ++k)
            mapped += s.PianoKey[size_t(k)]->keyCode >= 0 ? 1 : 0;
        EXPECT_EQ(mapped, 37);
    }
}

TEST_F(SequencerPianoTest, MouseClicksPlayTheKeyUnderThePointerOnTheMelodyChannel)
{
    Sequencer& s = *seq_;
    GlobalStuff::PianoChannel = 3;
    GlobalStuff::PianoVelocity = 90;
    // Key 1 covers x 19 to 25 and y 17 to 52, so (20, 20) hits it although white key 0 lies there
    // too. Column 22 belongs to both key 0 and key 2 and goes to the left one. Point (5, 40) is
    // left of the first key, and y 80 is below the white keys, which end at 77.
    struct Case
    {
        int x, y, key;
    };
    // A black key over white keys, the border column of two white keys, a white key's lower part, the bed.
    for (const Case& c :
         {Case{20, 20, 1}, Case{22, 70, 0}, Case{23, 70, 2}, Case{300, 60, 41}, Case{5, 40, -1}, Case{100, 80, -1}}) {
        SCOPED_TRACE(c.x);
        const int32_t from = TestCaptureCount();
        EXPECT_TRUE(s.Piano_MouseDown(c.x, c.y));
        EXPECT_EQ(s.PianoKeyMouseDown, c.key);
        if (c.key >= 0) {
            EXPECT_TRUE(s.PianoKeyPressed[size_t(c.key)]);
        }
        // The key to release comes from PianoKeyMouseDown and not from the pointer. (600, 5) lies
        // above the keys, yet the note must end or it would go on sounding.
        s.Piano_MouseUp(600, 5); // released anywhere
        EXPECT_EQ(s.PianoKeyMouseDown, -1);
        const auto m = sent(from);
        if (c.key < 0) {
            EXPECT_TRUE(m.empty());
            continue;
        }
        ASSERT_EQ(m.size(), 2u);
        // PianoChannel counts from 0 and is added to the status byte: 0x90 + 3 = 0x93 starts the
        // note and 0x80 + 3 = 0x83 ends it.
        EXPECT_EQ(m[0], (Bytes{0x93, uint8_t(c.key + 21), 90}));
        EXPECT_EQ(m[1], (Bytes{0x83, uint8_t(c.key + 21), 90})) << "a note-off with the melody velocity";
        EXPECT_FALSE(s.PianoKeyPressed[size_t(c.key)]);
    }
}

TEST_F(SequencerPianoTest, MelodyKeysPlayEveryPianoKeyTheyAreMappedTo)
{
    Sequencer& s = *seq_;
    GlobalStuff::PianoChannel = 1;
    GlobalStuff::PianoVelocity = 77;
    const int32_t code = s.PianoKey[39]->keyCode;
    ASSERT_GE(code, 0);
    ASSERT_LT(code, 96);
    int32_t from = TestCaptureCount();
    s.ProcessKey(code, true);
    EXPECT_TRUE(GlobalStuff::SequencerKeyDown[size_t(code)]);
    EXPECT_EQ(sent(from), (std::vector<Bytes>{{0x91, 60, 77}}));
    EXPECT_TRUE(s.PianoKeyPressed[39]);
    GlobalStuff::PianoChannel = 2; // the release goes out on the channel of the moment
    from = TestCaptureCount();
    s.ProcessKey(code, false);
    EXPECT_EQ(sent(from), (std::vector<Bytes>{{0x82, 60, 77}}));
    EXPECT_FALSE(s.PianoKeyPressed[39]);

    // A code on two keys plays both; an arrow key only records its state; a bad code changes nothing.
    s.PianoKey[70]->keyCode = code;
    // Key 70 now shares the code and sounds as 70 + 21 = 91. The search must go on after the first
    // match, and the messages come in key order.
    from = TestCaptureCount();
    s.ProcessKey(code, true);
    EXPECT_EQ(sent(from), (std::vector<Bytes>{{0x92, 60, 77}, {0x92, 91, 77}}));
    s.ProcessKey(code, false);
    from = TestCaptureCount();
    s.ProcessKey(123, true);
    EXPECT_TRUE(GlobalStuff::SequencerKeyDown[123]);
    s.ProcessKey(-1, true);
    s.ProcessKey(500, true);
    EXPECT_TRUE(sent(from).empty());
}

TEST_F(SequencerPianoTest, OverlappingChordsStrikeSharedNotesAgainAndHoldThemUntilTheLastRelease)
{
    Sequencer& s = *seq_;
    GlobalStuff::ChordChannel = 4;
    GlobalStuff::ChordVelocity = 50;
    // -1 marks a free slot, and one in the middle does not end the chord: key 46 behind it still
    // sounds, as note 67.
    chord(0).Key = {39, 43, -1, 46, -1, -1, -1, -1, -1, -1}; // F1: C4 E4 G4
    chord(1).Key = {43, 48, -1, -1, -1, -1, -1, -1, -1, -1}; // F2: E4 A4
    chord(18).Key = {30, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    struct Step
    {
        int code;
        bool down;
        std::vector<Bytes> messages;
        int keyChordDown;
    };
    // Note 64 belongs to both chords. When F2 goes down it is already sounding, so it is ended and
    // struck again. When F1 is released, 60 and 67 end but 64 stays, because F2 still holds it; it
    // ends with F2.
    const Step steps[] = {
        {122, true, {{0x94, 60, 50}, {0x94, 64, 50}, {0x94, 67, 50}}, 122},
        {120, true, {{0x84, 64, 50}, {0x94, 64, 50}, {0x94, 69, 50}}, 120},
        {122, false, {{0x84, 60, 50}, {0x84, 67, 50}}, -1},
        {120, false, {{0x84, 64, 50}, {0x84, 69, 50}}, -1},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::to_string(st.code) + (st.down ? " down" : " up"));
        const int32_t from = TestCaptureCount();
        s.ProcessKey(st.code, st.down);
        EXPECT_EQ(sent(from), st.messages);
        EXPECT_EQ(GlobalStuff::KeyChordDown, st.keyChordDown);
    }
    EXPECT_FALSE(s.PianoKeyPressed[43 - 0]);
    EXPECT_FALSE(chord(0).IsDown);
    EXPECT_FALSE(chord(1).IsDown);
}

TEST_F(SequencerPianoTest, PianoClicksWhileAChordKeyIsHeldEditItsChord)
{
    Sequencer& s = *seq_;
    GlobalStuff::ChordChannel = 5;
    GlobalStuff::ChordVelocity = 40;
    GlobalStuff::PianoVelocity = 100;
    int32_t from = TestCaptureCount();
    s.ProcessKey(99, true); // F3, an empty chord: nothing sounds
    EXPECT_TRUE(sent(from).empty());
    EXPECT_EQ(GlobalStuff::KeyChordDown, 99);

    const CPianoKey& k = *s.PianoKey[50];
    from = TestCaptureCount();
    // y 70 is below the black keys, so the click reaches white key 50, note 71. While F3 is held
    // the note goes into the chord and out on chord channel 5, and letting the mouse go sends no
    // note-off.
    s.Piano_MouseDown(k.left + 3, 70);
    s.Piano_MouseUp(k.left + 3, 70);
    EXPECT_EQ(sent(from), (std::vector<Bytes>{{0x95, 71, 100}})) << "added with the piano velocity";
    EXPECT_EQ(chord(2).Key[0], 50);
    // Clicking a key that is already in the chord takes it out and frees its slot. The third click
    // puts it back, so that the release of F3 has a note to end.
    s.Piano_MouseDown(k.left + 3, 70);
    s.Piano_MouseUp(k.left + 3, 70);
    EXPECT_EQ(chord(2).Key[0], -1);
    s.Piano_MouseDown(k.left + 3, 70);
    s.Piano_MouseUp(k.left + 3, 70);
    from = TestCaptureCount();
    s.ProcessKey(99, false);
    EXPECT_EQ(sent(from), (std::vector<Bytes>{{0x85, 71, 40}})) << "the chord's release ends the added note";

    // A full chord takes no more.
    chord(3).Key = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    s.ProcessKey(118, true);
    // Counted after the chord was struck, so its own notes are not taken for an answer to the
    // click. Key 50 is not among the ten, and with no slot at -1 it is neither added nor sounded.
    from = TestCaptureCount();
    s.Piano_MouseDown(k.left + 3, 70);
    s.Piano_MouseUp(k.left + 3, 70);
    EXPECT_TRUE(sent(from).empty());
    EXPECT_EQ(chord(3).Key, (std::array<int32_t, 10>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    s.ProcessKey(118, false);
}

TEST_F(SequencerPianoTest, PlayFieldsCommitCorrectedValues)
{
    Sequencer& s = *seq_;
    struct Case
    {
        plat::EditField* field;
        const char* typed;
        const char* shown;
        int32_t* setting;
        int32_t value;
    };
    // Channels are typed as 1 to 16 and stored one lower; velocities are held within 1 to 127. A
    // fraction in range is cut off in the setting but stays in the field, as with 64.9 and 64.
    // Text such as "abc", "nan" or "inf" gives the lowest value, while 1e20 counts as a number and
    // is held at 16.
    const Case cases[] = {
        {&s.txtMChannel, "5", "5", &GlobalStuff::PianoChannel, 4},
        {&s.txtMChannel, "0", "1", &GlobalStuff::PianoChannel, 0},
        {&s.txtCChannel, "-3", "1", &GlobalStuff::ChordChannel, 0},
        {&s.txtCChannel, "abc", "1", &GlobalStuff::ChordChannel, 0},
        {&s.txtCChannel, "", "1", &GlobalStuff::ChordChannel, 0},
        {&s.txtCChannel, "17", "16", &GlobalStuff::ChordChannel, 15},
        {&s.txtMVelocity, "0", "1", &GlobalStuff::PianoVelocity, 1},
        {&s.txtMVelocity, "200", "127", &GlobalStuff::PianoVelocity, 127},
        {&s.txtCVelocity, "64.9", "64.9", &GlobalStuff::ChordVelocity, 64},
        {&s.txtCVelocity, "x", "1", &GlobalStuff::ChordVelocity, 1},
        {&s.txtMChannel, "nan", "1", &GlobalStuff::PianoChannel, 0},
        {&s.txtCChannel, "1e20", "16", &GlobalStuff::ChordChannel, 15},
        {&s.txtMVelocity, "-1e400", "1", &GlobalStuff::PianoVelocity, 1},
        {&s.txtCVelocity, "inf", "1", &GlobalStuff::ChordVelocity, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->Name() + " " + c.typed);
        s.PlayField_GotFocus(*c.field);
        EXPECT_TRUE(s.TextControlActive);
        c.field->Text(c.typed);
        s.PlayField_LostFocus(*c.field);
        EXPECT_FALSE(s.TextControlActive);
        EXPECT_EQ(c.field->Text(), c.shown);
        EXPECT_EQ(*c.setting, c.value);
    }
    EXPECT_TRUE(s.PlayField_KeyDown(s.txtMChannel, "\r"));
    EXPECT_FALSE(s.PlayField_KeyDown(s.txtMChannel, "5"));
}

TEST_F(SequencerPianoTest, ThePollerPlaysTheComputerKeysWhileNoFieldOfTheWindowHasTheFocus)
{
    Sequencer& s = *seq_;
    ASSERT_EQ(plat::Window::front(), &s);
    // The poller looks at this value before it plays, so the Sequencer has to be named here;
    // further down, another window's code silences it.
    GlobalStuff::foreGroundWindow = zel::codeOf(zel::WindowCode::Sequencer);
    chord(0).Key[0] = 48;
    CKeyboardPoll poll;
    poll.Run();
    const int32_t melody = s.PianoKey[39]->keyCode;
    auto heard = [](int32_t from, const Bytes& message) {
        for (const Bytes& m : captured(from))
            if (m == message) return true;
        return false;
    };
    int32_t from = TestCaptureCount();
    computerkeys::press(melody);
    EXPECT_TRUE(waitFor([&] { return heard(from, {0x90, 60, 100}); }, 60000));
    computerkeys::press(plat::Keyboard::F1KeyCode);
    EXPECT_TRUE(waitFor([&] { return heard(from, {0x94, 69, 50}); }, 60000));

    // While a field has the focus the releases wait; they come when it gives the focus up.
    s.TextControlActive = true;
    from = TestCaptureCount();
    computerkeys::release(melody);
    computerkeys::release(plat::Keyboard::F1KeyCode);
    // Counting passes shows that the poller ran with the keys released and kept quiet. One pass
    // may already be under way when the count is read, so the wait asks for more than one.
    const int64_t passes = poll.Passes;
    ASSERT_TRUE(waitFor([&] { return poll.Passes >= passes + 3; }, 60000));
    EXPECT_TRUE(captured(from).empty());
    s.TextControlActive = false;
    EXPECT_TRUE(waitFor([&] { return heard(from, {0x80, 60, 100}) && heard(from, {0x84, 69, 50}); }, 60000));

    // Another window in front: no key is played.
    GlobalStuff::foreGroundWindow = zel::codeOf(zel::WindowCode::PianoRoll);
    from = TestCaptureCount();
    computerkeys::press(melody);
    const int64_t later = poll.Passes;
    ASSERT_TRUE(waitFor([&] { return poll.Passes >= later + 2; }, 60000));
    EXPECT_TRUE(captured(from).empty());
    // The key goes up and the poller stops before the test ends, so that no press stays behind and
    // no pass runs while TearDown closes the window.
    computerkeys::release(melody);
    poll.Kill();
}

} // namespace
