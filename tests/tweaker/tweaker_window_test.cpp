// The tweaker window: the scheme shown from the engine and edited through the controls, scheme and table files,
// and the conversion of the song and of a folder (its prompts, safe writes, cancel and the document references).

#include "playback/playback_test_support.h"

#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"
#include "settings/Progress.h"
#include "tweaker/seqTweaker.h"

#include <QDir>
#include <QFile>

#include <array>
#include <fstream>
#include <iterator>

namespace {

// A format 0 MIDI file at 480 ticks per quarter: a program and one note on channel 1, of that pitch.
std::string tweakMidiFile(int pitch)
{
    // Sixteen bytes: program 5, note on at velocity 0x64, note off, end of track. The delta before
    // the note off is the variable-length pair 83 60, which is 3 * 128 + 96 = 480 ticks, one
    // quarter.
    const std::string track{'\x00', '\xC0', '\x05',      '\x00', '\x90', char(pitch), '\x64', '\x83',
                            '\x60', '\x80', char(pitch), '\x00', '\x00', '\xFF',      '\x2F', '\x00'};
    // The explicit length of 18 is needed because the literal holds zero bytes, at the first of
    // which a plain C string would end. It covers the 14 header bytes, closing with the division
    // 01 E0 (480), and the MTrk tag.
    std::string file("MThd\0\0\0\6\0\0\0\1\x01\xE0MTrk", 18);
    // MIDI chunk lengths are big-endian, so the highest byte goes first: 16 becomes 00 00 00 10.
    const uint32_t n = uint32_t(track.size());
    for (int shift : {24, 16, 8, 0})
        file += char((n >> shift) & 0xFF);
    return file + track;
}

// A file that can't be opened reads as an empty string, the same as an empty file, so a test that
// cares about the difference has to check existence itself.
std::string tweakRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are on hand for whatever reads the file next.
void tweakWrite(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class TweakerWindowTest : public playbacktest::PlaybackTest
{
  protected:
    void SetUp() override
    {
        // The base fixture goes first. The song and the scheme belong to the engine, not to this
        // object, so both are initialised again for each test.
        PlaybackTest::SetUp();
        GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::Sequencer);
        GlobalStuff::ProductCode = 1;
        SmfInit(0);
        TweakerInit();
    }
    void TearDown() override
    {
        // The window comes from a shared instance() and would carry its rows and chosen folders
        // into the next test if it were left open.
        zel::destroyAllWindows();
        PlaybackTest::TearDown();
    }

    std::string folder(const std::string& name)
    {
        const std::string path = homePath_ + "/" + name;
        QDir().mkpath(QString::fromStdString(path));
        return path;
    }

    // Reads a rule into one array so that a test can compare all its fields at once. The id goes
    // in through r[0] and comes back there as -1 when the engine has no such rule. Then come the
    // delete flag, the kind of match (1 channel, 2 instrument), the channel to match, and further
    // on the key range in r[11] and r[12].
    static std::array<int32_t, 14> rule(int32_t id)
    {
        std::array<int32_t, 14> r{};
        r[0] = id;
        TweakerGetRule(&r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6], &r[7], &r[8], &r[9], &r[10], &r[11], &r[12],
                       &r[13]);
        return r;
    }

    static std::string filter(int i)
    {
        // The zero-filled buffer gives an empty string if the engine writes nothing; the result
        // ends at the first zero byte.
        std::array<char, 512> buf{};
        TweakerGetSysexFilter(i, buf.data());
        return buf.data();
    }

    // The first note's status of sequence seq, 0 when there is none.
    static int32_t firstNoteStatus(int32_t seq)
    {
        // The id is handed back on each call, which is how the walk moves through the sequence. An
        // id below 100 means there are no more events.
        int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
        for (;;) {
            SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3);
            if (id < 100) return 0;
            // 144 to 159 are the note-on statuses of channels 1 to 16, so the program change that
            // comes first in the test files is passed over.
            if (status >= 144 && status < 160) return status;
        }
    }

    // A scheme that moves channel 1 to channel 3.
    static void channelOneToThree()
    {
        // Channels count from 0 in the engine: 0 is matched and 2 is the new one, so a note on of
        // status 144 should come out as 146. The -1 fields ask for no change.
        const int32_t id = TweakerAddRule();
        TweakerSetRule(id, 0, 1, 0, -1, -1, -1, 2, -1, -1, -1, 0, 127, 1);
    }

    // The window with both folders chosen and the multi-file conversion selected.
    seqTweaker& folderRun(const std::string& from, const std::string& to)
    {
        // Each scripted answer has to be queued before the push that opens its dialog, because the
        // dialog takes its answer while Push() is still running. The window is shared, so a second
        // call chooses new folders in the one already open.
        seqTweaker& w = seqTweaker::instance();
        plat::DialogScript::expectFolder(from);
        w.btnFromFolder.Push();
        plat::DialogScript::expectFolder(to);
        w.btnToFolder.Push();
        w.popSingleMultiFile.ListIndex(1);
        return w;
    }
};

TEST_F(TweakerWindowTest, OpeningListsTheRulesInUseWithTheirIdsAndShowsTheFirst)
{
    const int32_t a = TweakerAddRule();
    const int32_t gone = TweakerAddRule();
    const int32_t b = TweakerAddRule();
    TweakerSetRule(a, 0, 1, 9, -1, -1, -1, -1, -1, -1, -1, 0, 127, 1);
    TweakerSetRule(b, 0, 2, 0, -1, -1, -1, -1, -1, -1, -1, 0, 127, 1);
    // Removing the middle rule leaves a gap in the ids, so the second row can't pass by using its
    // row number as its id.
    TweakerDeleteRule(gone);
    TweakerSetComment("my scheme");
    TweakerSetSysexFilter(2, "F0 43");

    // The engine is filled before the window is first asked for, since this test is about what
    // opening reads from it.
    seqTweaker& w = seqTweaker::instance();
    ASSERT_EQ(w.lstRules.ListCount(), 2);
    EXPECT_EQ(w.lstRules.List(0), "channel 10");
    EXPECT_EQ(w.lstRules.List(1), "instrument Any/Any/Any");
    // The cell's tag must hold exactly an int32_t; any_cast throws on another integer type.
    EXPECT_EQ(std::any_cast<int32_t>(w.lstRules.CellTag(1, 0)), b);
    EXPECT_EQ(w.lstRules.ListIndex(), 0);
    EXPECT_TRUE(w.optChannel.Value());
    EXPECT_EQ(w.popSelectChannel.ListIndex(), 9);
    EXPECT_EQ(w.popSelectChannel.ListCount(), 16);
    // One entry more than the 16 channels: the first stands for no change, so entry n is channel n
    // here, while in the list of channels to match entry 9 is channel 10.
    EXPECT_EQ(w.popNewChannel.ListCount(), 17);
    EXPECT_EQ(w.popSelectPatch.ListCount(), 129);
    EXPECT_EQ(w.popPreferedHighKey.ListIndex(), 127);
    EXPECT_EQ(w.lstNotes.ListCount(), 128);
    EXPECT_EQ(w.lstControllers.ListCount(), 128);
    EXPECT_EQ(w.txtComment.Text(), "my scheme");
    EXPECT_EQ(w.SysexFilter(2)->Text(), "F0 43");
    EXPECT_EQ(w.popSingleMultiFile.List(w.popSingleMultiFile.ListIndex()), "Single file conversion");
}

TEST_F(TweakerWindowTest, FieldsWriteTheSelectedRuleAndRowTextsFollowTheEngine)
{
    seqTweaker& w = seqTweaker::instance();
    EXPECT_EQ(w.lstRules.ListCount(), 0);
    w.popNewPatch.ListIndex(5); // no rule selected: nothing reaches the engine
    // The id comes back as -1, so the edit did not create a rule either.
    EXPECT_EQ(rule(0)[0], -1);

    w.btnAddRule.Push();
    w.btnAddRule.Push();
    // A new rule is added at the end and becomes the selected one, so the edits below go to id 1.
    ASSERT_EQ(w.lstRules.ListIndex(), 1);
    EXPECT_EQ(w.SelectedRuleId(), 1);
    // The first entry stands for no change and is stored as -1. The next list is shifted the other
    // way: its entry 1 is stored as 2, the last value of the expected array.
    w.popNewPatch.ListIndex(0);
    w.popOutsideRangeAction.ListIndex(1);
    w.popSelectChannel.ListIndex(3);
    EXPECT_EQ(rule(1), (std::array<int32_t, 14>{1, 0, 1, 3, -1, -1, -1, -1, -1, -1, -1, 0, 127, 2}));
    EXPECT_EQ(w.lstRules.List(1), "channel 4");
    EXPECT_EQ(rule(0)[3], 0) << "the other rule is untouched";

    // Note entry of pitch 36: new pitch 38, velocity typed 150 is held to 99.
    w.lstNotes.ListIndex(36);
    w.popNewPitch.ListIndex(38);
    w.txtVelocityIncrease.Text("150");
    // Stands for the user leaving the field, which is when the typed number is taken over and
    // limited.
    w.txtVelocityIncrease.LostFocus();
    int32_t del = 0, pitch = 0, vel = 0;
    TweakerGetNote(1, 36, &del, &pitch, &vel);
    EXPECT_EQ((std::array{del, pitch, vel}), (std::array{0, 38, 99}));
    // The expected text is put together from the pitch list's own labels, so the test doesn't
    // depend on how notes are named.
    EXPECT_EQ(w.lstNotes.List(36), w.popNewPitch.List(36) + " -> " + w.popNewPitch.List(38) + " (+99)");
    w.lstControllers.ListIndex(7);
    w.optControllerDelete.Value(true);
    EXPECT_EQ(w.lstControllers.List(7), "7 delete");

    // Deleting the first rule keeps the second with its id; deleting the last one resets the scheme.
    w.lstRules.ListIndex(0);
    w.btnDeleteRule.Push();
    ASSERT_EQ(w.lstRules.ListCount(), 1);
    // From here row 0 holds rule 1, so code that took the row for the id would edit or delete the
    // wrong rule.
    EXPECT_EQ(w.SelectedRuleId(), 1);
    EXPECT_EQ(w.lstRules.List(0), "channel 4");
    w.btnDeleteRule.Push();
    EXPECT_EQ(w.lstRules.ListCount(), 0);
    EXPECT_EQ(rule(0)[0], -1);
}

TEST_F(TweakerWindowTest, TypedFilterTextIsKeptWhenARuleIsShownAndReachesTheEngineAtStart)
{
    TweakerAddRule();
    TweakerAddRule();
    seqTweaker& w = seqTweaker::instance();
    // Only the field changes here. The next three actions each show a rule's values again, which
    // must not put the engine's still empty filter over the typed text.
    w.SysexFilter(1)->Text("F0 43 10");
    w.lstRules.ListIndex(1);
    w.btnResetRule.Push();
    w.btnResetNotesTable.Push();
    EXPECT_EQ(w.SysexFilter(1)->Text(), "F0 43 10");
    EXPECT_EQ(filter(1), "");
    w.btnStart.Push(); // a single-file run of the empty song
    EXPECT_EQ(filter(1), "F0 43 10");
    EXPECT_EQ(seqTweaker::existing(), nullptr) << "a finished run closes the window";
}

TEST_F(TweakerWindowTest, SchemeAndTableFilesComeBackAndDamagedOnesAreRefused)
{
    channelOneToThree();
    // Sets the delete flag of pitch 36 in rule 0, a mark that can be recognised in the row text
    // after each import.
    TweakerSetNote(0, 36, 1, 36, 0);
    seqTweaker& w = seqTweaker::instance();
    // No loss of focus is simulated for the filter, unlike the comment below, so its return on
    // import shows that the export takes the text from the field.
    w.SysexFilter(0)->Text("F0 7E");
    w.txtComment.Text("for the band");
    w.txtComment.LostFocus();
    const std::string dir = folder("schemes");

    plat::DialogScript::expectSaveFile(dir + "/band"); // no extension typed
    w.btnExportScheme.Push();
    ASSERT_TRUE(QFile::exists(QString::fromStdString(dir + "/band.tws")));
    plat::DialogScript::expectSaveFile(dir + "/drums.nct");
    w.btnExportNotesTable.Push();

    // Clearing everything first makes sure that what is checked after the import came from the
    // file.
    w.btnResetScheme.Push();
    EXPECT_EQ(w.lstRules.ListCount(), 0);
    EXPECT_EQ(w.SysexFilter(0)->Text(), "");

    plat::DialogScript::expectOpenFile(dir + "/band.tws");
    w.btnImportScheme.Push();
    ASSERT_EQ(w.lstRules.ListCount(), 1);
    EXPECT_EQ(w.lstRules.List(0), "channel 1");
    // The stored channel 2 is shown as entry 3, as entry 0 means no change.
    EXPECT_EQ(w.popNewChannel.ListIndex(), 3);
    EXPECT_EQ(w.SysexFilter(0)->Text(), "F0 7E");
    EXPECT_EQ(w.txtComment.Text(), "for the band");
    EXPECT_EQ(w.lstNotes.List(36), w.popNewPitch.List(36) + " delete");

    // The note table given to a second rule.
    w.btnAddRule.Push();
    // The added rule is the selected one and so receives the table; the first rule already had
    // this mark.
    plat::DialogScript::expectOpenFile(dir + "/drums.nct");
    w.btnImportNotesTable.Push();
    EXPECT_EQ(w.lstNotes.List(36), w.popNewPitch.List(36) + " delete");

    // A damaged scheme: a message, and the scheme stays.
    std::string bytes = tweakRead(dir + "/band.tws");
    // XOR with a nonzero value is certain to change the byte, while the file keeps its length, so
    // the damage can't be noticed by size.
    bytes[bytes.size() / 2] ^= 0x55;
    tweakWrite(dir + "/damaged.tws", bytes);
    plat::DialogScript::expectOpenFile(dir + "/damaged.tws");
    // Answers are used in the order they are queued: the file dialog first, then the message about
    // the damage.
    plat::DialogScript::expectMessage("OK");
    w.btnImportScheme.Push();
    EXPECT_NE(plat::DialogScript::shown().back().text.find("damaged"), std::string::npos);
    EXPECT_EQ(w.lstRules.ListCount(), 2);
}

TEST_F(TweakerWindowTest, AnExportTheEngineCannotPrepareIsToldAndWritesNothing)
{
    channelOneToThree();
    seqTweaker& w = seqTweaker::instance();
    ASSERT_EQ(w.lstRules.ListCount(), 1);
    const int32_t id = w.SelectedRuleId();
    ASSERT_GE(id, 0);
    // The rule goes in the engine while the window still shows it: the engine prepares no table.
    TweakerDeleteRule(id);
    const std::string dir = folder("gone");
    for (auto* button : {&w.btnExportNotesTable, &w.btnExportControllersTable}) {
        // Starts the record afresh for each button, so that the count of two dialogs below covers
        // this pass alone.
        plat::DialogScript::reset();
        const std::string path = dir + "/table";
        plat::DialogScript::expectSaveFile(path);
        plat::DialogScript::expectMessage("OK");
        button->Push();
        const auto shown = plat::DialogScript::shown();
        // Has to stop the test on a mismatch, because the lines below index the second entry.
        ASSERT_EQ(shown.size(), 2u) << button->Name();
        EXPECT_EQ(shown[1].kind, plat::DialogKind::Message);
        EXPECT_NE(shown[1].text.find("could not be saved"), std::string::npos) << shown[1].text;
        // Not even an empty file may be left behind under the chosen name.
        EXPECT_EQ(QDir(QString::fromStdString(dir)).entryList(QDir::Files).size(), 0) << button->Name();
    }
}

TEST_F(TweakerWindowTest, FolderRunConvertsEachMidiFileIntoTheTargetAndLeavesTheOriginals)
{
    const std::string from = folder("from"), to = folder("to");
    tweakWrite(from + "/a.mid", tweakMidiFile(60));
    tweakWrite(from + "/b.kar", tweakMidiFile(62));
    tweakWrite(from + "/notes.txt", "not music");
    // Would convert well if it were picked up, so its absence from the target shows that hidden
    // files are passed over.
    tweakWrite(from + "/.hidden.mid", tweakMidiFile(64));
    const std::string originalA = tweakRead(from + "/a.mid");
    channelOneToThree();
    // Makes a source file the opened document, so that the check after the run has a reference to
    // see cleared.
    GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(from + "/a.mid");

    seqTweaker& w = folderRun(from, to);
    w.btnStart.Push();
    EXPECT_EQ(seqTweaker::existing(), nullptr);
    // Hidden files are listed too, so a leftover temporary file would show up here. QDir sorts by
    // name, which makes the joined string predictable.
    EXPECT_EQ(QDir(QString::fromStdString(to)).entryList(QDir::Files | QDir::Hidden).join(","), "a.mid,b.kar");
    EXPECT_EQ(tweakRead(from + "/a.mid"), originalA);
    for (const char* name : {"a.mid", "b.kar"}) {
        // Loads into sequence 5 so that sequence 0, the song, stays as the run left it for the
        // last check.
        ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(to + "/" + name), 5));
        EXPECT_EQ(firstNoteStatus(5), 146) << name;
    }
    EXPECT_FALSE(GlobalStuff::OpenedMidiFile) << "no later Save may write over the user's file";
    EXPECT_EQ(firstNoteStatus(0), 0) << "a MIDI run leaves an empty song";
}

TEST_F(TweakerWindowTest, FolderRunStopsAtAnExistingTargetAndNeverReplacesIt)
{
    const std::string from = folder("from"), to = folder("to");
    tweakWrite(from + "/a.mid", tweakMidiFile(60));
    tweakWrite(from + "/b.mid", tweakMidiFile(62));
    // Not MIDI data, so any rewriting of the file would show in the comparison.
    tweakWrite(to + "/b.mid", "the user's own b");
    seqTweaker& w = folderRun(from, to);
    plat::DialogScript::expectMessage("OK");
    w.btnStart.Push();
    EXPECT_EQ(plat::DialogScript::shown().back().text, to + "/b.mid already exists. Processing canceled.");
    EXPECT_EQ(tweakRead(to + "/b.mid"), "the user's own b");
    // Items finished before the stop stay in the target: a.mid comes before b.mid and is not taken
    // back.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(to + "/a.mid")));
    EXPECT_EQ(seqTweaker::existing(), &w) << "the window stays open";

    // The same folder as source and target writes nothing.
    seqTweaker& again = folderRun(from, from);
    plat::DialogScript::expectMessage("OK");
    again.btnStart.Push();
    EXPECT_EQ(QDir(QString::fromStdString(from)).entryList(QDir::Files).join(","), "a.mid,b.mid");
    EXPECT_EQ(tweakRead(from + "/a.mid"), tweakMidiFile(60));
}

TEST_F(TweakerWindowTest, CancelInTheProgressDialogStopsTheRunAfterTheItemInProgress)
{
    const std::string from = folder("from"), to = folder("to");
    tweakWrite(from + "/a.mid", tweakMidiFile(60));
    // Just the chunk tag and its length, with the header data cut off.
    tweakWrite(from + "/b.mid", std::string("MThd\0\0\0\6", 8)); // refused by the engine: a message
    tweakWrite(from + "/c.mid", tweakMidiFile(64));
    tweakWrite(from + "/d.mid", tweakMidiFile(65));
    seqTweaker& w = folderRun(from, to);
    int messages = 0;
    {
        // The user clicks Cancel while the message about b.mid is up.
        plat::DialogRedirect redirect([&messages](const plat::DialogRecord&) {
            ++messages;
            // Progress is up only during a run. The push merely asks for the stop; the run acts on
            // it once this message returns and b.mid is done with.
            if (Progress* p = Progress::existing()) p->btnCancel.Push();
        });
        // The redirect lives only in this block, so the later run is again answered by the script.
        w.btnStart.Push();
    }
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(QDir(QString::fromStdString(to)).entryList(QDir::Files).join(","), "a.mid")
        << "b.mid did not load and is not saved; c.mid and d.mid are not reached";
    EXPECT_EQ(seqTweaker::existing(), &w);
    EXPECT_EQ(Progress::existing(), nullptr);

    // A later run goes through every item again (a.mid is there already: it stops at once).
    plat::DialogScript::expectMessage("OK");
    // If the cancel were remembered, this run would end without reaching a.mid, and the message
    // about the existing file would not appear.
    w.btnStart.Push();
    EXPECT_EQ(plat::DialogScript::shown().back().text, to + "/a.mid already exists. Processing canceled.");
}

TEST_F(TweakerWindowTest, AChangedSongIsAskedAboutAndACancelledSaveCancelsTheRun)
{
    const std::string from = folder("from"), to = folder("to");
    tweakWrite(from + "/a.mid", tweakMidiFile(60));
    // One note of a quarter's length on channel 1, whose status 144 later shows that the song is
    // still there.
    SmfAddEventNoPointer(0, 0, 144, 60, 100, 480, "");
    SmfSetDirty(0);
    seqTweaker& w = folderRun(from, to);

    struct Case
    {
        const char* answer;
        bool saveDialogCancelled;
    };
    for (const Case& c : {Case{"Cancel", false}, Case{"Yes", true}}) {
        plat::DialogScript::expectMessage(c.answer);
        // Yes leads on to a save dialog, and this second answer cancels it.
        if (c.saveDialogCancelled) plat::DialogScript::expectCancel();
        w.btnStart.Push();
        // The record keeps growing over both passes, so the question is found from the end: last
        // for Cancel, last but one for Yes, where the save dialog follows it.
        EXPECT_EQ(
            plat::DialogScript::shown()[plat::DialogScript::shown().size() - (c.saveDialogCancelled ? 2 : 1)].title,
            "Sequence changed");
        EXPECT_EQ(QDir(QString::fromStdString(to)).entryList(QDir::Files).size(), 0) << c.answer;
        EXPECT_EQ(firstNoteStatus(0), 144) << "the song is kept";
        EXPECT_EQ(seqTweaker::existing(), &w);
        // The folders stay chosen, which is why the next start needs no new folder dialogs.
        EXPECT_TRUE(w.TweakerFromFolder && w.TweakerToFolder);
    }
    // No goes on without saving, so this time the conversion takes place.
    plat::DialogScript::expectMessage("No");
    w.btnStart.Push();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(to + "/a.mid")));
}

TEST_F(TweakerWindowTest, StartWithoutFoldersAsksForThemAndAsksNothingElse)
{
    // With the song marked as changed, a start that got past the folder checks would bring up the
    // question about saving.
    SmfSetDirty(0);
    seqTweaker& w = seqTweaker::instance();
    w.popSingleMultiFile.ListIndex(1);
    plat::DialogScript::expectMessage("OK");
    w.btnStart.Push();
    EXPECT_EQ(plat::DialogScript::shown().back().text, "Specify from folder first.");
    plat::DialogScript::expectFolder(folder("from"));
    w.btnFromFolder.Push();
    plat::DialogScript::expectMessage("OK");
    w.btnStart.Push();
    EXPECT_EQ(plat::DialogScript::shown().back().text, "Specify to folder first.");
    // The two messages and the one folder dialog, with no question about the changed song among
    // them.
    EXPECT_EQ(plat::DialogScript::shown().size(), 3u);
}

} // namespace
