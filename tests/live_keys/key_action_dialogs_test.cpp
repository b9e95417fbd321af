// The live key-action dialogs: each one's round trip through the engine's key actions and presets, the
// function list, hex MIDI messages, the chord chooser's callers and a preset recalled by its key.

#include "core/core_test_support.h"

#include "core/CSeqChannel.h"
#include "core/GlobalStuff.h"
#include "live_keys/Chord.h"
#include "live_keys/KeyActionDialogs.h"
#include "live_keys/KeyActionEditors.h"
#include "live_keys/PresetDefinition.h"
#include "live_view/FunctionList.h"
#include "live_view/Live.h"

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/MemoryBlock.h"
#include "platform/Menu.h"

#include <QFile>
#include <QTimer>

#include <algorithm>
#include <any>
#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// The part of a key's stored action that the tests compare. The type starts at -1 because a key
// without an action reads as type 0, so an untouched result can be told from an empty key.
struct Action
{
    int32_t type = -1, func = 0, voice = 0, note = 0, root = 0, chordType = 0, bass = 0, autoReturn = 0;
    std::string down, up, label, description;
};

// Asks the engine for the key's action rather than the dialog or the live window, so a test sees
// what was really committed. The tests use it after a refusal or a cancel as well, to show that
// the old action is still there.
Action actionOf(int32_t key)
{
    Action a;
    // The sizes agree with the limits the submenu dialog enforces: a label of 511 characters and
    // its closing zero just fill 512 bytes, and a description of 1024 characters is already one
    // too many for its buffer.
    std::array<char, 512> down{}, up{}, label{}, text{};
    std::array<char, 1024> description{};
    int32_t unused = 0, menu = 0, paste = 0;
    LiveGetKeyAction(key, &a.type, &a.func, &a.voice, &a.note, &a.root, &a.chordType, &a.bass, down.data(), up.data(),
                     &unused, &menu, &a.autoReturn, label.data(), text.data(), description.data(), &paste);
    a.down = down.data();
    a.up = up.data();
    a.label = label.data();
    a.description = description.data();
    return a;
}

// The preset of a key as the engine stores it: its file, variation, text and the 21 values in the engine's order.
struct Preset
{
    std::string path, variation, text;
    std::array<int32_t, 21> v{};
};

// Reads a key's preset back from the engine. The tests rely on these places in v: 0 tempo, 1 first
// voice, 5 transposition, 6 drums mute, 7 drums volume, 19 highest chord key and 20 keyboard
// split.
Preset presetOf(int32_t key)
{
    Preset p;
    int32_t fileType = -1;
    std::array<char, 512> path{};
    std::array<char, 80> variation{}, font{};
    std::vector<char> text(10000);
    std::array<int32_t, 21>& v = p.v;
    // The numbers are not passed in one run: the font stands between v[16] and v[17], and the text
    // between v[18] and v[19]. Keep this order when changing the call, or values land under the
    // wrong index without a compile error.
    LiveGetPreset(key, &fileType, path.data(), variation.data(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                  &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], font.data(), &v[17], &v[18],
                  text.data(), &v[19], &v[20]);
    // Ends the text inside the buffer even if it was filled to its last byte, since the conversion
    // to a string below reads up to the first zero.
    text.back() = 0;
    p.path = path.data();
    p.variation = variation.data();
    p.text = text.data();
    return p;
}

class KeyActionDialogs : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(1);
        SmfInit(0);
        // The loop variable is a reference, so each shared slot gets a new channel object and no
        // test inherits channel settings from the one before.
        for (auto& channel : GlobalStuff::SeqChannel)
            channel = std::make_shared<CSeqChannel>();
        TestSynthWithoutAudio();
        GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
    }
    // Playing stops first because a test may end while its song still runs, and the capture is
    // closed before the base class takes down the rest.
    void TearDown() override
    {
        StopPlaying();
        TestCaptureClose();
        CoreTest::TearDown();
    }
    // The assignment menu's reading of the key's action into the live window's fields.
    static Live& assigning(int32_t key)
    {
        // Call this before opening a dialog. The dialogs take no key as an argument: they work on
        // SelectedKey and on the fields filled here, so without it they would show the key read
        // last.
        Live& live = Live::instance();
        live.SelectedKey = key;
        std::array<char, 512> down{}, up{}, label{}, text{};
        std::array<char, 1024> description{};
        int32_t unused = 0;
        LiveGetKeyAction(key, &live.type1, &live.func, &live.voice, &live.note, &live.chordNote, &live.chordType,
                         &live.chordBass, down.data(), up.data(), &unused, &live.menu, &live.autoReturn, label.data(),
                         text.data(), description.data(), &live.paste);
        live.KeyLabel = label.data();
        live.KeyDescription = description.data();
        live.MidiDataDown = down.data();
        live.MidiDataUp = up.data();
        return live;
    }
    // The cast throws when a row's tag is missing or holds another type, so a wrongly tagged row
    // fails the test instead of giving a false number.
    static int32_t tagOf(const plat::ListBox& list, int row) { return std::any_cast<int32_t>(list.RowTag(row)); }
    // Turns the event loop until pred holds; timeoutMs only guards against a hang, generous for a loaded machine.
    static bool waitFor(const std::function<bool()>& pred, int timeoutMs = 60000)
    {
        // The steady clock keeps the limit right when the system time is changed. The condition is
        // tested before the time, so one that already holds returns true without turning the event
        // loop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            plat::DoEvents(5);
        }
        return true;
    }
};

TEST_F(KeyActionDialogs, TheFunctionPickerSelectsTheKeysFunctionAndNeverCommitsAHeader)
{
    // Key 4 starts as a function key for function 37, with a bass of -1 that matters at the end of
    // the commit below.
    ASSERT_EQ(LiveSetKeyAction(4, 1, 37, 0, 60, 0, 0, -1, "", "", 0, 0, "Tap", ""), 0);
    assigning(4);
    FunctionPicker& picker = FunctionPicker::instance();
    ASSERT_EQ(picker.FunctionList.ListCount(), 81);
    const int row = picker.FunctionList.ListIndex();
    ASSERT_GE(row, 0);
    EXPECT_EQ(tagOf(picker.FunctionList, row), 37);
    // Headers and functions share one list, so a row number is not a function number. Function 37
    // is the third row under its header, and its number comes from the row's tag.
    EXPECT_EQ(picker.FunctionList.List(row - 3), "---------------Tempo---------------");
    std::string name, description;
    GlobalStuff::FunctionTexts(37, name, description);
    EXPECT_EQ(picker.FunctionDescription.Text(), description);

    // A header row: the description empties, OK says why and writes nothing.
    picker.FunctionList.ListIndex(0);
    EXPECT_EQ(picker.FunctionDescription.Text(), "");
    plat::DialogScript::expectMessage("OK");
    picker.btnOK_Action();
    // No scripted answer is left over, which shows that the message really appeared and took the
    // "OK".
    EXPECT_EQ(plat::DialogScript::pending(), 0u);
    EXPECT_FALSE(picker.isClosed());
    EXPECT_EQ(actionOf(4).func, 37);

    picker.FunctionList.ListIndex(1); // function 0
    picker.btnOK_Action();
    EXPECT_TRUE(picker.isClosed());
    const Action a = actionOf(4);
    EXPECT_EQ(a.type, 1);
    EXPECT_EQ(a.func, 0);
    // The bass is the telling value: it was stored as -1 and is now 0, so committing a function
    // also resets the chord's values.
    EXPECT_EQ(std::vector<int32_t>({a.root, a.chordType, a.bass}), std::vector<int32_t>({0, 0, 0}));

    // Another kind of key opens on the first header.
    ASSERT_EQ(LiveSetKeyAction(5, 4, 0, 0, 37, 0, 0, -1, "", "", 0, 0, "", ""), 0);
    assigning(5);
    // The key's note has the same number, 37, as the function used above. The picker must go by
    // the action's type, or it would select that function here.
    EXPECT_EQ(FunctionPicker::instance().FunctionList.ListIndex(), 0);
    FunctionPicker::instance().btnCancel.Push();
    EXPECT_EQ(actionOf(5).type, 4);
}

TEST_F(KeyActionDialogs, TheVoicePickerListsNamedVoicesByNameAndWritesTheTag)
{
    // Every voice first gets a name that counts as unused, so the list holds just the voices named
    // below, whatever the engine starts with.
    for (int32_t v = 0; v < 500; ++v)
        ASSERT_EQ(SetVoiceName(v, "ZZZ"), 0);
    ASSERT_EQ(SetVoiceName(7, "Strings"), 0);
    // A name that merely begins with "ZZZ" is left out as well, so voice 3 does not appear and
    // three rows remain.
    ASSERT_EQ(SetVoiceName(3, "ZZZ unused"), 0);
    ASSERT_EQ(SetVoiceName(12, "Brass"), 0);
    ASSERT_EQ(SetVoiceName(480, "Organ"), 0);
    ASSERT_EQ(LiveSetKeyAction(2, 2, 0, 7, 60, 0, 0, -1, "", "", 0, 0, "", ""), 0);
    assigning(2);
    VoicePicker& picker = VoicePicker::instance();
    ASSERT_EQ(picker.VoiceList.ListCount(), 3);
    // The rows are sorted by name, giving voices 12, 480 and 7. Sorted by number they would start
    // with "Strings".
    EXPECT_EQ(picker.VoiceList.List(0), "Brass");
    EXPECT_EQ(picker.VoiceList.List(2), "Strings");
    EXPECT_EQ(picker.VoiceList.ListIndex(), 2);
    // Row 1 is "Organ". The stored voice must be its tag, 480, and not the row number.
    picker.VoiceList.ListIndex(1);
    picker.btnOK_Action();
    EXPECT_TRUE(picker.isClosed());
    EXPECT_EQ(actionOf(2).type, 2);
    EXPECT_EQ(actionOf(2).voice, 480);
}

TEST_F(KeyActionDialogs, TheNotePickerCommitsTheClickedNote)
{
    ASSERT_EQ(LiveSetKeyAction(6, 7, 0, 0, 60, 0, 0, -1, "", "", 0, 1, "Menu", "A submenu"), 0);
    assigning(6);
    NotePicker& picker = NotePicker::instance();
    ASSERT_EQ(picker.NoteList.ListCount(), 128);
    // The submenu key has 60 in its note field, yet no cell is selected, because the field counts
    // only for a key whose type is a note.
    EXPECT_EQ(picker.NoteList.ListIndex(), -1);
    // A click on a cell commits and closes at once, with no OK in between. Note 127 is 10 * 12 +
    // 7, hence the name G10.
    picker.NoteList_CellClick(127);
    EXPECT_TRUE(picker.isClosed());
    const Action a = actionOf(6);
    EXPECT_EQ(a.type, 4);
    EXPECT_EQ(a.note, 127);
    EXPECT_EQ(a.label, "G10"); // the submenu's texts go: the key is named after its note
    assigning(6);
    EXPECT_EQ(NotePicker::instance().NoteList.ListIndex(), 127);
    NotePicker::instance().btnCancel.Push();
}

TEST_F(KeyActionDialogs, TheSubmenuDefinitionKeepsItsTextsAndRefusesTooLongOnes)
{
    assigning(8);
    MenuDefinition& menu = MenuDefinition::instance();
    // Key 8 has no action yet, and a new submenu starts with the automatic return switched on. The
    // test switches it off to see that the choice is stored and comes back.
    EXPECT_TRUE(menu.chkAutoReturn.Value());
    menu.Label.Text("More");
    menu.Description1.Text("Further keys");
    menu.chkAutoReturn.Value(false);
    menu.btnOK_Action();
    EXPECT_TRUE(menu.isClosed());
    Action a = actionOf(8);
    EXPECT_EQ(a.type, 7);
    EXPECT_EQ(a.label, "More");
    EXPECT_EQ(a.description, "Further keys");
    EXPECT_EQ(a.autoReturn, 0);

    assigning(8);
    MenuDefinition& again = MenuDefinition::instance();
    EXPECT_EQ(again.Label.Text(), "More");
    EXPECT_FALSE(again.chkAutoReturn.Value());
    // Texts longer than the engine gives back are refused with a message, not cut.
    struct Case
    {
        std::string label, description;
    };
    // Each case breaks one field only: a label one character over the limit, then a good label
    // with a description one character over.
    for (const Case& c : {Case{std::string(512, 'x'), ""}, Case{"ok", std::string(1024, 'y')}}) {
        again.Label.Text(c.label);
        again.Description1.Text(c.description);
        plat::DialogScript::expectMessage("OK");
        again.btnOK_Action();
        EXPECT_FALSE(again.isClosed());
        ASSERT_FALSE(plat::DialogScript::shown().empty());
        EXPECT_NE(plat::DialogScript::shown().back().text.find("too long"), std::string::npos);
    }
    // The second case had the acceptable label "ok", and it was not stored either: one bad field
    // holds back the whole commit.
    EXPECT_EQ(actionOf(8).label, "More");
    // The longest label that is accepted, one character shorter than the refused one. It must come
    // back uncut.
    again.Label.Text(std::string(511, 'x'));
    again.Description1.Text("");
    again.btnOK_Action();
    EXPECT_EQ(actionOf(8).label, std::string(511, 'x'));
}

TEST_F(KeyActionDialogs, MidiMessagesAreTypedAsHexBytesOfWholeMessages)
{
    struct Case
    {
        const char* typed;
        const char* field;   // the field's text after the check
        const char* message; // "" when the text passes
        // The place where the selection starts, counted in the rewritten field and not in what was
        // typed; -1 leaves it unchecked. In "90,3c" the comma is at 2 as typed, but at 3 in "90 ,3
        // c".
        int selStart;
    };
    // Blanks and line breaks are dropped, even inside a byte, and the remaining characters are
    // regrouped in pairs before they are judged, so "1 23" becomes "12 3" and its lone 3 is
    // reported. Then whole messages are required: 90 takes two data bytes below 80, c0 takes one,
    // fa, f8 and fc stand alone, and f0 runs to f7 with no other status byte between. Blank input
    // passes as an empty list.
    const Case cases[] = {
        {"B0 40 7F", "b0 40 7f ", "", -1},
        {"b0407f\n9\r0 3c 64", "b0 40 7f 90 3c 64 ", "", -1},
        {"   ", "", "", -1},
        {"c0 05", "c0 05 ", "", -1},
        {"0x90", "0x 90 ", "Invalid hexadecimal value (should be 0 thru 9 or a thru f).", 1},
        {"90,3c", "90 ,3 c", "Invalid hexadecimal value (should be 0 thru 9 or a thru f).", 3},
        {"5", "5", "Incomplete byte.", -1},
        {"1 23", "12 3", "Incomplete byte.", 3},
        {"3c 64", "3c 64 ", "A message must begin with a status byte (80 thru ff), not 3c.", 0},
        {"90 3c", "90 3c ", "The message 90 is incomplete: it needs 2 data bytes.", 0},
        {"90 3c 80", "90 3c 80 ", "The data byte 80 of the message 90 must be below 80.", 6},
        {"F0 7E 7F 09 01 F7", "f0 7e 7f 09 01 f7 ", "", -1},
        {"fa b0 40 7f f8 f2 10 20 fc", "fa b0 40 7f f8 f2 10 20 fc ", "", -1},
        {"f0 7e 7f", "f0 7e 7f ", "The system-exclusive message f0 must end with f7.", 0},
        {"f0 7e 90 f7", "f0 7e 90 f7 ", "The system-exclusive message f0 must end with f7.", 6},
        {"f2 10", "f2 10 ", "The message f2 is incomplete: it needs 2 data bytes.", 0},
    };
    // The key starts as a note key, type 4, so a refusal shows as 4 and a commit as 5.
    ASSERT_EQ(LiveSetKeyAction(9, 4, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "", ""), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        assigning(9);
        MidiMessage& dialog = MidiMessage::instance();
        dialog.Label.Text("Msg");
        dialog.MidiDataDown.Text(c.typed);
        // Clears the dialogs of the case before, so that the count of one below belongs to this
        // case.
        plat::DialogScript::reset();
        if (*c.message) plat::DialogScript::expectMessage("OK");
        dialog.btnOK_Action();
        EXPECT_EQ(dialog.MidiDataDown.Text(), c.field);
        if (*c.message) {
            EXPECT_FALSE(dialog.isClosed());
            ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
            EXPECT_EQ(plat::DialogScript::shown()[0].text, c.message);
            if (c.selStart >= 0) {
                EXPECT_EQ(dialog.MidiDataDown.SelStart(), c.selStart);
            }
            EXPECT_EQ(actionOf(9).type, 4); // nothing is stored
            // A refused dialog stays open with its bad text, so it is closed before the next case
            // opens one.
            dialog.btnCancel.Push();
        } else {
            EXPECT_TRUE(dialog.isClosed());
            EXPECT_EQ(actionOf(9).type, 5);
            EXPECT_EQ(actionOf(9).down, c.field);
            // Back to a note key, or the next refusal could not be told from this commit.
            ASSERT_EQ(LiveSetKeyAction(9, 4, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "", ""), 0);
        }
    }

    // A stored action opens as the engine keeps it; a bad release list leaves the press list in normal form.
    ASSERT_EQ(LiveSetKeyAction(9, 5, 0, 0, 0, 0, 0, 0, "b0 40 7f ", "b0 40 00 ", 0, 0, "Sus", "Pedal"), 0);
    assigning(9);
    MidiMessage& dialog = MidiMessage::instance();
    EXPECT_EQ(dialog.Label.Text(), "Sus");
    EXPECT_EQ(dialog.MidiDataUp.Text(), "b0 40 00 ");
    dialog.MidiDataDown.Text("B04001");
    // The press list is good and the release list lacks a data byte. The press field is rewritten
    // before the release list is refused, but the engine keeps both old lists.
    dialog.MidiDataUp.Text("B0 40");
    plat::DialogScript::expectMessage("OK");
    dialog.btnOK_Action();
    EXPECT_EQ(dialog.MidiDataDown.Text(), "b0 40 01 ");
    EXPECT_EQ(actionOf(9).down, "b0 40 7f ");
    dialog.btnCancel.Push();

    // The stored bytes are what the key sends.
    TestCaptureOpen();
    Live::instance().ProcessKey(0, 9, 0);
    // Pressing the key sends the stored press list alone, one message of three bytes; the release
    // list "b0 40 00 " is not sent with it.
    ASSERT_EQ(TestCaptureCount(), 1);
    uint8_t b[3];
    int32_t len = 0;
    TestCaptureGet(0, b, 3, &len, nullptr, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(b, b + len), (std::vector<uint8_t>{0xB0, 0x40, 0x7F}));
}

TEST_F(KeyActionDialogs, TheChordChooserKeepsAnUnconfirmedChoiceAndWritesTheLiveKey)
{
    // The stored chord has root 9, type 8 and bass 4, all different, so that a mix-up of the three
    // lists would show.
    ASSERT_EQ(LiveSetKeyAction(3, 3, 0, 0, 60, 9, 8, 4, "", "", 0, 0, "", ""), 0);
    assigning(3);
    Chord& chord = Chord::instance();
    chord.ForLiveKey();
    ASSERT_EQ(chord.PopRoot.ListCount(), 13);
    ASSERT_EQ(chord.PopType.ListCount(), 34);
    EXPECT_EQ(chord.PopRoot.List(0), "(none)");
    EXPECT_EQ(chord.PopType.List(0), "(major)");
    chord.Event_Activate();
    // Root and bass have "(none)" as row 0, so a row is the value plus one: 9 gives row 10 and 4
    // gives row 5. The type list has no such row, and 8 stays 8.
    EXPECT_EQ(chord.PopRoot.ListIndex(), 10);
    EXPECT_EQ(chord.PopType.ListIndex(), 8);
    EXPECT_EQ(chord.PopBass.ListIndex(), 5);
    // The user's choice, then the window goes to the back and comes again: the choice stays.
    chord.PopRoot.ListIndex(0);
    chord.PopType.ListIndex(2);
    chord.PopBass.ListIndex(0);
    chord.Event_Activate();
    // A second activation that read the key again would bring back row 10 and lose the choice.
    EXPECT_EQ(chord.PopRoot.ListIndex(), 0);
    chord.btnOK_Action();
    EXPECT_TRUE(chord.isClosed());
    const Action a = actionOf(3);
    // Row 0 of root and bass goes back as -1, while the type is stored as its row, 2.
    EXPECT_EQ(std::vector<int32_t>({a.type, a.root, a.chordType, a.bass}), std::vector<int32_t>({3, -1, 2, -1}));

    // A key of another kind opens on the first root, major and no bass.
    assigning(20);
    Chord& fresh = Chord::instance();
    fresh.ForLiveKey();
    fresh.Event_Activate();
    EXPECT_EQ(std::vector<int>({fresh.PopRoot.ListIndex(), fresh.PopType.ListIndex(), fresh.PopBass.ListIndex()}),
              std::vector<int>({1, 0, 0}));
    fresh.btnCancel.Push();
    EXPECT_EQ(actionOf(20).type, 0);
}

TEST_F(KeyActionDialogs, ThePresetDefinitionRoundTripsEverySettingAndRefusesBadEntriesWhole)
{
    assigning(11);
    PresetDefinition& preset = PresetDefinition::instance();
    EXPECT_EQ(preset.PopPart.ListCount(), 18);
    EXPECT_GT(preset.PopVoice1.ListCount(), 0);
    // One row comes before the 128 notes, so note n is row n + 1.
    EXPECT_EQ(preset.PopSplit.ListCount(), 129);
    EXPECT_EQ(preset.lblFile.Text(), ""); // "filename" is replaced
    // A key without a preset: neutral values, none applied.
    EXPECT_FALSE(preset.chkTempo.Value());
    EXPECT_EQ(preset.txtTempo.Text(), "120");
    EXPECT_FALSE(preset.chkDrumsVolume.Value());
    EXPECT_EQ(preset.txtDrumsVolume.Text(), "100");
    EXPECT_FALSE(preset.chkPart.Value());
    EXPECT_EQ(preset.PopPart.Text(), "Main A");
    EXPECT_EQ(preset.popHighestChordKey.ListIndex(), 59);
    // An empty label is refused with the message.
    plat::DialogScript::expectMessage("OK");
    preset.btnOK_Action();
    EXPECT_EQ(plat::DialogScript::shown().back().text, "You must enter a label name.");
    EXPECT_EQ(actionOf(11).type, 0);

    preset.Label.Text("Swing");
    EXPECT_EQ(preset.labelKey.Text(), "Swing");
    preset.Description1.Text("Swing set");
    // The label's help tag carries the full path that is stored, while its text shows only the
    // file name, as the reopened dialog confirms. The file need not exist for the commit.
    preset.lblFile.HelpTag("/no/such/swing.sty");
    // An unticked part is still stored, with a leading "*" on its name, so the choice is there
    // again when the dialog is reopened.
    preset.chkPart.Value(false);
    preset.PopPart.ListIndex(4); // Fill In AA
    preset.chkTempo.Value(false);
    preset.txtTempo.Text("120");
    preset.chkTransposition.Value(true);
    preset.txtTransposition.Text("-600"); // applied, below -500
    preset.chkDrumsVolume.Value(false);
    preset.chkDrumsMute.Value(true); // sent whatever its volume's box says
    preset.txtDrumsVolume.Text("90");
    // Gives the other volumes valid numbers, so that the bass entry below is the only reason for
    // the refusal.
    for (auto* f : {&preset.txtRightVolume, &preset.txtLeftVolume, &preset.txtAccompVolume, &preset.txtBassVolume,
                    &preset.txtOtherVolume})
        f->Text("100");
    preset.chkKeyboardSplit.Value(true);
    preset.PopSplit.ListIndex(61); // note 60
    preset.chkHighestChordKey.Value(true);
    preset.popHighestChordKey.ListIndex(59);
    preset.Lyrics.Text("Line one");

    // A bad number refuses the whole commit: neither the key action nor the preset is written.
    preset.txtBassVolume.Text("loud");
    plat::DialogScript::expectMessage("OK");
    preset.btnOK_Action();
    EXPECT_EQ(plat::DialogScript::shown().back().text,
              "The bass volume must be a whole number from -499999 to 499999.");
    EXPECT_EQ(actionOf(11).type, 0);
    preset.txtBassVolume.Text("100");
    preset.btnOK_Action();
    EXPECT_TRUE(preset.isClosed());

    const Action a = actionOf(11);
    EXPECT_EQ(a.type, 6);
    EXPECT_EQ(a.label, "Swing");
    const Preset stored = presetOf(11);
    const std::array<int32_t, 21>& v = stored.v;
    EXPECT_EQ(stored.path, "/no/such/swing.sty");
    EXPECT_EQ(stored.variation, "*Fill In AA");
    // An entry that is not ticked is stored with kUnapplied subtracted, so one number holds both
    // the value and the missing tick, and 120 can be shown again later. The ticked transposition
    // is stored plainly as -600: a negative number alone does not mean unapplied.
    EXPECT_EQ(v[0], 120 - PresetDefinition::kUnapplied);
    EXPECT_EQ(v[5], -600);
    // The mute is stored as on although the volume beside it is unapplied, so the two must not be
    // tied together when writing.
    EXPECT_EQ(v[6], 1);
    EXPECT_EQ(v[7], 90 - PresetDefinition::kUnapplied);
    EXPECT_EQ(v[19], 59);
    EXPECT_EQ(v[20], 61);
    EXPECT_EQ(stored.text, "Line one");

    // Reopened, every entry reads as it was typed.
    assigning(11);
    PresetDefinition& again = PresetDefinition::instance();
    EXPECT_EQ(again.Label.Text(), "Swing");
    EXPECT_FALSE(again.chkPart.Value());
    EXPECT_FALSE(again.PopPart.Enabled());
    EXPECT_EQ(again.PopPart.Text(), "Fill In AA");
    EXPECT_FALSE(again.chkTempo.Value());
    EXPECT_FALSE(again.txtTempo.Enabled());
    EXPECT_EQ(again.txtTempo.Text(), "120");
    EXPECT_TRUE(again.chkTransposition.Value());
    EXPECT_EQ(again.txtTransposition.Text(), "-600");
    EXPECT_TRUE(again.chkDrumsMute.Value());
    // The mute box is greyed with its unticked volume box, yet it keeps its tick.
    EXPECT_FALSE(again.chkDrumsMute.Enabled());
    EXPECT_EQ(again.PopSplit.ListIndex(), 61);
    EXPECT_EQ(again.popHighestChordKey.ListIndex(), 59);
    EXPECT_EQ(again.lblFile.Text(), "swing.sty");
    again.btnCancel.Push();
}

TEST_F(KeyActionDialogs, ThePresetsVoicePopUpsOfferTheVoicesSetUpAndKeepAnUnsetVoiceThePresetUses)
{
    // Voice 200 is set up under a name, voice 7 is not (yet); both names are put back afterwards.
    const auto nameOf = [](int32_t voice) {
        std::array<char, 80> name{};
        GetVoiceName(voice, name.data());
        name.back() = 0;
        return std::string(name.data());
    };
    // Puts the names back in its destructor, so they return even when an assertion ends the test
    // early. The object must be made before the renaming below, as it reads the old names at that
    // moment.
    struct Names
    {
        std::string v7, v200;
        ~Names()
        {
            SetVoiceName(7, v7.c_str());
            SetVoiceName(200, v200.c_str());
        }
    } saved{nameOf(7), nameOf(200)};
    SetVoiceName(200, "Velvet Strings");
    SetVoiceName(7, "Brass Stack");
    const auto rows = [](const PopUpMenuTq& pop) {
        std::vector<std::string> out;
        for (int r = 0; r < pop.ListCount(); ++r)
            out.push_back(pop.List(r));
        return out;
    };
    const auto has = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };

    // Every pop-up offers the voices set up, from the whole list, and no unused voice.
    assigning(13);
    PresetDefinition& preset = PresetDefinition::instance();
    for (PopUpMenuTq* pop : {&preset.PopVoice1, &preset.PopVoice2, &preset.PopVoice3, &preset.PopVoice4}) {
        const std::vector<std::string> offered = rows(*pop);
        EXPECT_TRUE(has(offered, "Velvet Strings"));
        EXPECT_TRUE(has(offered, "Brass Stack"));
        // Searching backwards from position 0 can only match at the start, so this refuses names
        // that begin with "ZZZ", not names that contain it.
        for (const std::string& name : offered)
            EXPECT_NE(name.rfind("ZZZ", 0), 0u) << name;
    }
    // The preset takes voice 7 as its first voice.
    const std::vector<std::string> offered = rows(preset.PopVoice1);
    // The distance from the start is the row to select. It is a valid row because the name was
    // found in this pop-up above.
    preset.PopVoice1.ListIndex(int(std::find(offered.begin(), offered.end(), "Brass Stack") - offered.begin()));
    preset.chkVoice1.Value(true);
    preset.Label.Text("Brass");
    preset.btnOK_Action();
    ASSERT_TRUE(preset.isClosed());

    // Voice 7 is no longer set up: the preset still shows it, by its number, and keeps it on OK.
    SetVoiceName(7, "ZZZ");
    assigning(13);
    PresetDefinition& again = PresetDefinition::instance();
    // The shown number counts from one, so voice 7 reads as 8, while the preset goes on storing 7.
    EXPECT_EQ(again.PopVoice1.Text(), "Multi voice 8");
    EXPECT_FALSE(has(rows(again.PopVoice1), "ZZZ"));
    // OK is pressed without touching the voice. If the pop-up had no row for voice 7, this commit
    // would lose it.
    again.btnOK_Action();
    ASSERT_TRUE(again.isClosed());
    EXPECT_EQ(presetOf(13).v[1], 7);
}

TEST_F(KeyActionDialogs, ThePresetsFileChoiceAsksToSaveAChangedStyleFirst)
{
    assigning(12);
    PresetDefinition& preset = PresetDefinition::instance();
    GlobalStuff::CurrentStyleId = 0;
    ASSERT_EQ(SmfInit(100), 0);
    // One added note marks the style's song as changed, which is what brings up the question.
    SmfAddEventNoPointer(100, 0, 0x90, 60, 100, 100, "");
    ASSERT_EQ(SmfIsDirty(100), 1);
    // Cancel, and Yes with a cancelled save dialog, show no file dialog.
    for (bool yes : {false, true}) {
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage(yes ? "Yes" : "Cancel");
        if (yes) plat::DialogScript::expectCancel();
        // Setting the row acts like the user's choice and runs the dialogs before it returns, so
        // their answers must be scripted first. Row 0 asks for a style file, row 1 for a MIDI
        // file.
        preset.PopFileType.ListIndex(0);
        EXPECT_EQ(plat::DialogScript::pending(), 0u);
        const auto shown = plat::DialogScript::shown();
        // Cancel shows the question alone; Yes shows the question and the save dialog. One more
        // would be the file dialog, which must not follow a cancelled save.
        ASSERT_EQ(shown.size(), yes ? 2u : 1u);
        EXPECT_EQ(shown[0].text, "Style has been changed, do you want to save it?");
        EXPECT_TRUE(plat::DialogScript::unexpected().empty());
        EXPECT_EQ(preset.txtTempo.Text(), std::to_string(LiveGetTempo()));
    }
    // No goes on to the style file dialog.
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("No");
    plat::DialogScript::expectCancel();
    preset.PopFileType.ListIndex(0);
    EXPECT_EQ(plat::DialogScript::pending(), 0u);
    EXPECT_EQ(plat::DialogScript::shown().size(), 2u);
    preset.btnCancel.Push();
}

// Through the assignment menu as the user does it: a MIDI file preset is defined, and its key plays the file.
TEST_F(KeyActionDialogs, APresetDefinedFromTheMenuIsRecalledByItsKey)
{
    const std::string song = std::string(ZEL_TESTDATA_DIR) + "/midi/test.mid";
    if (!QFile::exists(QString::fromStdString(song))) GTEST_SKIP() << "no test data";
    // Registers the dialogs that the key menu opens; the other tests open theirs directly and do
    // not need this.
    zel::livekeys::registerKeyActionEditors();
    Live& live = Live::instance();
    live.SelectedKey = 14;
    auto menu = std::make_unique<plat::MenuItem>();
    assigning(14);
    live.BuildKeyMenu(*menu);
    plat::DialogScript::expectOpenFile(song);
    // KeyMenuChosen returns only after the dialog has closed, so the entries must be queued
    // beforehand; the timer fires in the dialog's own event loop.
    QTimer::singleShot(0, [] {
        PresetDefinition* p = PresetDefinition::existing();
        ASSERT_NE(p, nullptr);
        p->Label.Text("Song");
        p->PopFileType.ListIndex(1); // the MIDI file dialog answers with the song
        p->btnOK_Action();
    });
    live.KeyMenuChosen(menu->Item(2)); // "Assign to Preset..."
    EXPECT_EQ(actionOf(14).type, 6);
    EXPECT_EQ(live.KeyText(14)->Text(), "Song");

    // Defining the preset chose the same song. Stopping it and forgetting the opened file means
    // that what is seen from here on comes from the key press.
    StopPlaying();
    GlobalStuff::OpenedMidiFile.reset();
    TestCaptureOpen();
    live.ProcessKey(0, 14, 0);
    ASSERT_TRUE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->Name(), "test.mid");
    EXPECT_EQ(GlobalStuff::liveFileType, 1);
    // The song plays on its own time, so the test waits for a note instead of looking once. A
    // note-on of any channel counts, but with velocity above 0, since velocity 0 means a release.
    EXPECT_TRUE(waitFor([] {
        for (int32_t i = 0; i < TestCaptureCount(); ++i) {
            uint8_t b[3];
            int32_t len = 0;
            TestCaptureGet(i, b, 3, &len, nullptr, nullptr);
            if (len == 3 && (b[0] & 0xF0) == 0x90 && b[2] > 0) return true;
        }
        return false;
    }));
}

// A label typed with "&" is drawn on its key with one "&", as the dialog's preview draws it; its description is the
// key's help tag as typed.
TEST_F(KeyActionDialogs, AnAmpersandInALabelIsDrawnOnTheKeyAsTypedAndAsThePreviewShowsIt)
{
    const std::string song = std::string(ZEL_TESTDATA_DIR) + "/midi/test.mid";
    if (!QFile::exists(QString::fromStdString(song))) GTEST_SKIP() << "no test data";
    zel::livekeys::registerKeyActionEditors();
    Live& live = Live::instance();
    live.DisplayUserInterface();
    auto menu = std::make_unique<plat::MenuItem>();
    assigning(14);
    live.BuildKeyMenu(*menu);
    plat::DialogScript::expectOpenFile(song);
    // The timer's function fills this by reference. That works because KeyMenuChosen runs it
    // before returning, while the variable still exists.
    std::vector<std::string> preview;
    QTimer::singleShot(0, [&preview] {
        PresetDefinition* p = PresetDefinition::existing();
        ASSERT_NE(p, nullptr);
        p->Label.Text("Song & One");
        p->Description1.Text("Rock & Blues");
        p->PopFileType.ListIndex(1);
        // Taken before OK, while the dialog and its preview are still open.
        preview = p->labelKey.Fitted().lines;
        p->btnOK_Action();
    });
    live.KeyMenuChosen(menu->Item(2)); // "Assign to Preset..."
    ASSERT_EQ(actionOf(14).label, "Song & One");
    const plat::FittedText drawn = live.KeyText(14)->Fitted();
    std::string text;
    // The label may be broken over several lines to fit the key, so the lines are joined with
    // blanks before comparing. The next check then wants the same breaks as in the preview.
    for (const std::string& line : drawn.lines)
        text += (text.empty() ? "" : " ") + line;
    EXPECT_EQ(text, "Song & One");
    EXPECT_EQ(drawn.lines, preview);
    EXPECT_EQ(live.KeyText(14)->HelpTag(), "Rock & Blues");
    EXPECT_EQ(live.KeyChar(14)->HelpTag(), "Rock & Blues");
}

} // namespace
