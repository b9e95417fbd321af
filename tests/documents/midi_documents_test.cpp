// MIDI file documents: loading only MIDI files, never recording or overwriting a refused file, the save dialog
// with its suggested names and the name correction, the clipboard rule, a failed save.

#include "documents_test_support.h"
#include "platform/io_test_support.h"
#include "support/CutMidiFile.h"
#include "support/TestData.h"

#include "core/ScopeGuard.h"
#include "documents/FileTypes.h"
#include "event_list/SeqEventList.h"
#include "event_list/UndefinedVoice.h"
#include "platform/Application.h"
#include "style_editor/StyleEditor.h"

#include <QObject>
#include <QTimer>

#include <any>
#include <array>

#include <sys/stat.h>

namespace {

using namespace GlobalStuff;

// Counts the events of a sequence by walking from one event to the next, starting at 0. Event ids
// are 100 or more, so the first smaller result ends the walk, and a sequence without events gives
// 0.
int32_t eventCount(int32_t seqId)
{
    int32_t n = 0;
    for (int32_t id = SmfGetNextEventId(seqId, 0); id >= 100; id = SmfGetNextEventId(seqId, id))
        ++n;
    return n;
}

// Takes the engine's pending messages.
std::string pendingMessages()
{
    std::string all;
    // The cap of 64 ends the loop even if the queue never runs dry. The buffer is zeroed afresh
    // for each message, so a call that writes nothing also reads as the end.
    for (int i = 0; i < 64; ++i) {
        std::array<char, 512> m{};
        GetTqSeqMessage(m.data());
        if (m[0] == 0) break;
        all += m.data();
    }
    return all;
}

// Adds MIDI sources to the base fixture. The path in data_ ends with a separator, so the tests
// append file names and subfolders to it directly.
class MidiDocumentsTest : public doctest::DocumentsTest
{
  protected:
    std::string midiFile() const { return doctest::testdata("midi/test.mid"); }
    // A copy of a real MIDI file in the data folder.
    std::string copyMidi(const std::string& name)
    {
        // The tests work on a copy, so overwriting or re-saving it never touches the shared test
        // data. The name may hold a subfolder, as in "Songs/a.mid".
        const std::string target = data_ + name;
        doctest::writeFile(target, coretest::readFile(midiFile()));
        return target;
    }
};

TEST_F(MidiDocumentsTest, LoadsAMidiFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi/test.mid");
    ASSERT_TRUE(LoadMidiFile(item(copyMidi("song.mid")), 0));
    EXPECT_GT(eventCount(0), 0);
}

// What is not a MIDI file is refused without a message; a file that is there gets one log line naming it.
TEST_F(MidiDocumentsTest, RefusesSilentlyWhatIsNotAMidiFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi/test.mid");
    const std::string log = openLog();
    ASSERT_TRUE(LoadMidiFile(item(copyMidi("song.mid")), 0));
    // Sequence 0 now holds a real song, so an unchanged count after each refused load shows that
    // the song was left alone.
    const int32_t before = eventCount(0);
    // The check is on the first four bytes: a RIFF wrapper fails it although it is meant to carry
    // MIDI, and "MTh" fails it by being one byte short.
    doctest::writeFile(data_ + "riff.mid", "RIFF\x10\0\0\0RMIDdata");
    doctest::writeFile(data_ + "short.mid", "MTh");
    doctest::writeFile(data_ + "empty.mid", "");
    QDir().mkpath(QString::fromStdString(data_ + "folder.mid"));
    for (const std::string name : {"riff.mid", "short.mid", "empty.mid", "missing.mid", "folder.mid"}) {
        SCOPED_TRACE(name);
        // Set to true before every load, so that finding it false afterwards proves that this
        // refused load switched it off.
        bKaraokeBarscrolling = true;
        EXPECT_FALSE(LoadMidiFile(item(data_ + name), 0));
        EXPECT_EQ(eventCount(0), before);
        EXPECT_FALSE(bKaraokeBarscrolling);
    }
    EXPECT_FALSE(LoadMidiFile(std::nullopt, 0));
    // A pipe is never read (it would wait for a writer for ever).
    ASSERT_EQ(::mkfifo((data_ + "pipe.mid").c_str(), 0600), 0);
    EXPECT_FALSE(LoadMidiFile(item(data_ + "pipe.mid"), 0));
    EXPECT_EQ(eventCount(0), before);
    EXPECT_TRUE(plat::DialogScript::shown().empty()) << "nothing is shown";
    const std::string logged = coretest::readFile(log);
    for (const auto& [name, why] : {std::pair<std::string, std::string>{"riff.mid", "does not start with \"MThd\""},
                                    {"short.mid", "does not start with \"MThd\""},
                                    {"empty.mid", "is empty"}}) {
        const std::string line = "Global.LoadMidiFile: " + data_ + name + " " + why + ": it is not a MIDI file";
        // Counting the matching lines, instead of searching the log once, also catches a refusal
        // that is logged twice. The match is on part of a line, so text around it does not matter.
        std::size_t count = 0;
        for (const std::string& l : coretest::lines(logged))
            count += l.find(line) != std::string::npos;
        EXPECT_EQ(count, 1u) << name << "\n" << logged;
    }
}

TEST_F(MidiDocumentsTest, ARefusedFileIsNeverTheSongsFileNorOverwritten)
{
    const std::string refused = data_ + "Docs/notes.mid";
    doctest::writeFile(refused, "These are my notes, not a song.");
    // The answers are queued before the call, in the order in which the dialogs will come up:
    // first the open dialog, then the message about the refusal. Without them the call would have
    // nobody to answer it.
    plat::DialogScript::expectOpenFile(refused);
    plat::DialogScript::expectMessage("OK");
    OpenMidiFile();
    EXPECT_FALSE(OpenedMidiFile.has_value());
    // The folder moves to where the refused file lies although no file becomes the song's file.
    EXPECT_EQ(InitialMidiFolder, data_ + "Docs/");

    // Save now asks for a name instead of writing over the refused file.
    plat::DialogScript::expectCancel();
    EXPECT_FALSE(SaveFileAs(1));
    const auto shown = plat::DialogScript::shown();
    // The script was not reset in between, so the list covers both calls: 0 is the open dialog, 1
    // the refusal message, 2 the save dialog.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].text, "The file " + refused +
                                 " is not a MIDI file: it does not begin as a MIDI file does. It "
                                 "was not opened.");
    EXPECT_EQ(shown[2].suggestedName, "untitled.mid");
    EXPECT_EQ(coretest::readFile(refused), "These are my notes, not a song.");
}

// Cut-off copies of a real MIDI file that the engine refuses: Open MIDI File changes nothing (song, file, changed
// mark) and shows the engine's reason at once.
TEST_F(MidiDocumentsTest, AFileTheEngineRefusesChangesNothingAndSaysWhyAtOnce)
{
    if (!std::filesystem::exists(midiFile())) GTEST_SKIP() << "no test data at " << midiFile();
    const std::string song = copyMidi("Songs/song.mid");
    plat::DialogScript::expectOpenFile(song);
    OpenMidiFile();
    ASSERT_TRUE(OpenedMidiFile.has_value());
    // Gives the song a change that its file does not have. Both this extra event and the changed
    // mark of 1 must survive every refused open below.
    SmfAddEventNoPointer(0, 0, 1, 0, 0, 0, "an unsaved change");
    const int32_t events = eventCount(0);
    ASSERT_GT(events, 1);
    ASSERT_EQ(SmfIsDirty(0), 1);

    const std::string whole = coretest::readFile(midiFile());
    ASSERT_GT(whole.size(), 100u);
    // In a standard MIDI file the header chunk is 14 bytes long: 4 for the type, 4 for the length
    // and 6 of data. So 8 stops inside it, 14 leaves a header without tracks, 30 ends soon after
    // it, and the last cut lacks only the final byte.
    for (const std::size_t cut :
         {std::size_t(8), std::size_t(14), std::size_t(30), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " bytes");
        const std::string damaged = data_ + "Songs/damaged.mid";
        doctest::writeFile(damaged, whole.substr(0, cut));
        // Only damage that the engine refuses is the case here.
        ASSERT_EQ(SmfLoad(97, whole.data(), int32_t(cut)), -1);
        // Drops whatever the probe load left in the engine's queue. Otherwise the check for an
        // empty queue after the open could fail because of the probe.
        pendingMessages();

        // The reset also empties the list of shown dialogs, so each round counts its own two.
        plat::DialogScript::reset();
        plat::DialogScript::expectOpenFile(damaged);
        plat::DialogScript::expectMessage("OK");
        OpenMidiFile();
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[1].text.find("MIDI file"), std::string::npos) << shown[1].text;
        EXPECT_NE(shown[1].text.find(damaged), std::string::npos) << shown[1].text;
        EXPECT_EQ(pendingMessages(), "") << "the reason is not shown a second time later";
        ASSERT_TRUE(OpenedMidiFile.has_value());
        EXPECT_EQ(OpenedMidiFile->AbsolutePath(), song);
        EXPECT_EQ(eventCount(0), events);
        EXPECT_EQ(SmfIsDirty(0), 1);
        // Loading directly, without the open dialog, shows a message too, so it needs an answer of
        // its own.
        plat::DialogScript::expectMessage("OK");
        EXPECT_FALSE(LoadMidiFile(item(damaged), 0)) << "a refused file does not count as loaded";
        EXPECT_EQ(eventCount(0), events);
    }
}

// A real song cut short inside its last track (a broken download): File > Open opens what it holds and tells the
// user once, at the open, where it was cut and what was kept; nothing is left to be told later.
TEST_F(MidiDocumentsTest, AFileCutShortOpensWithWhatItHoldsAndSaysWhereItWasCut)
{
    ZEL_TESTDATA_OR_SKIP(real, "midi/Schubert_Standchen.mid");
    const std::string whole = coretest::readFile(real);
    const std::optional<zeltest::CutMidiFile> cut = zeltest::cutInsideLastTrack(whole);
    ASSERT_TRUE(cut.has_value());
    const std::string song = data_ + "Songs/Standchen.mid";
    doctest::writeFile(song, cut->bytes);
    // The whole song is loaded into the spare sequence 97 to get the full event count, while
    // sequence 0 stays free for the open under test.
    ASSERT_EQ(SmfLoad(97, whole.data(), int32_t(whole.size())), 0);
    const int32_t wholeEvents = eventCount(97);

    plat::DialogScript::expectOpenFile(song);
    OpenMidiFile();
    ASSERT_TRUE(OpenedMidiFile.has_value());
    EXPECT_EQ(OpenedMidiFile->AbsolutePath(), song);
    const int32_t kept = eventCount(0);
    // The cut lies in the last track, so the tracks before it are complete and more than half of
    // the events must remain. Fewer than all proves that something was really lost.
    EXPECT_GT(kept, wholeEvents / 2);
    EXPECT_LT(kept, wholeEvents);
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 2u) << "the open dialog, then one message";
    const std::string& told = shown[1].text;
    // The expected bar comes from the last tick before the cut, converted with sequence 0. That
    // sequence must already hold the opened song, so this line has to stay after the open.
    const std::string bar = std::to_string(SmfTicksToBars(0, int32_t(cut->lastTick)));
    EXPECT_NE(told.find("cut short"), std::string::npos) << told;
    // The comma belongs to the search: without it "track 1" would also be found in "track 12". The
    // semicolon after the bar number does the same job below.
    EXPECT_NE(told.find("track " + std::to_string(cut->track) + ","), std::string::npos) << told;
    EXPECT_NE(told.find("kept up to bar " + bar + ";"), std::string::npos) << told;
    EXPECT_NE(told.find(song), std::string::npos) << told;
    EXPECT_EQ(pendingMessages(), "") << "told once";
    // A song that opened incomplete does not count as changed, so the loss by itself marks nothing
    // for saving.
    EXPECT_EQ(SmfIsDirty(0), 0);
    // Comparing inside EXPECT_TRUE keeps the binary contents out of the test output when the check
    // fails.
    EXPECT_TRUE(coretest::readFile(song) == cut->bytes) << "the file is as it was";

    // The whole song tells nothing.
    plat::DialogScript::reset();
    const std::string wholeCopy = copyMidi("Songs/whole.mid");
    doctest::writeFile(wholeCopy, whole);
    plat::DialogScript::expectOpenFile(wholeCopy);
    OpenMidiFile();
    // The one entry is the open dialog itself; a message would make it two.
    EXPECT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_EQ(eventCount(0), wholeEvents);
}

TEST_F(MidiDocumentsTest, OpenMakesTheLoadedFileTheSongsFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi/test.mid");
    const std::string song = copyMidi("Songs/a.mid");
    plat::DialogScript::expectOpenFile(song);
    OpenMidiFile();
    ASSERT_TRUE(OpenedMidiFile.has_value());
    EXPECT_EQ(OpenedMidiFile->AbsolutePath(), song);
    EXPECT_EQ(InitialMidiFolder, data_ + "Songs/");
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Select a MIDI file");
    EXPECT_EQ(shown[0].filter, std::vector<std::string>{FileTypes::MidifilesAndStyles().filterText()});
}

TEST_F(MidiDocumentsTest, SaveAsCorrectsTheNameAndRemembersTheFolder)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi/test.mid");
    ASSERT_TRUE(LoadMidiFile(item(copyMidi("in.mid")), 0));
    // Starts from a different folder, so that "Out/" after the save can only come from the save.
    InitialMidiFolder = data_;
    struct Case
    {
        const char* typed;
        const char* saved;
    };
    // A name without an extension gets ".mid", while ".mid" and ".kar" are both kept as typed.
    for (const Case c : {Case{"Out/first", "Out/first.mid"}, Case{"Out/second.mid", "Out/second.mid"},
                         Case{"Out/third.kar", "Out/third.kar"}}) {
        SCOPED_TRACE(c.typed);
        plat::DialogScript::reset();
        QDir().mkpath(QString::fromStdString(data_ + "Out"));
        plat::DialogScript::expectSaveFile(data_ + c.typed);
        CurrentSeqId = 0;
        ASSERT_TRUE(SaveFileAs(1));
        const std::string saved = data_ + c.saved;
        EXPECT_EQ(coretest::readFile(saved).substr(0, 4), "MThd");
        ASSERT_TRUE(OpenedMidiFile.has_value());
        EXPECT_EQ(OpenedMidiFile->AbsolutePath(), saved);
        EXPECT_EQ(InitialMidiFolder, data_ + "Out/") << "the saved file's folder, not the file";
        EXPECT_EQ(CurrentSeqId, 0);
    }
    // With a song file the dialog suggests its name in its folder.
    plat::DialogScript::reset();
    // This relies on the state left by the last round of the loop, where third.kar became the
    // song's file.
    plat::DialogScript::expectCancel();
    EXPECT_FALSE(SaveFileAs(1));
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Save a MIDI file");
    EXPECT_EQ(shown[0].suggestedName, "third.kar");
    // PathWithSeparator evens out the ending, so it does not matter whether the dialog was given
    // the folder with a closing slash.
    EXPECT_EQ(PathWithSeparator(shown[0].initialFolder), data_ + "Out/");
}

TEST_F(MidiDocumentsTest, SaveAsOfTheStyleWritesAStyleFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles/LingusFunk.S066.sty");
    const std::string bytes = coretest::readFile(doctest::testdata("styles/LingusFunk.S066.sty"));
    // The id goes in as the wanted style number and is read back after the load: unchanged means
    // that the style was loaded there. The reload below uses 5 in the same way.
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", int32_t(bytes.size()));
    ASSERT_EQ(id, 0);
    CurrentStyleId = 0;
    plat::DialogScript::expectSaveFile(data_ + "Mine");
    // The argument selects what is saved: 1 is the MIDI song, 2 the style, 3 the export of the
    // song sheet. The typed name "Mine" gets ".sty" here, as a MIDI name gets ".mid".
    ASSERT_TRUE(SaveFileAs(2));
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Save a Style file");
    EXPECT_EQ(shown[0].suggestedName, "untitled.sty");
    ASSERT_TRUE(OpenedStyleFile.has_value());
    EXPECT_EQ(OpenedStyleFile->AbsolutePath(), data_ + "Mine.sty");
    EXPECT_EQ(InitialStyleFolder, data_);
    const std::string saved = coretest::readFile(data_ + "Mine.sty");
    int32_t again = 5;
    StyleLoad(&again, saved.data(), -1, -1, "", int32_t(saved.size()));
    EXPECT_EQ(again, 5) << "the saved style loads again";
}

TEST_F(MidiDocumentsTest, TheExportSuggestsTheSongFilesNameAndNeverLeavesTheSheetsSequenceCurrent)
{
    struct Case
    {
        const char* song;
        const char* suggested;
    };
    // The name is cut at its first dot, not its last: "Summer.live.sng" becomes "Summer.mid" and
    // not "Summer.live.mid". Without a song file the name is "untitled.mid".
    for (const Case c : {Case{"Summer.live.sng", "Summer.mid"}, Case{"Plain", "Plain.mid"}, Case{"", "untitled.mid"}}) {
        SCOPED_TRACE(c.song);
        OpenedSongFile = *c.song ? FileRef(item(data_ + c.song)) : FileRef();
        EXPECT_EQ(ExportDefaultName(), c.suggested);
    }
    // A cancelled export writes nothing and the song stays current (the sheet names no style: the compiler
    // reports it first).
    plat::DialogScript::expectMessage("OK");
    plat::DialogScript::expectCancel();
    EXPECT_FALSE(SaveFileAs(3));
    // The export works with a sequence of its own, so the current one has to be back at the song
    // even when the user cancels.
    EXPECT_EQ(CurrentSeqId, 0);
    ASSERT_EQ(plat::DialogScript::shown().size(), 2u);
    // The last case of the loop left no song file set, which is why the dialog falls back to this
    // name.
    EXPECT_EQ(plat::DialogScript::shown()[1].suggestedName, "untitled.mid");
}

TEST_F(MidiDocumentsTest, TheClipboardRule)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi/test.mid");
    struct Case
    {
        int32_t clipboard, seq, after;
    };
    // Each case gives the clipboard, the cleared sequence and the clipboard afterwards, with -1
    // for empty. Clipboard 0 is emptied by sequence 0 but not by 96 or 100. From 100 on the
    // numbers act as one group: 105 empties clipboard 100, and 100 empties 150. Clipboard 95 stays
    // even when 95 itself is cleared.
    for (const Case c : {Case{0, 0, -1}, Case{0, 100, 0}, Case{0, 96, 0}, Case{100, 0, 100}, Case{100, 105, -1},
                         Case{150, 100, -1}, Case{95, 95, 95}, Case{95, 0, 95}, Case{-1, 0, -1}}) {
        SCOPED_TRACE(std::to_string(c.clipboard) + " " + std::to_string(c.seq));
        ClipBoardId = c.clipboard;
        ClearClipboard(c.seq);
        EXPECT_EQ(ClipBoardId, c.after);
    }
    ClipBoardId = 0;
    ASSERT_TRUE(LoadMidiFile(item(copyMidi("x.mid")), 0));
    EXPECT_EQ(ClipBoardId, -1) << "reloading the song empties a clipboard taken from it";
    ClipBoardId = 0;
    // InitSequence takes no sequence number, so the current one is set first. Afterwards the song
    // has neither a file nor events.
    CurrentSeqId = 0;
    OpenedMidiFile = item(data_ + "x.mid");
    InitSequence();
    EXPECT_FALSE(OpenedMidiFile.has_value());
    EXPECT_EQ(eventCount(0), 0);
}

TEST_F(MidiDocumentsTest, AFailedSaveKeepsTheOldFileAndTheSongUnsaved)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi/test.mid");
    ASSERT_TRUE(LoadMidiFile(item(copyMidi("in.mid")), 0));
    // The 0 is the sequence, not the value of the mark. The failed save must leave the mark at 1;
    // only the successful save at the end may bring it to 0.
    SmfSetDirty(0);
    doctest::writeFile(data_ + "old.mid", "old song");
    plat::DialogScript::expectMessage("OK");
    {
        // The inner block ends the size limit right after the failing save, so that the later
        // writes of this test can succeed.
        iotest::FileSizeLimit limit(4);
        EXPECT_FALSE(SaveMidiFile(item(data_ + "old.mid"), 0));
    }
    EXPECT_EQ(coretest::readFile(data_ + "old.mid"), "old song");
    EXPECT_EQ(SmfIsDirty(0), 1) << "the song still counts as changed";
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    // Searching backwards from position 0 finds the text only at the very start, so this is a
    // "begins with" test. The reason after the colon is left open.
    EXPECT_EQ(plat::DialogScript::shown()[0].text.rfind("The file " + data_ + "old.mid could not be saved: ", 0), 0u)
        << "the user is told";

    // "plain" is an ordinary file, so a path that uses it as a folder cannot be created. This
    // makes the save fail at opening the target, where the case above fails while writing.
    doctest::writeFile(data_ + "plain", "keep");
    plat::DialogScript::expectSaveFile(data_ + "plain/new.mid");
    plat::DialogScript::expectMessage("OK");
    EXPECT_FALSE(SaveFileAs(1));
    EXPECT_FALSE(OpenedMidiFile.has_value());
    EXPECT_EQ(coretest::readFile(data_ + "plain"), "keep");

    EXPECT_TRUE(SaveMidiFile(item(data_ + "old.mid"), 0));
    EXPECT_EQ(coretest::readFile(data_ + "old.mid").substr(0, 4), "MThd");
    EXPECT_EQ(SmfIsDirty(0), 0);
}

TEST_F(MidiDocumentsTest, LoadingAnySequenceBringsTheOpenViewsToTheirStart)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi/test.mid");
    SeqEventList& list = SeqEventList::instance();
    ASSERT_TRUE(OpenWindowEventList);
    // The 7 is a planted marker: the views are at their start again only if the load itself sets
    // it to 0. The load goes to sequence 96 to show that this does not depend on the song's
    // sequence.
    list.EventList.FirstRowEventNr = 7;
    ASSERT_TRUE(LoadMidiFile(item(copyMidi("loops.mid")), 96));
    EXPECT_EQ(list.EventList.FirstRowEventNr, 0);
    list.EventList.FirstRowEventNr = 7;
    doctest::writeFile(data_ + "not.mid", "nothing");
    EXPECT_FALSE(LoadMidiFile(item(data_ + "not.mid"), 98));
    EXPECT_EQ(list.EventList.FirstRowEventNr, 7) << "a refused file changes no view";
}

TEST_F(MidiDocumentsTest, EditionOneOffersAReplacementForEveryUndefinedVoice)
{
    startEdition(1);
    ASSERT_GE(SmfAddEventNoPointer(0, 0, -5, 0, 0, 0, "No Such Voice"), 100);
    ASSERT_GE(SmfAddEventNoPointer(0, 480, -5, 0, 0, 0, "Another Missing Voice"), 100);
    // The song takes a round trip through a file, because the question belongs to loading. SmfInit
    // then empties sequence 0, so the events can only come back from that file.
    ASSERT_TRUE(SaveMidiFile(item(data_ + "voices.mid"), 0));
    SmfInit(0);

    // The timers belong to this object: they end with the test.
    QObject timers;
    std::vector<std::string> asked;
    // Declared before it is assigned, because the lambda captures it by reference to hand itself
    // to the next timer.
    std::function<void()> answer;
    // LoadMidiFile does not return while a question is open, so the answer has to come from a
    // timer that runs inside the dialog's event loop. It looks every 10 ms for an open dialog,
    // notes its text and closes it.
    answer = [&] {
        UndefinedVoice* dialog = UndefinedVoice::existing();
        if (!dialog || !dialog->isOpened()) {
            QTimer::singleShot(10, &timers, answer);
            return;
        }
        asked.push_back(dialog->lblMessage.Text());
        dialog->Close(); // its close box: nothing chosen
        // The limit of 5 is above the two questions expected, so an extra one is answered and
        // counted instead of blocking the load. It also keeps the poll running for the second half
        // of the test.
        if (asked.size() < 5) QTimer::singleShot(10, &timers, answer);
    };
    QTimer::singleShot(10, &timers, answer);
    // Closing the dialogs without a choice does not fail the load.
    ASSERT_TRUE(LoadMidiFile(item(data_ + "voices.mid"), 0));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "A multivoice with the name 'No Such Voice' was found in the MIDI file but can not be found "
                        "in the list of multivoices. Please select a replacement from the list below.");
    EXPECT_NE(asked[1].find("'Another Missing Voice'"), std::string::npos);

    // Editions 2 to 4 and sequences from 90 on never ask.
    asked.clear();
    startEdition(4);
    EXPECT_TRUE(LoadMidiFile(item(data_ + "voices.mid"), 0));
    // Back to the edition that asks, so that only the sequence number 95 can hold the question
    // back.
    startEdition(1);
    EXPECT_TRUE(LoadMidiFile(item(data_ + "voices.mid"), 95));
    // Lets the poll that is still running find a dialog that opens late, before the list is
    // checked.
    plat::DoEvents(50);
    EXPECT_TRUE(asked.empty());
}

TEST_F(MidiDocumentsTest, WithNothingToAskAnUndefinedVoiceIsLoggedAndTheLoadGoesOn)
{
    startEdition(1);
    ASSERT_GE(SmfAddEventNoPointer(0, 0, -5, 0, 0, 0, "No Such Voice"), 100);
    ASSERT_TRUE(SaveMidiFile(item(data_ + "voices.mid"), 0));
    SmfInit(0);
    const std::string log = openLog();
    SetUndefinedVoiceAsker({});
    // The asker is shared by the whole program, so it is registered again when the test ends, even
    // if an assertion returns early. Otherwise later tests would find no asker.
    zel::ScopeExit registerAgain([] { SetUndefinedVoiceAsker(&UndefinedVoice::AskForReplacement); });
    EXPECT_TRUE(LoadMidiFile(item(data_ + "voices.mid"), 0));
    EXPECT_EQ(UndefinedVoice::existing(), nullptr);
    EXPECT_GT(eventCount(0), 0);
    EXPECT_NE(coretest::readFile(log).find("the multivoice 'No Such Voice' is not in the list of multivoices"),
              std::string::npos)
        << coretest::readFile(log);
}

} // namespace
