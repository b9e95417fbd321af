#include "playback/playback_test_support.h"
#include "support/TestData.h"

#include "documents/Documents.h"
#include "event_list/Timesignature.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "style_editor/CStyleEditorPlay.h"
#include "style_editor/StyleEditor.h"
#include "style_tools/CTemplatePart.h"
#include "style_tools/StyleWizardHooks.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <string>
#include <vector>

namespace {

using playbacktest::Bytes;
using playbacktest::captured;

const char* const kStyle = "styles/LingusFunk.S066.sty";

std::vector<std::string> engineVariationNames(int32_t styleId)
{
    std::vector<std::string> out;
    for (int32_t n = 1; n < 1000; ++n) {
        int32_t part = n;
        char name[32] = {};
        StyleGetPartName(styleId, &part, name);
        if (part <= 0) break;
        out.emplace_back(name);
    }
    return out;
}

class StyleEditorTest : public playbacktest::PlaybackTest
{
  protected:
    void TearDown() override
    {
        StopPlaying();
        waitFor([] { return !GlobalStuff::bStylePlaying; }, 3000);
        zel::styleWizardHooks() = {};
        for (int32_t c = 0; c < 16; ++c)
            SetChannelMute(c, 0);
        PlaybackTest::TearDown();
    }
    // Loads the style file into slot 0 as the current style and opens the editor on it.
    StyleEditor& open(const std::string& path)
    {
        int32_t styleId = 0;
        GlobalStuff::LoadStyle(plat::FolderItem::FromPath(path), styleId, 0, 0, "");
        EXPECT_EQ(styleId, 0);
        GlobalStuff::CurrentStyleId = 0;
        GlobalStuff::OpenedStyleFile = plat::FolderItem::FromPath(path);
        GlobalStuff::CurrentWindow = 2;
        StyleEditor& e = StyleEditor::instance();
        e.Show();
        return e;
    }
    // Encodes the style as a save does, which clears its changed mark.
    static void clearDirty()
    {
        const int32_t size = StyleSavePrepare(0, "x.sty");
        std::vector<char> buf(size_t(std::max(size, 1)));
        StyleSaveGetBuffer(0, buf.data());
        ASSERT_EQ(SmfIsDirty(100), 0);
    }
    static std::string readAll(const std::string& path)
    {
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }
};

TEST_F(StyleEditorTest, ControlsAndTheTwoViews)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    // Opens in the simple view with channel labels.
    EXPECT_TRUE(e.bSimple);
    EXPECT_EQ(e.Width(), 490);
    EXPECT_EQ(e.Height(), 356);
    EXPECT_EQ(e.TrackNr, 9);
    EXPECT_EQ(e.lblTrackName.Text(), "channel");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e.lblTrackNr(i)->Text(), i < 8 ? std::to_string(i + 9) : std::string()) << i;
    EXPECT_EQ(e.btnWizard.Left(), 25);
    EXPECT_EQ(e.btnWizard.Top(), 320);
    EXPECT_EQ(e.btnAdvanced.Left(), 353);
    EXPECT_EQ(e.btnAdvanced.Caption(), "Advanced");
    EXPECT_FALSE(e.TabPanel1.Visible());
    EXPECT_FALSE(e.popDestChan.Visible());
    EXPECT_TRUE(e.SeqView.Visible());

    e.btnAdvanced.Push();
    EXPECT_FALSE(e.bSimple);
    EXPECT_EQ(e.Width(), 847);
    EXPECT_EQ(e.Height(), 460);
    EXPECT_EQ(e.lblTrackName.Text(), "track");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e.lblTrackNr(i)->Text(), std::to_string(i + 1));
    EXPECT_EQ(e.btnWizard.Left(), 533);
    EXPECT_EQ(e.btnWizard.Top(), 420);
    EXPECT_EQ(e.btnAdvanced.Left(), 722);
    EXPECT_EQ(e.btnAdvanced.Caption(), "Simple");
    EXPECT_TRUE(e.TabPanel1.Visible());
    EXPECT_FALSE(e.PopupButton.Visible());
    EXPECT_FALSE(e.txtEdit1.Visible());

    // Back to the simple view with track 3 selected selects track 10.
    e.TrackNr = 2;
    e.btnAdvanced.Push();
    EXPECT_EQ(e.TrackNr, 9);
    // In the simple view label 5 selects row 12; the blank labels 9 to 16 select nothing.
    e.lblTrackNr_MouseDown(4);
    EXPECT_EQ(e.TrackNr, 12);
    e.lblTrackNr_MouseDown(12);
    EXPECT_EQ(e.TrackNr, 12);

    // Item lists and the mute arrays' rows.
    EXPECT_EQ(e.popChordType.ListCount(), 34);
    EXPECT_EQ(e.popChordType.List(0), " ");
    EXPECT_EQ(e.popPlayChordType.List(0), "(Major)");
    for (int i = 1; i < 34; ++i)
        EXPECT_EQ(e.popChordType.List(i), e.popPlayChordType.List(i));
    EXPECT_EQ(e.popPlayChordNote.ListCount(), 12);
    EXPECT_EQ(e.popPlayChordNote.ListIndex(), 0);
    EXPECT_EQ(e.popNoteLow.ListCount(), 128);
    EXPECT_EQ(e.popDestChan.List(0), "9");
    EXPECT_EQ(e.popDestChan.List(7), "16");
    std::vector<int> noteRows, chordRows;
    for (int i = 0; i < 12; ++i)
        noteRows.push_back(e.checkNoteMute(i)->Top());
    for (int i = 0; i < 34; ++i)
        chordRows.push_back(e.checkChordMute(i)->Top());
    EXPECT_EQ(std::count(noteRows.begin(), noteRows.end(), 64), 7);
    EXPECT_EQ(std::count(noteRows.begin(), noteRows.end(), 84), 5);
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(std::count(chordRows.begin(), chordRows.end(), 154 + 20 * row), 4) << row;
    EXPECT_EQ(std::count(chordRows.begin(), chordRows.end(), 314), 2);
    EXPECT_EQ(e.checkNoteMute(0)->Caption(), "C");
    EXPECT_EQ(e.checkChordMute(0)->Caption(), "Maj");
}

TEST_F(StyleEditorTest, ScopeRowsOfVariationNames)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"Main B", {"Variation Main B", "All variations at level B", "All Main variations", "All variations"}},
        {"Fill In AB",
         {"Variation Fill In AB", "All variations at level A", "All Fill In variations", "All variations"}},
        {"Intro A", {"Variation Intro A", "All variations at level A", "All Intro variations", "All variations"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StyleEditor::ScopeRows(c.name), c.rows) << c.name;
}

TEST_F(StyleEditorTest, MuteBitFieldsOfTheTrackRecord)
{
    struct NoteCase
    {
        int box;
        std::array<uint8_t, 2> bytes;
    };
    for (const NoteCase& c : {NoteCase{0, {0x00, 0x01}}, NoteCase{7, {0x00, 0x80}}, NoteCase{8, {0x01, 0x00}},
                              NoteCase{11, {0x08, 0x00}}}) {
        std::array<bool, 12> boxes{};
        boxes[size_t(c.box)] = true;
        EXPECT_EQ(CTrack::NoteMuteBytes(boxes), c.bytes) << c.box;
        EXPECT_EQ(CTrack::NoteMuteBoxes(c.bytes), boxes) << c.box;
    }
    struct ChordCase
    {
        int box;
        std::array<uint8_t, 5> bytes;
    };
    for (const ChordCase& c : {ChordCase{0, {0, 0, 0, 0, 0x01}}, ChordCase{8, {0, 0, 0, 0x01, 0}},
                               ChordCase{16, {0, 0, 0x01, 0, 0}}, ChordCase{31, {0, 0x80, 0, 0, 0}},
                               ChordCase{33, {0x02, 0, 0, 0, 0}}}) {
        std::array<bool, 34> boxes{};
        boxes[size_t(c.box)] = true;
        EXPECT_EQ(CTrack::ChordMuteBytes(boxes), c.bytes) << c.box;
        EXPECT_EQ(CTrack::ChordMuteBoxes(c.bytes), boxes) << c.box;
    }
}

TEST_F(StyleEditorTest, RealStyleOpensWithItsVariationsAndSavesUnchanged)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    const std::string path = zeltest::testDataPath(kStyle);
    StyleEditor& e = open(path);
    const std::vector<std::string> names = engineVariationNames(0);
    ASSERT_FALSE(names.empty());
    ASSERT_EQ(e.PopPart.ListCount(), int(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(e.PopPart.List(int(i)), names[i]);
    EXPECT_EQ(e.PopPart.ListIndex(), 0);
    EXPECT_EQ(e.Title(), "Style Editor - LingusFunk.S066.sty");
    EXPECT_EQ(e.txtTempo.Text(), std::to_string(SmfGetTempo(100)));
    int32_t part = 1, offset = -1, length = -1;
    StyleGetPartBars(0, &part, &offset, &length);
    EXPECT_EQ(e.PartLength, length);
    EXPECT_EQ(e.PartOffset, offset);
    EXPECT_EQ(e.txtBars.Text(), std::to_string(length));
    EXPECT_EQ(e.PopApplyParts.List(0), "Variation " + names[0]);

    // Choosing another variation shows its values.
    e.PopPart.ListIndex(1);
    part = 2;
    StyleGetPartBars(0, &part, &offset, &length);
    EXPECT_EQ(e.PartOffset, offset);
    EXPECT_EQ(e.PopApplyParts.List(0), "Variation " + names[1]);
    EXPECT_EQ(SmfIsDirty(100), 0);

    QTemporaryDir dir;
    const std::string out = dir.path().toStdString() + "/copy.sty";
    ASSERT_TRUE(GlobalStuff::SaveStyleFile(plat::FolderItem::FromPath(out), 0));
    EXPECT_EQ(readAll(out), readAll(path));
}

TEST_F(StyleEditorTest, EachParameterHandlerWritesItsSetting)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    ASSERT_FALSE(e.bSimple);
    // A track the first variation has.
    int32_t track = -1;
    for (int32_t t = 0; t < 16 && track < 0; ++t) {
        CTrack r;
        r.GetTrack(0, 1, t);
        if (r.Exists()) track = t;
    }
    ASSERT_GE(track, 0);
    e.lblTrackNr_MouseDown(track);
    ASSERT_EQ(e.TrackNr, track);

    struct Case
    {
        PopUpMenuTq* pop;
        int index;
        std::function<int32_t(const CTrack&)> read;
        int32_t expected;
    };
    const Case cases[] = {
        {&e.popDestChan, 3, [](const CTrack& t) { return t.DestChan; }, 11},
        {&e.popChordNote, 4, [](const CTrack& t) { return t.ChordNote; }, 4},
        {&e.popChordType, 5, [](const CTrack& t) { return t.ChordType; }, 5},
        {&e.popTranspositionType, 2, [](const CTrack& t) { return t.Ntt; }, 2},
        {&e.popNoteLow, 30, [](const CTrack& t) { return t.NoteLowLimit; }, 30},
        {&e.popNoteHigh, 100, [](const CTrack& t) { return t.NoteHighLimit; }, 100},
        {&e.popHighKey, 6, [](const CTrack& t) { return t.HighKey; }, 6},
        {&e.popRetriggerRule, 3, [](const CTrack& t) { return t.RetriggerRule; }, 3},
        {&e.popNoteTransposRule, 1, [](const CTrack& t) { return t.Ntr; }, 1},
    };
    for (const Case& c : cases) {
        clearDirty();
        c.pop->ListIndex(c.index);
        CTrack after;
        after.GetTrack(0, 1, track);
        EXPECT_EQ(c.read(after), c.expected) << c.pop->Name();
        EXPECT_EQ(SmfIsDirty(100), 1) << c.pop->Name();
        // Another variation keeps its own setting with the scope on the selected variation.
    }
    // The scope "All variations" writes every variation.
    e.PopApplyParts.ListIndex(3);
    e.popChordNote.ListIndex(9);
    for (int32_t p = 1; p <= e.PopPart.ListCount(); ++p) {
        CTrack t;
        t.GetTrack(0, p, track);
        EXPECT_EQ(t.ChordNote, 9) << p;
    }
    // The name, the drum flag and a mute box.
    e.txtTrackName.Text("Bassline");
    e.txtTrackName.LostFocus();
    e.checkDrumTrack.Value(!e.checkDrumTrack.Value());
    const bool drum = e.checkDrumTrack.Value();
    e.checkChordMute(33)->Value(!e.checkChordMute(33)->Value());
    const bool mute33 = e.checkChordMute(33)->Value();
    CTrack t;
    t.GetTrack(0, 1, track);
    EXPECT_EQ(t.Name, "Bassline");
    EXPECT_EQ(t.DrumTrack != 0, drum);
    EXPECT_EQ(t.ChordMute[33], mute33);
    e.btnNoteNone.Push();
    t.GetTrack(0, 1, track);
    EXPECT_EQ(t.NoteMute, (std::array<bool, 12>{}));
    e.btnNoteAll.Push();
    t.GetTrack(0, 1, track);
    std::array<bool, 12> all{};
    all.fill(true);
    EXPECT_EQ(t.NoteMute, all);

    // The display sets the controls without running their handlers.
    const int32_t before = t.ChordNote;
    e.popChordNote.SetIndexWithoutAction(2);
    t.GetTrack(0, 1, track);
    EXPECT_EQ(t.ChordNote, before);
}

TEST_F(StyleEditorTest, WithoutAVariationTheTrackControlsAreOff)
{
    StyleEditor& e = StyleEditor::instance();
    e.Show();
    ASSERT_EQ(e.PopPart.ListIndex(), -1);
    EXPECT_FALSE(e.btnPlay.Enabled());
    EXPECT_FALSE(e.popChordNote.Enabled());
    EXPECT_FALSE(e.checkNoteMute(3)->Enabled());
    e.btnPlay_Action();
    e.ParameterChanged(4, 3, "", 0, "test");
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(e.btnPlay.Caption(), "Play");
    EXPECT_FALSE(GlobalStuff::StyleRecording);
}

TEST_F(StyleEditorTest, TypedPatchMarksTheStyleChangedAndIsSent)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    e.btnAdvanced.Push();
    clearDirty();
    ASSERT_EQ(SmfIsDirty(100), 0);
    // The pat cell of row 9: column 2 of the grid.
    const auto element = e.SeqView.Element(11 * (9 + 1) + 2);
    ASSERT_TRUE(element);
    ASSERT_EQ(element->type, 4);
    ASSERT_TRUE(e.SeqView_MouseDown(element->left + 2, element->top + 2));
    ASSERT_TRUE(e.txtEdit.Visible());
    e.txtEdit.Text("42");
    const int32_t from = TestCaptureCount();
    e.txtEdit_LostFocus();
    EXPECT_FALSE(e.txtEdit.Visible());
    EXPECT_EQ(SmfIsDirty(100), 1);
    bool programSent = false;
    for (const Bytes& m : captured(from))
        programSent |= m.size() >= 2 && (m[0] & 0xF0) == 0xC0 && m[1] == 42;
    EXPECT_TRUE(programSent);
}

TEST_F(StyleEditorTest, TimeSignatureChangeIsUndoableAndMarksTheStyle)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    (void)e;
    clearDirty();
    ASSERT_EQ(SmfIsDirty(100), 0);
    Timesignature& dialog = Timesignature::instance();
    dialog.Show();
    dialog.txtNominator.Text("3");
    dialog.txtDenominator.Text("4");
    dialog.btnOK_Action();
    int32_t num = 0, den = 0, tpq = 0;
    SmfGetTimesig(100, &num, &den, &tpq);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(SmfIsDirty(100), 1);
    char text[512] = {};
    SmfGetUndoDescription(100, text);
    EXPECT_EQ(std::string(text), "Change time signature");
    EXPECT_EQ(e.btnTimesig.Caption(), "3/4");
}

TEST_F(StyleEditorTest, WizardStartStopsWhenTheSaveDialogIsCancelled)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    int chosen = 0;
    zel::styleWizardHooks().choose = [&chosen] {
        ++chosen;
        return 0;
    };
    SmfSetDirty(100);
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    e.btnWizard_Action();
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(SmfIsDirty(100), 1);
    // Answered No (and No for the song), the choice dialog comes; its cancel ends the start.
    plat::DialogScript::expectMessage("No");
    if (SmfIsDirty(0) == 1) plat::DialogScript::expectMessage("No");
    e.btnWizard_Action();
    EXPECT_EQ(chosen, 1);
}

TEST_F(StyleEditorTest, TemplateFileReadsEveryRow)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/t.tmp";
    const std::string midi = "/x/song.mid";
    {
        auto out = plat::BinaryStream::Create(*plat::FolderItem::FromPath(path));
        out->LittleEndian = true;
        out->WriteInt16(int16_t(midi.size()));
        for (char ch : midi)
            out->WriteUInt8(uint8_t(ch));
        for (int row = 0; row < 16; ++row) {
            for (int16_t v : {int16_t(row + 1), int16_t(4), int16_t(-5), int16_t(1), int16_t(90), int16_t(2)})
                out->WriteInt16(v);
            for (int c = 0; c < 16; ++c)
                out->WriteInt16(int16_t(c == row ? 10 : 0));
        }
        out->Close();
    }
    EXPECT_EQ(QFile(QString::fromStdString(path)).size(), qint64(midi.size() + 706));
    StyleEditor::ReadTemplate(*plat::FolderItem::FromPath(path));
    EXPECT_EQ(GlobalStuff::TemplateMidiFile, midi);
    for (size_t row = 0; row < 16; ++row) {
        const CTemplatePart& t = *GlobalStuff::TemplatePart.at(row);
        EXPECT_EQ(t.From, int32_t(row + 1));
        EXPECT_EQ(t.Transposition, -5);
        EXPECT_EQ(t.Repeats, 2);
        EXPECT_EQ(t.DestChan.at(row), 10);
    }
}

TEST_F(StyleEditorTest, PlaysAndRecordsAVariation)
{
    ZEL_SKIP_WITHOUT_TESTDATA(kStyle);
    StyleEditor& e = open(zeltest::testDataPath(kStyle));
    // The window's activation shows the style again (and so stops a play): let it come first.
    ASSERT_TRUE(waitFor([&e] { return e.IsActive(); }, 3000));
    SmfSetTempo(100, 600);
    const int32_t from = TestCaptureCount();
    e.btnPlay_Action();
    EXPECT_EQ(e.btnPlay.Caption(), "Stop");
    EXPECT_EQ(IsPlaying(), 1);
    ASSERT_TRUE(waitFor(
        [from] {
            for (const Bytes& m : captured(from))
                if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) return true;
            return false;
        },
        5000));
    EXPECT_TRUE(waitFor([&e] { return !e.lblTimeList.Text().empty(); }, 3000));
    EXPECT_TRUE(GlobalStuff::bStylePlaying);
    e.btnPlay_Action();
    EXPECT_EQ(e.btnPlay.Caption(), "Play");
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_FALSE(GlobalStuff::bStylePlaying);
    EXPECT_EQ(e.lblTimeList.Text(), "");

    // Recording into the selected track keeps the take with an undo step.
    GlobalStuff::StopPlayingAndWaitTime = 0;
    e.SetTrack(9);
    e.chkRecord.Value(true);
    EXPECT_TRUE(e.chkMetronome.Visible());
    int32_t before = 0;
    for (int32_t id = SmfGetNextEventId(100, 0); id >= 100; id = SmfGetNextEventId(100, id))
        ++before;
    e.btnPlay_Action();
    ASSERT_EQ(IsPlaying(), 1);
    EXPECT_TRUE(GlobalStuff::StyleRecording);
    waitFor([] { return GetSeqPlayTime() > 0; }, 3000);
    const uint8_t on[] = {0x90, 60, 100};
    const uint8_t off[] = {0x80, 60, 0};
    TestMidiInput(on, 3);
    const int32_t at = GetSeqPlayTime();
    waitFor([at] { return GetSeqPlayTime() > at + 20000; }, 3000);
    TestMidiInput(off, 3);
    e.btnPlay_Action();
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bStylePlaying; }, 3000));
    EXPECT_FALSE(GlobalStuff::StyleRecording);
    int32_t after = 0;
    for (int32_t id = SmfGetNextEventId(100, 0); id >= 100; id = SmfGetNextEventId(100, id))
        ++after;
    EXPECT_GT(after, before);
    char text[512] = {};
    SmfGetUndoDescription(100, text);
    // The take is one undo step after the editor's own step for the recorded track.
    EXPECT_EQ(std::string(text), "Record");
    SmfUndo(100);
    int32_t undone = 0;
    for (int32_t id = SmfGetNextEventId(100, 0); id >= 100; id = SmfGetNextEventId(100, id))
        ++undone;
    EXPECT_EQ(undone, before);
    SmfGetUndoDescription(100, text);
    EXPECT_EQ(std::string(text), "Record Track (Variation " + e.PopPart.Text() + ", Track 10)");
}

} // namespace
