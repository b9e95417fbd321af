// The configuration file: round trip of every value, the window code and the three references; the load
// rules for absent values, groups and the edition; damaged files; saving changes nothing; a failed save.

#include "bundle/BundleFolder.h"
#include "core/ViewRegistry.h"
#include "documents_test_support.h"
#include "platform/io_test_support.h"
#include "support/TestData.h"

#include <array>
#include <functional>

namespace {

using namespace GlobalStuff;

// One entry of the value list: how many values it takes, how to read it as text, set it from a seed and
// append it to the engine's list.
struct Field
{
    // Number of values put appends to the engine's list: 1 for a number, boolean or string, 3 for
    // a colour. Field indexes and value positions therefore drift apart after the first colour.
    int width;
    std::function<std::string()> get;
    // Any seed gives a value the field can hold, so what set stores is expected back unchanged
    // from a save and load.
    std::function<void(int)> set;
    std::function<void()> put;
};

// The order here is the order of the stored list, since the tests append by walking this vector.
// Moving or inserting an entry shifts the stored values, the index constants and the counts passed
// to imageWithValues. The accessors refer to the program-wide settings themselves, so a Field
// reads and writes live state.
std::vector<Field> fields()
{
    std::vector<Field> f;
    auto num = [&f](int32_t& r) {
        // r is captured by reference and names the setting itself, not a local, so the three
        // functions stay valid after num and fields have returned.
        f.push_back({1, [&r] { return std::to_string(r); }, [&r](int s) { r = s; }, [&r] { SetCfgValue(r); }});
    };
    auto boo = [&f](bool& r) {
        // An odd seed gives true. setAll steps by 3, so neighbouring fields get opposite parity
        // and two adjacent booleans differ, which would reveal a swap of the two.
        f.push_back({1, [&r] { return std::string(r ? "1" : "0"); }, [&r](int s) { r = s % 2 == 1; },
                     [&r] { SetCfgValue(r ? 1 : 0); }});
    };
    auto str = [&f](std::string& r) {
        // The escaped bytes are two UTF-8 characters outside ASCII, so a round trip also proves
        // that multi-byte text survives.
        f.push_back({1, [&r] { return r; }, [&r](int s) { r = "text " + std::to_string(s) + " \xc3\xa4\xc3\x9f"; },
                     [&r] { SetCfgString(r.c_str()); }});
    };
    auto col = [&f](plat::Color& r) {
        f.push_back({3, [&r] { return std::to_string(r.rgb()); },
                     [&r](int s) { r = plat::RGB(s % 256, (s * 7) % 256, (s * 13) % 256); },
                     [&r] {
                         SetCfgValue(r.r);
                         SetCfgValue(r.g);
                         SetCfgValue(r.b);
                     }});
    };
    num(PianoChannel);
    num(PianoVelocity);
    num(ChordChannel);
    num(ChordVelocity);
    // Chord slots hold piano keys 0..87.
    auto slot = [&f](int32_t& r) {
        // The remainder keeps the key valid, because loading turns anything outside 0..87 into -1
        // and would spoil a round trip comparison.
        f.push_back({1, [&r] { return std::to_string(r); }, [&r](int s) { r = s % 88; }, [&r] { SetCfgValue(r); }});
    };
    // Slot j of chord i is field 4 + 10 * i + j, so the chords fill fields 4 to 203.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            slot(KeyChord.at(i)->Key.at(j));
    // Window geometry, four values for each of eight windows: fields 204 to 235. No colour comes
    // before them, so here a field's index is still its value position less one.
    for (int32_t* p : {&SequencerTop,
                       &SequencerLeft,
                       &SequencerWidth,
                       &SequencerHeight,
                       &SeqArrangerTop,
                       &SeqArrangerLeft,
                       &SeqArrangerWidth,
                       &SeqArrangerHeight,
                       &seqEventListTop,
                       &seqEventListLeft,
                       &seqEventListWidth,
                       &seqEventListHeight,
                       &seqRollTop,
                       &seqRollLeft,
                       &seqRollWidth,
                       &seqRollHeight,
                       &seqStaffTop,
                       &seqStaffLeft,
                       &seqStaffWidth,
                       &seqStaffHeight,
                       &SeqKaraokeTop,
                       &SeqKaraokeLeft,
                       &SeqKaraokeWidth,
                       &SeqKaraokeHeight,
                       &LiveTop,
                       &LiveLeft,
                       &LiveWidth,
                       &LiveHeight,
                       &MultivoiceDefinitionTop,
                       &MultivoiceDefinitionLeft,
                       &MultivoiceDefinitionWidth,
                       &MultivoiceDefinitionHeight})
        num(*p);
    // The karaoke font group starts here at field 236. A list of 236 values ends just before it.
    num(SaveFontSize);
    str(SaveFontName);
    str(KaraokePictureFileName);
    num(KaraokeMode);
    num(KaraokeOutlineThickness);
    boo(bRemoteEnabled);
    boo(bPauseDrumloop);
    boo(SaveRightToLeft);
    str(InitialPlaylist);
    // The first three-value fields. Fields 245 to 247 take values 246 to 254, counted from 1, so a
    // list of 254 values ends with the sung colour.
    col(KaraokeColorLyrics);
    col(KaraokeColorChords);
    col(KaraokeColorSung);
    num(KaraokeSongDelay);
    num(KaraokeLyricsType);
    num(KaraokeLinefeedType);
    num(KaraokeNewVerseType);
    boo(SaveUnicode);
    num(KaraokeWallpaper);
    boo(SaveSubtitles);
    col(KaraokeColorBackground);
    num(KaraokeFontSizeEditor);
    str(KaraokeFontNameEditor);
    num(AsioSelected);
    num(BufSize);
    // File and name alternate for each of the four entries, giving fields 260 to 267.
    for (int k = 0; k < 4; ++k) {
        str(VstFile.at(k));
        str(VstName.at(k));
    }
    boo(bDirectTouch);
    boo(bStyleList);
    return f;
}

// Element i is the text of field i, so two snapshots can be compared whole or by field index.
std::vector<std::string> snapshot()
{
    std::vector<std::string> out;
    for (const Field& f : fields())
        out.push_back(f.get());
    return out;
}

// Field k gets seed + 3 * k before its own range rule applies. With seed 50, field 204
// (SequencerTop) becomes 50 + 612 = 662.
void setAll(int seed)
{
    int k = 0;
    for (const Field& f : fields())
        f.set(seed + 3 * k++);
}

class ConfigurationTest : public doctest::DocumentsTest
{
  protected:
    // A configuration file whose list holds the first count values of the current settings.
    plat::FolderItem imageWithValues(int count, const std::string& name = "part.cfg")
    {
        // Starts the engine's list anew. It has to come before the first put, or values of an
        // earlier image could end up in this one.
        ConfigSaveInit();
        int written = 0;
        for (const Field& f : fields()) {
            // A field is written whole or not at all. A count of 247 would stop after 245 values,
            // as the first colour needs three, and the check below would report it.
            if (written + f.width > count) break;
            f.put();
            written += f.width;
        }
        EXPECT_EQ(written, count) << "count must end on a field";
        // The engine first tells the size of the image, then GetBuffer fills a buffer of that
        // size. The three references are passed empty, so such a file tests the value list alone.
        const int32_t size = ConfigSavePrepare(5, "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
        std::string image(std::size_t(size), '\0');
        GetBuffer(image.data());
        doctest::writeFile(data_ + name, image);
        return item(data_ + name);
    }
};

// Guards the table itself: 270 fields, of which four colours count three values each, give 266 +
// 12 = 278. The hard-coded positions in the other tests depend on it.
TEST_F(ConfigurationTest, TheListHas278Values)
{
    int total = 0;
    for (const Field& f : fields())
        total += f.width;
    EXPECT_EQ(total, 278);
}

TEST_F(ConfigurationTest, RoundTripOfEveryValueTheWindowAndTheReferences)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles/LingusFunk.S066.sty");
    startEdition(1);
    QDir().mkpath(QString::fromStdString(data_ + "My Styles"));
    QDir().mkpath(QString::fromStdString(data_ + "Midi"));
    const std::string stylePath = data_ + "My Styles/LingusFunk.sty";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(doctest::testdata("styles/LingusFunk.S066.sty")),
                            QString::fromStdString(stylePath)));
    setAll(1000);
    CurrentWindow = zel::codeOf(zel::WindowCode::Staff);
    InitialStyleFolder = data_ + "My Styles/";
    InitialMidiFolder = data_ + "Midi/";
    OpenedStyleFile = item(stylePath);
    // Taken before saving, so it serves twice: to show that saving altered nothing and as the
    // expected result of the load.
    const auto before = snapshot();

    SaveConfiguration(item(data_ + "vrn.cfg"));
    EXPECT_EQ(snapshot(), before) << "saving changed a setting";
    EXPECT_EQ(InitialStyleFolder, data_ + "My Styles/");

    // Every setting is moved away from the saved state first. Otherwise a value that the load
    // skipped would still hold the right content and pass unnoticed.
    ResetToDefaults();
    startEdition(1);
    setAll(5);
    ASSERT_NE(snapshot(), before);
    LoadConfiguration(item(data_ + "vrn.cfg"));

    EXPECT_EQ(snapshot(), before);
    // The list stores the Save... settings. Loading must also carry them over to the settings in
    // use, which the snapshot does not cover.
    EXPECT_EQ(KaraokeFontSize, SaveFontSize);
    EXPECT_EQ(KaraokeFontName, SaveFontName);
    EXPECT_EQ(bRightToLeft, SaveRightToLeft);
    EXPECT_EQ(Unicode, SaveUnicode);
    EXPECT_EQ(bSubtitles, SaveSubtitles);
    EXPECT_EQ(CurrentWindow, zel::codeOf(zel::WindowCode::Staff));
    EXPECT_EQ(InitialStyleFolder, data_ + "My Styles/");
    EXPECT_EQ(ListStylesFolder, data_ + "My Styles/");
    EXPECT_EQ(InitialMidiFolder, data_ + "Midi/");
    EXPECT_EQ(ListFilesFolder, data_ + "Midi/");
    ASSERT_TRUE(OpenedStyleFile.has_value()) << "edition 1 loads the stored style file";
    EXPECT_EQ(OpenedStyleFile->AbsolutePath(), stylePath);
    EXPECT_GE(CurrentStyleId, 0);
}

// Reads the saved image with the engine's own ConfigLoad instead of LoadConfiguration, so the
// stored paths and save information are checked before the program resolves them.
TEST_F(ConfigurationTest, TheImageKeepsTheReferencesWithTheirSaveInformation)
{
    QDir().mkpath(QString::fromStdString(data_ + "Styles"));
    const std::string stylePath = data_ + "Styles/a.sty";
    doctest::writeFile(stylePath, "x");
    InitialStyleFolder = data_ + "Styles/";
    InitialMidiFolder = data_;
    PrevStyleFile = item(stylePath);
    SaveConfiguration(item(data_ + "zel.cfg"));

    const std::string image = coretest::readFile(data_ + "zel.cfg");
    std::array<std::array<char, 512>, 3> paths{};
    // Pairs of offset and length into the image, one pair for each reference: at[2 * i] is where
    // the save information starts and at[2 * i + 1] how long it is.
    std::array<int32_t, 6> at{};
    int32_t window = 0, first = 0;
    ASSERT_EQ(ConfigLoad(image.data(), int32_t(image.size()), &window, paths[0].data(), &at[0], &at[1], paths[1].data(),
                         &at[2], &at[3], paths[2].data(), &at[4], &at[5], data_.c_str(), &first),
              0);
    const std::array<std::string, 3> expected = {data_ + "Styles/", data_, stylePath};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(paths[i].data()), expected[i]);
        ASSERT_GT(at[2 * i + 1], 0);
        const std::string info = image.substr(std::size_t(at[2 * i]), std::size_t(at[2 * i + 1]));
        const auto found = plat::FolderItem::FromSaveInfo(info);
        ASSERT_TRUE(found.has_value());
        // Both sides get a trailing separator, so a folder compares equal whether or not its
        // resolved path ends with one.
        EXPECT_EQ(PathWithSeparator(found->AbsolutePath()), PathWithSeparator(expected[i]));
    }
}

// Field indexes (from 0) of the value list's entries used below.
constexpr std::size_t kGeometry = 204, kEditorFont = 256, kPlugins = 258, kDirectTouch = 268;

TEST_F(ConfigurationTest, AFileEndingAfterTheChordKeysKeepsGeometryAndKaraokeAndSetsSubstitutes)
{
    startEdition(1);
    setAll(300);
    const auto written = snapshot();
    // The four channel and velocity values and the 200 chord slots make 204, so the list ends
    // right before the window geometry.
    auto file = imageWithValues(204);
    // A second seed, so a value read from the file can be told from one that merely stayed in
    // memory.
    setAll(7000);
    const auto before = snapshot();
    LoadConfiguration(file);
    const auto after = snapshot();
    for (std::size_t i = 0; i < kGeometry; ++i)
        EXPECT_EQ(after[i], written[i]) << "value " << i + 1;
    // The absent fields from the geometry up to the background colour have no substitute. The
    // editor font and the fields after it follow other rules, checked below.
    for (std::size_t i = kGeometry; i < kEditorFont; ++i)
        EXPECT_EQ(after[i], before[i]) << "field " << i << " keeps its value";
    EXPECT_EQ(KaraokeFontSizeEditor, 14);
    EXPECT_EQ(KaraokeFontNameEditor, "Courier New");
    EXPECT_EQ(AsioSelected, 0);
    EXPECT_EQ(BufSize, 50);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(VstFile.at(k), "");
        EXPECT_EQ(VstName.at(k), "");
    }
    EXPECT_EQ(after[kDirectTouch], before[kDirectTouch]) << "edition 1 keeps bDirectTouch";
    EXPECT_EQ(after[kDirectTouch + 1], before[kDirectTouch + 1]) << "edition 1 keeps bStyleList";
    (void)kPlugins;
}

TEST_F(ConfigurationTest, AnEmptyListGivesTheAbsentValues)
{
    // The file is valid but its list has no values, unlike the damaged files, which are refused
    // and set no substitutes.
    auto file = imageWithValues(0);
    setAll(50);
    LoadConfiguration(file);
    EXPECT_EQ(PianoChannel, 0);
    EXPECT_EQ(PianoVelocity, 100);
    EXPECT_EQ(ChordChannel, 2);
    EXPECT_EQ(ChordVelocity, 50);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ(KeyChord.at(i)->Key.at(j), -1);
    EXPECT_EQ(SequencerTop, 50 + 3 * 204) << "geometry keeps its value";
}

TEST_F(ConfigurationTest, ChordSlotsOutsideThePianoLoadAsEmpty)
{
    setAll(10);
    // Covers both edges of the range: 0 and 87 must survive, while 88 and negative keys must come
    // back as -1. The values are set directly because setAll yields only valid keys.
    KeyChord.at(0)->Key = {-5, 88, 200, 0, 87, 12, -1, 1000, 3, 87};
    KeyChord.at(19)->Key = {-2, 44, 89, -1, -1, -1, -1, -1, -1, 2147483647};
    auto file = imageWithValues(204);
    setAll(20);
    LoadConfiguration(file);
    EXPECT_EQ(KeyChord.at(0)->Key, (std::array<int32_t, 10>{-1, -1, -1, 0, 87, 12, -1, -1, 3, 87}));
    EXPECT_EQ(KeyChord.at(19)->Key, (std::array<int32_t, 10>{-1, 44, -1, -1, -1, -1, -1, -1, -1, -1}));
    // Slot 0 of chord 1 is field 14, so seed 10 gives 10 + 42 = 52.
    EXPECT_EQ(KeyChord.at(1)->Key.at(0), (10 + 3 * 14) % 88) << "slots within the piano load as stored";
}

TEST_F(ConfigurationTest, AFileEndingAfterTheSungColourKeepsTheLaterKaraokeSettings)
{
    setAll(200);
    auto file = imageWithValues(254);
    setAll(9000);
    const auto before = snapshot();
    // Unicode is the setting in use and not part of the snapshot, which holds only SaveUnicode, so
    // it needs its own check.
    const auto beforeUnicode = Unicode;
    LoadConfiguration(file);
    const auto after = snapshot();
    // Fields after the sung colour: song delay, the three types, Unicode, wallpaper, subtitles, background.
    const std::size_t firstLater = 248;
    for (std::size_t i = firstLater; i < firstLater + 8; ++i)
        EXPECT_EQ(after[i], before[i]) << "field " << i;
    EXPECT_EQ(Unicode, beforeUnicode);
}

TEST_F(ConfigurationTest, EditionFourForcesKaraokeModeAndClearsTheEditionOneSwitches)
{
    // Mode 1 goes into the file and mode 2 is current before loading, so a result of 3 can come
    // from neither and must be set by the load.
    KaraokeMode = 1;
    bDirectTouch = true;
    bStyleList = true;
    SaveConfiguration(item(data_ + "zel.cfg"));
    KaraokeMode = 2;
    LoadConfiguration(item(data_ + "zel.cfg"));
    EXPECT_EQ(KaraokeMode, 3);
    EXPECT_FALSE(bDirectTouch);
    EXPECT_FALSE(bStyleList);
    EXPECT_FALSE(OpenedStyleFile.has_value()) << "edition 4 loads no stored style";

    // Without the karaoke font group the mode keeps its value.
    auto file = imageWithValues(236);
    KaraokeMode = 2;
    LoadConfiguration(file);
    EXPECT_EQ(KaraokeMode, 2);
}

TEST_F(ConfigurationTest, AStoredBooleanOfTwoLoadsAsFalse)
{
    setAll(1);
    // The whole list with 2 in place of bRemoteEnabled (value 242).
    ConfigSaveInit();
    // Counts the values before the current field, so position + 1 is its place counted from 1.
    // bRemoteEnabled is field 241 with only single values before it, hence value 242.
    int position = 0;
    for (const Field& f : fields()) {
        if (position + 1 == 242)
            SetCfgValue(2);
        else
            f.put();
        position += f.width;
    }
    const int32_t size = ConfigSavePrepare(11, "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    std::string image(std::size_t(size), '\0');
    GetBuffer(image.data());
    doctest::writeFile(data_ + "two.cfg", image);
    // Set to true beforehand, so the false checked below has to come from loading the 2.
    bRemoteEnabled = true;
    LoadConfiguration(item(data_ + "two.cfg"));
    EXPECT_FALSE(bRemoteEnabled);
    EXPECT_EQ(CurrentWindow, zel::codeOf(zel::WindowCode::SongSheet));
}

// A file the engine refuses changes no setting (not even the substitutes of absent values) and says why once.
TEST_F(ConfigurationTest, DamagedFilesChangeNothingAndSayWhyOnce)
{
    // The log has to be open before the first load, as its text is read at the end.
    const std::string log = openLog();
    setAll(400);
    SaveConfiguration(item(data_ + "zel.cfg"));
    const std::string whole = coretest::readFile(data_ + "zel.cfg");
    ASSERT_GT(whole.size(), 64u);

    // Cuts at several depths, then two files of foreign content: the start of a MIDI file and a
    // run of equal bytes. The MIDI text is given with its length because it contains zero bytes.
    std::vector<std::string> damaged = {whole.substr(0, 0),
                                        whole.substr(0, 3),
                                        whole.substr(0, 16),
                                        whole.substr(0, whole.size() / 2),
                                        whole.substr(0, whole.size() - 1),
                                        std::string("MThd\0\0\0\6\0\1\0\1\1\xe0", 14),
                                        std::string(300, '\xff')};
    // The configuration the bundle installs, cut and with one byte changed.
    const QString bundled = bundletest::contentsPath("Files/zel.cfg");
    if (QFile::exists(bundled)) {
        const std::string real = coretest::readFile(bundled.toStdString());
        ASSERT_GT(real.size(), 64u);
        for (const std::size_t n : {std::size_t(4), std::size_t(20), real.size() / 3, real.size() - 4})
            damaged.push_back(real.substr(0, n));
        std::string flipped = real;
        // Exclusive or with a nonzero value changes the byte whatever it was.
        flipped[real.size() / 2] = char(flipped[real.size() / 2] ^ 0x5a);
        damaged.push_back(flipped);
    } else {
        ADD_FAILURE() << "no bundled configuration at " << bundled.toStdString() << "; only the saved one was cut";
    }
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE("damaged file " + std::to_string(i));
        doctest::writeFile(data_ + "cut.cfg", damaged[i]);
        // Settings are renewed for each file, so a change caused by one damaged file cannot hide
        // that of the next. The lines below add values unlike the substitutes 50, 14 and "Courier
        // New".
        setAll(8000);
        ChordVelocity = 77;
        KaraokeFontSizeEditor = 31;
        KaraokeFontNameEditor = "Mine";
        CurrentWindow = zel::codeOf(zel::WindowCode::Karaoke);
        InitialStyleFolder = "/kept/";
        const auto before = snapshot();
        // The answer must be scripted before the load, since the message appears during it. The
        // reset also empties the list of shown messages, so the count below is for this file
        // alone.
        plat::DialogScript::reset();
        plat::DialogScript::expectMessage("OK");
        LoadConfiguration(item(data_ + "cut.cfg"));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(KaraokeFontNameEditor, "Mine");
        EXPECT_EQ(CurrentWindow, zel::codeOf(zel::WindowCode::Karaoke));
        EXPECT_EQ(InitialStyleFolder, "/kept/");
        const auto shown = plat::DialogScript::shown();
        ASSERT_EQ(shown.size(), 1u) << "the user is told once";
        EXPECT_NE(shown[0].text.find("Your settings could not be read"), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find(data_ + "cut.cfg"), std::string::npos) << shown[0].text;
        EXPECT_NE(shown[0].text.find("Your settings stay as they are."), std::string::npos) << shown[0].text;
        // The message is meant for the user, so the engine's technical wording must not leak into
        // it.
        for (const char* engineWord : {"image", "declares", "checksum", "section"})
            EXPECT_EQ(shown[0].text.find(engineWord), std::string::npos) << engineWord << ": " << shown[0].text;
        std::array<char, 512> pending{};
        GetTqSeqMessage(pending.data());
        EXPECT_STREQ(pending.data(), "") << "and not again after the next playback";
    }
    EXPECT_NE(coretest::readFile(log).find("cannot be read"), std::string::npos);
}

// No dialog is scripted here, and TearDown fails on an unexpected one, so a missing file must also
// load without a message.
TEST_F(ConfigurationTest, AMissingFileChangesNothing)
{
    setAll(77);
    const auto before = snapshot();
    LoadConfiguration(item(data_ + "missing.cfg"));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ConfigurationTest, SavingChangesNoSetting)
{
    setAll(10);
    // Values a save might be tempted to correct: a velocity of -1, a folder that does not exist
    // and an empty folder path.
    ChordVelocity = -1;
    InitialStyleFolder = "/no/such/folder/";
    InitialMidiFolder = "";
    const auto before = snapshot();
    SaveConfiguration(item(data_ + "zel.cfg"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(ChordVelocity, -1);
    EXPECT_EQ(InitialStyleFolder, "/no/such/folder/");
    // Changed so that the -1 checked below must come from the file.
    ChordVelocity = 1;
    LoadConfiguration(item(data_ + "zel.cfg"));
    EXPECT_EQ(ChordVelocity, -1) << "a stored -1 comes back as it was written";
}

TEST_F(ConfigurationTest, AFailedSaveKeepsTheOldFile)
{
    doctest::writeFile(data_ + "zel.cfg", "old");
    {
        // The inner block ends the limit before the file is read back. The old content of 3 bytes
        // fits within the 8 allowed, but the new image does not.
        iotest::FileSizeLimit limit(8);
        SaveConfiguration(item(data_ + "zel.cfg"));
    }
    EXPECT_EQ(coretest::readFile(data_ + "zel.cfg"), "old");

    // A target inside a file: nothing can be written, nothing is lost.
    doctest::writeFile(data_ + "plain", "keep");
    SaveConfiguration(item(data_ + "plain/zel.cfg"));
    EXPECT_EQ(coretest::readFile(data_ + "plain"), "keep");
}

} // namespace
