// The live window's keys, presets, MIDI input and recordings, checked on the capture port.

#include "PlaybackFixture.h"
#include "StyleTestSupport.h"

#include "engine/config/ByteIO.h"
#include "engine/prefs/Preferences.h"
#include "engine/style/LiveKeys.h"
#include "engine/tqseq_testing.h"

#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

using namespace tqtest;
namespace st = tq::style;

namespace {

// Drives the live window's keys through the engine's flat functions and compares the outcome with
// the bytes that reach the capture port, the dashboard values and the log. A typical test stores
// an action with setKey, fires it with press, and then looks at sent for the messages or at typeOf
// for what a key now holds. These helpers all work on one engine-wide state (key set shown,
// clipboard, player, preferences), so the order of calls within a test matters. Tests that need
// the accompaniment load a style first, and those that wait for musical time keep polling
// LiveGetActions, as the live window would.
class LiveKeysTest : public PlaybackTest
{
  protected:
    void TearDown() override
    {
        // The MIDI input test changes the live-control preferences, so they go back to their
        // defaults here, before the base fixture takes the engine down.
        tq::prefs::resetToDefaults();
        PlaybackTest::TearDown();
    }

    // Builds a one-bar style with C4 (60) on each quarter: ticks 0, 480, 960 and 1440, each 400
    // ticks long. With root transposition the sounding note tells the chord root: G gives 60 + 7 =
    // 67, F gives 60 + 5 = 65. Track 11 counts from zero, so the notes arrive with status 0x9B,
    // channel 12.
    static std::vector<uint8_t> quarterStyle()
    {
        st::TrackSettings s = st::defaultTrack(11);
        s.ntr = st::NtrRootTrans;
        s.ntt = st::NttChord;
        s.highKey = 11;
        std::vector<NoteSpec> notes;
        for (int i = 0; i < 4; ++i)
            notes.push_back({1, 11, i * 480, 60, 400});
        return makeStyle({{"Main A", 1}}, notes, 11, &s);
    }

    static void loadStyle()
    {
        const auto bytes = quarterStyle();
        // Starts at a value that is no valid id, so a load that leaves it untouched fails the
        // check below just as a refused load does.
        int32_t id = -2;
        StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
        ASSERT_GE(id, 0) << message();
    }

    // Stores an action for a key in the set shown at the moment, which is the submenu's own set
    // once a submenu key has been pressed. The chord bass is fixed at -1 and the description at
    // "described", which the configuration test reads back. A failed assertion leaves this helper
    // but does not end the calling test.
    static void setKey(int key, int type, int func = 0, int voice = 0, int note = 60, int root = 0, int chordType = 0,
                       const char* down = "", const char* up = "", const char* label = "", int autoReturn = 0)
    {
        ASSERT_EQ(LiveSetKeyAction(key, type, func, voice, note, root, chordType, -1, down, up, 0, autoReturn, label,
                                   "described"),
                  0);
    }

    struct Press
    {
        int32_t result = 0, fileType = -1, saveLength = 0;
        std::string file;
        std::array<uint8_t, 4000> saveInfo{};
    };

    // Sends one press or release and gathers what the engine hands back. Source 0 takes a live key
    // number, source 2 a computer key code.
    static Press press(int source, int key, int released = 0)
    {
        Press p;
        std::array<char, 512> buf{};
        // The filler makes an empty file name mean something: the engine must have written the
        // terminator itself.
        buf[0] = 'x';
        // A release passes no path buffer, so the file name of a release is the empty string set
        // below and does not come from the engine.
        p.result = LiveDoKeyAction(source, key, released, &p.fileType, released ? nullptr : buf.data(),
                                   p.saveInfo.data(), &p.saveLength);
        p.file = released ? "" : buf.data();
        return p;
    }

    // Messages in the order they were captured, without their times. Tests that need a fresh list
    // close and reopen the capture port first.
    static std::vector<std::vector<uint8_t>> sent()
    {
        std::vector<std::vector<uint8_t>> out;
        for (const Captured& c : captured())
            out.push_back(c.bytes);
        return out;
    }

    // Reads back the action of a key in the set now shown. The optional outputs are the submenu's
    // key number (-1 in the main set), the label, and whether a cut action is waiting to be
    // pasted.
    static int32_t typeOf(int key, int32_t* menu = nullptr, std::string* label = nullptr, int32_t* paste = nullptr)
    {
        int32_t type = -1, f, v, n, cn, ct, cb, u11, m, ar, p;
        char down[512], up[512], lab[512], text[512], desc[1024];
        LiveGetKeyAction(key, &type, &f, &v, &n, &cn, &ct, &cb, down, up, &u11, &m, &ar, lab, text, desc, &p);
        if (menu) *menu = m;
        if (label) *label = lab;
        if (paste) *paste = p;
        return type;
    }

    // Polls every 2 ms until the condition holds, because LiveGetActions is what moves the
    // arranger on. After 20 seconds it returns without a failure, so the caller has to check the
    // outcome itself. The polled events are thrown away.
    static void pollUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < until) {
            int32_t beat, refresh, resume, note, released;
            LiveGetActions(&beat, &refresh, &resume, &note, &released);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(LiveKeysTest, NoteMidiBytesAndVoiceKeysSendAtOnce)
{
    setKey(0, 4, 0, 0, 64);
    // Hex text in either case is accepted. The first string holds two messages, cut at the status
    // byte C1: B0 07 64 becomes {0xB0, 7, 100} and C1 05 becomes {0xC1, 5}.
    setKey(1, 5, 0, 0, 60, 0, 0, "B0 07 64 C1 05", "b0 07 00");
    ASSERT_TRUE(SetVoiceChannel(7, 0, 1, 0, 33, 1, 2, 90, 64, 20, 10, 0, 3) >= 0);
    // Pressing this key sends the whole of voice 7 on the channel with index 3. Both bank select
    // controllers go before the program change, since a MIDI device applies the bank at the next
    // program change.
    setKey(2, 2, 0, 7);
    struct Case
    {
        int key, released;
        std::vector<std::vector<uint8_t>> expect;
    };
    const Case cases[] = {
        {0, 0, {{0x90, 64, 100}}},
        {0, 1, {{0x80, 64, 64}}},
        {1, 0, {{0xB0, 7, 100}, {0xC1, 5}}},
        {1, 1, {{0xB0, 7, 0}}},
        {2,
         0,
         {{0xB3, 0, 1},
          {0xB3, 32, 2},
          {0xC3, 33},
          {0xB3, 7, 90},
          {0xB3, 10, 64},
          {0xB3, 91, 20},
          {0xB3, 93, 10},
          {0xB3, 1, 0}}},
    };
    for (const Case& c : cases) {
        // Reopening the capture empties it, so each case is compared with its own messages and not
        // with those of the cases before it.
        TestCaptureClose();
        TestCaptureOpen();
        const Press p = press(0, c.key, c.released);
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.file, "");
        EXPECT_EQ(sent(), c.expect) << "key " << c.key << " released " << c.released;
    }
    EXPECT_EQ(LiveGetCurrentVoiceNr(), 7);
}

TEST_F(LiveKeysTest, SystemExclusiveAndRealTimeBytesAreSentFromAKey)
{
    struct Case
    {
        const char* bytes;
        std::vector<std::vector<uint8_t>> expect;
    };
    // The bytes are cut into messages by their status: fa, f8 and fc stand alone, b0 and f2 take
    // two data bytes, f3 takes one, and f0 runs up to f7. The blank at the end of each string does
    // no harm.
    const Case cases[] = {
        {"f0 7e 7f 09 01 f7 ", {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}},
        {"fa b0 40 7f f8 fc ", {{0xFA}, {0xB0, 0x40, 0x7F}, {0xF8}, {0xFC}}},
        {"f2 10 20 f3 05 ", {{0xF2, 0x10, 0x20}, {0xF3, 0x05}}},
        // Without its end byte nothing of the message is sent.
        {"f0 7e 7f ", {}},
    };
    for (const Case& c : cases) {
        setKey(4, 5, 0, 0, 60, 0, 0, c.bytes, "");
        TestCaptureClose();
        TestCaptureOpen();
        EXPECT_EQ(press(0, 4).result, 0);
        EXPECT_EQ(sent(), c.expect) << c.bytes;
    }
}

TEST_F(LiveKeysTest, ChordAndFunctionKeysDriveTheArranger)
{
    loadStyle();
    // At 600 beats a minute a quarter lasts 100 ms and the bar 400 ms, which keeps waiting on the
    // real clock short.
    LiveSetTempo(600);
    setKey(5, 3, 0, 0, 60, 7, 8); // G minor
    setKey(6, 1, 0);              // variation up
    EXPECT_EQ(IsPlaying(), 0);
    // With a style loaded, the press of a chord key starts the accompaniment, and letting the key
    // go does not stop it.
    press(0, 5);
    press(0, 5, 1);
    ASSERT_EQ(IsPlaying(), 1);
    char part[20], chord[20], voice[512];
    int32_t v[20];
    LiveGetDashboardInfo(part, chord, &v[0], &v[1], voice, &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                         &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]);
    EXPECT_STREQ(chord, "Gm");
    press(0, 6);
    LiveGetDashboardInfo(part, chord, &v[0], &v[1], voice, &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                         &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]);
    EXPECT_STREQ(part, "Main A"); // the variation changes at the next bar
    // The accompaniment plays G (root transposition) on channel 12.
    ASSERT_TRUE(waitForMessages(0x9B, 1));
    EXPECT_EQ(withStatus(captured(), 0x9B)[0].bytes[1], 67);
}

TEST_F(LiveKeysTest, LyricsPageKeysAskTheDashboardOnce)
{
    setKey(7, 1, 59);
    setKey(8, 1, 60);
    // Gives the refresh flag of one poll. Reading it clears it, so a second poll without a new key
    // press gives 0.
    const auto poll = [] {
        int32_t beat, refresh = -1, resume, note, released;
        LiveGetActions(&beat, &refresh, &resume, &note, &released);
        return refresh;
    };
    // Gives the dashboard's page request, which is also cleared by reading: 1 after function 59,
    // -1 after function 60, then 0. The poll before it leaves the request in place.
    const auto page = [] {
        char part[20], chord[20], voice[512];
        int32_t v[21];
        LiveGetDashboardInfo(part, chord, &v[0], &v[1], voice, &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                             &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]);
        return v[14];
    };
    EXPECT_EQ(poll(), 0);
    struct Case
    {
        int key, request;
    };
    for (const Case c : {Case{7, 1}, Case{8, -1}}) {
        press(0, c.key);
        press(0, c.key, 1);
        EXPECT_EQ(poll(), 1) << c.key; // the window refreshes its dashboard
        EXPECT_EQ(page(), c.request) << c.key;
        EXPECT_EQ(page(), 0) << c.key; // reported once
        EXPECT_EQ(poll(), 0) << c.key;
    }
}

TEST_F(LiveKeysTest, ComputerKeysAndKeyNumbersOutOfRange)
{
    const auto codes = tq::prefs::defaultKeyCodes();
    setKey(14, 4, 0, 0, 70);
    // A computer key code is translated to a live key through the preferences' table, so the
    // default code of key 14 plays the note stored on key 14.
    EXPECT_EQ(press(2, codes[14]).result, 0);
    EXPECT_EQ(sent(), (std::vector<std::vector<uint8_t>>{{0x90, 70, 100}}));
    for (int key : {-1, 78, 121}) {
        // Cleared so that the last log line can only come from this key number.
        logLines().clear();
        EXPECT_EQ(press(0, key).result, 0);
        ASSERT_FALSE(logLines().empty()) << key;
        EXPECT_NE(logLines().back().find("no live key " + std::to_string(key)), std::string::npos) << key;
    }
    EXPECT_EQ(LiveSetKeyAction(78, 4, 0, 0, 60, 0, 0, -1, "", "", 0, 0, "", ""), -1);
    // The one message is the note from key 14: the presses out of range sent nothing.
    EXPECT_EQ(captured().size(), 1u);
}

TEST_F(LiveKeysTest, SubmenuKeysSwitchTheKeySet)
{
    setKey(3, 7, 0, 0, 60, 0, 0, "", "", "More");
    std::string label;
    int32_t menu = 0;
    EXPECT_EQ(typeOf(3, &menu, &label), 7);
    EXPECT_EQ(menu, -1);
    EXPECT_EQ(press(0, 3).result, 1); // the labels change
    // The release belongs to the press that opened the submenu and leaves the submenu shown, as
    // the next read proves.
    press(0, 3, 1);
    EXPECT_EQ(typeOf(3, &menu), 0); // the submenu's own set, empty at first
    EXPECT_EQ(menu, 3);
    // Goes into the submenu's set, not the main one. Key 4 is therefore still empty when it is
    // read from the main set at the end.
    setKey(4, 4, 0, 0, 50, 0, 0, "", "", "Low");
    EXPECT_EQ(press(0, 4).result, 0); // a note: the submenu stays
    EXPECT_EQ(press(0, 9).result, 1); // a key without an action: back to the main set
    EXPECT_EQ(typeOf(3, &menu, &label), 7);
    EXPECT_EQ(label, "More");
    EXPECT_EQ(typeOf(4), 0);
}

TEST_F(LiveKeysTest, CutAndPasteMoveAnAction)
{
    setKey(10, 4, 0, 0, 61, 0, 0, "", "", "C#");
    int32_t paste = -1;
    typeOf(10, nullptr, nullptr, &paste);
    EXPECT_EQ(paste, 0);
    // Cutting empties the key and keeps its action for a paste, which the paste flag reports as 1.
    // The pasted key gets the label along with the action.
    LiveCutKey(10);
    EXPECT_EQ(typeOf(10, nullptr, nullptr, &paste), 0);
    EXPECT_EQ(paste, 1);
    LivePasteKey(20);
    std::string label;
    EXPECT_EQ(typeOf(20, nullptr, &label), 4);
    EXPECT_EQ(label, "C#");
}

TEST_F(LiveKeysTest, APresetKeyNamesItsFileAndLyrics)
{
    const uint8_t info[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(LiveSetPreset(12, 0, "/styles/Swing.sty", 5, info, "Main B", 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0,
                            100, 100, 100, 0, "Arial", 14, 1, "Verse one & two", 59, 0),
              0);
    ASSERT_EQ(LiveSetPreset(13, 2, "/songs/a.kar", 0, nullptr, "", 0, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 100, 0, 100,
                            100, 100, 0, "Arial", 14, 1, "", 59, 0),
              0);
    // No setKey is needed for this key: storing a preset on it is enough to make the press answer
    // with the preset's file, type and save bytes.
    Press p = press(0, 12);
    EXPECT_EQ(p.result, 1); // new lyrics
    EXPECT_EQ(p.file, "/styles/Swing.sty");
    EXPECT_EQ(p.fileType, 0);
    ASSERT_EQ(p.saveLength, 5);
    EXPECT_EQ(std::memcmp(p.saveInfo.data(), info, 5), 0);
    char lyrics[10000];
    int32_t a, b, c;
    char unused[80];
    LiveGetLyrics(&a, unused, &b, &c, lyrics);
    EXPECT_STREQ(lyrics, "Verse one & two");
    EXPECT_EQ(press(0, 12, 1).file, ""); // a release names no file
    p = press(0, 13);
    EXPECT_EQ(p.file, "/songs/a.kar");
    EXPECT_EQ(p.fileType, 2);
    EXPECT_EQ(p.saveLength, 0);

    // The configuration load renews the presets that name a style file.
    int32_t index = 0;
    char path[512];
    // The index goes both ways: the search begins at the key passed in and hands back the key it
    // found. From 0 it finds key 12; from 13 there is only the karaoke preset left, so it returns
    // -1 and sets the index to -1.
    ASSERT_EQ(ConfigLoadGetPresetStyle(&index, path), 0);
    EXPECT_EQ(index, 12);
    EXPECT_STREQ(path, "/styles/Swing.sty");
    const uint8_t renewed[] = {9, 9};
    EXPECT_EQ(ConfigLoadSetPresetSaveInfo(index, 2, renewed), 0);
    // The new bytes replace the old ones together with their length, 2 instead of 5.
    EXPECT_EQ(press(0, 12).saveLength, 2);
    index = 13;
    EXPECT_EQ(ConfigLoadGetPresetStyle(&index, path), -1); // the karaoke preset is no style
    EXPECT_EQ(index, -1);
}

TEST_F(LiveKeysTest, KeysSubmenusAndPresetsTravelInTheConfiguration)
{
    setKey(1, 1, 2, 0, 60, 0, 0, "", "", "Fill");
    setKey(2, 5, 0, 0, 60, 0, 0, "B0 40 7F", "B0 40 00", "Sus");
    setKey(3, 7, 0, 0, 60, 0, 0, "", "", "More", 1);
    const uint8_t info[] = {7, 0, 7};
    ASSERT_EQ(LiveSetPreset(12, 1, "/songs/a.mid", 3, info, "Main C", 90, 1, 2, 3, 4, -2, 1, 80, 0, 70, 1, 60, 0, 50,
                            40, 30, 0, "Arial", 15, 1, "Lyrics\nline two", 60, 1),
              0);
    // The submenu is still open when the configuration is saved, yet the load below shows the main
    // set: which set is shown does not travel with the keys.
    press(0, 3); // into the submenu: its own key 4 plays a note
    setKey(4, 4, 0, 0, 50, 0, 0, "", "", "Low");
    ConfigSaveInit();
    const int32_t size = ConfigSavePrepare(4, "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> image(static_cast<size_t>(size));
    ASSERT_EQ(GetBuffer(image.data()), size);

    // A fresh engine, then the image: the same keys, the main set shown.
    ObjectsClose();
    ObjectsInit(1);
    // Shows that the keys really are gone, so what is read after the load must come from the
    // image.
    EXPECT_EQ(typeOf(1), 0);
    int32_t window = 0, offsets[3], lengths[3], first = 0;
    char paths[3][512];
    ASSERT_EQ(ConfigLoad(image.data(), size, &window, paths[0], &offsets[0], &lengths[0], paths[1], &offsets[1],
                         &lengths[1], paths[2], &offsets[2], &lengths[2], "/Data/", &first),
              0);
    std::string label;
    int32_t menu = 0;
    EXPECT_EQ(typeOf(1, &menu, &label), 1);
    EXPECT_EQ(label, "Fill");
    EXPECT_EQ(menu, -1);
    EXPECT_EQ(typeOf(3), 7);
    char down[512], up[512];
    int32_t t, f, v, n, cn, ct, cb, u11, m, ar, pa;
    char lab[512], text[512], desc[1024];
    LiveGetKeyAction(2, &t, &f, &v, &n, &cn, &ct, &cb, down, up, &u11, &m, &ar, lab, text, desc, &pa);
    EXPECT_STREQ(down, "B0 40 7F");
    EXPECT_STREQ(up, "B0 40 00");
    EXPECT_STREQ(desc, "described");
    Press p = press(0, 12);
    EXPECT_EQ(p.file, "/songs/a.mid");
    EXPECT_EQ(p.fileType, 1);
    ASSERT_EQ(p.saveLength, 3);
    EXPECT_EQ(std::memcmp(p.saveInfo.data(), info, 3), 0);
    // The 21 numbers follow the order of LiveSetPreset's own parameters, with the texts left out:
    // 17 before the font, two after it and two after the lyrics. A value put in the wrong place
    // shows up as a difference in the list below.
    int32_t values[21];
    char path[512], variation[80], font[80];
    std::vector<char> lyrics(10000);
    int32_t type = 0;
    LiveGetPreset(12, &type, path, variation, &values[0], &values[1], &values[2], &values[3], &values[4], &values[5],
                  &values[6], &values[7], &values[8], &values[9], &values[10], &values[11], &values[12], &values[13],
                  &values[14], &values[15], &values[16], font, &values[17], &values[18], lyrics.data(), &values[19],
                  &values[20]);
    EXPECT_STREQ(variation, "Main C");
    EXPECT_STREQ(font, "Arial");
    EXPECT_STREQ(lyrics.data(), "Lyrics\nline two");
    EXPECT_EQ(std::vector<int32_t>(values, values + 21),
              (std::vector<int32_t>{90, 1, 2, 3, 4, -2, 1, 80, 0, 70, 1, 60, 0, 50, 40, 30, 0, 15, 1, 60, 1}));
    press(0, 3);
    EXPECT_EQ(typeOf(4, nullptr, &label), 4);
    EXPECT_EQ(label, "Low");

    // A damaged live section refuses the whole image and leaves the keys as they are.
    setKey(1, 4, 0, 0, 61, 0, 0, "", "", "Kept");
    const auto at = std::search(image.begin(), image.end(), std::begin("LIVE"), std::end("LIVE") - 1);
    ASSERT_NE(at, image.end());
    // The section's version (after tag and length) made unknown; the CRC is made good again.
    image[size_t(at - image.begin()) + 8] = 0x7F;
    // The last four bytes hold the checksum of all bytes before them, lowest byte first:
    // 0x12345678 would be stored as 78 56 34 12. Renewing it lets the refusal come from the live
    // section, which the message check confirms.
    const uint32_t crc = tq::config::crc32(image.data(), image.size() - 4);
    for (int i = 0; i < 4; ++i)
        image[image.size() - 4 + size_t(i)] = uint8_t(crc >> (8 * i));
    EXPECT_EQ(ConfigLoad(image.data(), size, &window, paths[0], &offsets[0], &lengths[0], paths[1], &offsets[1],
                         &lengths[1], paths[2], &offsets[2], &lengths[2], "/Data/", &first),
              -1);
    EXPECT_NE(message().find("live keys"), std::string::npos) << message();
    EXPECT_EQ(typeOf(1, nullptr, &label), 4);
    EXPECT_EQ(label, "Kept");
}

TEST_F(LiveKeysTest, MidiInputPlaysChordsAndLiveControlNotes)
{
    loadStyle();
    LiveSetTempo(600);
    // Chords from channel 1 up to B3; live-control keys on channel 2.
    ASSERT_EQ(SetPrefLiveControl(0, 1, 59, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0), 0);
    int32_t beat, refresh, resume, note = -1, released = -1;
    LiveGetActions(&beat, &refresh, &resume, &note, &released); // the live window listens
    // F3, A3 and C3. The C is the lowest note, so the chord is F over C, and the style's C4 sounds
    // as 60 + 5 = 65.
    const uint8_t chordF[] = {0x90, 53, 90, 0x90, 57, 90, 0x90, 48, 90};
    for (int i = 0; i < 9; i += 3)
        TestMidiInput(chordF + i, 3);
    const uint8_t high[] = {0x90, 72, 90}; // above the chord keys: no chord
    TestMidiInput(high, 3);
    // The key goes down and up before the next poll. The two events are queued and handed out one
    // a poll, first with released 0 and then 1; after that the note reads 0.
    const uint8_t key[] = {0x91, 40, 90, 0x81, 40, 0};
    TestMidiInput(key, 3);
    TestMidiInput(key + 3, 3);
    LiveGetActions(&beat, &refresh, &resume, &note, &released);
    ASSERT_EQ(IsPlaying(), 1); // F/C started the accompaniment
    EXPECT_EQ(note, 40);
    EXPECT_EQ(released, 0);
    LiveGetActions(&beat, &refresh, &resume, &note, &released);
    EXPECT_EQ(note, 40);
    EXPECT_EQ(released, 1);
    LiveGetActions(&beat, &refresh, &resume, &note, &released);
    EXPECT_EQ(note, 0);
    ASSERT_TRUE(waitForMessages(0x9B, 1));
    EXPECT_EQ(withStatus(captured(), 0x9B)[0].bytes[1], 65);

    // A chord played and let go between two polls still counts: G major.
    for (uint8_t n : {48, 53, 57}) {
        const uint8_t off[] = {0x80, n, 0};
        TestMidiInput(off, 3);
    }
    for (uint8_t n : {43, 47, 50}) {
        const uint8_t on[] = {0x90, n, 90};
        TestMidiInput(on, 3);
    }
    for (uint8_t n : {43, 47, 50}) {
        const uint8_t off[] = {0x80, n, 0};
        TestMidiInput(off, 3);
    }
    // The G chord is already released when this poll comes, so it has to be found from the stored
    // input and not from the keys held now.
    LiveGetActions(&beat, &refresh, &resume, &note, &released);
    char part[20], chord[20], voice[512];
    int32_t v[20];
    // The dashboard shows a new chord when it takes effect on a later beat, not when it is played,
    // hence the wait.
    pollUntil([&] {
        LiveGetDashboardInfo(part, chord, &v[0], &v[1], voice, &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                             &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19]);
        return std::string(chord) == "G";
    });
    EXPECT_STREQ(chord, "G");
}

TEST_F(LiveKeysTest, ChordRecognition)
{
    struct Case
    {
        std::set<int> notes;
        int root, type, bass;
    };
    // The bass is -1 when the lowest note is the root, otherwise its pitch class: 64, 67, 72 is C
    // major with 64 % 12 = 4 at the bottom. Where the notes fit several roots the lowest one is
    // taken, as with 60, 63, 66, 69, whose equal steps would allow any of the four.
    const Case cases[] = {
        {{60, 64, 67}, 0, 0, -1}, {{57, 60, 64}, 9, 8, -1},      {{55, 59, 62, 65}, 7, 19, -1},
        {{64, 67, 72}, 0, 0, 4},  {{60, 63, 66, 69}, 0, 18, -1}, {{62, 67, 69}, 2, 32, -1},
        {{48, 60}, 0, 30, -1},
    };
    for (const Case& c : cases) {
        // The bass starts at -2 because -1 is a real answer.
        int root = -1, type = -1, bass = -2;
        ASSERT_TRUE(st::recogniseChord(c.notes, root, type, bass));
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(bass, c.bass);
    }
    int r, t, b;
    // Neither a cluster of semitones nor an empty set counts as a chord.
    EXPECT_FALSE(st::recogniseChord({60, 61, 62}, r, t, b));
    EXPECT_FALSE(st::recogniseChord({}, r, t, b));
}

TEST_F(LiveKeysTest, ARecordedPerformanceBecomesASequence)
{
    loadStyle();
    LiveSetTempo(600);
    LiveSetRecording(1);
    LiveSetChord(0, 0, -1);
    // Two bars of 4 * 480 = 1920 and a little more, 3940 in all, so the take is long enough for
    // the check on its last bar.
    pollUntil([] { return GetSeqPlayTime() / 1000 >= 2 * 1920 + 100; });
    StopPlaying();
    int32_t bar, beat;
    LiveGetBarBeat(&bar, &beat); // the arranger sees the stop
    char name[80] = "x";
    GetSeqName(11, name);
    EXPECT_STREQ(name, "Live 1");
    EXPECT_GE(SmfGetLastBar(11), 2);
    // The buffer still holds "Live 1", so an empty name here shows that one performance filled one
    // sequence and left the next one free.
    GetSeqName(12, name);
    EXPECT_STREQ(name, "");

    // The same play and stop with recording off must leave sequence 12 empty.
    LiveSetRecording(0);
    LiveSetChord(5, 0, -1);
    StopPlaying();
    LiveGetBarBeat(&bar, &beat);
    GetSeqName(12, name);
    EXPECT_STREQ(name, ""); // not recording
}

TEST_F(LiveKeysTest, FunctionDescriptions)
{
    char a[80], name[80], description[1024];
    GetFunctionDescription(0, a, name, description);
    EXPECT_STREQ(name, "Variation up");
    EXPECT_NE(std::string(description), "");
    // Identifiers 0 to 78 each have a name. 79 is the first without one and gives an empty name,
    // so a new function at the end means moving both limits.
    for (int id = 0; id <= 78; ++id) {
        GetFunctionDescription(id, a, name, description);
        EXPECT_NE(std::string(name), "") << id;
    }
    GetFunctionDescription(79, a, name, description);
    EXPECT_STREQ(name, "");
}

} // namespace
