/*
 * Checks that a configuration image comes back unchanged after saving and loading, and that a
 * damaged one is refused without being applied. The first tests call the byte codec directly; the
 * next go through ConfigSession, which adds the engine's preferences, voices and loop window data
 * to the image; the last take the same path through the C functions. Saving follows a fixed order:
 * start a list, append values, prepare the image. Loading then hands the values back one at a time
 * in append order. Engine state is shared by the whole process, so tests typically set it, save
 * it, reset it and load it again.
 */
#include "engine/EngineState.h"
#include "engine/config/ByteIO.h"
#include "engine/config/ConfigImage.h"
#include "engine/config/ConfigSession.h"
#include "engine/prefs/Preferences.h"
#include "engine/tqseq.h"
#include "engine/voices/MultiVoices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tq::config;

namespace {

// A value list shaped like the program's: 278 values, 266 numbers and 12 strings, at the places the
// program puts them (238, 239, 245, 266, 269..276), with every byte value 1..255 in the strings.
std::vector<CfgValue> programLikeValues()
{
    // Positions count from 1, so position 238 is index 237 of the returned vector. No string comes
    // before that place, which makes the first 204 values numbers; the test that cuts the list at
    // 204 and reads it with number calls depends on this.
    std::vector<CfgValue> values;
    const std::vector<int> stringPositions = {238, 239, 245, 266, 269, 270, 271, 272, 273, 274, 275, 276};
    int stringIndex = 0;
    for (int pos = 1; pos <= 278; ++pos) {
        if (std::find(stringPositions.begin(), stringPositions.end(), pos) != stringPositions.end()) {
            std::string s;
            switch (stringIndex++) {
            case 0: // every non-zero byte once
                // Zero is left out because these values also pass through the C functions, where
                // text taken from c_str() ends at the first zero byte. The counter is an int
                // because a byte-sized one could not reach 256 to end the loop.
                for (int b = 1; b < 256; ++b)
                    s += static_cast<char>(b);
                break;
            case 1:
                s = "";
                break;
            case 2:
                // 511 characters and a terminator exactly fill the 512-byte buffers that the C
                // interface tests read strings into.
                s = std::string(511, 'x');
                break;
            case 3:
                s = "Courier New";
                break;
            case 4:
                // The literal is split after \x9F because a hex escape takes in every hex digit
                // that follows, and the next letter, e, is one.
                s = "Gr\xC3\xBC\xC3\x9F"
                    "e \xE2\x99\xAB";
                break; // UTF-8
            case 5:
                s = "caf\xE9";
                break; // single-byte code page
            default:
                // The switch has already stepped stringIndex on, so the number is one above the
                // case: the seventh string, at position 271, becomes "slot 7" and the last, at
                // 276, becomes "slot 12".
                s = "slot " + std::to_string(stringIndex);
                break;
            }
            values.push_back(CfgValue::ofString(s));
        } else {
            // Spreads distinct numbers over both signs, so a value read from the wrong place is
            // noticed: position 4 gives -968324 and position 278 gives 1201482. The lines below
            // then replace some of them with the two limits of the type and with -1.
            std::int32_t n = pos * 7919 - 1000000;
            if (pos == 1) n = INT32_MIN;
            if (pos == 2) n = INT32_MAX;
            if (pos >= 5 && pos <= 204 && pos % 3 == 0) n = -1; // chord keys without a note
            values.push_back(CfgValue::ofNumber(n));
        }
    }
    return values;
}

// Builds the image that most codec tests share. Encoded, it has three sections: references, values
// and one state section. The damage cases rely on that number when they declare 4 as too many and
// 2 as too few, and on the 278 values when they declare 279 and 277.
ConfigImage sampleImage()
{
    ConfigImage image;
    image.window = 7;
    image.refs[0].path = "/Users/me/Styles/";
    for (int b = 0; b < 256; ++b)
        image.refs[0].saveInfo.push_back(static_cast<std::uint8_t>(b));
    image.refs[1].path = "/Users/me/Music/MIDI/";
    image.refs[1].saveInfo = {1, 2, 3};
    image.refs[2].path = ""; // no last style
    image.values = programLikeValues();
    // The codec carries a state section as a tag and raw bytes without interpreting it, so a
    // made-up tag is enough here. It must not be loaded through a session on the strength of that,
    // since these tests pass it to the decoder alone.
    image.state.push_back({makeTag("ZZTS"), {9, 8, 7}});
    return image;
}

// Recomputes the checksum after a deliberate change, so that decoding gets past it to the
// structural checks. The sum covers everything except the last four bytes, which hold it with the
// lowest byte first. The image must be at least four bytes long, or the unsigned size would wrap
// around.
void rewriteCrc(std::vector<std::uint8_t>& img)
{
    const std::uint32_t crc = crc32(img.data(), img.size() - 4);
    for (int i = 0; i < 4; ++i)
        img[img.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// Overwrites four bytes in place, lowest byte first, the byte order of the image: the value 279
// (0x117) is stored as 17 01 00 00. Nothing is inserted and the position is not checked, so pos +
// 4 must not exceed the size.
void putU32(std::vector<std::uint8_t>& img, std::size_t pos, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        img[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Offsets in the image of sampleImage(): header 20 bytes, then REFS, then VALS.
constexpr std::size_t kFirstSection = 20;

// Finds the value section by skipping the first one. A section is a 4-byte tag, a 4-byte length
// and that many payload bytes, so a first length of 400 would give 20 + 8 + 400 = 428. This holds
// while REFS comes first and its length is intact, so a damage case must not alter that length
// before calling it.
std::size_t valsSectionOffset(const std::vector<std::uint8_t>& img)
{
    ByteReader r(img.data() + kFirstSection, img.size() - kFirstSection);
    std::uint32_t tag = 0, len = 0;
    r.u32(tag);
    r.u32(len);
    return kFirstSection + 8 + len;
}

} // namespace

TEST(ConfigImage, RoundTripOf278ValuesReferencesAndState)
{
    const ConfigImage in = sampleImage();
    const std::vector<std::uint8_t> bytes = encodeConfigImage(in);
    ConfigImage out;
    std::string error;
    ASSERT_TRUE(decodeConfigImage(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_EQ(out.window, 7);
    EXPECT_FALSE(out.installationDefault);
    ASSERT_EQ(out.values.size(), 278u);
    EXPECT_EQ(out.values, in.values);
    int strings = 0;
    for (const auto& v : out.values)
        strings += v.isString ? 1 : 0;
    EXPECT_EQ(strings, 12);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out.refs[i].path, in.refs[i].path);
        EXPECT_EQ(out.refs[i].saveInfo, in.refs[i].saveInfo);
        // The reported offset points at the same bytes inside the image.
        ASSERT_LE(out.refs[i].saveInfoOffset + out.refs[i].saveInfo.size(), bytes.size());
        // Offsets count from the start of the image, header included. The bound is asserted first
        // because forming iterators beyond the end of the vector is undefined. The third reference
        // has no save info, yet its offset must still lie within the image, as the empty range is
        // built from it too.
        const std::vector<std::uint8_t> atOffset(bytes.begin() + out.refs[i].saveInfoOffset,
                                                 bytes.begin() + out.refs[i].saveInfoOffset +
                                                     static_cast<long>(in.refs[i].saveInfo.size()));
        EXPECT_EQ(atOffset, in.refs[i].saveInfo);
    }
    ASSERT_EQ(out.state.size(), 1u);
    EXPECT_EQ(out.state[0].tag, makeTag("ZZTS"));
    EXPECT_EQ(out.state[0].payload, (std::vector<std::uint8_t>{9, 8, 7}));
}

// Text has to be stored by length and not by terminator, or the zero at the start of the first
// string would cut it to nothing. The string of 100000 zeros also shows that the codec is not
// bound to the 512-byte limit of the C interface.
TEST(ConfigImage, StringsKeepEveryByteIncludingZero)
{
    ConfigImage in;
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    in.values = {CfgValue::ofString(all), CfgValue::ofNumber(-1), CfgValue::ofString(std::string(100000, '\0'))};
    in.refs[2].path = all;
    const auto bytes = encodeConfigImage(in);
    ConfigImage out;
    std::string error;
    ASSERT_TRUE(decodeConfigImage(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_EQ(out.values, in.values);
    EXPECT_EQ(out.refs[2].path, all);
}

// A list without values still needs its value section in the image, because decoding refuses an
// image where that section is missing.
TEST(ConfigImage, EmptyListAndInstallationFlagRoundTrip)
{
    ConfigImage in;
    in.installationDefault = true;
    const auto bytes = encodeConfigImage(in);
    ConfigImage out;
    std::string error;
    ASSERT_TRUE(decodeConfigImage(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_TRUE(out.installationDefault);
    EXPECT_TRUE(out.values.empty());
}

TEST(ConfigImage, EveryTruncationIsRefusedAndLeavesTheTargetAlone)
{
    const auto bytes = encodeConfigImage(sampleImage());
    // Runs from no bytes at all to one byte short of the whole, so each prefix that could be left
    // by an interrupted write is tried. The window number 12345 is a marker: were the target
    // filled in before all checks had passed, it would be overwritten.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ConfigImage out;
        out.window = 12345;
        std::string error;
        ASSERT_FALSE(decodeConfigImage(bytes.data(), n, out, error)) << "length " << n;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out.window, 12345);
        EXPECT_TRUE(out.values.empty());
    }
}

TEST(ConfigImage, EveryFlippedByteIsRefused)
{
    const auto bytes = encodeConfigImage(sampleImage());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto broken = bytes;
        // XOR with a non-zero constant changes the byte whatever it held, for example 0x00 to
        // 0x5A. The loop also reaches the last four bytes, where the data stays intact but the
        // stored checksum no longer agrees with it.
        broken[i] ^= 0x5A;
        ConfigImage out;
        std::string error;
        EXPECT_FALSE(decodeConfigImage(broken.data(), broken.size(), out, error)) << "byte " << i;
    }
}

// Structural damage behind a valid checksum: what a hand-made or buggy image could hold.
struct Damage
{
    const char* name;
    // A lambda without captures converts to this plain function pointer, and the auto& parameter
    // of the cases below is deduced from it. A case can therefore use just the vector it is given,
    // constants and the helpers above.
    void (*apply)(std::vector<std::uint8_t>&);
    // A piece of the expected error text. It shows that the intended check refused the image,
    // since a bare failure could come from some other check.
    const char* expectInError;
};

TEST(ConfigImage, StructuralDamageIsRefusedWithAReason)
{
    // The header has the signature at 0, the version at 4, the total size at 8 and the section
    // count at 16. Inside a section, +0 is the tag, +4 the length and +8 the entry count; +12 is
    // the first path length in REFS and the first value's kind in VALS. Declaring 279 values makes
    // the reader run out of data, while 277 leaves one value over, hence the different messages.
    const Damage cases[] = {
        {"signature", [](auto& b) { b[0] = 'X'; }, "signature"},
        {"newer version", [](auto& b) { b[4] = 2; }, "version 2"},
        {"version zero", [](auto& b) { b[4] = 0; }, "version 0"},
        {"size field", [](auto& b) { putU32(b, 8, static_cast<std::uint32_t>(b.size() + 1)); }, "declares"},
        {"section count too high", [](auto& b) { putU32(b, 16, 4); }, "cut short"},
        {"section count huge", [](auto& b) { putU32(b, 16, 0xFFFFFFFFu); }, "section count"},
        {"section count too low", [](auto& b) { putU32(b, 16, 2); }, "stray bytes"},
        {"section length beyond end", [](auto& b) { putU32(b, kFirstSection + 4, 0x7FFFFFFFu); }, "cut short"},
        {"reference count", [](auto& b) { putU32(b, kFirstSection + 8, 2); }, "references"},
        {"reference path length", [](auto& b) { putU32(b, kFirstSection + 12, 0xFFFFFFF0u); }, "cut short"},
        {"value count huge", [](auto& b) { putU32(b, valsSectionOffset(b) + 8, 0x10000000u); }, "value count"},
        {"value count too high", [](auto& b) { putU32(b, valsSectionOffset(b) + 8, 279); }, "cut short"},
        {"value count too low", [](auto& b) { putU32(b, valsSectionOffset(b) + 8, 277); }, "stray"},
        {"unknown value kind", [](auto& b) { b[valsSectionOffset(b) + 12] = 9; }, "unknown kind"},
        {"duplicate section", [](auto& b) { putU32(b, valsSectionOffset(b), makeTag("REFS")); }, "twice"},
        {"missing values", [](auto& b) { putU32(b, valsSectionOffset(b), makeTag("XXXX")); }, "missing"},
    };
    const auto good = encodeConfigImage(sampleImage());
    for (const Damage& d : cases) {
        auto bytes = good;
        d.apply(bytes);
        // The checksum has to be renewed after the damage, otherwise it would refuse each case
        // first and the reasons looked for below would not appear.
        rewriteCrc(bytes);
        ConfigImage out;
        std::string error;
        EXPECT_FALSE(decodeConfigImage(bytes.data(), bytes.size(), out, error)) << d.name;
        EXPECT_NE(error.find(d.expectInError), std::string::npos) << d.name << ": " << error;
    }
}

TEST(ConfigImage, NullAndTinyInputsAreRefused)
{
    ConfigImage out;
    std::string error;
    EXPECT_FALSE(decodeConfigImage(nullptr, 100, out, error));
    // The signature is right, so the refusal has to come from the length.
    const std::uint8_t four[] = {'T', 'Q', 'C', 'F'};
    EXPECT_FALSE(decodeConfigImage(four, sizeof four, out, error));
    EXPECT_NE(error.find("too short"), std::string::npos);
}

// Puts preferences and voices back to their defaults around each test, because both live outside
// any session and would carry over to the next test. The loop window's generators and arrangement
// are not covered here; tests that touch them call ObjectsClose themselves at the start and at the
// end.
class ConfigSessionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        tq::prefs::resetToDefaults();
        tq::voices::resetToDefaults();
    }
    void TearDown() override
    {
        tq::prefs::resetToDefaults();
        tq::voices::resetToDefaults();
    }
};

TEST_F(ConfigSessionTest, ValuesComeBackInAppendOrderThenStatusAbsent)
{
    ConfigSession s;
    s.saveInit();
    const auto values = programLikeValues();
    for (const auto& v : values) {
        if (v.isString)
            s.appendString(v.text);
        else
            s.appendNumber(v.number);
    }
    // The three arguments are the window number, the file references (empty here) and the
    // installation default flag.
    const auto image = s.prepare(3, {}, false);

    // Reading with a second session shows that the values come from the image and not from the
    // list still held by the one that wrote it.
    ConfigSession r;
    const LoadResult res = r.load(image.data(), image.size(), "/data/");
    ASSERT_TRUE(res.ok) << res.error;
    EXPECT_EQ(res.window, 3);
    EXPECT_EQ(r.dataFolder(), "/data/");
    for (const auto& v : values) {
        if (v.isString) {
            std::string text;
            ASSERT_TRUE(r.nextString(text));
            EXPECT_EQ(text, v.text);
        } else {
            std::int32_t n = 0;
            ASSERT_TRUE(r.nextNumber(n));
            EXPECT_EQ(n, v.number);
        }
    }
    // Past the end the call reports false and leaves the number alone, so a caller can preset a
    // default and ignore the missing value.
    std::int32_t n = 77;
    EXPECT_FALSE(r.nextNumber(n));
    EXPECT_EQ(n, 77);
    std::string text = "kept";
    EXPECT_FALSE(r.nextString(text));
}

TEST_F(ConfigSessionTest, SaveInitStartsAnEmptyListAndKindMismatchReadsZero)
{
    ConfigSession s;
    // This value must be gone from the image: saveInit empties the list, so the first read below
    // meets "text" and not 99.
    s.appendNumber(99);
    s.saveInit();
    s.appendString("text");
    s.appendNumber(5);
    const auto image = s.prepare(1, {}, false);
    ConfigSession r;
    ASSERT_TRUE(r.load(image.data(), image.size(), "").ok);
    std::int32_t n = -5;
    ASSERT_TRUE(r.nextNumber(n)); // a string asked for as a number
    EXPECT_EQ(n, 0);
    std::string text = "x";
    ASSERT_TRUE(r.nextString(text)); // a number asked for as a string
    EXPECT_EQ(text, "");
    // A read of the wrong kind still uses up its value. Two values were stored and two mismatched
    // reads took them, so the third finds the end.
    EXPECT_FALSE(r.nextNumber(n));
}

TEST_F(ConfigSessionTest, EngineStateTravelsInTheImage)
{
    tq::prefs::update([](tq::prefs::Preferences& p) {
        p.advanced[tq::prefs::MidiFileType] = 0;
        p.keyCodes[29] = 0x06;
        p.sliders[3] = {8, 2};
        p.functions[12] = {129 + 64, 17};
        p.functions[117] = {5, 1};
    });
    tq::voices::setName(42, "Strings & Pad");
    tq::voices::setLayer(42, 1, {5, -1, 48, 0, 0, 100, 64, 40, 0, -1, 1});
    tq::voices::setCurrent(42);
    // The copies must be taken before the reset, as they are what the loaded state is compared
    // with.
    const tq::prefs::Preferences savedPrefs = tq::prefs::current();
    const auto savedVoices = std::make_unique<tq::voices::VoiceTable>(tq::voices::snapshot());

    ConfigSession s;
    // No state is passed in: prepare collects it from the engine at this moment, so the settings
    // above must be made before the call.
    const auto image = s.prepare(1, {}, false);
    tq::prefs::resetToDefaults();
    tq::voices::resetToDefaults();
    // Proves that the reset took effect. Without it, a load that restored nothing could still pass
    // the comparisons below.
    ASSERT_EQ(tq::prefs::midiFileFormat(), 1);

    const LoadResult res = s.load(image.data(), image.size(), "");
    ASSERT_TRUE(res.ok) << res.error;
    EXPECT_EQ(tq::prefs::current(), savedPrefs);
    EXPECT_EQ(tq::prefs::midiFileFormat(), 0);
    EXPECT_TRUE(*savedVoices == tq::voices::snapshot());
    EXPECT_EQ(tq::voices::name(42), "Strings & Pad");
    EXPECT_EQ(tq::voices::current(), 42);
}

TEST_F(ConfigSessionTest, ABrokenStateSectionLoadsNothing)
{
    tq::voices::setName(3, "Saved voice");
    tq::prefs::update([](tq::prefs::Preferences& p) { p.advanced[tq::prefs::HarmonyPerc] = 77; });
    ConfigSession s;
    s.appendNumber(1);
    const auto good = s.prepare(1, {}, false);

    // Same state layout, but the advanced harmony value is out of range (0; it must be 1..100).
    ConfigImage image;
    std::string error;
    ASSERT_TRUE(decodeConfigImage(good.data(), good.size(), image, error));
    for (auto& sec : image.state) {
        // In the PREF payload the advanced values start after the first four bytes and take four
        // bytes each, so the value with index 2, for instance, would be at 4 + 4 * 2 = 12.
        if (sec.tag == makeTag("PREF")) putU32(sec.payload, 4 + 4 * tq::prefs::HarmonyPerc, 0);
    }
    // Encoding again gives the changed section a matching checksum, so the codec accepts the image
    // and the refusal has to come from the check of the preference values.
    const auto bad = encodeConfigImage(image);

    // The current name and number differ from the saved ones ("Saved voice" and 77), so any part
    // of the image that was applied would be visible.
    tq::voices::setName(3, "Current voice");
    tq::prefs::update([](tq::prefs::Preferences& p) { p.advanced[tq::prefs::HarmonyPerc] = 50; });
    const LoadResult res = s.load(bad.data(), bad.size(), "");
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.error.find("out of range"), std::string::npos) << res.error;
    EXPECT_EQ(tq::voices::name(3), "Current voice"); // the valid voice section was not applied either
    EXPECT_EQ(tq::prefs::current().advanced[tq::prefs::HarmonyPerc], 50);
    std::int32_t n = 0;
    EXPECT_FALSE(s.nextNumber(n)); // and the reader holds no values
}

// The loop window's note generators and percussion definitions travel in the image; a damaged list is refused
// and leaves the generators as they were.
TEST_F(ConfigSessionTest, NoteGeneratorsTravelInTheImage)
{
    ObjectsClose(); // the defaults
    // Counts generators by asking for 0, 1, 2 and so on until the call returns something other
    // than 0. Null is passed for the outputs that are not needed.
    const auto count = [] {
        std::int32_t n = 0, end = 0, id = 0;
        while (VorGetInstr(n, &end, &id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr) == 0)
            ++n;
        return n;
    };
    const std::int32_t defaults = count();
    const std::int32_t id = VorAddInstrument(19, 0, 0, 3, 1, 30, 50, 8, 4, 0, 99, 98);
    // Ids are places counted from 0, so a new generator gets the former count as its id. Loading
    // depends on this rule, as the refused image below shows.
    ASSERT_EQ(id, defaults);
    VorSetPerc(5, 49, 1, 2, 3, 77);
    ConfigSession s;
    const auto image = s.prepare(1, {}, false);
    // Drops the added generator, so that finding it again after the load can be due to the image
    // alone.
    ObjectsClose();
    ASSERT_EQ(count(), defaults);

    const LoadResult res = s.load(image.data(), image.size(), "");
    ASSERT_TRUE(res.ok) << res.error;
    ASSERT_EQ(count(), defaults + 1);
    std::int32_t end = 0, gid = 0, program = 0, type = 0, lowest = 0, velocity = 0;
    VorGetInstr(id, &end, &gid, &program, nullptr, nullptr, &type, nullptr, &lowest, nullptr, nullptr, nullptr, nullptr,
                nullptr, &velocity);
    EXPECT_EQ(std::vector<std::int32_t>({gid, program, type, lowest, velocity}),
              std::vector<std::int32_t>({id, 19, 3, 30, 98}));
    std::int32_t tag = 0, drum = 0, bar = 0, beat = 0, tick = 0, vel = 0, last = 0;
    // Keeps the last definition in the list, with drum and velocity packed into one number: 49 and
    // 77 give 49077.
    for (std::int32_t i = 0; VorGetPerc(i, &end, &tag, &drum, &bar, &beat, &tick, &vel) == 0; ++i)
        last = drum * 1000 + vel;
    EXPECT_EQ(last, 49 * 1000 + 77) << "the percussion definition made for the empty slot";

    // A generator whose id is not its place: the image is refused.
    ConfigImage decoded;
    std::string error;
    ASSERT_TRUE(decodeConfigImage(image.data(), image.size(), decoded, error));
    for (auto& sec : decoded.state)
        if (sec.tag == makeTag("VGEN")) putU32(sec.payload, 4, 7);
    // The id written at byte 4 of the section belongs to the first generator and should be its
    // place, 0, not 7. The new encoding has a valid checksum, so it is this rule that refuses the
    // image.
    const auto bad = encodeConfigImage(decoded);
    ObjectsClose();
    const LoadResult refused = s.load(bad.data(), bad.size(), "");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("note generator section is damaged"), std::string::npos) << refused.error;
    EXPECT_EQ(count(), defaults);
    ObjectsClose();
}

// The loop window's arrangement (switches, balance, tempo, metre, chord sequence, channel rows and percussion
// slots) travels in the image; a damaged section is refused, and an image of an older program without it leaves the
// arrangement as it is.
TEST_F(ConfigSessionTest, TheLoopArrangementTravelsInTheImage)
{
    ObjectsClose(); // the defaults
    VorSetArrangement(1, 0, 70, 140, 3, 2, "C Am F G7");
    VorActivateMidiLoop(0, 100002);
    VorSetArrangementChannel(0, 1, 0, 99, 0);
    VorSetArrangementChannel(3, 0, 1, -1, 0);
    VorActivatePercussion(2, 4);
    ConfigSession s;
    const auto image = s.prepare(10, {}, false);
    ObjectsClose();

    // Shared by two checks: after the load of the full image, and again after the load of one
    // without the section, where the same values must still stand. The numbers are those passed to
    // the setters above.
    auto expectArrangement = [] {
        char chords[2048] = {};
        std::int32_t tempo = 0, beats = 0, steps = 0, record = 0, conductor = 0, balance = 0;
        VorGetArrangement(chords, &tempo, &beats, &steps);
        VorGetArrangementSwitches(&record, &conductor, &balance);
        EXPECT_EQ(std::string(chords), "C Am F G7");
        EXPECT_EQ(std::vector<std::int32_t>({tempo, beats, steps, record, conductor, balance}),
                  std::vector<std::int32_t>({140, 3, 2, 1, 0, 70}));
        EXPECT_EQ(VorGetChannelIdent(0), 100002);
        std::int32_t autoInstrument = 0, mute = 0, volume = 0;
        VorGetArrangementChannel(0, &autoInstrument, &mute, &volume);
        EXPECT_EQ(std::vector<std::int32_t>({autoInstrument, mute, volume}), std::vector<std::int32_t>({1, 0, 99}));
        VorGetArrangementChannel(3, &autoInstrument, &mute, &volume);
        EXPECT_EQ(std::vector<std::int32_t>({autoInstrument, mute, volume}), std::vector<std::int32_t>({0, 1, -1}));
        // Just the tag matters here, so the five other outputs all go to the same throwaway
        // variable.
        std::int32_t tag = -1, v = 0;
        VorGetSlotPerc(2, &tag, &v, &v, &v, &v, &v);
        EXPECT_EQ(tag, 4);
    };
    LoadResult res = s.load(image.data(), image.size(), "");
    ASSERT_TRUE(res.ok) << res.error;
    expectArrangement();

    ConfigImage decoded;
    std::string error;
    ASSERT_TRUE(decodeConfigImage(image.data(), image.size(), decoded, error));
    // Without the section (an older program's image) the arrangement stays as it is.
    ConfigImage older = decoded;
    older.state.erase(std::remove_if(older.state.begin(), older.state.end(),
                                     [](const StateSection& sec) { return sec.tag == makeTag("VARR"); }),
                      older.state.end());
    // Makes sure that exactly one section was removed. If the tag no longer matched, the "older"
    // image would be the full one and the next check would prove nothing.
    ASSERT_EQ(older.state.size() + 1, decoded.state.size());
    const auto olderBytes = encodeConfigImage(older);
    res = s.load(olderBytes.data(), olderBytes.size(), "");
    ASSERT_TRUE(res.ok) << res.error;
    expectArrangement();

    // A tempo out of range: the image is refused and nothing is applied.
    for (auto& sec : decoded.state)
        if (sec.tag == makeTag("VARR")) putU32(sec.payload, 12, 5000);
    // The tempo is the number at byte 12 of the section. Encoding again renews the checksum, so
    // the value 5000 gets as far as the arrangement's own range check.
    const auto bad = encodeConfigImage(decoded);
    ObjectsClose();
    const LoadResult refused = s.load(bad.data(), bad.size(), "");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("arrangement section is damaged"), std::string::npos) << refused.error;
    // After ObjectsClose the channel has no loop (-1). Reading 100002 here would mean that part of
    // the refused section had been applied.
    EXPECT_EQ(VorGetChannelIdent(0), -1);
    ObjectsClose();
}

TEST_F(ConfigSessionTest, AnImageWithoutStateSectionsKeepsTheState)
{
    tq::voices::setName(9, "Mine");
    // Built by hand because an image from prepare would contain the state sections that this test
    // needs to be absent.
    ConfigImage image;
    image.values.push_back(CfgValue::ofNumber(4));
    const auto bytes = encodeConfigImage(image);
    ConfigSession s;
    ASSERT_TRUE(s.load(bytes.data(), bytes.size(), "").ok);
    EXPECT_EQ(tq::voices::name(9), "Mine");
}

TEST_F(ConfigSessionTest, InstallationDefaultStartsAFirstSession)
{
    ConfigSession s;
    const auto installed = s.prepare(1, {}, true);
    EXPECT_TRUE(s.load(installed.data(), installed.size(), "").firstSession);
    const auto saved = s.prepare(1, {}, false);
    EXPECT_FALSE(s.load(saved.data(), saved.size(), "").firstSession);
}

TEST_F(ConfigSessionTest, AnInstallationImageNamesItsPathsInTheDataFolder)
{
    ConfigSession s;
    std::array<FileRef, 3> refs;
    // A relative path is joined to the data folder at load time, with a slash put in if the folder
    // lacks one: "/data" and "Styles/" give "/data/Styles/". The absolute path stays as it is, and
    // with an empty folder so do the relative ones.
    refs[0].path = "Styles/";
    refs[1].path = "/elsewhere/MIDI/";
    refs[2].path = "Styles/Swing.sty";
    struct Case
    {
        bool installed;
        const char* dataFolder;
        std::array<const char*, 3> paths;
    };
    const Case cases[] = {
        {true,
         "/home/u/Documents/Varnolo/",
         {"/home/u/Documents/Varnolo/Styles/", "/elsewhere/MIDI/", "/home/u/Documents/Varnolo/Styles/Swing.sty"}},
        {true, "/data", {"/data/Styles/", "/elsewhere/MIDI/", "/data/Styles/Swing.sty"}},
        {true, "", {"Styles/", "/elsewhere/MIDI/", "Styles/Swing.sty"}},
        // A user's own file keeps its paths as they were saved.
        {false, "/data/", {"Styles/", "/elsewhere/MIDI/", "Styles/Swing.sty"}},
    };
    for (const Case& c : cases) {
        const auto image = s.prepare(1, refs, c.installed);
        const LoadResult r = s.load(image.data(), image.size(), c.dataFolder);
        ASSERT_TRUE(r.ok);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(r.refs[i].path, c.paths[i]) << c.dataFolder << " " << i;
    }
}

// ---- Through the C interface, as the program saves and loads its configuration file ----

namespace {

struct Loaded
{
    std::int32_t result = 0;
    // The odd starting values tell "not written" from "written as zero". After a refused load the
    // window is still -99, while offsets, lengths and the first session flag have been set to 0.
    std::int32_t window = -99;
    char paths[3][512] = {};
    std::int32_t offsets[3] = {-9, -9, -9};
    std::int32_t lengths[3] = {-9, -9, -9};
    std::int32_t firstSession = -9;
};

// The interface takes no buffer sizes, so the path buffers must have the 512 bytes it writes at
// most, terminator included. Offsets are relative to the image passed in, which the caller must
// keep in order to use them.
Loaded loadThroughApi(const void* image, std::int32_t size)
{
    Loaded l;
    l.result = ConfigLoad(image, size, &l.window, l.paths[0], &l.offsets[0], &l.lengths[0], l.paths[1], &l.offsets[1],
                          &l.lengths[1], l.paths[2], &l.offsets[2], &l.lengths[2], "/Data/", &l.firstSession);
    return l;
}

std::vector<std::uint8_t> saveThroughApi(const std::vector<CfgValue>& values, std::int32_t window, int setDefault = 0)
{
    // The order is fixed: start the list, append the values, prepare to learn the size, then copy
    // the image out with GetBuffer. Text passes through c_str(), so a string with a zero byte
    // inside would be cut there.
    ConfigSaveInit();
    for (const auto& v : values) {
        if (v.isString)
            SetCfgString(v.text.c_str());
        else
            SetCfgValue(v.number);
    }
    // The zero in the middle shows that save info is copied by the length given and not as text.
    static const std::uint8_t styleInfo[] = {0xDE, 0xAD, 0x00, 0xBE, 0xEF};
    const std::int32_t size = ConfigSavePrepare(window, "/Users/me/Styles/", 5, styleInfo, "/Users/me/MIDI/", 0,
                                                nullptr, "", 0, nullptr, setDefault);
    EXPECT_GT(size, 0);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size)); // exactly the size: ASan checks the copy
    EXPECT_EQ(GetBuffer(image.data()), size);
    return image;
}

} // namespace

class ConfigApiTest : public ConfigSessionTest
{
  protected:
    void SetUp() override
    {
        // The base class resets the engine state first; messages are cleared last, so whatever a
        // test finds pending was left by its own calls.
        ConfigSessionTest::SetUp();
        tq::clearMessages();
    }
};

TEST_F(ConfigApiTest, SaveAndLoadGiveBackEveryValueTheWindowAndTheReferences)
{
    const auto values = programLikeValues();
    const auto image = saveThroughApi(values, 11);
    const Loaded l = loadThroughApi(image.data(), static_cast<std::int32_t>(image.size()));
    ASSERT_EQ(l.result, 0) << tq::takeMessage();
    EXPECT_EQ(l.window, 11);
    EXPECT_STREQ(l.paths[0], "/Users/me/Styles/");
    EXPECT_STREQ(l.paths[1], "/Users/me/MIDI/");
    EXPECT_STREQ(l.paths[2], "");
    ASSERT_EQ(l.lengths[0], 5);
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + l.offsets[0], image.begin() + l.offsets[0] + 5),
              (std::vector<std::uint8_t>{0xDE, 0xAD, 0x00, 0xBE, 0xEF}));
    EXPECT_EQ(l.lengths[1], 0);
    EXPECT_EQ(l.lengths[2], 0);
    EXPECT_EQ(l.firstSession, 0);

    for (const auto& v : values) {
        std::int32_t status = -5, value = -5;
        if (v.isString) {
            char text[512];
            GetCfgString(&status, text);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(std::string(text), v.text);
        } else {
            GetCfgValue(&status, &value);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(value, v.number);
        }
    }
    // Past the end the two calls differ: the number keeps its old content, while the text buffer
    // is emptied. Both report -1, and neither leaves a message, because a list that ends early is
    // normal.
    std::int32_t status = 0, value = 12345;
    GetCfgValue(&status, &value);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(value, 12345);
    char text[512] = "unchanged";
    GetCfgString(&status, text);
    EXPECT_EQ(status, -1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(tq::pendingMessageCount(), 0u);
}

TEST_F(ConfigApiTest, ListEndingAfterValue204ReadsAbsentFrom205On)
{
    auto values = programLikeValues();
    // Keeps numbers alone, as the first string would come at position 238, so each read below can
    // use the number call.
    values.resize(204);
    const auto image = saveThroughApi(values, 1);
    ASSERT_EQ(loadThroughApi(image.data(), static_cast<std::int32_t>(image.size())).result, 0);
    std::int32_t status = 0, value = 0;
    for (int i = 0; i < 204; ++i) {
        GetCfgValue(&status, &value);
        ASSERT_EQ(status, 0);
    }
    GetCfgValue(&status, &value);
    EXPECT_EQ(status, -1);
}

TEST_F(ConfigApiTest, TextResultsStayInsideTheCallersBuffers)
{
    const std::string longText(600, 'q');
    const std::string longPath = "/" + std::string(700, 'p');
    ConfigSaveInit();
    SetCfgString(longText.c_str());
    const std::int32_t size = ConfigSavePrepare(1, longPath.c_str(), 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    GetBuffer(image.data());

    // Two char arrays have no padding between them, so a byte written past buf lands in guard and
    // changes its 0x7E pattern.
    struct Guarded
    {
        char buf[512];
        char guard[16];
    };
    Guarded path{}, str{};
    std::memset(path.guard, 0x7E, sizeof path.guard);
    std::memset(str.guard, 0x7E, sizeof str.guard);
    std::int32_t window = 0, off = 0, len = 0, first = 0;
    char p2[512], p3[512];
    ASSERT_EQ(
        ConfigLoad(image.data(), size, &window, path.buf, &off, &len, p2, &off, &len, p3, &off, &len, "/D/", &first),
        0);
    // The saved path has 701 characters; what arrives is cut to 511 so that the terminator still
    // fits into 512 bytes.
    EXPECT_EQ(std::strlen(path.buf), 511u);
    std::int32_t status = 0;
    GetCfgString(&status, str.buf);
    EXPECT_EQ(std::string(str.buf), std::string(511, 'q'));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(path.guard[i], 0x7E);
        EXPECT_EQ(str.guard[i], 0x7E);
    }
}

TEST_F(ConfigApiTest, BrokenImagesLoadNothingAndLeaveAMessage)
{
    // The good image is saved with the name "Before" and the engine then holds "Current", so the
    // name tells whether a load was applied.
    tq::voices::setName(5, "Before");
    const auto good = saveThroughApi(programLikeValues(), 4);
    tq::voices::setName(5, "Current");

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> broken;
    broken.push_back({"empty", {}});
    // These 20 bytes are the whole header without any of the sections it announces.
    broken.push_back({"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20)});
    broken.push_back({"cut in the values", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)});
    broken.push_back({"last byte missing", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
    auto flipped = good;
    flipped[good.size() / 3] ^= 1;
    broken.push_back({"one bit flipped", flipped});
    auto trailing = good;
    trailing.push_back(0);
    broken.push_back({"trailing byte", trailing});
    broken.push_back({"text file", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}});
    broken.push_back({"zeros", std::vector<std::uint8_t>(4096, 0)});

    for (const auto& [name, bytes] : broken) {
        // A good load first, so that the reader holds values that a broken load must drop.
        ASSERT_EQ(loadThroughApi(good.data(), static_cast<std::int32_t>(good.size())).result, 0);
        // The good load has just brought back "Before", so the name is set again. Messages are
        // cleared for the same reason: the one read below must come from the broken load.
        tq::voices::setName(5, "Current");
        tq::clearMessages();

        const Loaded l =
            loadThroughApi(bytes.empty() ? nullptr : bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_EQ(l.result, -1) << name;
        EXPECT_EQ(l.window, -99) << name; // left as the program had it
        for (int i = 0; i < 3; ++i) {
            EXPECT_STREQ(l.paths[i], "") << name;
            EXPECT_EQ(l.offsets[i], 0) << name;
            EXPECT_EQ(l.lengths[i], 0) << name;
        }
        EXPECT_EQ(l.firstSession, 0) << name;
        EXPECT_EQ(tq::voices::name(5), "Current") << name;
        std::int32_t status = 0, value = 0;
        // Several reads in a row show that the reader has been emptied and stays at its end, and
        // that no values of the good load are left.
        for (int i = 0; i < 3; ++i) {
            GetCfgValue(&status, &value);
            EXPECT_EQ(status, -1) << name;
        }
        const std::string msg = tq::takeMessage();
        EXPECT_NE(msg.find("configuration"), std::string::npos) << name << ": " << msg;
    }
    // A negative size is refused as well.
    EXPECT_EQ(loadThroughApi(good.data(), -1).result, -1);
}

TEST_F(ConfigApiTest, DefaultImageStartsAFirstSession)
{
    const auto image = saveThroughApi({}, 1, 1);
    EXPECT_EQ(loadThroughApi(image.data(), static_cast<std::int32_t>(image.size())).firstSession, 1);
}

TEST_F(ConfigApiTest, PreferencesKeyTableAndVoicesTravelInTheImage)
{
    SetPrefAdvanced(1, 2, 3, 4, 5, 0, 6, 7, 0, 8, 0, 1);
    SetKeyCode(56, 0x00);
    SetPrefFunctionControl(140, 300, 5);
    SetVoiceName(140, "Big Band");
    SetVoiceChannel(140, 2, 5, 1, 61, 0, 0, 110, 64, 20, 10, 0, 3);
    const auto image = saveThroughApi({}, 1);
    // Reset after saving, so that the values read below must come from the image. The save picked
    // them up from the engine without being given them.
    tq::prefs::resetToDefaults();
    tq::voices::resetToDefaults();

    ASSERT_EQ(loadThroughApi(image.data(), static_cast<std::int32_t>(image.size())).result, 0);
    std::int32_t a[12] = {};
    GetPrefAdvanced(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10], &a[11]);
    EXPECT_EQ(std::vector<std::int32_t>(a, a + 12), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 0, 6, 7, 0, 8, 0, 1}));
    EXPECT_EQ(GetKeyCode(56), 0x00);
    std::int32_t trigger = 0, context = 0;
    GetPrefFunctionControl(140, &trigger, &context);
    EXPECT_EQ(trigger, 300);
    EXPECT_EQ(context, 5);
    char name[80];
    GetVoiceName(140, name);
    EXPECT_STREQ(name, "Big Band");
    std::int32_t v[11] = {};
    GetVoiceChannel(140, 2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]);
    EXPECT_EQ(std::vector<std::int32_t>(v, v + 11), (std::vector<std::int32_t>{5, 1, 61, 0, 0, 110, 64, 20, 10, 0, 3}));
}

TEST_F(ConfigApiTest, PresetStyleReferencesReportNone)
{
    // Both outputs start with something other than the expected result, so the checks show that
    // the call really writes -1 and an empty path.
    std::int32_t index = 0;
    char path[512] = "x";
    EXPECT_EQ(ConfigLoadGetPresetStyle(&index, path), -1);
    EXPECT_EQ(index, -1);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(ConfigLoadSetPresetSaveInfo(0, 0, nullptr), -1);
}
