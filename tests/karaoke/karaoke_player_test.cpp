// The karaoke player window: playlist files and buttons, playlist play with the pause between songs, the pause
// over a drum loop, lyric tapping and its writing at the end of a song, item editing, full screen and the real
// karaoke files of the test data.

#include "playback/playback_test_support.h"

#include "core/MenuBar1.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "documents/SafeSave.h"
#include "karaoke/SeqKarText.h"
#include "karaoke/SeqKaraoke.h"
#include "platform/Dialogs.h"
#include "platform/Keyboard.h"
#include "platform/Picture.h"
#include "platform/System.h"
#include "sequencer/CKeyboardPoll.h"
#include "sequencer/computer_keys.h"
#include "shell/AppCommands.h"
#include "support/CutMidiFile.h"
#include "support/TestData.h"

#include <QAbstractEventDispatcher>
#include <QImage>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace playbacktest;

namespace {

struct SongEvent
{
    int32_t tick;
    int32_t status;
    std::string text;
    bool operator==(const SongEvent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SongEvent& e)
{
    return os << "{" << e.tick << ", " << e.status << ", \"" << e.text << "\"}";
}

// The song's text, lyric and chord events in time order.
std::vector<SongEvent> karaokeEvents()
{
    std::vector<SongEvent> out;
    int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    for (;;) {
        SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3);
        if (id <= 0) break;
        if (status != 1 && status != 5 && status != -2) continue;
        int32_t read = id;
        out.push_back({tick, status, GlobalStuff::GetEventValue1(0, read).toUtf8()});
    }
    return out;
}

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KaraokePlayerTest : public PlaybackTest
{
  protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        folder_ = useDataFolder("karaoke");
        GlobalStuff::KaraokeSongDelay = 0;
        GlobalStuff::KaraokeMode = 0;
        GlobalStuff::KaraokeLinefeedType = 0;
        GlobalStuff::KaraokeLyricsType = 0;
    }

    SeqKaraoke& window() { return SeqKaraoke::instance(); }

    // The window shown and in front, so that the end of a song is handled as in use.
    SeqKaraoke& inFront()
    {
        SeqKaraoke& k = window();
        k.Show();
        // The activation (which stops any play) is done before a play starts.
        waitFor(
            [&k] {
                return plat::Window::front() == &k &&
                       GlobalStuff::foreGroundWindow == zel::codeOf(zel::WindowCode::Karaoke);
            },
            60000);
        plat::DoEvents(20);
        EXPECT_EQ(plat::Window::front(), &k);
        return k;
    }

    // A song of `bars` bars at 600 bpm with a note on every beat, written as folder_ + name.
    std::string writeSong(const std::string& name, int bars)
    {
        SmfInit(0);
        SmfSetTempo(0, 600);
        for (int b = 1; b <= bars; ++b)
            for (int beat = 0; beat < 4; ++beat)
                add(barTick(b) + beat * 480, 0x90, 60, 100);
        const std::string path = folder_ + name;
        EXPECT_TRUE(GlobalStuff::SaveMidiFile(plat::FolderItem::FromPath(path), 0));
        SmfInit(0);
        return path;
    }

    void setRows(const std::vector<std::string>& names, int selected = 0)
    {
        CListBox& list = window().PlayList;
        list.DeleteAllRowsNoAction();
        for (const std::string& n : names) {
            list.AddRowNoAction(n);
            list.RowTag(list.ListCount() - 1, folder_);
        }
        list.AddRowNoAction(SeqKaraoke::PlaylistEndRow);
        list.SetListIndexNoAction(selected);
    }

    // A playlist that plays while the play thread waits for a wake-up goes no further.
    static bool playlistStalled(const CSequencerPlay& thread)
    {
        return GlobalStuff::bPlaylistPlaying && thread.State() == plat::Thread::Suspended;
    }

    // Where the playlist play stands, for a failure's message.
    std::string playState(const CSequencerPlay& thread)
    {
        return "passes " + std::to_string(thread.PlayPasses) + ", playlist " +
               std::to_string(GlobalStuff::bPlaylistPlaying) + ", display " +
               std::to_string(GlobalStuff::bSequencerPlaying) + ", engine " + std::to_string(IsPlaying()) +
               ", thread state " + std::to_string(thread.State()) + ", between songs " +
               std::to_string(window().BetweenSongs()) + ", row " + std::to_string(window().PlayList.ListIndex());
    }

    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < window().PlayList.ListCount(); ++i)
            out.push_back(window().PlayList.List(i));
        return out;
    }

    // Plays a long song so that the editor takes taps.
    void playLongSong()
    {
        SmfInit(0);
        SmfSetTempo(0, 60);
        add(barTick(200), 0x90, 60, 100);
        SmfPlay(0, 1, 0, 0, 0, 0, 0);
        ASSERT_EQ(IsPlaying(), 1);
    }

    void tapsFor(SeqKaraoke& k, int taps)
    {
        for (int i = 0; i < taps; ++i)
            EXPECT_TRUE(k.Editor_KeyDown("x"));
    }

    std::string folder_;
};

} // namespace

TEST_F(KaraokePlayerTest, PlaylistLinesGiveNameAndFolder)
{
    const std::string bare = "/data/MIDI files/";
    struct Case
    {
        const char* text;
        std::vector<std::pair<std::string, std::string>> rows;
    } cases[] = {
        {"Song.kar\n", {{"Song.kar", bare}}},
        {"/music/Song.kar", {{"Song.kar", "/music/"}}},
        {"/a/One.mid\r\n\r\n  \n/b/Two.kar\r/c/Three.mid\n",
         {{"One.mid", "/a/"}, {"Two.kar", "/b/"}, {"Three.mid", "/c/"}}},
        {"C:\\Music\\Song.kar", {{"Song.kar", ""}}},
        {"", {}},
        {"\n\n \t \n", {}},
        {"/music/Trailing.kar  \n", {{"Trailing.kar  ", "/music/"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& line : zel::karaoke::readPlaylistText(c.text, bare))
            got.emplace_back(line.name, line.folder);
        EXPECT_EQ(got, c.rows);
    }
}

TEST_F(KaraokePlayerTest, PlaylistRoundTripAndASafeSave)
{
    SeqKaraoke& k = window();
    setRows({"One.kar", "Two.mid", "Three.kar"});
    k.PlayList.RowTag(1, std::string("/other place/"));
    const std::string file = folder_ + "party.lst";
    ASSERT_TRUE(k.SavePlaylist(*plat::FolderItem::FromPath(file)));
    EXPECT_EQ(readWhole(file), folder_ + "One.kar\n/other place/Two.mid\n" + folder_ + "Three.kar\n");
    EXPECT_EQ(GlobalStuff::InitialPlaylist, file);
    ASSERT_TRUE(GlobalStuff::OpenedPlaylist.has_value());

    const std::vector<std::string> before = rows();
    setRows({});
    // Two of the songs are there; the one elsewhere is said once.
    std::ofstream(folder_ + "One.kar") << "x";
    std::ofstream(folder_ + "Three.kar") << "x";
    plat::DialogScript::expectMessage("OK");
    k.LoadPlaylist1(*plat::FolderItem::FromPath(file));
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    EXPECT_NE(plat::DialogScript::shown()[0].text.find("1 of the 3 files it names is not there"), std::string::npos);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(std::any_cast<std::string>(k.PlayList.RowTag(1)), "/other place/");
    EXPECT_EQ(k.PlayList.ListIndex(), 3) << "the end row stays selected";

    // A file that cannot be written leaves the old one, the initial and the open playlist as they were.
    setRows({});
    plat::DialogScript::expectMessage("OK");
    EXPECT_FALSE(k.SavePlaylist(*plat::FolderItem::FromPath(folder_ + "missing folder/x.lst")));
    EXPECT_EQ(GlobalStuff::InitialPlaylist, file);
    EXPECT_EQ(GlobalStuff::OpenedPlaylist->AbsolutePath(), file);
    // Only the end row: an empty file.
    ASSERT_TRUE(k.SavePlaylist(*plat::FolderItem::FromPath(file)));
    EXPECT_EQ(readWhole(file), "");
}

// A playlist file beyond a playlist's bound is refused with a message: the open playlist, its file, the
// initial playlist and its rows stay as they were, so Save Playlist writes what was open.
TEST_F(KaraokePlayerTest, ARefusedPlaylistLeavesTheOpenOneAndItsFile)
{
    SeqKaraoke& k = window();
    setRows({"One.kar", "Two.mid"});
    const std::string open = folder_ + "open.lst";
    ASSERT_TRUE(k.SavePlaylist(*plat::FolderItem::FromPath(open)));
    GlobalStuff::OpenedPlaylist = plat::FolderItem::FromPath(open);
    const std::string openBytes = readWhole(open);
    const std::vector<std::string> before = rows();

    const std::string big = folder_ + "big.lst";
    std::ofstream(big) << "Three.kar\n";
    std::filesystem::resize_file(big, std::uintmax_t(zel::docs::kMaxPlaylistBytes + 1)); // sparse
    for (const bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "inserted" : "opened");
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        if (insert)
            EXPECT_FALSE(k.LoadPlaylist1(*plat::FolderItem::FromPath(big)));
        else
            k.LoadPlaylist(*plat::FolderItem::FromPath(big));
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "The playlist " + big + " is too large (" +
                                     zel::docs::byteCountText(zel::docs::kMaxPlaylistBytes + 1) +
                                     "; a playlist holds at most " +
                                     zel::docs::byteCountText(zel::docs::kMaxPlaylistBytes) + "). It was not opened.");
        EXPECT_EQ(rows(), before);
        ASSERT_TRUE(GlobalStuff::OpenedPlaylist.has_value());
        EXPECT_EQ(GlobalStuff::OpenedPlaylist->AbsolutePath(), open);
        EXPECT_EQ(GlobalStuff::InitialPlaylist, open);
    }
    ASSERT_TRUE(k.SavePlaylist(*GlobalStuff::OpenedPlaylist));
    EXPECT_EQ(readWhole(open), openBytes);
}

TEST_F(KaraokePlayerTest, APlaylistReadWithNoRowSelectedGoesBeforeTheEndRow)
{
    SeqKaraoke& k = window();
    const std::string end = SeqKaraoke::PlaylistEndRow;
    const std::string file = folder_ + "more.lst";
    setRows({"C.kar", "D.kar"});
    ASSERT_TRUE(k.SavePlaylist(*plat::FolderItem::FromPath(file)));
    std::ofstream(folder_ + "C.kar") << "x";
    std::ofstream(folder_ + "D.kar") << "x";

    setRows({"A.mid", "B.mid"});
    k.PlayList.SetListIndexNoAction(-1);
    k.LoadPlaylist1(*plat::FolderItem::FromPath(file));
    EXPECT_EQ(rows(), (std::vector<std::string>{"A.mid", "B.mid", "C.kar", "D.kar", end}));
    EXPECT_EQ(std::any_cast<std::string>(k.PlayList.RowTag(3)), folder_);

    // Saved again, the list holds its four songs and no separator line.
    ASSERT_TRUE(k.SavePlaylist(*plat::FolderItem::FromPath(file)));
    EXPECT_EQ(readWhole(file), folder_ + "A.mid\n" + folder_ + "B.mid\n" + folder_ + "C.kar\n" + folder_ + "D.kar\n");
}

TEST_F(KaraokePlayerTest, PlaylistButtonsKeepTheEndRowLast)
{
    SeqKaraoke& k = window();
    const std::string end = SeqKaraoke::PlaylistEndRow;
    k.ListFiles.DeleteAllRowsNoAction();
    k.ListFiles.AddRowNoAction("      Song.kar");
    k.ListFiles.RowTag(0, folder_);
    k.ListFiles.AddRowNoAction("      >> Sub");
    k.ListFiles.AddRowNoAction("      New.mid");
    k.ListFiles.RowTag(2, folder_);

    setRows({"A.mid", "B.mid"});
    k.PlayList.SetListIndexNoAction(-1);
    k.ListFiles.SetListIndexNoAction(0);
    k.btnAdd.Push(); // no playlist row selected: appended before the end row
    EXPECT_EQ(rows(), (std::vector<std::string>{"A.mid", "B.mid", "Song.kar", end}));
    EXPECT_EQ(std::any_cast<std::string>(k.PlayList.RowTag(2)), folder_);

    k.PlayList.SetListIndexNoAction(1);
    k.ListFiles.SetListIndexNoAction(2);
    k.btnAdd.Push();
    EXPECT_EQ(rows(), (std::vector<std::string>{"A.mid", "New.mid", "B.mid", "Song.kar", end}));
    k.ListFiles.SetListIndexNoAction(1);
    k.btnAdd.Push(); // a folder row adds nothing
    EXPECT_EQ(k.PlayList.ListCount(), 5);

    struct Step
    {
        plat::PushButton* button;
        int selected;
        std::vector<std::string> rows;
        int selectedAfter;
    } steps[] = {
        {&k.btnUp, 0, {"A.mid", "New.mid", "B.mid", "Song.kar", end}, 0},
        {&k.btnUp, 2, {"A.mid", "B.mid", "New.mid", "Song.kar", end}, 1},
        {&k.btnDown, 3, {"A.mid", "B.mid", "New.mid", "Song.kar", end}, 3},
        {&k.btnDown, 0, {"B.mid", "A.mid", "New.mid", "Song.kar", end}, 1},
        {&k.btnUp, 4, {"B.mid", "A.mid", "New.mid", "Song.kar", end}, 4},
        {&k.btnRemove, 4, {"B.mid", "A.mid", "New.mid", "Song.kar", end}, 4},
        {&k.btnRemove, 3, {"B.mid", "A.mid", "New.mid", end}, 3},
        {&k.btnRemove, 0, {"A.mid", "New.mid", end}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button->Caption() + " at " + std::to_string(s.selected));
        k.PlayList.SetListIndexNoAction(s.selected);
        s.button->Push();
        EXPECT_EQ(rows(), s.rows);
        EXPECT_EQ(k.PlayList.ListIndex(), s.selectedAfter);
    }
}

TEST_F(KaraokePlayerTest, PauseLoopsTheBarWithTheDrumsAndResumeUnmutes)
{
    SeqKaraoke& k = window();
    for (bool drumloop : {true, false}) {
        SCOPED_TRACE(drumloop ? "drum loop" : "silent loop");
        GlobalStuff::bPauseDrumloop = drumloop;
        playLongSong();
        GlobalStuff::playbar = 3;
        const int32_t before = TestCaptureCount();
        k.btnPause.Push();
        EXPECT_EQ(k.btnPause.Caption(), "Resume");
        EXPECT_TRUE(GlobalStuff::bPaused);
        EXPECT_EQ(IsPlaying(), 1) << "the kept bar loops";
        std::vector<Bytes> expected;
        for (uint8_t c = 0; c < 16; ++c) {
            if (c == 9 && drumloop) continue;
            expected.push_back({uint8_t(0xB0 + c), 123, 0});
            expected.push_back({uint8_t(0xB0 + c), 120, 0});
            expected.push_back({uint8_t(0xE0 + c), 0, 64});
        }
        std::vector<Bytes> sent;
        for (const Bytes& b : captured(before))
            if (b.size() == 3 && ((b[0] & 0xF0) == 0xE0 || ((b[0] & 0xF0) == 0xB0 && (b[1] == 123 || b[1] == 120))))
                sent.push_back(b);
        EXPECT_EQ(sent, expected);

        k.btnPause.Push();
        EXPECT_EQ(k.btnPause.Caption(), "Pause");
        EXPECT_FALSE(GlobalStuff::bPaused);
        EXPECT_EQ(IsPlaying(), 1);
        GlobalStuff::StopPlayingAndWait();
    }
    // Pause while nothing plays changes nothing.
    k.btnPause.Push();
    EXPECT_EQ(k.btnPause.Caption(), "Pause");
    EXPECT_FALSE(GlobalStuff::bPaused);
}

TEST_F(KaraokePlayerTest, TapsTakeTheNextUnitOfTheMode)
{
    const std::string cr(1, char(13));
    struct Case
    {
        int mode;
        std::string text;
        int caret;
        std::vector<std::string> texts;  // what each tap records (Text, or Chord in mode 2)
        std::vector<std::string> chords; // mode 3: the chord attached to each
    } cases[] = {
        {0, "Hel-lo my" + cr + "friend", 0, {"Hel", "lo ", "my" + cr, "friend"}, {}},
        {1, "one two" + cr + "three four", 0, {"one two" + cr, "three four"}, {}},
        {2, "C Am" + cr + "G7", 0, {"C ", "Am" + cr, "G7"}, {}},
        {4, "ab c", 0, {"a", "b ", "c"}, {}},
        {3,
         "C     G" + cr + "Hello world" + cr + "Am" + cr + "friend",
         8,
         {"Hello ", "world" + cr, "friend"},
         {"C", "G", "Am"}},
        {0, "word-", 0, {"word"}, {}},
    };
    SeqKaraoke& k = window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GlobalStuff::KaraokeMode = c.mode;
        k.PlayPassStarting();
        k.Editor.Text(c.text);
        k.Editor.SelStart(c.caret);
        playLongSong();
        tapsFor(k, int(c.texts.size()) + 1); // the last tap finds nothing left
        ASSERT_EQ(k.RecordedKaraokeCount, int(c.texts.size()));
        for (size_t i = 0; i < c.texts.size(); ++i) {
            const CKaraokeText& item = *k.RecordedKaraoke[i];
            EXPECT_EQ(c.mode == 2 ? item.Chord : item.Text, c.texts[i]) << i;
            if (c.mode == 3) {
                EXPECT_EQ(item.Chord, c.chords[i]) << i;
            }
            if (i > 0) {
                EXPECT_GE(item.Ticks, k.RecordedKaraoke[i - 1]->Ticks);
            }
        }
        EXPECT_EQ(k.Editor.SelStart(), k.Editor.Length()) << "the caret ends at the end";
        EXPECT_EQ(k.Editor.Text(), c.text) << "a tap never changes the text";
        StopPlaying();
    }
    // Stopped, the editor types as usual.
    EXPECT_FALSE(k.Editor_KeyDown("x"));
}

TEST_F(KaraokePlayerTest, TheTapAfterTenThousandIsRefusedCleanly)
{
    SeqKaraoke& k = window();
    const std::string log = openLog();
    k.PlayPassStarting();
    k.Editor.Text("one two three");
    k.Editor.SelStart(0);
    playLongSong();
    k.RecordedKaraokeCount = SeqKaraoke::RecordedSlots - 1;
    EXPECT_TRUE(k.Editor_KeyDown("x"));
    EXPECT_EQ(k.RecordedKaraokeCount, 10000);
    EXPECT_EQ(k.RecordedKaraoke[9999]->Text, "one ");
    const int selStart = k.Editor.SelStart();
    EXPECT_TRUE(k.Editor_KeyDown("x")) << "the key is taken, not typed over the selection";
    EXPECT_TRUE(k.Editor_KeyDown("y"));
    EXPECT_EQ(k.RecordedKaraokeCount, 10000);
    EXPECT_EQ(k.Editor.SelStart(), selStart);
    EXPECT_EQ(k.Editor.Text(), "one two three");
    EXPECT_NE(coretest::readFile(log).find("10000 taps are recorded"), std::string::npos);
    StopPlaying();
}

TEST_F(KaraokePlayerTest, TheEndOfASongWritesTheTapsWithLineEndMarks)
{
    const std::string cr(1, char(13));
    struct Item
    {
        int32_t ticks;
        std::string text;
        std::string chord;
    };
    struct Case
    {
        int mode;
        int linefeed;
        bool rightToLeft;
        std::vector<Item> items;
        std::vector<SongEvent> events;
    } cases[] = {
        {0,
         0,
         false,
         {{10, "Hel", ""}, {20, "lo " + cr, ""}, {30, "world" + cr + cr, ""}},
         {{10, 5, "Hel"}, {20, 5, "lo"}, {20, 5, cr}, {30, 5, "world"}, {30, 5, cr}, {30, 5, cr}}},
        {0,
         1,
         false,
         {{10, "Hel", ""}, {20, "lo " + cr, ""}, {30, "world" + cr + cr, ""}},
         {{10, 5, "Hel"}, {20, 5, "lo"}, {30, 5, "/world"}, {30, 5, "/"}}},
        {0, 3, false, {{10, "a" + cr, ""}, {20, "/b", ""}}, {{10, 5, "a"}, {20, 5, "/b"}}},
        {0, 2, true, {{10, "word  ", ""}}, {{10, 5, " word "}}},
        {3, 4, false, {{10, "word" + cr + cr, "Am"}}, {{10, 5, "word"}, {10, 5, "\\"}, {10, -2, "Am"}}},
        {2, 0, false, {{10, "", "C "}, {20, "", "nonsense"}, {30, "", ""}}, {{10, -2, "C"}}},
    };
    SeqKaraoke& k = inFront();
    k.bPlayList = false;
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " coding " + std::to_string(c.linefeed));
        SmfInit(0);
        GlobalStuff::KaraokeMode = c.mode;
        GlobalStuff::KaraokeLinefeedType = c.linefeed;
        GlobalStuff::bRightToLeft = c.rightToLeft;
        k.PlayPassStarting();
        for (const Item& it : c.items) {
            auto& slot = k.RecordedKaraoke[size_t(k.RecordedKaraokeCount++)];
            slot = std::make_unique<CKaraokeText>();
            slot->Ticks = it.ticks;
            slot->Text = it.text;
            slot->Chord = it.chord;
        }
        k.KaraokeFinish();
        EXPECT_EQ(karaokeEvents(), c.events);
        // One undo step takes the whole recording back.
        SmfUndo(0);
        EXPECT_TRUE(karaokeEvents().empty());
    }
    GlobalStuff::bRightToLeft = false;
    // In the playlist layout the taps are never written.
    SmfInit(0);
    k.bPlayList = true;
    k.RecordedKaraoke[0] = std::make_unique<CKaraokeText>();
    k.RecordedKaraoke[0]->Text = "la";
    k.RecordedKaraokeCount = 1;
    k.KaraokeFinish();
    EXPECT_TRUE(karaokeEvents().empty());
}

TEST_F(KaraokePlayerTest, APlaylistPlaysThroughAndAStopInThePauseBetweenSongsCancelsTheNext)
{
    CSequencerPlay& thread = startThread();
    const std::string logFile = openLog();
    writeSong("one.mid", 1);
    writeSong("two.mid", 1);
    writeSong("three.mid", 1);
    SeqKaraoke& k = inFront();
    k.bPlayList = true;
    setRows({"one.mid", "two.mid", "three.mid"});
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.btnPlayList.Push();
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying && !GlobalStuff::bPlaylistPlaying; },
                        [&] { return playlistStalled(thread); }, 60000))
        << playState(thread) << "\n"
        << coretest::readFile(logFile);
    EXPECT_EQ(thread.PlayPasses, 3) << coretest::readFile(logFile);
    EXPECT_EQ(k.PlayList.ListIndex(), 3) << "the end row is selected after the last song";
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), folder_ + "three.mid");
    EXPECT_EQ(k.btnPlayList.Caption(), "Play");

    // A pause of 30 s between songs, stopped during the pause: the next song never starts.
    GlobalStuff::KaraokeSongDelay = 30;
    k.PlayList.SetListIndexNoAction(0);
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.btnPlayList.Push();
    // The pause cannot come once the playlist has ended, stalled or gone past the first song.
    ASSERT_TRUE(waitFor(
        [&] { return thread.PlayPasses == 4 && k.BetweenSongs(); },
        [&] { return thread.PlayPasses > 4 || !GlobalStuff::bPlaylistPlaying || playlistStalled(thread); }, 60000))
        << playState(thread) << "\n"
        << coretest::readFile(logFile);
    EXPECT_TRUE(GlobalStuff::bPlaylistPlaying) << "in the pause between songs";
    k.btnPlay.Push();
    EXPECT_FALSE(GlobalStuff::bPlaylistPlaying);
    // A fifth pass is the next song, which the stop was to cancel.
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying; }, [&] { return thread.PlayPasses > 4; }, 60000))
        << playState(thread);
    EXPECT_EQ(thread.PlayPasses, 4);
    EXPECT_EQ(k.PlayList.ListIndex(), 0);
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), folder_ + "one.mid");
    EXPECT_NE(IsPlaying(), 1);
}

TEST_F(KaraokePlayerTest, RowsThatAreNoSongNeverBecomeTheSongsFile)
{
    CSequencerPlay& thread = startThread();
    const std::string song = writeSong("one.mid", 1);
    std::ofstream(folder_ + "words.mid") << "these are words, not music\n";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(folder_ + "red.png")));
    SeqKaraoke& k = inFront();
    k.bPlayList = true;
    GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(song);

    // Not a MIDI file: skipped, the song's file stays.
    setRows({"words.mid"});
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.btnPlayList.Push();
    ASSERT_TRUE(waitFor([&] { return thread.PlayPasses >= 1 && !GlobalStuff::bSequencerPlaying; },
                        [&] { return playlistStalled(thread); }, 60000))
        << playState(thread);
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), song);

    // A picture row shows the picture, also after the end of the playlist.
    setRows({"red.png"});
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.btnPlayList.Push();
    ASSERT_TRUE(waitFor([&] { return thread.PlayPasses >= 2 && !GlobalStuff::bSequencerPlaying; },
                        [&] { return playlistStalled(thread); }, 60000))
        << playState(thread);
    ASSERT_NE(GlobalStuff::KaraokePicture, nullptr);
    EXPECT_EQ(GlobalStuff::KaraokePicture->Width(), 8);
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), song);
}

TEST_F(KaraokePlayerTest, YesWithACancelledSaveKeepsTheChangedSong)
{
    writeSong("one.mid", 1);
    SeqKaraoke& k = window();
    setRows({"one.mid"});
    add(0, 0x90, 70, 100);
    SmfSetDirty(0);
    GlobalStuff::OpenedMidiFile.reset();
    GlobalStuff::bPlaylistPlaying = true;
    plat::DialogScript::expectMessage("Yes");
    plat::DialogScript::expectCancel();
    k.StartPlaylistFile();
    EXPECT_EQ(SmfIsDirty(0), 1);
    EXPECT_FALSE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_NE(IsPlaying(), 1);
    EXPECT_FALSE(GlobalStuff::bPlaylistPlaying);
    EXPECT_EQ(k.btnPlayList.Caption(), "Play");
}

TEST_F(KaraokePlayerTest, FullScreenShowsTheDisplayAloneAndComesBack)
{
    SeqKaraoke& k = inFront();
    for (bool playlist : {false, true}) {
        SCOPED_TRACE(playlist ? "playlist layout" : "editor layout");
        k.bPlayList = playlist;
        k.Selected();
        k.btnFullScreen.Push();
        EXPECT_TRUE(k.bFullscreen);
        EXPECT_EQ(k.Karaoke.Top(), 0);
        for (plat::Control* c : std::initializer_list<plat::Control*>{&k.Editor, &k.CanvasEditor, &k.ListFiles,
                                                                      &k.PlayList, &k.CanvasPlayList, &k.YScrollBar})
            EXPECT_FALSE(c->Visible()) << c->Name();
        EXPECT_EQ(k.Karaoke.Width(), k.Width());
        EXPECT_EQ(k.MenuBar(), nullptr);
        // A click on the window leaves full screen.
        k.Event_MouseDown(10, 10);
        EXPECT_FALSE(k.bFullscreen);
        EXPECT_EQ(k.Karaoke.Top(), 122);
        EXPECT_TRUE(k.YScrollBar.Visible());
        EXPECT_EQ(k.Editor.Visible(), !playlist);
        EXPECT_EQ(k.PlayList.Visible(), playlist);
        EXPECT_EQ(k.Width(), GlobalStuff::SeqKaraokeWidth);
        EXPECT_EQ(k.Karaoke.Width(), k.Width() - k.YScrollBar.Width());
        EXPECT_NE(k.MenuBar(), nullptr);
    }
}

TEST_F(KaraokePlayerTest, TheLayoutFollowsTheWindowSize)
{
    SeqKaraoke& k = inFront();
    k.SetBounds(k.Left(), k.Top(), 600, 400);
    k.SetSize();
    EXPECT_EQ(k.Karaoke.Width(), 584);
    EXPECT_EQ(k.Karaoke.Height(), 278);
    EXPECT_EQ(k.YScrollBar.Left(), 584);
    EXPECT_EQ(k.Editor.Width(), 291);
    EXPECT_EQ(k.ListFiles.Width(), 194);
    EXPECT_EQ(k.CanvasPlayList.Left(), 194);
    EXPECT_EQ(k.PlayList.Left(), 406);
    EXPECT_EQ(k.PlayList.Width(), 194);
    EXPECT_EQ(k.btnPlayList.Left(), 205);
}

TEST_F(KaraokePlayerTest, AttachedChordsAreNeitherLeftEmptyNorDoubled)
{
    SeqKaraoke& k = inFront();
    k.bPlayList = false;
    GlobalStuff::KaraokeMode = 0;
    SmfInit(0);
    const int32_t lyric = SmfAddEventNoPointer(0, 480, 5, 0, 0, 0, "la");
    k.Karaoke.InitKaraokeText(true, false);
    ASSERT_GE(k.Karaoke.TextCount, 1);
    const auto chordCount = [] {
        int n = 0;
        for (const SongEvent& e : karaokeEvents())
            n += e.status == -2 ? 1 : 0;
        return n;
    };
    const auto attach = [&k](const std::function<void(SeqKarText&)>& answer) {
        k.Karaoke.PointedKaraokeText = 0;
        k.Karaoke.InChordArea = false;
        QTimer::singleShot(0, [answer] {
            SeqKarText* d = SeqKarText::existing();
            ASSERT_NE(d, nullptr);
            answer(*d);
        });
        k.Karaoke_ContextualMenuAction("Attach Chord");
    };
    // The close box after Attach Chord leaves no empty chord.
    attach([](SeqKarText& d) { d.Close(); });
    EXPECT_EQ(chordCount(), 0);
    // OK with a chord adds one; a second Attach Chord edits that one instead of adding another.
    attach([](SeqKarText& d) {
        EXPECT_EQ(d.Title(), "Chord");
        d.EditField1.Text("Am");
        d.btnOK.Push();
    });
    ASSERT_EQ(chordCount(), 1);
    attach([](SeqKarText& d) {
        EXPECT_EQ(d.EditField1.Text(), "Am");
        d.EditField1.Text("G");
        d.btnOK.Push();
    });
    ASSERT_EQ(karaokeEvents(), (std::vector<SongEvent>{{480, 5, "la"}, {480, -2, "G"}}));

    // The dialog edits the item it was opened on, also when the display is rebuilt meanwhile.
    SmfAddEventNoPointer(0, 0, 5, 0, 0, 0, "first");
    k.Karaoke.PointedKaraokeText = 0;
    k.Karaoke.InitKaraokeText(true, false); // item 0 is "first" now
    int item = -1;
    for (int i = 0; i < k.Karaoke.TextCount; ++i)
        if (k.Karaoke.KaraokeText[size_t(i)]->TextEventId == lyric) item = i;
    ASSERT_GE(item, 0);
    k.Karaoke.PointedKaraokeText = item;
    k.Karaoke.InChordArea = false;
    QTimer::singleShot(0, [&k] {
        SeqKarText* d = SeqKarText::existing();
        ASSERT_NE(d, nullptr);
        SmfInit(100); // anything that rebuilds the display while the dialog is open
        k.Karaoke.InitKaraokeText(true, false);
        d->EditField1.Text("lo");
        d->btnOK.Push();
    });
    k.Karaoke_ContextualMenuAction("Edit");
    EXPECT_EQ(karaokeEvents(), (std::vector<SongEvent>{{0, 5, "first"}, {480, 5, "lo"}, {480, -2, "G"}}));
}

TEST_F(KaraokePlayerTest, TheKaraokeFilesOfTheTestDataShowTheirLyrics)
{
    const std::string folder = std::string(ZEL_TESTDATA_DIR) + "/midi/";
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "the test data " << folder << " is missing";
    int files = 0;
    SeqKaraoke& k = inFront();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".kar") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(entry.path().string()), 0));
        for (int mode : {0, 1, 4}) {
            GlobalStuff::KaraokeMode = mode;
            k.Karaoke.InitKaraokeText(true, true);
            int withText = 0;
            for (int i = 0; i < k.Karaoke.TextCount; ++i)
                withText += k.Karaoke.KaraokeText[size_t(i)]->Text.empty() ? 0 : 1;
            EXPECT_GT(withText, 10) << "mode " << mode;
        }
    }
    EXPECT_GT(files, 0);
}

TEST_F(KaraokePlayerTest, TheFileBrowserListsNavigatesAndActivates)
{
    namespace fs = std::filesystem;
    const std::string root = folder_ + "browse/";
    fs::create_directories(root + "Zeta");
    fs::create_directories(root + "alpha/inner");
    fs::create_directories(root + "song.mid"); // a folder named like a song is a folder
    writeSong("browse/alpha/a1.mid", 1);
    writeSong("browse/alpha/a2.KAR", 1);
    std::ofstream(root + "alpha/notes.txt") << "x";
    writeSong("browse/one.kar", 1);
    std::ofstream(root + ".hidden.mid") << "x";
    std::ofstream(root + "x.mid") << "x"; // five characters: a song
    std::ofstream(root + "a.mi") << "x";  // fewer than five characters: no extension
    std::ofstream(root + "cover.jpeg") << "x";
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(root + "back.png")));
    std::ofstream(root + "party.lst") << root << "one.kar\n";

    SeqKaraoke& k = inFront();
    GlobalStuff::InitialMidiFolder = root;
    GlobalStuff::ListFilesFolder = root;
    k.DisplayListFiles();
    std::vector<std::string> listed;
    for (int i = 0; i < k.ListFiles.ListCount(); ++i)
        listed.push_back(k.ListFiles.List(i));
    // Header: devices, the ancestors from the root, the folder itself; then sorted folders, then files.
    ASSERT_GE(listed.size(), 3u);
    EXPECT_EQ(listed[0], "<< Devices");
    const std::size_t n = listed.size();
    int current = -1;
    for (int i = 0; i < int(n); ++i)
        if (listed[size_t(i)].find("<< browse >>") != std::string::npos) current = i;
    ASSERT_GT(current, 0);
    EXPECT_EQ(k.ListFiles.ListIndex(), current);
    EXPECT_EQ(listed[size_t(current)], std::string(size_t(3 * current), ' ') + "<< browse >>");
    const std::string indent(size_t(3 * (current + 1)), ' ');
    const std::vector<std::string> contents(listed.begin() + current + 1, listed.end());
    EXPECT_EQ(contents, (std::vector<std::string>{indent + ">> alpha", indent + ">> song.mid", indent + ">> Zeta",
                                                  indent + "back.png", indent + "one.kar", indent + "party.lst",
                                                  indent + "x.mid"}))
        << "folders sorted, then files in the folder's order";
    EXPECT_EQ(std::any_cast<std::string>(k.ListFiles.RowTag(int(n) - 1)), root);
    EXPECT_EQ(k.Title(), "Sequencer Karaoke View - Untitled") << "the old title is back after the listing";

    // A click on a sub-folder row opens it; a second change within 500 ms is put back.
    const int alphaRow = current + 1;
    k.ListfilesClickTime = ClockGetTimeX() - 1000;
    k.ListFiles.ListIndex(alphaRow);
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, root + "alpha/");
    EXPECT_EQ(GlobalStuff::ListFilesFolder, root + "alpha/");
    const int alphaCurrent = k.ListFiles.ListIndex();
    EXPECT_NE(k.ListFiles.List(alphaCurrent).find("<< alpha >>"), std::string::npos);
    k.ListFiles.ListIndex(alphaCurrent - 1);
    EXPECT_EQ(k.ListFiles.ListIndex(), alphaCurrent) << "put back within 500 ms";
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, root + "alpha/");

    // A double click on the current folder's row adds its songs (not its sub-folders' or other files).
    setRows({"keep.mid"}, 1);
    k.ListFilesDoubleClickAction();
    EXPECT_EQ(rows(), (std::vector<std::string>{"keep.mid", "a1.mid", "a2.KAR", SeqKaraoke::PlaylistEndRow}));
    EXPECT_EQ(std::any_cast<std::string>(k.PlayList.RowTag(1)), root + "alpha/");

    // The ancestor row just above goes one level up.
    k.ListfilesClickTime = ClockGetTimeX() - 1000;
    k.ListFiles.ListIndex(alphaCurrent - 1);
    EXPECT_EQ(GlobalStuff::InitialMidiFolder, root);

    // A picture row becomes the background without touching playback; a playlist row replaces the playlist.
    const auto rowOf = [&k](const std::string& name) {
        for (int i = 0; i < k.ListFiles.ListCount(); ++i)
            if (k.ListFiles.List(i).find(name) != std::string::npos) return i;
        return -1;
    };
    const auto choose = [&k, &rowOf](const std::string& name) {
        k.ListfilesClickTime = ClockGetTimeX() - 1000; // no change within 500 ms of the last
        k.ListFiles.SetListIndexNoAction(rowOf(name));
        ASSERT_EQ(k.ListFiles.ListIndex(), rowOf(name));
    };
    choose("back.png");
    k.ListFilesDoubleClickAction();
    ASSERT_NE(GlobalStuff::KaraokePicture, nullptr);
    EXPECT_EQ(GlobalStuff::KaraokePicture->Width(), 4);
    choose("party.lst");
    k.ListFilesDoubleClickAction();
    EXPECT_EQ(rows(), (std::vector<std::string>{"one.kar", SeqKaraoke::PlaylistEndRow}));
    EXPECT_TRUE(k.bPlayList);
    ASSERT_TRUE(GlobalStuff::OpenedPlaylist.has_value());
    EXPECT_EQ(GlobalStuff::OpenedPlaylist->AbsolutePath(), root + "party.lst");

    // A song row plays at once.
    startThread();
    choose("one.kar");
    k.ListFilesDoubleClickAction();
    EXPECT_EQ(IsPlaying(), 1);
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), root + "one.kar");
    EXPECT_EQ(k.btnPlayList.Caption(), "Stop");
    GlobalStuff::StopPlayingAndWait();
}

// A karaoke song cut short inside its last track, chosen in the file browser: it plays what it holds, and the
// user is told once where it was cut, by a message that holds up nothing.
TEST_F(KaraokePlayerTest, ASongCutShortPlaysWhatItHoldsAndSaysWhereItWasCut)
{
    ZEL_TESTDATA_OR_SKIP(real, "midi/twinkle.kar");
    const std::optional<zeltest::CutMidiFile> cut = zeltest::cutInsideLastTrack(readWhole(real));
    ASSERT_TRUE(cut.has_value());
    const std::string song = folder_ + "twinkle.kar";
    std::ofstream(song, std::ios::binary) << cut->bytes;
    SeqKaraoke& k = inFront();
    GlobalStuff::InitialMidiFolder = folder_;
    GlobalStuff::ListFilesFolder = folder_;
    k.DisplayListFiles();
    int row = -1;
    for (int i = 0; i < k.ListFiles.ListCount(); ++i)
        if (k.ListFiles.List(i).find("twinkle.kar") != std::string::npos) row = i;
    ASSERT_GE(row, 0);
    k.ListFiles.SetListIndexNoAction(row);
    startThread();
    plat::DialogScript::reset();
    k.ListFilesDoubleClickAction();
    EXPECT_EQ(IsPlaying(), 1) << "the song plays at once";
    ASSERT_TRUE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), song);
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    const std::string bar = std::to_string(SmfTicksToBars(0, int32_t(cut->lastTick)));
    EXPECT_NE(shown[0].text.find("cut short"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("track " + std::to_string(cut->track) + ","), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("kept up to bar " + bar + ";"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find(song), std::string::npos) << shown[0].text;
    GlobalStuff::StopPlayingAndWait();
    EXPECT_EQ(plat::DialogScript::shown().size(), 1u) << "told once";
}

TEST_F(KaraokePlayerTest, LyricsTappedDuringAPlayAreInTheSongWhenItStops)
{
    startThread();
    SeqKaraoke& k = inFront();
    k.bPlayList = false;
    k.Selected();
    GlobalStuff::KaraokeMode = 0;
    k.PopMode.ListIndex(0);
    SmfInit(0);
    SmfSetTempo(0, 120);
    for (int b = 1; b <= 20; ++b)
        add(barTick(b), 0x90, 60, 100);
    k.Editor.Text("Twin-kle twin-kle");
    k.Editor.SelStart(0);
    k.txtFrom.Text("1");
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.btnPlay.Push();
    ASSERT_EQ(IsPlaying(), 1);
    ASSERT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_EQ(k.btnPlay.Caption(), "Stop");
    for (int i = 0; i < 4; ++i) {
        const int32_t tick = int32_t(GetSeqPlayTime() / 1000);
        ASSERT_TRUE(waitFor([tick] { return GetSeqPlayTime() / 1000 > tick + 10; }, 60000));
        EXPECT_TRUE(k.Editor_KeyDown("x"));
    }
    ASSERT_EQ(k.RecordedKaraokeCount, 4);
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.btnPlay.Push(); // stop: the end of the play writes the taps
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying; }, 60000));
    std::vector<std::string> lyrics;
    for (const SongEvent& e : karaokeEvents())
        if (e.status == 5) lyrics.push_back(e.text);
    EXPECT_EQ(lyrics, (std::vector<std::string>{"Twin", "kle ", "twin", "kle"}));
    EXPECT_EQ(k.btnPlay.Caption(), "Play");
    // The display shows them now.
    EXPECT_EQ(k.Karaoke.TextCount, 4);
}

TEST_F(KaraokePlayerTest, TheStartBarFieldAndThePlaylistKeys)
{
    SeqKaraoke& k = inFront();
    k.bPlayList = false;
    k.Selected();
    k.txtFrom.Text("12");
    k.txtFrom_GotFocus();
    EXPECT_TRUE(k.SpinWheel1.Visible());
    EXPECT_EQ(k.SpinWheel1.Left(), k.txtFrom.Left() + k.txtFrom.Width());
    EXPECT_EQ(k.txtFrom.SelLength(), 2);
    EXPECT_TRUE(k.txtFrom_KeyDown(std::string(1, char(13)))) << "Return adds no line";
    EXPECT_FALSE(k.txtFrom_KeyDown("7"));
    k.txtFrom_LostFocus();
    EXPECT_FALSE(k.SpinWheel1.Visible());
    EXPECT_EQ(k.txtFrom.SelLength(), 0);

    // In the playlist layout the keyboard poller presses Full screen for F, once per press; other keys and the
    // editor layout press nothing.
    k.bPlayList = true;
    k.Selected();
    ASSERT_EQ(zel::keyPollTarget(9), &k.KeyPollTarget);
    ASSERT_EQ(GlobalStuff::foreGroundWindow, zel::codeOf(zel::WindowCode::Karaoke));
    CKeyboardPoll poll;
    auto pressed = [&poll](int32_t code) {
        computerkeys::press(code);
        poll.Pass();
        computerkeys::release(code);
        poll.Pass();
    };
    pressed(plat::Keyboard::FKeyCode);
    EXPECT_TRUE(k.bFullscreen);
    pressed(plat::Keyboard::FKeyCode);
    EXPECT_FALSE(k.bFullscreen);
    pressed(plat::Keyboard::IKeyCode);
    k.bPlayList = false;
    pressed(plat::Keyboard::FKeyCode);
    EXPECT_FALSE(k.bFullscreen);
    EXPECT_FALSE(k.PlayList.KeyDown) << "typed keys are not read twice";
}

namespace {

// A stop that another command makes (a change of view, a resize, a stop from anywhere) ends the pause first:
// the play thread stops following at once, no channel stays muted and the button reads "Pause" again.
TEST_F(KaraokePlayerTest, AStopFromAnyCommandEndsThePauseFirst)
{
    startThread();
    const std::string logFile = openLog();
    SeqKaraoke& k = inFront();
    struct Stop
    {
        const char* name;
        std::function<void()> run;
    };
    const Stop stops[] = {
        {"view switch", [] { GlobalStuff::SetWindow(zel::WindowCode::Karaoke); }},
        {"stop and wait", [] { GlobalStuff::StopPlayingAndWait(); }},
        {"user resize", [&k] { userResize(k.widget()->window(), 30, 0); }},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        GlobalStuff::bPauseDrumloop = false;
        playLongSong();
        zel::playback::wakeSequencerPlay();
        ASSERT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying; }, 60000));
        GlobalStuff::playbar = 2;
        k.btnPause.Push();
        ASSERT_TRUE(GlobalStuff::bPaused);
        ASSERT_EQ(GetChannelMute(0), 1);
        stop.run();
        EXPECT_FALSE(GlobalStuff::bPaused);
        EXPECT_NE(IsPlaying(), 1);
        EXPECT_FALSE(GlobalStuff::bSequencerPlaying) << "the thread ended its following before the stop returned";
        for (int32_t c = 0; c < 16; ++c)
            EXPECT_EQ(GetChannelMute(c), 0) << c;
        EXPECT_EQ(k.btnPause.Caption(), "Pause");
    }
    GlobalStuff::LogFile.reset();
    EXPECT_EQ(coretest::readFile(logFile).find("did not end in time"), std::string::npos);
}

// In full screen the display covers the window: a click on it, or Escape, brings the window back, and a double
// click neither ends the playlist nor starts another song.
TEST_F(KaraokePlayerTest, AClickOrEscapeLeavesFullScreenAndTheSongPlaysOn)
{
    SeqKaraoke& k = inFront();
    k.bPlayList = true;
    k.Selected();
    setRows({"one.mid", "two.mid"});
    QWidget* display = k.Karaoke.widget();
    const QPoint centre(k.Width() / 2, k.Height() / 2);
    // The list's first row under the pointer, clicked once before: a double click there would play it.
    auto* table = static_cast<QTableWidget*>(k.PlayList.widget());
    const QPoint row = table->visualItemRect(table->item(0, 0)).center();
    sendClick(table->viewport(), row);
    int doubleClicks = 0;
    k.PlayList.DoubleClick = [&doubleClicks] { ++doubleClicks; };
    struct Way
    {
        const char* name;
        std::function<void()> run;
    };
    const Way ways[] = {
        {"click", [&] { sendClick(display, display->mapFrom(k.widget(), centre), false); }},
        {"double click",
         [&] {
             sendClick(display, display->mapFrom(k.widget(), centre));
             // The window is back: the second click comes where the list now lies.
             sendMouse(table->viewport(), QEvent::MouseButtonDblClick, row);
             sendMouse(table->viewport(), QEvent::MouseButtonRelease, row);
         }},
        {"escape",
         [&] {
             // The key goes where the focus is: the window's, once its controls are hidden.
             QWidget* focus = QApplication::focusWidget();
             EXPECT_EQ(focus, k.content());
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
             QApplication::sendEvent(focus ? focus : k.content(), &press);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        k.btnFullScreen.Push();
        ASSERT_TRUE(k.bFullscreen);
        QApplication::processEvents();
        playLongSong();
        GlobalStuff::bPlaylistPlaying = true;
        way.run();
        QApplication::processEvents();
        EXPECT_FALSE(k.bFullscreen);
        EXPECT_TRUE(k.PlayList.Visible());
        EXPECT_TRUE(GlobalStuff::bPlaylistPlaying);
        EXPECT_EQ(IsPlaying(), 1);
        EXPECT_EQ(doubleClicks, 0);
        GlobalStuff::bPlaylistPlaying = false;
        StopPlaying();
        // A fresh click reaches the controls again.
        sendMouse(table->viewport(), QEvent::MouseButtonPress, row);
        sendMouse(table->viewport(), QEvent::MouseButtonRelease, row);
    }
    // A real double click on the list still counts.
    sendMouse(table->viewport(), QEvent::MouseButtonDblClick, row);
    sendMouse(table->viewport(), QEvent::MouseButtonRelease, row);
    EXPECT_EQ(doubleClicks, 1);
    // Escape out of full screen does nothing.
    EXPECT_FALSE(k.Event_KeyDown(std::string(1, char(27))));
}

// Closing the window in full screen gives the application its arrow back.
TEST_F(KaraokePlayerTest, CloseAtFullScreenRestoresTheCursorAndKeepsThePlace)
{
    SeqKaraoke& k = inFront();
    k.Top(120);
    k.Left(140);
    QApplication::processEvents();
    const int32_t top = k.Top(), left = k.Left();
    k.btnFullScreen.Push();
    ASSERT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Invisible);
    k.Close();
    EXPECT_EQ(plat::CurrentMouseCursor(), plat::AppCursor::Arrow);
    EXPECT_EQ(GlobalStuff::SeqKaraokeTop, top);
    EXPECT_EQ(GlobalStuff::SeqKaraokeLeft, left);
    EXPECT_FALSE(GlobalStuff::OpenWindowKaraoke);
}

} // namespace

TEST_F(KaraokePlayerTest, TheFromFieldReadsHugeAndNonNumbersWithinRange)
{
    SeqKaraoke& k = inFront();
    k.bPlayList = false;
    SmfInit(0);
    const int32_t early = add(0, 0xC2, 3);
    const int32_t late = add(barTick(3), 0xC2, 9);
    add(barTick(4), 0x92, 60, 100);
    struct Case
    {
        const char* typed;
        int32_t patchEvent;
    };
    for (const Case& c : {Case{"99", late}, Case{"1e20", late}, Case{"nan", early}, Case{"-1e20", early}}) {
        SCOPED_TRACE(c.typed);
        k.txtFrom.Text(c.typed);
        GlobalStuff::SeqChannel[2]->PatchEventId = 0;
        while (GlobalStuff::PlayClickTooSoon())
            plat::DoEvents(10);
        k.btnPlay.Push();
        EXPECT_EQ(GlobalStuff::SeqChannel[2]->PatchEventId, c.patchEvent);
        GlobalStuff::StopPlayingAndWait();
        k.btnPlay.Caption("Play");
    }
}

namespace {

// The karaoke window's song of `bars` bars at 600 bpm with a lyric at its start, written as folder + name.
std::string writeLyricSong(const std::string& folder, const std::string& name, int bars, const std::string& lyric)
{
    SmfInit(0);
    SmfSetTempo(0, 600);
    for (int b = 1; b <= bars; ++b)
        SmfAddEventNoPointer(0, SmfBarBeatTickToTicks(0, b, 1, 0), 0x90, 60, 100, 0, "");
    SmfAddEventNoPointer(0, 10, 5, 0, 0, 0, lyric.c_str());
    const std::string path = folder + name;
    EXPECT_TRUE(GlobalStuff::SaveMidiFile(plat::FolderItem::FromPath(path), 0));
    SmfInit(0);
    return path;
}

int lyricCount()
{
    int n = 0;
    for (int32_t id = SmfGetNextEventId(0, 0); id != 0; id = SmfGetNextEventId(0, id))
        n += SmfGetEventStatus(0, id) == 5 ? 1 : 0;
    return n;
}

} // namespace

// Full screen and back, by each way there is, and the editor layout and back keep the playlist's selected row:
// the playlist plays the song the musician chose.
TEST_F(KaraokePlayerTest, FullScreenAndBackKeepThePlaylistsSelection)
{
    GlobalStuff::ProductCode = 3; // the edition whose Window menu offers the editor and the playlist
    SeqKaraoke& k = inFront();
    k.bPlayList = true;
    k.Selected();
    setRows({"one.mid", "two.mid", "three.mid", "four.mid"});
    auto* table = static_cast<QTableWidget*>(k.PlayList.widget());
    QWidget* display = k.Karaoke.widget();
    const auto centre = [&] { return display->rect().center(); };
    _ApplicationAddMenuHandlers(*app_);
    CKeyboardPoll poll;
    const auto pressF = [&poll] {
        computerkeys::press(plat::Keyboard::FKeyCode);
        poll.Pass();
        computerkeys::release(plat::Keyboard::FKeyCode);
        poll.Pass();
    };
    const auto escape = [] {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(27)));
        QApplication::sendEvent(focus, &press);
    };
    struct Way
    {
        const char* name;
        std::function<void()> there;
        std::function<void()> back;
    };
    const Way ways[] = {
        {"button, then a click", [&] { k.btnFullScreen.Push(); }, [&] { sendClick(display, centre()); }},
        {"button, then a double click", [&] { k.btnFullScreen.Push(); }, [&] { sendClick(display, centre(), true); }},
        {"F, then Escape", pressF, escape},
        {"F, then F", pressF, pressF},
        {"Window > Editor, then Window > Playlist", [] { MenuBar1().Child("WindowEditor")->choose(); },
         [] { MenuBar1().Child("WindowPlaylist")->choose(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The second row clicked: the list holds the focus, as after a musician's choice.
        sendClick(table->viewport(), table->visualItemRect(table->item(1, 0)).center());
        ASSERT_EQ(k.PlayList.ListIndex(), 1);
        table->setFocus(Qt::MouseFocusReason); // (a click gives it only in an active window)
        ASSERT_TRUE(table->hasFocus());
        way.there();
        QApplication::processEvents();
        EXPECT_FALSE(k.PlayList.Visible());
        way.back();
        QApplication::processEvents();
        EXPECT_FALSE(k.bFullscreen);
        EXPECT_TRUE(k.PlayList.Visible());
        EXPECT_EQ(k.PlayList.ListIndex(), 1);
        EXPECT_EQ(table->currentRow(), 1);
    }
}

// A stop from a window resize or a menu command during playlist play ends the playlist: the next song never
// starts, the stop does not wait out its limit, and the command works on the song that played.
TEST_F(KaraokePlayerTest, AResizeOrAMenuCommandDuringPlaylistPlayEndsThePlaylist)
{
    CSequencerPlay& thread = startThread();
    const std::string logFile = openLog();
    const std::string one = writeLyricSong(folder_, "one.mid", 200, "first");
    const std::string two = writeLyricSong(folder_, "two.mid", 200, "second");
    _ApplicationAddMenuHandlers(*app_);
    SeqKaraoke& k = inFront();
    k.bPlayList = true;
    k.Selected();
    struct Stop
    {
        const char* name;
        std::function<void()> run;
    };
    const Stop stops[] = {
        {"user resize", [&k] { userResize(k.widget()->window(), 30, 0); }},
        {"Edit > Remove all lyrics", [] { MenuBar1().Child("EditRemoveLyrics")->choose(); }},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        setRows({"one.mid", "two.mid"});
        const int passes = thread.PlayPasses;
        while (GlobalStuff::PlayClickTooSoon())
            plat::DoEvents(10);
        k.btnPlayList.Push();
        ASSERT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying && IsPlaying() == 1; }, 60000));
        ASSERT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), one);
        stop.run();
        EXPECT_FALSE(GlobalStuff::bPlaylistPlaying);
        ASSERT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying; }, 60000));
        EXPECT_NE(IsPlaying(), 1);
        EXPECT_EQ(thread.PlayPasses, passes + 1) << "no second song";
        EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), one);
        EXPECT_EQ(k.btnPlayList.Caption(), "Play");
    }
    EXPECT_EQ(lyricCount(), 0) << "the lyrics of the song that played are gone";
    ASSERT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(two), 0));
    EXPECT_EQ(lyricCount(), 1) << "the next song's file is untouched";
    GlobalStuff::LogFile.reset();
    EXPECT_EQ(coretest::readFile(logFile).find("did not end in time"), std::string::npos);
}

// A playlist row whose file is missing, is no MIDI file or is a damaged one is skipped: the log and the display
// say so, no box waits for an answer, and the show goes on with the next song.
TEST_F(KaraokePlayerTest, APlaylistSkipsASongThatCannotPlayAndSaysSo)
{
    CSequencerPlay& thread = startThread();
    const std::string logFile = openLog();
    const std::string one = writeLyricSong(folder_, "one.mid", 1, "la");
    std::ofstream(folder_ + "words.mid") << "these are words, not music\n";
    std::ofstream(folder_ + "damaged.mid", std::ios::binary)
        << std::string("MThd\0\0\0\6\0\1\0\5\1\xE0MTrk\0\0\xFF", 21);
    SeqKaraoke& k = inFront();
    k.bPlayList = true;
    k.Selected();
    setRows({"gone.mid", "words.mid", "damaged.mid", "one.mid"});
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.btnPlayList.Push();
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying && !GlobalStuff::bPlaylistPlaying; }, 60000));
    EXPECT_GE(thread.PlayPasses, 4);
    ASSERT_TRUE(GlobalStuff::OpenedMidiFile.has_value());
    EXPECT_EQ(GlobalStuff::OpenedMidiFile->AbsolutePath(), one) << "the song after the skipped rows played";
    EXPECT_EQ(k.PlayList.ListIndex(), 4);
    EXPECT_TRUE(plat::DialogScript::shown().empty()) << "no box stopped the show";
    GlobalStuff::LogFile.reset();
    const std::string log = coretest::readFile(logFile);
    for (const char* name : {"gone.mid", "words.mid", "damaged.mid"})
        EXPECT_NE(log.find("skipped " + folder_ + name), std::string::npos) << name << "\n" << log;
    EXPECT_NE(k.Karaoke.Notice().find("damaged.mid"), std::string::npos) << k.Karaoke.Notice();
    // The next Play clears the notice.
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.PlayList.SetListIndexNoAction(3);
    k.btnPlayList.Push();
    EXPECT_EQ(k.Karaoke.Notice(), "");
    GlobalStuff::StopPlayingAndWait();
}

// A playlist file that is no playlist is refused with one message naming the file and what is wrong, and the open
// playlist stays; one whose rows name some missing files opens, with one message for them all.
TEST_F(KaraokePlayerTest, APlaylistFileThatIsNoPlaylistIsRefusedWithOneMessage)
{
    SeqKaraoke& k = window();
    std::ofstream(folder_ + "One.kar") << "x";
    setRows({"One.kar"});
    const std::string open = folder_ + "open.lst";
    ASSERT_TRUE(k.SavePlaylist(*plat::FolderItem::FromPath(open)));
    GlobalStuff::OpenedPlaylist = plat::FolderItem::FromPath(open);
    const std::vector<std::string> before = rows();
    std::string manyMissing;
    for (int i = 0; i < 300; ++i)
        manyMissing += "/nowhere/song" + std::to_string(i) + ".mid\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"empty.lst", "", "is empty"},
        {"blank.lst", "\r\r \n\t\n", "holds no file names"},
        {"nul.lst", std::string("One.kar\0Two.kar\n", 16), "holds NUL bytes: it is no text file"},
        {"binary.lst", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "holds control bytes: it is no text file"},
        {"control.lst", "One.kar\x1b[2J\n", "holds control bytes: it is no text file"},
        {"missing.lst", manyMissing, "names no file that is there (300 names; the first: /nowhere/song0.mid)"},
    };
    for (const Case& c : cases) {
        for (const bool insert : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (insert ? " inserted" : " opened"));
            const std::string path = folder_ + c.name;
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
            plat::DialogScript::reset();
            plat::DialogScript::expectMessage("OK");
            if (insert)
                EXPECT_FALSE(k.LoadPlaylist1(*plat::FolderItem::FromPath(path)));
            else
                k.LoadPlaylist(*plat::FolderItem::FromPath(path));
            const auto shown = plat::DialogScript::shown();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, "The playlist " + path + " " + c.says + ". It was not opened.");
            EXPECT_EQ(rows(), before);
            EXPECT_EQ(GlobalStuff::OpenedPlaylist->AbsolutePath(), open);
        }
    }
    // Some files missing: the playlist opens with the songs that are there and says once what is not.
    const std::string some = folder_ + "some.lst";
    std::ofstream(some) << folder_ << "One.kar\n/nowhere/a.mid\n/nowhere/b.mid\n";
    plat::DialogScript::reset();
    plat::DialogScript::expectMessage("OK");
    k.LoadPlaylist(*plat::FolderItem::FromPath(some));
    const auto shown = plat::DialogScript::shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "In the playlist " + some +
                                 ", 2 of the 3 files it names are not there (the first: /nowhere/a.mid). The "
                                 "playlist skips them when it plays.");
    EXPECT_EQ(rows(), (std::vector<std::string>{"One.kar", "a.mid", "b.mid", SeqKaraoke::PlaylistEndRow}));
    EXPECT_EQ(GlobalStuff::OpenedPlaylist->AbsolutePath(), some);
}

namespace {

// Whether the lyric editor's text control runs a timer (its blinking cursor).
bool editorCursorBlinks(SeqKaraoke& k)
{
    for (QObject* child : k.Editor.widget()->findChildren<QObject*>())
        if (std::strcmp(child->metaObject()->className(), "QWidgetTextControl") == 0)
            return !QAbstractEventDispatcher::instance()->registeredTimers(child).isEmpty();
    ADD_FAILURE() << "the editor has no text control";
    return false;
}

} // namespace

// The lyric editor's cursor blinks only while a play takes the musician's taps there: the end of the play, or a
// play started from the playlist layout, leaves no blinking cursor (and no timer waking the program) behind.
TEST_F(KaraokePlayerTest, TheLyricEditorsCursorBlinksOnlyWhileAPlayTakesTaps)
{
    GlobalStuff::ProductCode = 3; // the edition whose playlist layout hides the editor
    startThread();
    SeqKaraoke& k = inFront();
    k.bPlayList = false;
    k.Selected();
    SmfInit(0);
    SmfSetTempo(0, 60);
    add(barTick(100), 0x90, 60, 100);
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    sendClick(k.btnPlay.widget(), k.btnPlay.widget()->rect().center());
    ASSERT_EQ(IsPlaying(), 1);
    ASSERT_TRUE(waitFor([] { return GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_TRUE(k.Editor.HasFocus()) << "the taps go to the editor";
    EXPECT_TRUE(editorCursorBlinks(k));
    sendClick(k.btnPlay.widget(), k.btnPlay.widget()->rect().center());
    ASSERT_TRUE(waitFor([] { return !GlobalStuff::bSequencerPlaying; }, 60000));
    EXPECT_FALSE(k.Editor.HasFocus());
    EXPECT_FALSE(editorCursorBlinks(k));

    // The playlist layout hides the editor: Play leaves it without the focus, its cursor resting.
    k.bPlayList = true;
    k.Selected();
    while (GlobalStuff::PlayClickTooSoon())
        plat::DoEvents(10);
    k.btnPlay.Push();
    ASSERT_EQ(IsPlaying(), 1);
    EXPECT_FALSE(k.Editor.HasFocus());
    EXPECT_FALSE(editorCursorBlinks(k));
    GlobalStuff::StopPlayingAndWait();
}
