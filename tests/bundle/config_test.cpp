/*
 * Reads Files/zel.cfg out of the bundle, lets the engine decode it with ConfigLoad and compares
 * the values with the expected defaults. The engine hands the values out one after another without
 * naming a position, so the fixture collects them in file order and the tests look them up by
 * position afterwards. The engine's state is shared by the whole process, which is why it is
 * closed and initialised again around each fixture test. The last test needs no engine and looks
 * only at the folder itself.
 */
#include "BundleFolder.h"

#include "core/ViewRegistry.h"
#include "engine/tqseq.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

using Value = std::variant<std::int32_t, std::string>;

// Positions (from 1) of the configuration's string values; every other value is a number.
const std::set<int> kStringPositions = {238, 239, 245, 266, 269, 270, 271, 272, 273, 274, 275, 276};

// SetUp stops at reading the bytes; each test calls load() itself, so that it can first put the
// engine into another state, as the MIDI output test does.
class BundleConfig : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Closing first gives every test a fresh ObjectsInit, whatever an earlier test in the same
        // process left open. The 4 is the edition under test.
        ObjectsClose();
        ObjectsInit(4);
        QFile f(bundletest::contentsPath("Files/zel.cfg"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QByteArray bytes = f.readAll();
        image.assign(bytes.begin(), bytes.end());
        ASSERT_FALSE(image.empty());
    }
    void TearDown() override { ObjectsClose(); }

    // Loads the image as the program does and reads its 278 values in order.
    void load()
    {
        std::array<char, 512> style{}, midi{}, last{};
        std::int32_t offsets[3] = {}, lengths[3] = {};
        result = ConfigLoad(image.data(), static_cast<std::int32_t>(image.size()), &window, style.data(), &offsets[0],
                            &lengths[0], midi.data(), &offsets[1], &lengths[1], last.data(), &offsets[2], &lengths[2],
                            "/tmp/Zelmora v3.1/", &firstSession);
        paths = {style.data(), midi.data(), last.data()};
        values.clear();
        // The getters take no position, so the number of calls made so far is the position. Each
        // one must therefore be read exactly once and with the getter of its kind: 237 as a
        // number, 238 and 239 as strings, 240 as a number again.
        for (int pos = 1; pos <= 278; ++pos) {
            std::int32_t status = 0;
            if (kStringPositions.count(pos)) {
                std::array<char, 512> text{};
                GetCfgString(&status, text.data());
                values.emplace_back(std::string(text.data()));
            } else {
                std::int32_t v = 0;
                GetCfgValue(&status, &v);
                // A failed ASSERT leaves only load(), not the test that called it; the tests wrap
                // the call in ASSERT_NO_FATAL_FAILURE so that they stop too.
                ASSERT_GE(status, 0) << "value " << pos << " missing";
                values.emplace_back(v);
            }
        }
        // One read beyond position 278: its status shows whether the list ends there.
        std::int32_t status = 0, v = 0;
        GetCfgValue(&status, &v);
        afterLast = status;
    }

    // Positions count from 1 and the vector from 0, so number(205) reads values[204]. Asking for a
    // string position here, or for a number through text(), throws std::bad_variant_access and
    // fails the test.
    std::int32_t number(int pos) const { return std::get<std::int32_t>(values.at(static_cast<std::size_t>(pos - 1))); }
    std::string text(int pos) const { return std::get<std::string>(values.at(static_cast<std::size_t>(pos - 1))); }

    std::vector<unsigned char> image;
    // The start values of result, firstSession and afterLast differ from the expected 0, 1 and -1,
    // so a load that leaves them untouched cannot pass.
    std::int32_t result = -2, window = 0, firstSession = 0, afterLast = 0;
    std::vector<std::string> paths;
    std::vector<Value> values;
};

} // namespace

TEST_F(BundleConfig, DecodesAsTheInstallationDefaultOfTheSongPlayer)
{
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(window, zel::codeOf(zel::WindowCode::SongSheet));
    EXPECT_EQ(firstSession, 1);
    // The style and song folders are the installed ones in the data folder; no style file in this edition.
    EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/Zelmora v3.1/Styles/", "/tmp/Zelmora v3.1/Songs/", ""}));
    EXPECT_EQ(values.size(), 278u);
    EXPECT_EQ(afterLast, -1) << "the list holds more than 278 values";
}

TEST_F(BundleConfig, HoldsTheProgramDefaults)
{
    ASSERT_NO_FATAL_FAILURE(load());
    // Piano and chord keys.
    EXPECT_EQ(number(1), 0);
    EXPECT_EQ(number(2), 100);
    EXPECT_EQ(number(3), 4);
    EXPECT_EQ(number(4), 50);
    for (int pos = 5; pos <= 204; ++pos)
        EXPECT_EQ(number(pos), -1) << "chord key value " << pos;
    // Window geometry: the sequencer first, the multi-voice window last.
    EXPECT_EQ((std::array{number(205), number(206), number(207), number(208)}), (std::array{50, 200, 830, 490}));
    // Checking both ends of the range 205 to 236 also catches a shift: one value too many or too
    // few in between would move these four.
    EXPECT_EQ((std::array{number(233), number(234), number(235), number(236)}), (std::array{200, 200, 745, 545}));
    // Karaoke.
    EXPECT_EQ(number(237), 36);
    EXPECT_EQ(text(238), "Comic Sans MS");
    EXPECT_EQ(text(239), "");
    EXPECT_EQ(number(240), 3);
    EXPECT_EQ(number(241), 1);
    EXPECT_EQ(number(243), 1);
    EXPECT_EQ((std::array{number(246), number(247), number(248)}), (std::array{0x66, 0xCC, 0xEE}));
    EXPECT_EQ((std::array{number(252), number(253), number(254)}), (std::array{0xFF, 0x44, 0x44}));
    EXPECT_EQ(number(259), 1);
    EXPECT_EQ(number(260), 1);
    EXPECT_EQ((std::array{number(262), number(263), number(264)}), (std::array{0xD0, 0xD0, 0xD0}));
    EXPECT_EQ(number(265), 12);
    EXPECT_EQ(text(266), "Courier New");
    // Audio and plug-ins.
    EXPECT_EQ(number(267), 0);
    EXPECT_EQ(number(268), 50);
    for (int pos = 269; pos <= 276; ++pos)
        EXPECT_EQ(text(pos), "") << "plug-in value " << pos;
}

TEST_F(BundleConfig, RemoteControlIsOff)
{
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(number(242), 0); // remote control
    EXPECT_EQ(number(277), 0); // direct touch
    EXPECT_EQ(number(278), 0); // style list
}

TEST_F(BundleConfig, OutputIsTheFirstMidiDestination)
{
    // Another output before the load: the file sets it back to the first destination, the built-in synthesizer.
    SetPrefMidiDevices(3, 1, 5, 6, 2, 1);
    ASSERT_NO_FATAL_FAILURE(load());
    // Starting at -1 keeps a getter that writes nothing from passing as 0.
    std::int32_t out = -1, compatibility = -1, msb = -1, lsb = -1, master = -1, masterIsInput = -1;
    GetPrefMidiDevices(&out, &compatibility, &msb, &lsb, &master, &masterIsInput);
    // The values set before the load were 3, 1, 2 and 1 for the four compared here, so each 0 must
    // come from the load.
    EXPECT_EQ(out, 0);
    EXPECT_EQ(compatibility, 0);
    EXPECT_EQ(master, 0);
    EXPECT_EQ(masterIsInput, 0);
}

TEST(BundleFiles, FilesFolderHoldsOnlyTheConfiguration)
{
    const QDir dir(bundletest::contentsPath("Files"));
    ASSERT_TRUE(dir.exists()) << dir.path().toStdString();
    // Hidden entries and subfolders are listed too, so a stray dot file or folder fails the test
    // as well.
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"zel.cfg"});
}
