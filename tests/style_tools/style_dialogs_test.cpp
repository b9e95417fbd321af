// The style editor's track and variation dialogs on a style built by the wizard: clear track, drum-note
// conversion, the two import dialogs with their previews, copy variations; the wizard's preview and the built
// style played over a chord on the capture port.

#include "playback/playback_test_support.h"

#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "style_editor/StyleEditor.h"
#include "style_tools/DrumNoteConversion.h"
#include "style_tools/StyleClearTrack.h"
#include "style_tools/StyleDialogHooks.h"
#include "style_tools/StyleImport.h"
#include "style_tools/StyleNewPart.h"
#include "style_tools/StyleVariationCopy.h"
#include "style_tools/StyleWizard.h"
#include "style_tools/StyleWizardHooks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <map>
#include <set>
#include <tuple>

namespace {

using playbacktest::Bytes;
using playbacktest::captured;

constexpr int32_t kSdBar = 1920;

// The notes of the style's sequence: (variation, channel) → pitches; Main A is bar 2, Main B bars 3 and 4.
std::map<std::pair<int, int>, std::multiset<int>> sdNotes(int32_t seq)
{
    std::map<std::pair<int, int>, std::multiset<int>> out;
    int32_t id = 0;
    for (;;) {
        int32_t tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
        SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3);
        if (id <= 0) break;
        if ((status & 0xF0) == 0x90 && tick >= kSdBar) out[{tick < 2 * kSdBar ? 1 : 2, status & 0x0F}].insert(d1);
    }
    return out;
}

std::string sdUndoText(int32_t seq)
{
    char text[512] = {};
    SmfGetUndoDescription(seq, text);
    return text;
}

std::vector<std::string> sdVariations(int32_t style)
{
    std::vector<std::string> out;
    for (int32_t n = 1;; ++n) {
        int32_t p = n;
        char name[32] = {};
        StyleGetPartName(style, &p, name);
        if (p < 0) return out;
        out.emplace_back(name);
    }
}

int32_t sdPartLength(int32_t style, int32_t part)
{
    int32_t p = part, offset = 0, length = 0;
    StyleGetPartBars(style, &p, &offset, &length);
    return length;
}

class StyleDialogsTest : public playbacktest::PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // Bar 1 empty; bars 2 and 3 drums on channel 10, a bass on channel 2 and a C major chord on channel 1.
        for (int bar = 1; bar < 3; ++bar) {
            const int t = bar * kSdBar;
            for (int beat = 0; beat < 4; ++beat) {
                add(t + beat * 480, 144 + 9, beat % 2 ? 38 : 36, 100);
                add(t + beat * 480, 144 + 9, 42, 80);
            }
            add(t, 144 + 1, 36, 100);
            add(t + 960, 144 + 1, 43, 100);
            for (int p : {60, 64, 67})
                add(t, 144 + 0, p, 100);
        }
        int32_t first = 0;
        WizardInit(&first, map_.data());
        ASSERT_EQ(first, 2);
        WizardPartAdd("Main A", first, 1, map_.data(), 0, 0, 100, 0);
        WizardPartAdd("Main B", first, 2, map_.data(), 0, 0, 100, 0);
        GlobalStuff::CurrentStyleId = WizardFinish();
        ASSERT_EQ(GlobalStuff::CurrentStyleId, 0);
        SmfSetTempo(100, 600);
        zel::registerStyleTools();
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::StyleEditor);
        editor_ = &StyleEditor::instance();
        editor_->Show();
        // The editor's activation sets the channel mutes: let it come before a test sets its own.
        waitFor([this] { return editor_->IsActive(); }, 3000);
        if (editor_->bSimple) editor_->btnAdvanced.Push();
        editor_->ShowStyle();
        editor_->PopPart.ListIndex(0);
        notesBefore_ = sdNotes(100);
    }

    void TearDown() override
    {
        zel::endImportPreview();
        StopPlaying();
        EXPECT_TRUE(waitFor([] { return !GlobalStuff::bStylePlaying; }, 3000)) << "the style's play did not end";
        zel::styleDialogHooks() = {};
        for (int32_t c = 0; c < 16; ++c)
            SetChannelMute(c, 0);
        PlaybackTest::TearDown();
    }

    // The style encoded as a file.
    static std::string styleBytes(int32_t style)
    {
        const int32_t size = StyleSavePrepare(style, "x.sty");
        std::string bytes(size_t(std::max(size, 0)), '\0');
        if (size > 0) StyleSaveGetBuffer(style, bytes.data());
        return bytes;
    }
    // A copy of style 0 in the import slot, with track 9 of its first variation renamed.
    static void fillImportSlot()
    {
        const std::string bytes = styleBytes(0);
        int32_t slot = zel::kImportSlot;
        StyleLoad(&slot, bytes.data(), 0, 0, "", int32_t(bytes.size()));
        ASSERT_EQ(slot, zel::kImportSlot);
        StyleTrackUpdate(zel::kImportSlot, 1, 9, 1, 0, 0, "Drums");
    }
    static std::array<int32_t, 16> mutes()
    {
        std::array<int32_t, 16> m{};
        for (int32_t c = 0; c < 16; ++c)
            m[size_t(c)] = GetChannelMute(c);
        return m;
    }
    // Runs act on the modal window of type T once it is up; the window must be closed by act or afterwards.
    template <class T> static void whenShown(const std::function<void(T&)>& act)
    {
        QTimer::singleShot(0, [act] {
            T* w = T::existing();
            ASSERT_NE(w, nullptr);
            act(*w);
            if (T* open = T::existing()) open->Close();
        });
    }

    std::array<uint8_t, 16> map_{};
    StyleEditor* editor_ = nullptr;
    std::map<std::pair<int, int>, std::multiset<int>> notesBefore_;
};

TEST(StyleToolHooks, ResetToDefaultsTakesBackTheDialogsTheStartUpRegistered)
{
    const auto editorsPlayThread = zel::styleDialogHooks().playThread;
    zel::registerStyleTools();
    int played = 0;
    zel::styleDialogHooks().playThread = [&played](int32_t) { ++played; };
    ASSERT_TRUE(zel::styleDialogHooks().drumNotes);
    ASSERT_TRUE(zel::styleWizardHooks().run);
    GlobalStuff::ResetToDefaults();
    const zel::StyleDialogHooks& dialogs = zel::styleDialogHooks();
    EXPECT_FALSE(dialogs.loadPart);
    EXPECT_FALSE(dialogs.loadTrack);
    EXPECT_FALSE(dialogs.velocity);
    EXPECT_FALSE(dialogs.variationCopy);
    EXPECT_FALSE(dialogs.clearTrack);
    EXPECT_FALSE(dialogs.drumNotes);
    EXPECT_FALSE(zel::styleWizardHooks().choose);
    EXPECT_FALSE(zel::styleWizardHooks().run);
    // The style editor's own entry stays with the editor.
    ASSERT_TRUE(dialogs.playThread);
    dialogs.playThread(0);
    EXPECT_EQ(played, 1);
    zel::styleDialogHooks().playThread = editorsPlayThread;
}

TEST_F(StyleDialogsTest, ClearTrackRowsFollowTheVariationsName)
{
    struct Case
    {
        const char* name;
        const char* level;
        const char* kind;
    };
    const Case cases[] = {{"Main B", "B", "Main"},        {"Fill In AB", "A", "Fill In"},
                          {"Fill In BA", "B", "Fill In"}, {"Fill In AA", "A", "Fill In"},
                          {"Intro C", "C", "Intro"},      {"Ending A", "A", "Ending"},
                          {"Groove X", "X", "X"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StyleClearTrack::ScopeRows(c.name),
                  (std::vector<std::string>{std::string("Variation ") + c.name,
                                            std::string("All variations at level ") + c.level,
                                            std::string("All ") + c.kind + " variations", "All variations",
                                            "All variations including control area"}));
    }
    StyleClearTrack& d = StyleClearTrack::instance();
    EXPECT_EQ(d.popParts.ListCount(), 5);
    EXPECT_EQ(d.popParts.ListIndex(), 0);
    EXPECT_EQ(d.popParts.Text(), "Variation Main A");
    d.Close();
}

TEST_F(StyleDialogsTest, ClearTrackClearsTheTrackOrTheChannelsTracksInEachVariationAsOneUndoStep)
{
    // Cancel changes nothing and leaves the style unmarked.
    styleBytes(0);
    ASSERT_EQ(SmfIsDirty(100), 0);
    StyleClearTrack::instance().btnCancel.Push();
    EXPECT_EQ(sdNotes(100), notesBefore_);
    EXPECT_EQ(SmfIsDirty(100), 0);

    // The advanced view: the bass track of the selected variation only.
    editor_->TrackNr = 10;
    StyleClearTrack::instance().btnOK_Action();
    auto expected = notesBefore_;
    expected.erase({1, 10});
    EXPECT_EQ(sdNotes(100), expected);
    EXPECT_EQ(SmfIsDirty(100), 1);
    EXPECT_EQ(sdUndoText(100), "Clear Track (Variation Main A,Track 11)");
    SmfUndo(100);
    EXPECT_EQ(sdNotes(100), notesBefore_);

    // The simple view: track 2 plays on channel 10 in Main B only; clearing channel 10 in all variations clears
    // track 9 in both and track 2 where it plays on that channel.
    for (int32_t part : {1, 2}) {
        StyleTrackUpdate(0, part, 2, -2, 0, 0, "");
        StyleTrackUpdate(0, part, 2, 2, part == 2 ? 9 : 11, 0, "");
        SmfAddEventNoPointer(100, part * kSdBar, 144 + 2, 50, 90, 0, "");
    }
    const auto withAlternate = sdNotes(100);
    editor_->bSimple = true;
    editor_->TrackNr = 9;
    StyleClearTrack& d = StyleClearTrack::instance();
    d.popParts.ListIndex(3);
    d.btnOK_Action();
    EXPECT_TRUE(d.isClosed());
    expected = withAlternate;
    for (const auto& key : {std::make_pair(1, 9), std::make_pair(2, 9), std::make_pair(2, 2)})
        expected.erase(key);
    EXPECT_EQ(sdNotes(100), expected);
    EXPECT_EQ(sdNotes(100).count({1, 2}), 1u);
    EXPECT_EQ(sdUndoText(100), "Clear Track (All variations,Track 10)");
    SmfUndo(100);
    EXPECT_EQ(sdNotes(100), withAlternate);
    editor_->bSimple = false;
}

TEST_F(StyleDialogsTest, DrumNoteEditorStoresRowsAndAppliesToTheEditedTrackAsOneUndoStep)
{
    class DrumNoteConversion& d = zel::SingleWindow<class DrumNoteConversion>::instance();
    ASSERT_EQ(d.lbNotes.ListCount(), 128);
    EXPECT_EQ(d.lbNotes.ListIndex(), 0);
    EXPECT_EQ(d.popNew.ListCount(), 128);
    d.optDecimal.Value(true);
    for (int n : {0, 42, 127}) {
        EXPECT_EQ(d.lbNotes.Cell(n, 0), std::to_string(n));
        EXPECT_EQ(d.lbNotes.Cell(n, 1), std::to_string(n));
        EXPECT_EQ(d.lbNotes.Cell(n, 2), "0");
        EXPECT_EQ(d.lbNotes.Cell(n, 3), "");
    }
    auto entry = [](int32_t note) {
        int32_t n = 0, v = 0;
        uint8_t del = 0;
        GetDrumNoteConversion(note, &n, &v, &del);
        return std::make_tuple(n, v, int(del));
    };
    // Typed velocities are limited to -100..100 when stored; the field keeps what was typed.
    struct Typed
    {
        const char* text;
        int32_t stored;
    };
    d.lbNotes.ListIndex(42);
    for (const Typed& t : {Typed{"150", 100}, Typed{"-250", -100}, Typed{"abc", 0}, Typed{"", 0}, Typed{"-12", -12}}) {
        SCOPED_TRACE(t.text);
        d.txtVelocity.Text(t.text);
        d.SetDrumNote();
        EXPECT_EQ(std::get<1>(entry(42)), t.stored);
        EXPECT_EQ(d.lbNotes.Cell(42, 2), std::to_string(t.stored));
        EXPECT_EQ(d.txtVelocity.Text(), t.text);
    }
    // A new note chosen stores at once, with the velocity text and the delete state.
    d.popNew.ListIndex(46);
    EXPECT_EQ(entry(42), std::make_tuple(46, -12, 0));
    EXPECT_EQ(d.lbNotes.Cell(42, 1), "46");
    d.lbNotes.ListIndex(36);
    EXPECT_EQ(d.txtVelocity.Text(), "0");
    d.chkDelete.Value(true);
    EXPECT_EQ(entry(36), std::make_tuple(36, 0, 1));
    EXPECT_EQ(d.lbNotes.Cell(36, 3), "delete");
    // Selecting rows changes no entry.
    d.lbNotes.ListIndex(42);
    EXPECT_EQ(entry(42), std::make_tuple(46, -12, 0));
    EXPECT_EQ(d.popNew.ListIndex(), 46);

    // Apply in the advanced view: the drum track of the selected variation.
    styleBytes(0);
    editor_->TrackNr = 9;
    d.btnApply_Action();
    auto after = sdNotes(100);
    EXPECT_EQ((after[{1, 9}]), (std::multiset<int>{38, 38, 46, 46, 46, 46}));
    EXPECT_EQ((after[{2, 9}]), (notesBefore_[{2, 9}]));
    EXPECT_EQ(SmfIsDirty(100), 1);
    EXPECT_EQ(sdUndoText(100), "Drum note conversion");
    SmfUndo(100);
    EXPECT_EQ(sdNotes(100), notesBefore_);

    // The simple view names channel 10: in all variations, each variation's tracks on it, in one undo step.
    StyleTrackUpdate(0, 2, 2, -2, 0, 0, "");
    StyleTrackUpdate(0, 2, 2, 2, 9, 0, "");
    SmfAddEventNoPointer(100, 2 * kSdBar, 144 + 2, 42, 90, 0, "");
    const auto withAlternate = sdNotes(100);
    editor_->bSimple = true;
    d.chkInAllVariations.Value(true);
    d.btnApply_Action();
    after = sdNotes(100);
    EXPECT_EQ((after[{1, 9}]), (std::multiset<int>{38, 38, 46, 46, 46, 46}));
    EXPECT_EQ((after[{2, 2}]), (std::multiset<int>{46}));
    EXPECT_EQ((after[{2, 9}]).count(36), 0u);
    SmfUndo(100);
    EXPECT_EQ(sdNotes(100), withAlternate);
    editor_->bSimple = false;
    EXPECT_FALSE(d.isClosed());
    d.btnExit.Push();
    EXPECT_TRUE(d.isClosed());
}

TEST_F(StyleDialogsTest, DrumNoteTableSavesLoadsAndRefusesADamagedFile)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/kit";
    SetDrumNoteConversion(40, 38, 5, 0);
    class DrumNoteConversion& d = zel::SingleWindow<class DrumNoteConversion>::instance();
    plat::DialogScript::expectSaveFile(base);
    d.btnSave_Action();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(base + ".nct")));
    d.btnNew_Action();
    EXPECT_EQ(d.lbNotes.Cell(40, 2), "0");
    plat::DialogScript::expectOpenFile(base + ".nct");
    d.btnLoad_Action();
    EXPECT_EQ(d.lbNotes.Cell(40, 2), "5");
    EXPECT_EQ(d.lbNotes.ListIndex(), 0);

    // A damaged file is refused with a message and the table stays.
    QFile f(QString::fromStdString(base + ".nct"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(20);
    f.write("\x7f", 1);
    f.close();
    SetDrumNoteConversion(40, 40, 0, 0);
    plat::DialogScript::expectOpenFile(base + ".nct");
    plat::DialogScript::expectMessage("OK");
    d.btnLoad_Action();
    EXPECT_EQ(d.lbNotes.Cell(40, 2), "0");
    d.Close();

    // The style editor's command titles the dialog with the variation and the track counted from 1.
    editor_->TrackNr = 9;
    std::string title;
    whenShown<class DrumNoteConversion>([&title](class DrumNoteConversion& w) { title = w.Title(); });
    EXPECT_TRUE(editor_->_TrackDrumNotes_Action());
    EXPECT_EQ(title, "Drum note conversion for variation Main A, track 10");
}

TEST_F(StyleDialogsTest, VariationImportPreviewsTheSlotAndRestoresTheEditedStyleAndMutes)
{
    fillImportSlot();
    SetChannelMute(5, 1);
    const int32_t sentBefore = TestCaptureCount();
    LoadPart& d = LoadPart::instance();
    // The opening unmutes every channel and silences it: three messages per channel, channel 0 first.
    const std::vector<Bytes> sent = captured(sentBefore);
    ASSERT_GE(sent.size(), 48u);
    EXPECT_EQ(sent[0], (Bytes{176, 123, 0}));
    EXPECT_EQ(sent[47], (Bytes{224 + 15, 0, 64}));
    EXPECT_EQ(GetChannelMute(5), 0);
    EXPECT_TRUE(GlobalStuff::LoadPartActive);
    EXPECT_EQ(d.PopPart.ListCount(), 2);
    EXPECT_EQ(d.PopPart.Text(), "Main A");

    // Play switches to the import slot; Stop brings the edited style back.
    d.PopPart.ListIndex(1);
    d.btnPlay_Action();
    EXPECT_EQ(d.btnPlay.Caption(), "Stop");
    EXPECT_EQ(GlobalStuff::CurrentStyleId, 99);
    EXPECT_EQ(GlobalStuff::SaveCurrentStyleId, 0);
    EXPECT_EQ(IsPlaying(), 1);
    d.btnPlay_Action();
    EXPECT_EQ(d.btnPlay.Caption(), "Play");
    EXPECT_EQ(GlobalStuff::CurrentStyleId, 0);
    EXPECT_EQ(GlobalStuff::SaveCurrentStyleId, -1);
    EXPECT_EQ(IsPlaying(), 0);
    // A click within 500 ms of the stop is ignored.
    d.btnPlay_Action();
    EXPECT_EQ(d.btnPlay.Caption(), "Play");
    EXPECT_EQ(GlobalStuff::CurrentStyleId, 0);

    // OK with the defaults; closing gives back the mutes of before the opening.
    d.btnOK_Action();
    EXPECT_TRUE(d.isClosed());
    EXPECT_FALSE(GlobalStuff::LoadPartActive);
    EXPECT_EQ(std::make_tuple(d.Result.action, d.Result.copyTempo, d.Result.partNr), std::make_tuple(2, false, 2));
    EXPECT_EQ(GetChannelMute(5), 1);
}

TEST_F(StyleDialogsTest, ImportsGoIntoTheEditedStyleWhileAPreviewPlays)
{
    fillImportSlot();
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/other.sty";
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string bytes = styleBytes(zel::kImportSlot);
        f.write(bytes.data(), qint64(bytes.size()));
    }
    const std::string slotBefore = styleBytes(zel::kImportSlot);
    editor_->PopPart.ListIndex(1);

    // The variation import: OK while the preview of the slot plays.
    plat::DialogScript::expectOpenFile(path);
    whenShown<LoadPart>([](LoadPart& d) {
        d.optNo.Value(true);
        d.btnPlay_Action();
        EXPECT_EQ(GlobalStuff::CurrentStyleId, 99);
        d.btnOK_Action();
    });
    EXPECT_TRUE(editor_->handleMenu("VariationImport"));
    EXPECT_EQ(GlobalStuff::CurrentStyleId, 0);
    EXPECT_EQ(GlobalStuff::SaveCurrentStyleId, -1);
    EXPECT_EQ(IsPlaying(), 0);
    EXPECT_EQ(sdUndoText(100), "Import Variation Main B");
    EXPECT_EQ(editor_->ImportAction, 1);
    SmfUndo(100);

    // The track import: the track list, its mutes, and the import into the selected track during a preview.
    editor_->lblTrackNr_MouseDown(12);
    SetChannelMute(3, 0);
    const auto mutesBefore = mutes();
    GlobalStuff::StopPlayingAndWaitTime = 0; // the stop above was not a click's
    plat::DialogScript::expectOpenFile(path);
    whenShown<LoadTrack>([&mutesBefore](LoadTrack& d) {
        EXPECT_TRUE(GlobalStuff::LoadTrackActive);
        ASSERT_EQ(d.PopTrack.ListCount(), 16);
        EXPECT_EQ(d.PopTrack.ListIndex(), 9);
        EXPECT_EQ(d.PopTrack.List(9), "10.Drums");
        EXPECT_EQ(d.PopTrack.List(0), "1.");
        for (int32_t c = 0; c < 16; ++c)
            EXPECT_EQ(GetChannelMute(c), c == 9 ? 0 : 1) << c;
        d.PopTrack.ListIndex(4);
        EXPECT_EQ(GetChannelMute(4), 0);
        EXPECT_EQ(GetChannelMute(9), 1);
        d.PopPart.ListIndex(1);
        EXPECT_EQ(d.PopTrack.ListIndex(), 9);
        d.btnPlay_Action();
        EXPECT_EQ(d.btnPlay.Caption(), "Stop");
        d.btnOK_Action();
        // The mutes the dialog set are gone as it closes.
        EXPECT_EQ(mutes(), mutesBefore);
    });
    EXPECT_TRUE(editor_->handleMenu("TrackImport"));
    EXPECT_EQ(GlobalStuff::CurrentStyleId, 0);
    EXPECT_EQ(editor_->ImportTrackNr, 9);
    EXPECT_EQ(editor_->ImportPartNr, 2);
    EXPECT_TRUE(editor_->ImportCopyTrackSettings && editor_->ImportClearTrack && editor_->ImportFillToLength);
    EXPECT_EQ(sdUndoText(100), "Import Track (Variation Main B, Track 13)");
    EXPECT_FALSE(GlobalStuff::LoadTrackActive);
    // Cancel imports nothing and keeps the other fields.
    plat::DialogScript::expectOpenFile(path);
    whenShown<LoadTrack>([](LoadTrack& d) { d.btnCancel.Push(); });
    const std::string undo = sdUndoText(100);
    EXPECT_TRUE(editor_->handleMenu("TrackImport"));
    EXPECT_EQ(editor_->ImportAction, 0);
    EXPECT_EQ(editor_->ImportTrackNr, 9);
    EXPECT_EQ(sdUndoText(100), undo);
    EXPECT_EQ(styleBytes(zel::kImportSlot), slotBefore);
}

TEST_F(StyleDialogsTest, CopyVariationsSwapsAddsAndDeletesAsOneUndoStep)
{
    styleBytes(0);
    StyleVariationCopy& d = StyleVariationCopy::instance();
    // Row 1 "Main A" and row 6 "Main B" show their own variations, bold; the others "<Empty>".
    ASSERT_EQ(d.popPart(1)->ListCount(), 3);
    EXPECT_EQ(d.popPart(1)->ListIndex(), 1);
    EXPECT_EQ(d.popPart(6)->ListIndex(), 2);
    EXPECT_TRUE(d.lblPart(1)->Bold());
    EXPECT_FALSE(d.lblPart(3)->Bold());
    EXPECT_EQ(d.popPart(3)->ListIndex(), 0);
    EXPECT_EQ(StyleVariationCopy::RowNames()[3], "Fill In AA");

    // Swap Main A and Main B, and make Fill In AA a copy of Main A.
    d.popPart(1)->ListIndex(2);
    d.popPart(6)->ListIndex(1);
    d.popPart(3)->ListIndex(1);
    d.btnOK_Action();
    EXPECT_TRUE(d.isClosed());
    // The copies come behind the old variations, which are then deleted: Main A now has Main B's two bars.
    EXPECT_EQ(sdVariations(0), (std::vector<std::string>{"Main A", "Fill In AA", "Main B"}));
    EXPECT_EQ(sdPartLength(0, 1), 2);
    EXPECT_EQ(sdPartLength(0, 2), 1);
    EXPECT_EQ(sdPartLength(0, 3), 1);
    EXPECT_EQ(sdUndoText(100), "Copy Variations");
    EXPECT_EQ(SmfIsDirty(100), 1);
    SmfUndo(100);
    EXPECT_EQ(sdVariations(0), (std::vector<std::string>{"Main A", "Main B"}));
    EXPECT_EQ(sdPartLength(0, 1), 1);

    // Emptying a row deletes its variation; Cancel changes nothing.
    StyleVariationCopy& again = StyleVariationCopy::instance();
    again.popPart(6)->ListIndex(0);
    again.btnOK_Action();
    EXPECT_EQ(sdVariations(0), (std::vector<std::string>{"Main A"}));
    StyleVariationCopy::instance().btnCancel.Push();
    EXPECT_EQ(sdVariations(0), (std::vector<std::string>{"Main A"}));
}

TEST_F(StyleDialogsTest, NewVariationOffersTheMissingNamesAndSelectsTheNewOne)
{
    StyleNewPart& d = StyleNewPart::instance();
    ASSERT_EQ(d.popCopyFrom.ListCount(), 3);
    EXPECT_EQ(d.popCopyFrom.List(2), "Main B");
    EXPECT_EQ(d.popVariation.ListCount(), 14);
    EXPECT_EQ(d.popVariation.Text(), "Main C");
    EXPECT_EQ(d.txtLength.Text(), "1");
    EXPECT_FALSE(d.chkCopyEvents.Visible());
    EXPECT_FALSE(d.chkFillToLength.Visible());
    d.popCopyFrom.ListIndex(2);
    EXPECT_TRUE(d.chkCopyEvents.Visible());
    EXPECT_TRUE(d.chkFillToLength.Visible());
    d.chkCopyEvents.Value(false);
    EXPECT_FALSE(d.chkFillToLength.Visible());
    d.chkCopyEvents.Value(true);
    d.txtLength.Text("3");
    d.btnOK_Action();
    EXPECT_TRUE(d.isClosed());
    EXPECT_EQ(sdVariations(0), (std::vector<std::string>{"Main A", "Main B", "Main C"}));
    EXPECT_EQ(sdPartLength(0, 3), 3);
    EXPECT_EQ(editor_->PopPart.ListIndex(), 2);
    EXPECT_EQ(editor_->PopPart.Text(), "Main C");
}

TEST_F(StyleDialogsTest, WizardPreviewPlaysTheRowsChannelsAndGivesTheMutesBack)
{
    SetChannelMute(5, 1);
    const auto mutesBefore = mutes();
    GlobalStuff::StyleWizardAction = 1;
    StyleWizard& w = StyleWizard::instance();
    ASSERT_EQ(w.txtBarFrom(0)->Text(), "2");
    // Row 0 without the chord channel 1.
    w.txtChannel(0)->Text("");
    const int32_t from = TestCaptureCount();
    w.btnPlay_Action(0);
    EXPECT_EQ(w.btnPlay(0)->Caption(), "Play");
    std::map<int, std::multiset<int>> heard;
    for (const Bytes& m : captured(from))
        if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) heard[m[0] & 0x0F].insert(m[1]);
    EXPECT_EQ(heard[9], (std::multiset<int>{36, 38, 36, 38, 42, 42, 42, 42}));
    EXPECT_EQ(heard[1], (std::multiset<int>{36, 43}));
    EXPECT_EQ(heard.count(0), 0u);
    EXPECT_EQ(GetChannelMute(0), 1);
    w.Close();
    EXPECT_EQ(mutes(), mutesBefore);
}

TEST_F(StyleDialogsTest, BuiltStylePlaysOverAChordOnTheCapturePort)
{
    // A song names the built style, its variation Main A and the chord F; its accompaniment is played.
    const std::string bytes = styleBytes(0);
    SmfInit(0);
    const int32_t ref = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, "/styles/built.sty");
    int32_t slot = -1;
    StyleLoad(&slot, bytes.data(), 0, ref, "/styles/built.sty", int32_t(bytes.size()));
    ASSERT_GE(slot, 0);
    SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Main A");
    SmfAddEventNoPointer(0, 0, -2, 0, 0, 0, "F");
    AccompCreateSequence(0);
    SmfSetTempo(0, 600);
    const int32_t from = TestCaptureCount();
    SmfPlay(0, 1, 1, 0, 0, 0, 0);
    ASSERT_TRUE(waitFor([] { return IsPlaying() == 0; }, 60000));
    std::map<int, std::multiset<int>> heard;
    for (const Bytes& m : captured(from))
        if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] > 0) heard[m[0] & 0x0F].insert(m[1]);
    // Drums as recorded, the bass on F and C, the chord notes F, A and C.
    EXPECT_EQ(heard[9], (std::multiset<int>{36, 38, 36, 38, 42, 42, 42, 42}));
    ASSERT_EQ(heard[10].size(), 2u);
    for (int p : heard[10])
        EXPECT_TRUE(p % 12 == 5 || p % 12 == 0) << p;
    ASSERT_EQ(heard[11].size(), 3u);
    std::set<int> tones;
    for (int p : heard[11])
        tones.insert(p % 12);
    EXPECT_EQ(tones, (std::set<int>{5, 9, 0}));
}

} // namespace
