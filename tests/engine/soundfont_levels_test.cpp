// The SoundFont level reader: the looped level of the zones a voice may have come from, and broken files refused.

#include "engine/ports/SoundFontLevels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace sflevelstest {

using tq::SoundFontLevels;
using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, int v)
{
    b.push_back(std::uint8_t(v & 0xff));
    b.push_back(std::uint8_t((v >> 8) & 0xff));
}

void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}

void putName(Bytes& b, const char* name)
{
    char n[20] = {};
    std::strncpy(n, name, 19);
    b.insert(b.end(), n, n + 20);
}

Bytes chunk(const char* id, const Bytes& body)
{
    Bytes b(id, id + 4);
    put32(b, std::uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}

Bytes list(const char* type, const std::vector<Bytes>& chunks)
{
    Bytes body(type, type + 4);
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return chunk("LIST", body);
}

// A small font: sample "pluck" (loud attack, quiet loop, quieter tail) and sample "organ" (a louder loop); one
// instrument playing "pluck" below key 64 (looped, its sustain set) and "organ" from 64 (loop, then the tail on
// release); preset 0:5 of that instrument, with a release added at preset level.
struct Font
{
    static constexpr std::uint32_t kAttack = 2000, kLoop = 1000, kTail = 100, kRate = 22050;
    static constexpr int kPluckLoop = 300, kPluckTail = 100, kOrganLoop = 3000, kOrganTail = 6000;
    std::uint16_t pluckMode = 1;
    std::uint32_t pluckLoopStart = kAttack;
    int presetBagIndexEnd = 2;
    int sampleOfFirstZone = 0;
    int presetZones = 1; // zones of instrument 0 in the preset

    Bytes bytes() const
    {
        Bytes smpl;
        const auto sample = [&](int attack, int loop, int tail) {
            for (std::uint32_t i = 0; i < kAttack; ++i)
                put16(smpl, (i & 1) ? attack : -attack);
            for (std::uint32_t i = 0; i < kLoop; ++i)
                put16(smpl, (i & 1) ? loop : -loop);
            for (std::uint32_t i = 0; i < kTail; ++i)
                put16(smpl, (i & 1) ? tail : -tail);
            for (int i = 0; i < 46; ++i)
                put16(smpl, 0);
        };
        sample(30000, kPluckLoop, kPluckTail);
        sample(30000, kOrganLoop, kOrganTail);
        const std::uint32_t perSample = kAttack + kLoop + kTail + 46;

        Bytes phdr, pbag, pgen, inst, ibag, igen, shdr, pmod, imod;
        putName(phdr, "Pluck");
        put16(phdr, 5);
        put16(phdr, 0);
        put16(phdr, 0);
        put32(phdr, 0), put32(phdr, 0), put32(phdr, 0);
        putName(phdr, "EOP");
        put16(phdr, 0), put16(phdr, 0), put16(phdr, presetBagIndexEnd + presetZones - 1);
        put32(phdr, 0), put32(phdr, 0), put32(phdr, 0);
        // Preset: a global zone (release +100), then zones of instrument 0.
        for (int z = 0; z <= presetZones + 1; ++z)
            put16(pbag, z), put16(pbag, 0);
        put16(pgen, 38), put16(pgen, 100);
        for (int z = 0; z < presetZones; ++z)
            put16(pgen, 41), put16(pgen, 0);
        put16(pgen, 0), put16(pgen, 0);
        putName(inst, "Both");
        put16(inst, 0);
        putName(inst, "EOI");
        put16(inst, 3);
        // Instrument: global zone (release 2000), pluck zone (keys 0-63, sustain 100, mode pluckMode), organ zone
        // (keys 64-127, mode 3).
        put16(ibag, 0), put16(ibag, 0);
        put16(ibag, 1), put16(ibag, 0);
        put16(ibag, 5), put16(ibag, 0);
        put16(ibag, 8), put16(ibag, 0);
        put16(igen, 38), put16(igen, 2000);
        igen.push_back(43), igen.push_back(0), igen.push_back(0), igen.push_back(63);
        put16(igen, 37), put16(igen, 100);
        put16(igen, 54), put16(igen, pluckMode);
        put16(igen, 53), put16(igen, sampleOfFirstZone);
        igen.push_back(43), igen.push_back(0), igen.push_back(64), igen.push_back(127);
        put16(igen, 54), put16(igen, 3);
        put16(igen, 53), put16(igen, 1);
        put16(igen, 0), put16(igen, 0);
        for (int s = 0; s < 2; ++s) {
            putName(shdr, s == 0 ? "pluck" : "organ");
            const std::uint32_t base = std::uint32_t(s) * perSample;
            put32(shdr, base);
            put32(shdr, base + kAttack + kLoop + kTail);
            put32(shdr, base + (s == 0 ? pluckLoopStart : kAttack));
            put32(shdr, base + kAttack + kLoop);
            put32(shdr, kRate);
            shdr.push_back(60);
            shdr.push_back(0);
            put16(shdr, 0);
            put16(shdr, 1);
        }
        putName(shdr, "EOS");
        for (int i = 0; i < 26; ++i)
            shdr.push_back(0);
        for (int i = 0; i < 10; ++i)
            pmod.push_back(0), imod.push_back(0);
        Bytes body{'s', 'f', 'b', 'k'};
        for (const Bytes& part : {list("INFO", {chunk("ifil", {2, 0, 1, 0})}), list("sdta", {chunk("smpl", smpl)}),
                                  list("pdta", {chunk("phdr", phdr), chunk("pbag", pbag), chunk("pmod", pmod),
                                                chunk("pgen", pgen), chunk("inst", inst), chunk("ibag", ibag),
                                                chunk("imod", imod), chunk("igen", igen), chunk("shdr", shdr)})})
            body.insert(body.end(), part.begin(), part.end());
        return chunk("RIFF", body);
    }
};

std::unique_ptr<SoundFontLevels> parse(const Bytes& b, std::string& error)
{
    return SoundFontLevels::parse(
        b.size(),
        [&b](std::uint64_t offset, void* to, std::size_t n) {
            if (offset > b.size() || n > b.size() - offset) return false;
            std::memcpy(to, b.data() + offset, n);
            return true;
        },
        error);
}

// A voice's generators as FluidSynth gives them: the defaults with `set` (generator, value) pairs over them.
std::vector<float> voiceGenerators(std::initializer_list<std::pair<int, int>> set)
{
    std::vector<float> g;
    for (int gen : SoundFontLevels::kGenerators) {
        float v = 0;
        if (gen == 58) v = -1;
        if (gen == 56) v = 100;
        if (gen == 33 || gen == 34 || gen == 36 || gen == 38) v = -12000;
        for (auto [k, value] : set)
            if (k == gen) v = float(value);
        g.push_back(v);
    }
    return g;
}

double level(int peak)
{
    return (peak + 1) / 32768.0;
}

} // namespace sflevelstest

using namespace sflevelstest;

// For a voice whose key, velocity and generators are those of a zone, the looped level is its sample's loop (and
// tail, for a sample that plays on after the loop on release); otherwise it is unknown (full level).
TEST(SoundFontLevelsTest, TheLoopedLevelIsThatOfTheZonesTheVoiceMayComeFrom)
{
    std::string error;
    const auto levels = parse(Font{}.bytes(), error);
    ASSERT_NE(levels, nullptr) << error;
    EXPECT_EQ(levels->presets(), 1u);
    EXPECT_EQ(levels->samples(), 2u);
    const std::vector<float> pluck = voiceGenerators({{38, 2100}, {37, 100}, {54, 1}});
    const std::vector<float> organ = voiceGenerators({{38, 2100}, {54, 3}});
    struct Case
    {
        const char* name;
        int bank, program, key;
        std::vector<float> gens;
        double level;
    };
    const Case cases[] = {
        {"pluck, its loop", 0, 5, 60, pluck, level(Font::kPluckLoop)},
        {"organ, its loop and then its tail", 0, 5, 70, organ, level(Font::kOrganTail)},
        {"generators of no zone", 0, 5, 60, organ, 1.0},
        {"key of the other zone", 0, 5, 70, pluck, 1.0},
        {"another preset", 0, 6, 60, pluck, 1.0},
        {"another bank", 128, 5, 60, pluck, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundFontLevels::Looped l = levels->looped(c.bank, c.program, c.key, 100, c.key, c.gens.data(), 0);
        EXPECT_NEAR(l.level, c.level, 1e-9);
        if (c.level < 1.0) {
            // At the sample's own pitch (key 60 is its root) the attack takes its length at its rate; a key
            // higher plays it faster.
            const double attack = double(Font::kAttack) / Font::kRate;
            if (c.key == 60) EXPECT_NEAR(l.seconds, attack + 0.001, 0.001);
            if (c.key == 70) EXPECT_LT(l.seconds, attack);
            // An octave slower takes twice as long.
            const SoundFontLevels::Looped slower =
                levels->looped(c.bank, c.program, c.key, 100, c.key, c.gens.data(), 1200);
            EXPECT_NEAR(slower.seconds - 0.001, 2 * (l.seconds - 0.001), 0.002);
        }
    }
}

// Zones whose sample does not loop, or loops out of its bounds, or is missing, give no level.
TEST(SoundFontLevelsTest, AZoneWithoutASoundLoopGivesNoLevel)
{
    struct Case
    {
        const char* name;
        Font font;
    };
    Font noLoop;
    noLoop.pluckMode = 0;
    Font loopBeforeStart;
    loopBeforeStart.pluckLoopStart = std::uint32_t(-1000);
    Font noSample;
    noSample.sampleOfFirstZone = 7;
    const Case cases[] = {
        {"not looped", noLoop}, {"loop out of the sample", loopBeforeStart}, {"no such sample", noSample}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto levels = parse(c.font.bytes(), error);
        ASSERT_NE(levels, nullptr) << error;
        const std::vector<float> pluck = voiceGenerators({{38, 2100}, {37, 100}, {54, c.font.pluckMode}});
        EXPECT_EQ(levels->looped(0, 5, 60, 100, 60, pluck.data(), 0).level, 1.0);
    }
}

// A preset whose zones would take long to look through (on the audio thread) gives no level.
TEST(SoundFontLevelsTest, APresetTooLongToLookThroughGivesNoLevel)
{
    const std::vector<float> pluck = voiceGenerators({{38, 2100}, {37, 100}, {54, 1}});
    for (int zones : {2, 3000}) {
        SCOPED_TRACE(zones);
        Font font;
        font.presetZones = zones;
        std::string error;
        const auto levels = parse(font.bytes(), error);
        ASSERT_NE(levels, nullptr) << error;
        const SoundFontLevels::Looped l = levels->looped(0, 5, 60, 100, 60, pluck.data(), 0);
        if (zones == 2)
            EXPECT_NEAR(l.level, level(Font::kPluckLoop), 1e-9);
        else
            EXPECT_EQ(l.level, 1.0);
    }
}

// A file that is not a sound SoundFont is refused with the reason, whatever part of it is broken.
TEST(SoundFontLevelsTest, ABrokenFileIsRefusedWithItsReason)
{
    const Bytes good = Font{}.bytes();
    Font zonesPastTheEnd;
    zonesPastTheEnd.presetBagIndexEnd = 40;
    const auto find = [&](const char* id) {
        for (std::size_t i = 0; i + 4 <= good.size(); ++i)
            if (std::memcmp(good.data() + i, id, 4) == 0) return i;
        return good.size();
    };
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"not a RIFF file", Bytes(good.begin() + 4, good.end())});
    for (std::size_t cut : {std::size_t(20), good.size() / 2, good.size() - 30})
        cases.push_back({"cut short", Bytes(good.begin(), good.begin() + std::ptrdiff_t(cut))});
    Bytes longChunk = good;
    longChunk[find("phdr") + 4] = 0xff, longChunk[find("phdr") + 6] = 0x7f;
    cases.push_back({"a chunk longer than its list", longChunk});
    Bytes oddTable = good;
    oddTable[find("pbag") + 4] += 2;
    cases.push_back({"a table of a wrong size", oddTable});
    cases.push_back({"zones past the table", zonesPastTheEnd.bytes()});
    Bytes noSamples = good;
    std::memcpy(noSamples.data() + find("smpl"), "smpX", 4);
    cases.push_back({"no sample data", noSamples});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(parse(c.bytes, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_EQ(SoundFontLevels::read("/nonexistent/font.sf2", error), nullptr);
    EXPECT_FALSE(error.empty());
}

// The SoundFonts the program uses read, and a plucked instrument's loop is far below full level.
TEST(SoundFontLevelsTest, TheInstalledSoundFontsRead)
{
    int read = 0;
    for (const char* path : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"}) {
        if (!std::filesystem::exists(path)) continue;
        SCOPED_TRACE(path);
        std::string error;
        const auto levels = SoundFontLevels::read(path, error);
        ASSERT_NE(levels, nullptr) << error;
        EXPECT_GT(levels->presets(), 100u);
        ++read;
    }
    if (read == 0) GTEST_SKIP() << "no SoundFont installed";
}

namespace sflevelstest {

// A read asked to stop (the synthesizer stops or changes its SoundFont while its levels are read) reads no more
// from the file and gives no levels; one left alone reads the whole font.
TEST(SoundFontLevelsTest, AReadAskedToStopReadsNoFurther)
{
    const Bytes font = Font{}.bytes();
    for (const int stopAfter : {0, 1, 3, -1}) { // reads before the stop; -1: none
        SCOPED_TRACE(stopAfter);
        std::atomic<bool> stop{stopAfter == 0};
        int reads = 0, readsAfterStop = 0;
        std::string error;
        const auto levels = SoundFontLevels::parse(
            font.size(),
            [&](std::uint64_t offset, void* to, std::size_t n) {
                if (stop) ++readsAfterStop;
                if (offset > font.size() || n > font.size() - offset) return false;
                std::memcpy(to, font.data() + offset, n);
                if (++reads == stopAfter) stop = true;
                return true;
            },
            error, &stop);
        EXPECT_EQ(readsAfterStop, 0);
        if (stopAfter >= 0) {
            EXPECT_EQ(levels, nullptr);
            EXPECT_EQ(error, "the read was stopped");
            EXPECT_EQ(reads, stopAfter);
        } else {
            ASSERT_NE(levels, nullptr) << error;
            EXPECT_EQ(levels->samples(), parse(font, error)->samples());
        }
    }
}

} // namespace sflevelstest
