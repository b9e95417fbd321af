// The example songs of editions 1 and 3, made from the bundle's song sources by make_midi_files' own code: each
// edition gets exactly its install list's songs (edition 3 its playlist too); every song loads with melody,
// accompaniment, drums and chords in time, shows its words in the karaoke display where it has words and plays
// to its end; the example song shows its pictures as subtitles; the playlist loads into the karaoke window.

#include "../../tools/midifiles/MidiFiles.h"

#include "karaoke/karaoke_test_support.h"

#include "documents/Documents.h"
#include "documents/InstallList.h"
#include "engine/tqseq_testing.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QImage>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Built from the compile-time test directory, so the tests find the sources whatever folder they
// are run from. mfMadeFiles hands it to editionFiles.
const std::string kMfSongSources = std::string(ZEL_TEST_SOURCE_DIR) + "/../bundle/songs";

// Each song of edition 1 and a part of the words the karaoke display shows; none for an instrumental.
struct MfSongCase
{
    // Must equal the made file's name exactly, case included, because mfMadeFile compares whole
    // names.
    const char* file;
    // Searched for as a substring of the joined display text, so the spaces that end the words
    // count. A null pointer also means that the song may hold no lyric events at all.
    const char* words;
};
// The two tests that go through every song take their list from here, not from the install list. A
// song added to edition 1 needs a row here as well as a new count in the install list test, or it
// is never loaded or played.
const MfSongCase kMfSongs[] = {
    {"Auld Lang Syne.mid", "Should auld acquaintance be forgot, and never brought to mind? "},
    {"Battle Hymn of the Republic.mid", "Mine eyes have seen the glory of the coming of the Lord; "},
    {"Deck the Hall.mid", "Deck the hall with boughs of holly, Fa la la la la, la la la la. "},
    {"Drunken sailor.mid", "What shall we do with a drunken sailor, "},
    {"Es ist ein Ros entsprungen.mid", "und hat ein Blümlein bracht "},
    {"example pictures and subtitles.mid", "Sun on the water, sand on the shore, "},
    {"God rest you merry gentlemen.mid", "O tidings of comfort and joy, comfort and joy; "},
    {"Greensleeves.mid", "Greensleeves was all my joy, "},
    {"Guantanamera.mid", nullptr},
    {"Hark The Herald Angels Sing.mid", "Hark! the herald angels sing, \"Glory to the newborn King; "},
    {"Hava Naguila.mid", "Hava nagila, hava nagila, "},
    {"House of the rising sun.mid", nullptr},
    {"Jingle Bells.mid", "Jingle bells, jingle bells, jingle all the way! "},
    {"Lime juice tub.mid", nullptr},
    {"Medley.mid", "la la la la. to save us all from Satan's pow'r "},
    {"Nobody knows the trouble I ve seen.mid", "Nobody knows the trouble I've seen, "},
    {"Scarborough Fair.mid", nullptr},
    {"Waltzing Mathilda.mid", nullptr},
};

// An edition's files, made once for every test of this run.
const std::vector<midifiles::OutputFile>& mfMadeFiles(int edition)
{
    // Map nodes do not move when another edition is added, so the references returned here, and
    // the pointers mfMadeFile takes into these vectors, stay valid for the whole run.
    static std::map<int, std::vector<midifiles::OutputFile>> made;
    auto it = made.find(edition);
    if (it == made.end()) it = made.emplace(edition, midifiles::editionFiles(edition, kMfSongSources)).first;
    return it->second;
}

const midifiles::OutputFile* mfMadeFile(int edition, const std::string& name)
{
    for (const midifiles::OutputFile& f : mfMadeFiles(edition))
        if (f.name == name) return &f;
    // Records a failure without ending the test, so callers must still handle the null pointer:
    // loadMade returns an empty path, the playlist check asserts.
    ADD_FAILURE() << name << " was not made for edition " << edition;
    return nullptr;
}

struct MfEvent
{
    // status tells how to read the rest: 0x80 and above are channel messages with the channel in
    // the low four bits, 0 to 127 are meta event types, and the negative value -2 marks a chord.
    // text is filled for the meta range only.
    int32_t id, tick, status, d1, d2, d3;
    std::string text;
};

// Walks song 0 as the engine holds it, so a song must have been loaded there first. The tests thus
// judge what the engine read, not the bytes that were made.
std::vector<MfEvent> mfSongEvents()
{
    std::vector<MfEvent> out;
    int32_t id = 0, tick = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    // Starting from id 0 asks for the first event, and an id of 0 coming back ends the walk. Both
    // calls must pass the same variables, since each step goes on from the id left by the one
    // before.
    for (SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3); id != 0;
         SmfGetNextEvent(0, &id, &tick, &status, &d1, &d2, &d3)) {
        // Cleared for each event, so that one without text gets an empty string and not the text
        // of its predecessor.
        char buf[1024] = {};
        // The call takes a pointer, so it gets a copy; the loop still needs id unchanged to step
        // to the next event.
        int32_t textId = id;
        if (status >= 0 && status < 128) SmfGetEventValue1(0, &textId, buf);
        out.push_back({id, tick, status, d1, d2, d3, buf});
    }
    return out;
}

// Counts in what the engine sent, not in what the song holds. A message 93 3C 40 adds a note and
// channel 3; 93 3C 00 adds nothing, as a note-on with velocity 0 is a note-off in MIDI. Channels
// are numbered from 0, as in mfSongEvents' status bytes, so the two sets can be compared.
int32_t mfNoteOnsCaptured(std::set<int>* channels = nullptr)
{
    int32_t notes = 0;
    const int32_t n = TestCaptureCount();
    for (int32_t i = 0; i < n; ++i) {
        uint8_t bytes[8] = {};
        int32_t len = 0;
        int64_t due = 0, sent = 0;
        if (TestCaptureGet(i, bytes, sizeof bytes, &len, &due, &sent) == 0 && len == 3 && (bytes[0] & 0xF0) == 0x90 &&
            bytes[2] > 0) {
            ++notes;
            if (channels) channels->insert(bytes[0] & 0x0F);
        }
    }
    return notes;
}

} // namespace

// Adds to the karaoke fixture the way from a made file to song 0 and on to the display. Each
// loadMade replaces song 0, and displayed and mfSongEvents then work on whatever was loaded last.
class MidiFiles : public karaoketest::KaraokeTest
{
  protected:
    void TearDown() override
    {
        // Playback ends before the capture it writes to is closed. This matters when an assertion
        // leaves a test in the middle of a song, where the test's own TestCaptureClose is never
        // reached.
        StopPlaying();
        TestCaptureClose();
        KaraokeTest::TearDown();
    }

    // The made file written into a folder of the test's home and loaded as song 0.
    std::string loadMade(int edition, const std::string& name, const std::string& folder)
    {
        const midifiles::OutputFile* f = mfMadeFile(edition, name);
        // The failure is already recorded by mfMadeFile, so nothing more is reported here.
        if (!f) return {};
        QDir().mkpath(QString::fromStdString(folder));
        const std::string path = folder + name;
        songtool::saveFile(path, f->bytes.data(), f->bytes.size());
        // Only an expectation: after a failed load the path still comes back and the test goes on,
        // with its later checks failing too.
        EXPECT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(path), 0)) << name;
        return path;
    }

    // Ends in a slash because loadMade joins folder and name without adding one.
    std::string folder() { return homePath_ + "/songs/"; }

    // The karaoke display rebuilt from song 0 in a mode; the items' texts joined.
    std::string displayed(int32_t mode)
    {
        // The mode and verse type are globals that must be in place before build() lays out the
        // items. They stay set afterwards, so a later build uses them until the next call changes
        // them.
        GlobalStuff::KaraokeMode = mode;
        GlobalStuff::KaraokeNewVerseType = 1;
        Karaoke& k = build();
        std::string text;
        for (int i = 0; i < k.TextCount; ++i)
            text += at(k, i).Text;
        return text;
    }
};

// Compares whole lists, so a missing song, an extra one and a different order all fail.
TEST_F(MidiFiles, EachEditionGetsExactlyItsInstallListsSongsAndEdition3ItsPlaylist)
{
    for (int edition : {1, 3}) {
        SCOPED_TRACE(edition);
        std::vector<std::string> wanted;
        for (const zel::docs::InstallGroup& g : zel::docs::installList(edition, "x.cfg", "x.ins"))
            if (g.folder == "MIDI files")
                for (const std::string& name : g.files)
                    if (name.find(".jpg") == std::string::npos) wanted.push_back(name);
        std::vector<std::string> made;
        for (const midifiles::OutputFile& f : mfMadeFiles(edition))
            made.push_back(f.name);
        EXPECT_EQ(made, wanted);
        // Edition 3's 17 files are 16 songs and the playlist, two songs fewer than edition 1.
        EXPECT_EQ(made.size(), edition == 1 ? 18u : 17u);
    }
    // Edition 3's songs are edition 1's under lower-case names, byte for byte.
    for (const midifiles::OutputFile& f : mfMadeFiles(3)) {
        if (f.name == "playlist.lst") continue;
        const midifiles::OutputFile* same = nullptr;
        // Edition 1's names are lowered for the comparison: "Medley.mid" becomes "medley.mid" and
        // so finds edition 3's file.
        for (const midifiles::OutputFile& g : mfMadeFiles(1))
            if (midifiles::lowerCase(g.name) == f.name) same = &g;
        // Has to stop the test, as the next line reads through the pointer.
        ASSERT_NE(same, nullptr) << f.name;
        EXPECT_EQ(f.bytes, same->bytes) << f.name;
    }
    const midifiles::OutputFile* playlist = mfMadeFile(3, "playlist.lst");
    ASSERT_NE(playlist, nullptr);
    std::string expected;
    const std::vector<zel::docs::InstallGroup> edition3 = zel::docs::installList(3, "", "");
    // Takes the list's second group by position, so a group put before it in the install list
    // breaks this check. The size test keeps size() - 4 from wrapping round on a short name. Each
    // name gets its own line end, the last one too: a.mid and b.mid give "a.mid\nb.mid\n".
    for (const std::string& name : edition3.at(1).files)
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mid") == 0) expected += name + "\n";
    EXPECT_EQ(std::string(playlist->bytes.begin(), playlist->bytes.end()), expected);
}

// Gathers all figures in one pass over the events, then checks them, and only then builds the
// display twice from the same loaded song. The checks are expectations, so one bad song does not
// hide the next.
TEST_F(MidiFiles, EverySongLoadsWithItsPartsInTimeAndShowsItsWords)
{
    for (const MfSongCase& song : kMfSongs) {
        SCOPED_TRACE(song.file);
        loadMade(1, song.file, folder());
        const std::vector<MfEvent> events = mfSongEvents();
        int32_t num = 0, den = 0, division = 0;
        SmfGetTimesig(0, &num, &den, &division);
        EXPECT_EQ(division, 480);
        EXPECT_TRUE(num >= 2 && num <= 6 && (den == 4 || den == 8)) << num << "/" << den;

        std::map<int, int> notes, programs;
        // The ticks of channel 0's notes, the channel that carries the melody. Each lyric tick is
        // looked up here below.
        std::set<int32_t> melodyTicks;
        std::vector<int32_t> lyricTicks;
        int chords = 0, lastTick = 0;
        std::string title;
        double seconds = 0;
        // 500000 microseconds a quarter note, or 120 beats a minute, is what MIDI assumes until
        // the first tempo event.
        int32_t tempoUs = 500000, tempoTick = 0;
        for (const MfEvent& e : events) {
            if (e.status >= 0x90 && e.status <= 0x9F) {
                ++notes[e.status & 0x0F];
                if ((e.status & 0x0F) == 0) melodyTicks.insert(e.tick);
                lastTick = std::max(lastTick, e.tick);
            } else if (e.status >= 0xC0 && e.status <= 0xCF) {
                programs[e.status & 0x0F] = e.d1;
            } else if (e.status == 5) {
                lyricTicks.push_back(e.tick);
            } else if (e.status == -2) {
                // Status -2 is the engine's chord event, which lies outside the range of MIDI
                // status bytes and meta types.
                ++chords;
            } else if (e.status == 3 && e.tick == 0 && title.empty()) {
                // Meta type 3 is a track name. Several tracks may have one at tick 0; the first
                // that is not empty counts as the title.
                title = e.text;
            } else if (e.status == 81) {
                // Adds the stretch that ends here at the old tempo before taking the new one. With
                // 480 ticks a quarter, 960 ticks at 500000 microseconds make 960 * 500000 / 480 /
                // 1e6 = 1 second.
                seconds += double(e.tick - tempoTick) * tempoUs / division / 1e6;
                tempoTick = e.tick;
                tempoUs = e.d1;
            }
        }
        // The last stretch has no tempo event to close it. It runs to the start of the last note,
        // so that note's own length is not in the sum.
        seconds += double(lastTick - tempoTick) * tempoUs / division / 1e6;
        EXPECT_FALSE(title.empty());
        const bool greensleeves = std::string(song.file) == "Greensleeves.mid"; // edition 4's song as it stands
        if (!greensleeves) {
            EXPECT_TRUE(seconds > 25 && seconds < 95) << seconds << " s";
        }
        for (int channel : {0, 1, 2, 3})
            EXPECT_GT(notes[channel], 0) << "channel " << channel + 1;
        // count() leaves the map as it is, so channel 9 is present only if a drum note was met;
        // reading it with [] would create the entry. Channel 9 counted from 0 is MIDI's drum
        // channel 10.
        EXPECT_EQ(notes.count(9) == 1, !greensleeves) << "drums on channel 10";
        // One entry for each channel with a program change, however many changes it has. Without a
        // drum channel Greensleeves has one fewer.
        EXPECT_EQ(programs.size(), greensleeves ? 4u : 5u);
        EXPECT_GE(chords, 8);
        // The words start with melody notes, after the song's start.
        EXPECT_EQ(lyricTicks.empty(), song.words == nullptr);
        for (int32_t t : lyricTicks) {
            EXPECT_GT(t, 0);
            EXPECT_TRUE(melodyTicks.count(t)) << "syllable at tick " << t;
        }

        const std::string words = displayed(0);
        // In this mode each lyric event becomes exactly one item, so an instrumental must give an
        // empty display.
        EXPECT_EQ(display().TextCount, int32_t(lyricTicks.size()));
        if (song.words) {
            EXPECT_NE(words.find(song.words), std::string::npos) << words;
        }
        // With chords and lyrics, the chords stand over the syllables or on their own.
        displayed(3);
        int withChord = 0;
        for (int i = 0; i < display().TextCount; ++i)
            withChord += !at(display(), i).Chord.empty();
        EXPECT_GE(withChord, 4);
    }
}

TEST_F(MidiFiles, ExampleSongShowsItsPicturesInTurnAndItsWordsAsSubtitles)
{
    // Pictures beside the song, each of its own width.
    QDir().mkpath(QString::fromStdString(folder()));
    for (int i = 1; i <= 5; ++i) {
        // The width serves as the picture's mark: i from 1 to 5 gives 50, 60, 70, 80 and 90, which
        // is the list expected at the end.
        QImage picture(40 + 10 * i, 30, QImage::Format_RGB32);
        picture.fill(QColor(50 * i, 100, 200 - 30 * i));
        ASSERT_TRUE(picture.save(QString::fromStdString(folder() + "Tenerife" + std::to_string(i) + ".jpg")));
    }
    const std::string path = loadMade(1, "example pictures and subtitles.mid", folder());
    GlobalStuff::OpenedMidiFile = plat::FolderItem::FromPath(path);
    GlobalStuff::SaveSubtitles = false;
    // k is kept across the rebuild in displayed(1), so the test relies on both working on the same
    // display object.
    Karaoke& k = shown();
    displayed(1);
    ASSERT_EQ(k.PicturesCount, 5);
    EXPECT_TRUE(GlobalStuff::bSubtitles) << "the song turns subtitles on";
    EXPECT_GT(k.SubtitleVoid, 0);
    // Also makes sure that the item at TextCount - 1, read below, exists.
    ASSERT_GT(k.TextCount, 20);

    // Played through: the words in turn and the pictures in their order, each the file of that name.
    k.Refresh1();
    std::vector<int> shownWidths;
    // Four quarter notes past the start of the last item, so that the last words have become
    // current before the loop ends.
    const int32_t end = at(k, k.TextCount - 1).Ticks + 4 * 480;
    // Steps of 40 ticks are twelve to a quarter note, standing in for the clock of a real
    // playback.
    for (int32_t tick = 0; tick <= end; tick += 40) {
        const int32_t before = k.CurrentPicture;
        k.LiveDisplay(tick);
        // A width is noted only when the picture changes, so one that is skipped, repeated or out
        // of turn makes the list differ.
        if (k.CurrentPicture != before) {
            ASSERT_TRUE(GlobalStuff::KaraokePicture);
            shownWidths.push_back(GlobalStuff::KaraokePicture->Width());
        }
    }
    EXPECT_EQ(shownWidths, (std::vector<int>{50, 60, 70, 80, 90}));
    EXPECT_EQ(k.CurrentText, k.TextCount - 1);
}

// For each song the expected notes are counted from its events first, then the song is played into
// a capture and both are compared. Only the song played whole can be checked for an exact count.
TEST_F(MidiFiles, ExampleSongPlaysEveryNoteAndEverySongPlaysToItsEnd)
{
    // The example song plays whole; every other song plays its last two bars (fast where its tempo is set once)
    // and ends by itself.
    for (const MfSongCase& song : kMfSongs) {
        SCOPED_TRACE(song.file);
        const bool whole = std::string(song.file) == "example pictures and subtitles.mid";
        loadMade(1, song.file, folder());
        int32_t songNotes = 0;
        std::set<int> songChannels;
        bool laterTempo = false;
        for (const MfEvent& e : mfSongEvents()) {
            if (e.status >= 0x90 && e.status <= 0x9F) {
                ++songNotes;
                songChannels.insert(e.status & 0x0F);
            }
            // A tempo event after tick 0 can take the place of the fast tempo set below, so such a
            // song gets the longer time limit.
            laterTempo = laterTempo || (e.status == 81 && e.tick > 0);
        }
        const int32_t lastBar = SmfGetLastBar(0);
        ASSERT_GT(lastBar, 4);
        ASSERT_GE(SmfSetTempo(0, whole ? 960 : 1000), 0);
        // Opened before SmfPlay, or the first notes could go out uncaptured and the exact count
        // would fail.
        TestCaptureOpen();
        // With 20 bars, a song not played whole starts at bar 19 and ends with bar 20. The check
        // on lastBar above keeps this start bar in range.
        ASSERT_GE(SmfPlay(0, whole ? 1 : lastBar - 1, lastBar, 0, 0, 0, 0), 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(laterTempo ? 60 : 30);
        // The deadline turns a song that never ends into a failure of the next check instead of a
        // test that hangs.
        while (IsPlaying() == 1 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(IsPlaying(), 0) << "the song ends by itself";
        std::set<int> channels;
        const int32_t played = mfNoteOnsCaptured(&channels);
        if (whole) {
            EXPECT_EQ(played, songNotes);
            EXPECT_EQ(channels, songChannels);
        } else {
            EXPECT_GT(played, 0);
        }
        // Comes after the notes are counted, and ends the round so that the next song opens a
        // capture of its own.
        TestCaptureClose();
    }
}

TEST_F(MidiFiles, Edition3PlaylistLoadsIntoTheKaraokeWindowWithItsSongsInTheDataFolder)
{
    const std::string data = useDataFolder("Lumetta");
    const std::string midiFolder = data + "MIDI files/";
    QDir().mkpath(QString::fromStdString(midiFolder));
    // All of edition 3's files go in, the playlist among them, so the list and its songs lie side
    // by side as installed.
    for (const midifiles::OutputFile& f : mfMadeFiles(3))
        songtool::saveFile(midiFolder + f.name, f.bytes.data(), f.bytes.size());

    SeqKaraoke& w = window();
    w.PlayList.DeleteAllRowsNoAction();
    // Leaves a list with nothing but the end row, selected. Loaded rows go in before the selected
    // row, so this puts the songs in order above the end row.
    w.PlayList.AddRow(SeqKaraoke::PlaylistEndRow);
    w.PlayList.SetListIndexNoAction(0);
    w.LoadPlaylist1(*plat::FolderItem::FromPath(midiFolder + "playlist.lst"));
    EXPECT_EQ(GlobalStuff::InitialPlaylist, plat::FolderItem::FromPath(midiFolder + "playlist.lst")->AbsolutePath());
    // The playlist's lines hold bare names, so the folder each row carries must come from the
    // documents folder. That the songs then load from it shows that it is the folder the files
    // were written to.
    const std::string songFolder =
        GlobalStuff::PathWithSeparator(GlobalStuff::fDocuments->AbsolutePath()) + "MIDI files/";
    const std::vector<std::string> songs = midifiles::editionSongs(3);
    ASSERT_EQ(w.PlayList.ListCount(), int(songs.size()) + 1);
    for (int row = 0; row < int(songs.size()); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(w.PlayList.List(row), songs[size_t(row)]);
        // Held in a variable because the pointer from any_cast points into it. The pointer form
        // gives null for a tag of another type where the value form would throw.
        const std::any tag = w.PlayList.RowTag(row);
        const std::string* rowFolder = std::any_cast<std::string>(&tag);
        ASSERT_NE(rowFolder, nullptr);
        EXPECT_EQ(*rowFolder, songFolder);
        EXPECT_TRUE(GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(*rowFolder + songs[size_t(row)]), 0));
    }
    EXPECT_EQ(w.PlayList.List(int(songs.size())), SeqKaraoke::PlaylistEndRow);
    EXPECT_EQ(w.PlayList.ListIndex(), int(songs.size())) << "the end row stays selected";

    // A second playlist goes in at the selected row: a line with a folder keeps it, blank lines are skipped.
    const std::string second = homePath_ + "/second.lst";
    // One empty line, one of spaces only, then two songs, so the list must grow by two rows and
    // not four.
    const std::string lines = "\n   \n/elsewhere/Song one.kar\nbare.mid\n";
    songtool::saveFile(second, lines.data(), lines.size());
    // One byte is enough, since the file only has to exist for its row to go in without a message.
    songtool::saveFile(songFolder + "bare.mid", "x", 1);
    w.PlayList.SetListIndexNoAction(1);
    // The answer must be scripted before the load that raises the message.
    plat::DialogScript::expectMessage("OK"); // the song elsewhere is not there
    w.LoadPlaylist1(*plat::FolderItem::FromPath(second));
    ASSERT_EQ(plat::DialogScript::shown().size(), 1u);
    // The songs, the end row and the two new rows.
    ASSERT_EQ(w.PlayList.ListCount(), int(songs.size()) + 3);
    EXPECT_EQ(w.PlayList.List(0), songs[0]);
    EXPECT_EQ(w.PlayList.List(1), "Song one.kar");
    EXPECT_EQ(std::any_cast<std::string>(w.PlayList.RowTag(1)), "/elsewhere/");
    EXPECT_EQ(w.PlayList.List(2), "bare.mid");
    EXPECT_EQ(std::any_cast<std::string>(w.PlayList.RowTag(2)), songFolder);
    EXPECT_EQ(w.PlayList.List(3), songs[1]);
    // The selection moves with its row: two rows put in at 1 push songs[1] to row 3.
    EXPECT_EQ(w.PlayList.ListIndex(), 3);
}

// The song source reader and the medley.

namespace {

// Returns a text of its own when nothing is thrown, so that a source wrongly accepted fails the
// search for its error and shows up in the output. Exceptions other than SongError pass through.
std::string mfReadError(const std::string& text)
{
    try {
        songtool::parseSong(text);
    } catch (const songtool::SongError& e) {
        return e.what();
    }
    return "read without error";
}

} // namespace

TEST(SongSource, BadSourcesAreRefusedNamingTheLine)
{
    struct Case
    {
        const char* source;
        const char* error;
    };
    // Each error text is a part of the full message. A bar of 4/4 holds 8 units of an eighth, so
    // C4/3 alone leaves it short. Errors that only the whole song can show, such as an unfilled
    // last bar or no title, carry no line number.
    const Case cases[] = {
        {"title T\nnotes | [C] C4/3 |", "line 2: a bar holds 3 units of 8"},
        {"title T\nnotes | [C] r/2 C4/6 |\nwords a b", "line 3: more syllables than notes"},
        {"title T\nnotes | [C] r/2 C4/2 D4/4 |\nwords a", "line 3: fewer syllables than notes"},
        {"title T\nnotes | [Xq] C4/8", "line 2: \"Xq\" is not a chord"},
        {"title T\nnotes | [C] C4/8\nwords la", "line 3: a syllable at the song's very start"},
        {"title T\nnotes | [C] r/2 =/6", "line 2: \"=\" holds a note that ends right there"},
        {"title T\nnotes | [C] H4/8", "line 2: \"H4\" is not a note"},
        {"title T\nnotes | [C] C4/49", "line 2: \"C4/49\" has a length outside 1..48 units"},
        {"title T\nwords la", "line 2: words without a notes line above"},
        {"title T\nunit 5", "line 2: unit is 4, 8, 12, 16 or 24"},
        {"title T\nmeter 7/5", "line 2: a meter is written as 3/4"},
        {"title T\nnotes | [C] C4/8\nmeter 3/4", "line 3: the meter comes before the first notes"},
        {"title T\ntempo 400", "line 2: tempo outside 20..300"},
        {"title T\ndrums Marching", "line 2: unknown drum kit \"Marching\""},
        {"title T\nbeat cannon x-x-", "line 2: unknown drum \"cannon\""},
        {"title T\nbeat snare x-x-x-x", "line 2: the bar cannot be split into 7 steps"},
        {"title T\nbeat snare x-y-", "line 2: a step is X, x, o, - or ."},
        {"title T\nmelody Kazoo", "line 2: unknown instrument \"Kazoo\""},
        {"title T\ncomp swing", "line 2: comp is arpeggio, strum or oompah"},
        {"title T\nsection A\nsection a", "line 3: a second section \"a\""},
        {"title T\npart X\nnotes | [C] C4/8", "line 3: a medley has parts instead of notes"},
        {"title T\nnotes | [C] r/2 C4/6\nwords \xC3(", "line 3: the text is not UTF-8"},
        {"title T\nnotes | [C] r/2 C4/6\nwords \xE2\x82\xAC\xE4\xB8\xAD",
         "line 3: a character of the text has no place"},
        {"title T\nwhistle loud", "line 2: unknown line \"whistle\""},
        {"title T\nnotes | [C] C4/6", "the last bar does not fill the meter"},
        {"title T\nnotes | r/8", "the song has no notes or no chords"},
        {"notes | [C] C4/8", "the song has no title"},
    };
    for (const Case& c : cases)
        EXPECT_NE(mfReadError(c.source).find(c.error), std::string::npos)
            << c.source << "\n -> " << mfReadError(c.source);
}

TEST(SongSource, ReadsUnitsTiesGroovesMarkersSectionsAndTempoChanges)
{
    // A quarter is 480 ticks, so a unit is 240 at first and 120 after "unit 16". A4 follows a rest
    // of 4 * 240 = 960 ticks. The section starts after three bars of 1440, at 4320, and its two
    // bars end at 7200.
    const songtool::Song s = songtool::parseSong("title Test # a comment\n"
                                                 "meter 3/4\n"
                                                 "drums Brush\n"
                                                 "beat kick X-----\n"
                                                 "beat hat  --o-o-\n"
                                                 "marker subtitles:on\n"
                                                 "notes | [Am] r/4 A4/2 | [E7] B4/6~ | =/2 r/4\n"
                                                 "words Grün\n"
                                                 "section refrain\n"
                                                 "tempo 120\n"
                                                 "beat off\n"
                                                 "unit 16\n"
                                                 "notes | [C] C5/3 D5/1~ E5/8~ | [G] G4/12\n"
                                                 "words Hel- lo");
    EXPECT_EQ(s.title, "Test");
    EXPECT_EQ(s.barTicks(), 1440);
    // A note marked "~" takes no syllable: six notes, three of them marked, leave A4, C5 and G4
    // for the three syllables. The "=" adds length to B4 and is not a note of its own.
    ASSERT_EQ(s.notes.size(), 6u);
    EXPECT_EQ(s.notes[0].tick, 960);
    EXPECT_EQ(s.notes[1].length, 6 * 240 + 2 * 240) << "held on by \"=\"";
    EXPECT_EQ(s.notes[2].tick, 4320);
    EXPECT_EQ(s.notes[2].length, 360) << "a dotted eighth in sixteenths";
    ASSERT_EQ(s.lyrics.size(), 3u);
    EXPECT_EQ(s.lyrics[0].text, "Gr\xFCn ") << "Windows-1252";
    // A leading slash marks the start of a later words line. The hyphen in the source joins
    // syllables, so this one has no space after it, while the last syllable of a word has.
    EXPECT_EQ(s.lyrics[1].text, "/Hel");
    EXPECT_EQ(s.lyrics[2].text, "lo ");
    ASSERT_EQ(s.markers.size(), 1u);
    EXPECT_EQ(s.markers[0].tick, 0);
    ASSERT_EQ(s.grooves.size(), 2u);
    EXPECT_EQ(s.grooves[0].lines.size(), 2u);
    EXPECT_EQ(s.grooves[1].tick, 4320) << "from the next bar line";
    // "beat off" is kept as a groove without lines, which ends the earlier one from its tick on.
    EXPECT_TRUE(s.grooves[1].lines.empty());
    ASSERT_EQ(s.tempos.size(), 2u);
    EXPECT_EQ(s.tempos[1].tick, 4320);
    EXPECT_EQ(s.tempos[1].bpm, 120);
    ASSERT_EQ(s.sections.size(), 1u);
    EXPECT_EQ(s.sections[0].start, 4320);
    EXPECT_EQ(s.sections[0].end, 7200);
    EXPECT_EQ(s.kit, 40);
}

TEST(SongSource, MedleyPartsKeepTheirPlaceInTheBarTempoWordsAndGroove)
{
    const std::map<std::string, std::string> sources = {
        {"one", "title One\ntempo 90\nbeat kick x---\nnotes | [C] r/4 C4/4 | [G] D4/8\nwords do re\n"},
        {"two", "title Two\ntempo 140\nnotes | [F] r/2 F4/6 | [C] r/6\nwords fa\nsection tail\nbeat snare x-x-\n"
                "notes E4/2 | [G] G4/8\nwords mi so\n"},
        {"waltz", "title Waltz\nmeter 3/4\nnotes | [C] r/2 C4/4\nwords do\n"},
    };
    // Stands in for reading source files. Its plain runtime_error for an unknown name must come
    // out of assembleMedley as a SongError that names the line and part, as the first error case
    // below expects.
    const songtool::SourceLoader load = [&](const std::string& name) {
        const auto it = sources.find(name);
        if (it == sources.end()) throw std::runtime_error("no song \"" + name + "\"");
        return it->second;
    };
    songtool::Song medley = songtool::parseSong("title Both\npart one\npart two: tail\n");
    const songtool::Song s = songtool::assembleMedley(medley, load);
    // One bar before the first part, then "two"'s tail from its pick-up at the last eighth of a bar.
    ASSERT_EQ(s.notes.size(), 4u);
    // A bar is 1920 ticks. "one" starts a bar late, so C4, after its rest of 960, falls at 2880,
    // and the part ends at 3 * 1920. In "two" the tail starts at 1920 + 1440, which is 1440 into a
    // bar, and keeps that place: E4 falls at 3 * 1920 + 1440.
    EXPECT_EQ(s.notes[0].tick, 1920 + 960);
    EXPECT_EQ(s.notes[2].tick, 3 * 1920 + 1440);
    EXPECT_EQ(s.end, 5 * 1920);
    ASSERT_EQ(s.lyrics.size(), 4u);
    EXPECT_EQ(s.lyrics[0].text, "do ");
    // Of "two" only the tail's words come along, so "fa" is dropped. The backslash marks the new
    // verse; the medley's first syllable has no such mark.
    EXPECT_EQ(s.lyrics[2].text, "\\mi ") << "each part starts a verse";
    ASSERT_EQ(s.tempos.size(), 2u);
    EXPECT_EQ(s.tempos[0].bpm, 90);
    EXPECT_EQ(s.tempos[1].tick, 3 * 1920 + 1440);
    EXPECT_EQ(s.tempos[1].bpm, 140);
    ASSERT_EQ(s.chords.size(), 5u);
    EXPECT_EQ(s.chords[0].tick, 0) << "the bar before the first part has its chord";
    EXPECT_EQ(s.chords[3].tick, 3 * 1920 + 1440) << "the chord sounding where the tail starts";
    // Root 0 is C, the chord set in the bar before the tail and still sounding there. The tail's
    // own source line gives no chord for its first note.
    EXPECT_EQ(s.chords[3].chord.root, 0);
    ASSERT_EQ(s.grooves.size(), 2u);
    // The snare line stands in the middle of a bar, so it takes effect at the next bar line, where
    // G4 starts.
    EXPECT_EQ(s.grooves[1].tick, 4 * 1920);
    EXPECT_EQ(s.grooves[1].lines.at(0).note, 38);

    struct Case
    {
        const char* medley;
        const char* error;
    };
    const Case errors[] = {
        {"title M\npart three", "line 2: part \"three\": no song \"three\""},
        {"title M\npart one: chorus", "line 2: part \"one\": it has no section \"chorus\""},
        {"title M\npart one\npart waltz", "line 3: part \"waltz\": its meter is not the medley's"},
    };
    for (const Case& c : errors) {
        // Keeps this text if nothing is thrown, so that the search below fails and prints it.
        std::string what = "assembled";
        try {
            songtool::assembleMedley(songtool::parseSong(c.medley), load);
        } catch (const songtool::SongError& e) {
            what = e.what();
        }
        EXPECT_NE(what.find(c.error), std::string::npos) << what;
    }
}

TEST(MakeMidiFiles, RefusesABadEditionOrFolderWithAMessageAndAnExitCode)
{
    struct Case
    {
        // Laid out like a command line, the program's name first, so its size is the argument
        // count that run() gets.
        std::vector<const char*> args;
        int exitCode;
        const char* message;
    };
    // Wrong usage gives exit code 2, a refused edition or folder gives 1. The last case names a
    // folder that exists but holds no song sources, so it gets past the folder check and fails at
    // a song.
    const Case cases[] = {
        {{"make_midi_files", "1"}, 2, "usage: make_midi_files"},
        {{"make_midi_files", "4", "/tmp/none", "/tmp"}, 1, "the edition is 1 or 3, not \"4\""},
        {{"make_midi_files", "1", "/tmp/none", "/nonexistent/songs"}, 1, "/nonexistent/songs: no such folder"},
        {{"make_midi_files", "3", "/tmp/none", ZEL_TEST_SOURCE_DIR}, 1, "no song source \"auld lang syne.karaoke\""},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(midifiles::run(int(c.args.size()), c.args.data(), out, err), c.exitCode) << c.args[1];
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        // Messages belong on the error stream; nothing may reach the normal output when the run
        // fails.
        EXPECT_EQ(out.str(), "");
    }
}
