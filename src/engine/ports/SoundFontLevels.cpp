/*
 * Reads the preset, instrument and sample tables of a SoundFont 2 file, measures how loud each
 * sample gets from its loop start on, and later bounds the level of a playing voice from that.
 * read() wraps a file for parse(), which runs the parser once: chunks are located, tables loaded,
 * zones flattened with their global zone merged in, then sample data scanned. Presets and
 * instruments hold index ranges into shared zone vectors, and zones refer to instruments or
 * samples by index. looped() walks these ranges to find the zones whose generators equal those of
 * the voice, and takes the loudest and latest result among them.
 */
#include "engine/ports/SoundFontLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tq {

namespace {

// Record sizes in bytes as they lie in the file; fields are read by offset, not by overlaying
// structs, so padding and alignment do not matter.
constexpr std::size_t kPresetHeader = 38, kBag = 4, kGen = 4, kInstrumentHeader = 22, kSampleHeader = 46;
constexpr int kKeyRange = 43, kVelRange = 44, kInstrument = 41, kSampleId = 53, kAttenuation = 48;
// FluidSynth takes a zone's initial attenuation at this share, as the hardware the format comes from did (where it
// applies it varies between versions).
constexpr double kAttenuationShare = 0.4;
// Indices into SoundFontLevels::kGenerators.
constexpr int kEndOffset = 1, kLoopStartOffset = 2, kLoopEndOffset = 3, kEndCoarseOffset = 5,
              kLoopStartCoarseOffset = 6, kLoopEndCoarseOffset = 7, kSampleMode = 8, kRootKey = 9, kDelay = 12,
              kCoarseTune = 17, kFineTune = 18, kScaleTuning = 19;
// Points next to the one playing that interpolation reads: a voice reads only its loop once it is this far into
// it (FluidSynth then takes the loop's other end for the neighbours across its ends); past its end a few more.
constexpr std::uint32_t kLoopReach = 4;
// Loops shorter than this are taken as broken.
constexpr std::uint32_t kShortestLoop = 16;
// The pdta tables are small; a larger one is not a font.
constexpr std::uint64_t kLongestTable = 64u << 20;
// Sample points read for the levels at most, beyond the sample data once over (samples may share points): the
// rest of the samples stay unknown.
constexpr std::uint64_t kExtraPointsRead = 1u << 22;
// Zone pairs a look-up compares at most (real fonts: a few hundred); beyond, the voice's level is unknown.
constexpr int kMostZonePairs = 4096;

// Builds the little-endian value byte by byte, which works at any alignment and on any host byte
// order.
std::uint16_t u16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t u32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Values an instrument zone has when neither it nor its global zone sets the generator. Times are
// in timecents: -12000 is 2^(-12000/1200) = 2^-10 s, about 1 ms.
std::int16_t defaultOf(int generator)
{
    switch (generator) {
    case 58:
        return -1; // overriding root key: none
    case 56:
        return 100; // scale tuning
    case 33:        // volume envelope delay, attack, decay, release
    case 34:
    case 36:
    case 38:
        return -12000;
    default:
        return 0;
    }
}

// Returns -1 for a generator that is not tracked, which zones() then ignores.
int generatorIndex(int generator)
{
    for (int i = 0; i < SoundFontLevels::kGeneratorCount; ++i)
        if (SoundFontLevels::kGenerators[std::size_t(i)] == generator) return i;
    return -1;
}

// Place of a chunk's content, after its header. `found` tells a missing chunk from one that is
// present but empty.
struct Chunk
{
    std::uint64_t offset = 0, size = 0;
    bool found = false;
};

} // namespace

// State of one parse. It holds references to the caller's reader and error string, so it must not
// outlive the parse() call.
struct SoundFontParser
{
    std::uint64_t size;
    const SoundFontLevels::ReadAt& readAt;
    std::string& error;
    const std::atomic<bool>* stop;

    // Always returns false, so a check can set the reason and leave in one statement.
    bool fail(const std::string& why)
    {
        error = why;
        return false;
    }

    bool bytes(std::uint64_t offset, std::uint64_t n, std::vector<std::uint8_t>& out)
    {
        // Compares with size - offset rather than adding offset and n, since a sum of two large
        // values could wrap and pass.
        if (offset > size || n > size - offset) return fail("a chunk runs past the end of the file");
        // Polled before each read, so a stop request takes effect at the next table or sample
        // block, not in the middle of one.
        if (stop && stop->load(std::memory_order_relaxed)) return fail("the read was stopped");
        out.resize(std::size_t(n));
        if (n != 0 && !readAt(offset, out.data(), std::size_t(n))) return fail("the file cannot be read");
        return true;
    }

    // The chunks inside [begin, end): `wanted` ids (4 characters each) get their place.
    bool chunks(std::uint64_t begin, std::uint64_t end, const std::vector<const char*>& wanted,
                std::vector<Chunk>& found)
    {
        found.assign(wanted.size(), Chunk{});
        std::vector<std::uint8_t> head;
        for (std::uint64_t at = begin; at + 8 <= end;) {
            if (!bytes(at, 8, head)) return false;
            const std::uint64_t n = u32(head.data() + 4);
            // The loop condition guarantees that at + 8 <= end, so this subtraction cannot wrap.
            if (n > end - at - 8) return fail("a chunk runs past its list");
            // The first chunk with a given id wins; later duplicates are skipped.
            for (std::size_t i = 0; i < wanted.size(); ++i)
                if (!found[i].found && std::memcmp(head.data(), wanted[i], 4) == 0) found[i] = {at + 8, n, true};
            // Chunks are padded to an even length and the size leaves the pad byte out: content of
            // 5 bytes at 100 puts the next chunk at 100 + 8 + 5 + 1 = 114.
            at += 8 + n + (n & 1);
        }
        return true;
    }

    // The list chunk of type `type` among the top-level chunks.
    bool list(std::uint64_t end, const char* type, Chunk& out)
    {
        std::vector<std::uint8_t> head;
        // Starts at 12, past the RIFF id, the size and the form type.
        for (std::uint64_t at = 12; at + 12 <= end;) {
            if (!bytes(at, 12, head)) return false;
            const std::uint64_t n = u32(head.data() + 4);
            if (n > end - at - 8) return fail("a chunk runs past the end of the file");
            if (std::memcmp(head.data(), "LIST", 4) == 0 && n >= 4 && std::memcmp(head.data() + 8, type, 4) == 0) {
                // The list's type takes the first 4 bytes of its content, so the inner chunks
                // start 12 bytes in and span n - 4.
                out = {at + 12, n - 4, true};
                return true;
            }
            at += 8 + n + (n & 1);
        }
        return fail(std::string("no ") + type + " list");
    }

    bool table(const Chunk& c, std::size_t record, const char* name, std::vector<std::uint8_t>& out, std::size_t& count)
    {
        if (!c.found) return fail(std::string("no ") + name + " table");
        // At least two records are required, a real one and the closing one. A bag table of 12
        // bytes holds three records of 4 and gives a count of 2.
        if (c.size % record != 0 || c.size < 2 * record || c.size > kLongestTable)
            return fail(std::string("the ") + name + " table has a wrong size");
        if (!bytes(c.offset, c.size, out)) return false;
        count = std::size_t(c.size / record) - 1; // the last record only ends the one before
        return true;
    }

    // The zones of bags [first, last): each zone's generators run up to the next bag's. A zone that does not end
    // in `terminal` is the global zone when it comes first, and is left out otherwise.
    bool zones(const std::vector<std::uint8_t>& bags, std::size_t bagCount, const std::vector<std::uint8_t>& gens,
               std::size_t genCount, std::size_t first, std::size_t last, int terminal, bool instrumentLevel,
               std::vector<SoundFontLevels::Zone>& out)
    {
        // With last <= bagCount, reading bag z + 1 below reaches at most the closing record that
        // count leaves out.
        if (first > last || last > bagCount) return fail("a zone index is out of range");
        struct Raw
        {
            SoundFontLevels::Zone zone;
            std::array<bool, SoundFontLevels::kGeneratorCount> set{};
            bool attenuationSet = false;
            bool hasTarget = false;
        };
        Raw global;
        bool haveGlobal = false;
        std::vector<Raw> local;
        for (std::size_t z = first; z < last; ++z) {
            const std::size_t g0 = u16(bags.data() + z * kBag), g1 = u16(bags.data() + (z + 1) * kBag);
            // Checked before the inner loop, so that every generator it reads lies inside the
            // table.
            if (g0 > g1 || g1 > genCount) return fail("a generator index is out of range");
            Raw raw;
            for (std::size_t g = g0; g < g1; ++g) {
                const std::uint8_t* p = gens.data() + g * kGen;
                const int oper = u16(p);
                if (oper == kKeyRange || oper == kVelRange) {
                    // Only in their place (first, the velocity range after a key range); the range must be sound.
                    const bool inPlace =
                        g == g0 || (oper == kVelRange && g == g0 + 1 && u16(gens.data() + g0 * kGen) == kKeyRange);
                    const std::uint8_t lo = p[2], hi = p[3];
                    // A skipped range leaves the zone's bounds as they were.
                    if (!inPlace || lo > hi || hi > 127) continue;
                    if (oper == kKeyRange) {
                        raw.zone.keyLo = lo;
                        raw.zone.keyHi = hi;
                    } else {
                        raw.zone.velLo = lo;
                        raw.zone.velHi = hi;
                    }
                } else if (oper == kAttenuation) {
                    raw.zone.attenuation = std::int16_t(u16(p + 2));
                    raw.attenuationSet = true;
                } else if (oper == terminal) {
                    // Generators after the terminal one are ignored, hence the break.
                    raw.zone.target = u16(p + 2);
                    raw.hasTarget = true;
                    // Preset zones may only carry generators from kFirstAdded on, the ones looked
                    // up as sums; lower ones are dropped at that level. If a generator is repeated
                    // within a zone, the last value stays.
                    break;
                } else if (const int k = generatorIndex(oper);
                           k >= 0 && (instrumentLevel || k >= SoundFontLevels::kFirstAdded)) {
                    raw.zone.gens[std::size_t(k)] = std::int16_t(u16(p + 2));
                    raw.set[std::size_t(k)] = true;
                }
            }
            if (raw.hasTarget)
                local.push_back(raw);
            else if (z == first) {
                global = raw;
                haveGlobal = true;
            }
        }
        // A zone's own value replaces the global one and is not added to it. The global zone's key
        // and velocity ranges are not passed on.
        for (Raw& raw : local) {
            if (!raw.attenuationSet && haveGlobal && global.attenuationSet)
                raw.zone.attenuation = global.zone.attenuation;
            for (int k = 0; k < SoundFontLevels::kGeneratorCount; ++k) {
                const auto i = std::size_t(k);
                if (raw.set[i]) continue;
                if (haveGlobal && global.set[i])
                    raw.zone.gens[i] = global.zone.gens[i];
                else
                    raw.zone.gens[i] = instrumentLevel ? defaultOf(SoundFontLevels::kGenerators[i]) : 0;
            }
            out.push_back(raw.zone);
        }
        return true;
    }

    std::unique_ptr<SoundFontLevels> run()
    {
        std::vector<std::uint8_t> head;
        if (!bytes(0, 12, head)) return nullptr;
        if (std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "sfbk", 4) != 0) {
            fail("not a SoundFont 2 file");
            return nullptr;
        }
        // The RIFF size leaves out its own 8-byte header. Taking the smaller of it and the real
        // size ignores data after the RIFF chunk and copes with a file that is shorter than it
        // claims.
        const std::uint64_t end = std::min<std::uint64_t>(size, std::uint64_t(u32(head.data() + 4)) + 8);
        Chunk sdta, pdta;
        if (!list(end, "sdta", sdta) || !list(end, "pdta", pdta)) return nullptr;
        std::vector<Chunk> data, tables;
        if (!chunks(sdta.offset, sdta.offset + sdta.size, {"smpl"}, data)) return nullptr;
        if (!data[0].found) {
            fail("no sample data");
            return nullptr;
        }
        // The order of these ids fixes the indices into `tables` used below.
        if (!chunks(pdta.offset, pdta.offset + pdta.size, {"phdr", "pbag", "pgen", "inst", "ibag", "igen", "shdr"},
                    tables))
            return nullptr;
        std::vector<std::uint8_t> phdr, pbag, pgen, inst, ibag, igen, shdr;
        std::size_t nPresets = 0, nPbags = 0, nPgens = 0, nInsts = 0, nIbags = 0, nIgens = 0, nSamples = 0;
        if (!table(tables[0], kPresetHeader, "phdr", phdr, nPresets) || !table(tables[1], kBag, "pbag", pbag, nPbags) ||
            !table(tables[2], kGen, "pgen", pgen, nPgens) ||
            !table(tables[3], kInstrumentHeader, "inst", inst, nInsts) ||
            !table(tables[4], kBag, "ibag", ibag, nIbags) || !table(tables[5], kGen, "igen", igen, nIgens) ||
            !table(tables[6], kSampleHeader, "shdr", shdr, nSamples))
            return nullptr;

        auto out = std::make_unique<SoundFontLevels>();
        for (std::size_t i = 0; i < nInsts; ++i) {
            // The bag index follows the 20-byte name. Record i + 1 exists even for the last
            // instrument, because the table keeps its closing record.
            const std::size_t b0 = u16(inst.data() + i * kInstrumentHeader + 20),
                              b1 = u16(inst.data() + (i + 1) * kInstrumentHeader + 20);
            SoundFontLevels::Range r;
            r.begin = std::uint32_t(out->instrumentZones_.size());
            if (!zones(ibag, nIbags, igen, nIgens, b0, b1, kSampleId, true, out->instrumentZones_)) return nullptr;
            r.end = std::uint32_t(out->instrumentZones_.size());
            out->instruments_.push_back(r);
        }
        // A reference beyond the table does not fail the whole file; -1 marks it, and looped()
        // treats voices that depend on it as unknown.
        for (SoundFontLevels::Zone& z : out->instrumentZones_)
            if (z.target >= std::int32_t(nSamples)) z.target = -1;
        for (std::size_t i = 0; i < nPresets; ++i) {
            const std::uint8_t* p = phdr.data() + i * kPresetHeader;
            SoundFontLevels::Preset preset;
            preset.program = u16(p + 20);
            preset.bank = u16(p + 22);
            const std::size_t b0 = u16(p + 24), b1 = u16(p + kPresetHeader + 24);
            preset.zones.begin = std::uint32_t(out->presetZones_.size());
            if (!zones(pbag, nPbags, pgen, nPgens, b0, b1, kInstrument, false, out->presetZones_)) return nullptr;
            preset.zones.end = std::uint32_t(out->presetZones_.size());
            out->presets_.push_back(preset);
        }
        for (SoundFontLevels::Zone& z : out->presetZones_)
            if (z.target >= std::int32_t(nInsts)) z.target = -1;
        // Uses the same order as the search in looped(), which relies on it. The stable sort keeps
        // presets with equal bank and program in file order.
        std::stable_sort(out->presets_.begin(), out->presets_.end(),
                         [](const SoundFontLevels::Preset& a, const SoundFontLevels::Preset& b) {
                             return a.bank != b.bank ? a.bank < b.bank : a.program < b.program;
                         });

        const Chunk smpl = data[0];
        const std::uint64_t points = smpl.size / 2;
        // Limits the total work when many samples share the same points: a small file could
        // otherwise ask for the same data to be scanned thousands of times.
        std::uint64_t pointsLeft = points + kExtraPointsRead;
        std::vector<std::uint8_t> buffer;
        for (std::size_t i = 0; i < nSamples; ++i) {
            const std::uint8_t* p = shdr.data() + i * kSampleHeader;
            SoundFontLevels::Sample s;
            // This `stop` is the sample's end point and hides the member flag inside the loop;
            // bytes() still polls the flag.
            const std::uint32_t start = u32(p + 20), stop = u32(p + 24), loopStart = u32(p + 28), loopEnd = u32(p + 32);
            s.start = start;
            s.loopStart = loopStart;
            s.rate = u32(p + 36);
            // Values above 127 are no MIDI key. With positive scale tuning a higher root means
            // slower playback, so 127 leads looped() to a later time rather than an earlier one.
            s.pitch = p[40] <= 127 ? p[40] : 127;
            s.correction = std::int8_t(p[41]);
            // ROM samples are not in the file; compressed ones (0x10) count bytes, not points.
            const bool inFile = (u16(p + 44) & 0x8010) == 0;
            // Checks the order start <= loopStart < loopEnd <= stop <= points, which the unsigned
            // subtractions here and in looped() depend on. A sample that fails keeps its default
            // peaks.
            const bool sound = inFile && start < stop && stop <= points && start <= loopStart && loopStart < loopEnd &&
                               loopEnd <= stop && loopEnd - loopStart >= kShortestLoop && s.rate > 0;
            // A sample too long for the remaining budget is skipped without using any of it, so a
            // shorter one later can still be measured.
            if (sound && stop - loopStart <= pointsLeft) {
                pointsLeft -= stop - loopStart;
                // The loop (with a few points more past its end), and what follows it.
                const std::uint32_t from = loopStart;
                // The sum cannot overflow: a chunk size has 32 bits, so point indices stay below
                // 2^31.
                const std::uint32_t loopTo = std::min(stop, loopEnd + kLoopReach);
                int loopPeak = 0, tailPeak = 0;
                // Blocks of 65536 points keep the buffer at 128 KiB however long the sample is,
                // and let a stop request through between blocks.
                constexpr std::uint32_t kBlock = 1u << 16;
                for (std::uint32_t at = from; at < stop;) {
                    const std::uint32_t n = std::min(kBlock, stop - at);
                    if (!bytes(smpl.offset + std::uint64_t(at) * 2, std::uint64_t(n) * 2, buffer)) return nullptr;
                    for (std::uint32_t j = 0; j < n; ++j) {
                        // The widening to int comes before abs(), as 32768, the magnitude of the
                        // lowest 16-bit value, does not fit in 16 bits.
                        const int v = std::abs(int(std::int16_t(u16(buffer.data() + 2 * j))));
                        // The few points from loopEnd to loopTo count for both peaks, since they
                        // are read around the loop's end and are also part of the tail.
                        if (at + j < loopTo) loopPeak = std::max(loopPeak, v);
                        if (at + j >= loopEnd) tailPeak = std::max(tailPeak, v);
                    }
                    at += n;
                }
                // One step more for rounding and the low byte of 24-bit samples.
                s.loopPeak = std::min(1.0f, float(loopPeak + 1) / 32768.0f);
                s.tailPeak = std::min(1.0f, float(tailPeak + 1) / 32768.0f);
            }
            // Added even when not measured, so that a sample's position stays equal to the id the
            // zones use.
            out->samples_.push_back(s);
        }
        return out;
    }
};

std::unique_ptr<SoundFontLevels> SoundFontLevels::parse(std::uint64_t size, const ReadAt& readAt, std::string& error,
                                                        const std::atomic<bool>* stop)
{
    // Clears an old message, so that text in `error` afterwards belongs to this parse.
    error.clear();
    SoundFontParser parser{size, readAt, error, stop};
    return parser.run();
}

std::unique_ptr<SoundFontLevels> SoundFontLevels::read(const std::string& path, std::string& error,
                                                       const std::atomic<bool>* stop)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "the file cannot be opened";
        return nullptr;
    }
    // Closes the file on every return below. It outlives the parse() call, whose reader uses the
    // raw pointer.
    struct Close
    {
        std::FILE* f;
        ~Close() { std::fclose(f); }
    } close{file};
    if (fseeko(file, 0, SEEK_END) != 0) {
        error = "the file cannot be read";
        return nullptr;
    }
    const off_t size = ftello(file);
    if (size < 0) {
        error = "the file cannot be read";
        return nullptr;
    }
    return parse(
        std::uint64_t(size),
        [file](std::uint64_t offset, void* to, std::size_t n) {
            // A short read counts as a failure, so the parser does not work on a partly filled
            // buffer.
            return fseeko(file, off_t(offset), SEEK_SET) == 0 && std::fread(to, 1, n, file) == n;
        },
        error, stop);
}

// Bounds a voice's level once it is inside its loop, and the time by which it gets there. `key`
// and `velocity` select zones, while `actualKey` sets the pitch. `generators` must hold
// kGeneratorCount values in the order of kGenerators. Where several zones match, the voice could
// be from any of them, so the highest level, lowest attenuation and longest time are kept.
SoundFontLevels::Looped SoundFontLevels::looped(int bank, int program, int key, int velocity, int actualKey,
                                                const float* generators, double slowerCents) const
{
    Looped out;
    out.level = 0;
    bool unknown = false;
    // A start value for the minimum, larger than any real attenuation. It is not returned, because
    // the result without a matching zone is a default Looped.
    double attenuation = 1e9;
    const auto inRange = [&](const Zone& z) {
        return key >= z.keyLo && key <= z.keyHi && velocity >= z.velLo && velocity <= z.velHi;
    };
    // Without this check the casts below would wrap, and bank 65536 would find bank 0.
    if (bank < 0 || program < 0 || bank > 0xffff || program > 0xffff) return Looped{};
    const auto [first, last] = std::equal_range(
        presets_.begin(), presets_.end(), Preset{std::uint16_t(bank), std::uint16_t(program), {}},
        [](const Preset& a, const Preset& b) { return a.bank != b.bank ? a.bank < b.bank : a.program < b.program; });
    // Counts every preset zone and instrument zone visited, matching or not, so the limit bounds
    // the time of one call.
    int pairs = 0;
    for (auto preset = first; preset != last; ++preset) {
        for (std::uint32_t pz = preset->zones.begin; pz < preset->zones.end; ++pz) {
            const Zone& pzone = presetZones_[pz];
            if (++pairs > kMostZonePairs) return Looped{};
            if (!inRange(pzone)) continue;
            // The missing instrument could have been the source of this voice, so no bound can be
            // given.
            if (pzone.target < 0) return Looped{}; // a zone of an instrument not in the file
            const Range& instrument = instruments_[std::size_t(pzone.target)];
            for (std::uint32_t iz = instrument.begin; iz < instrument.end; ++iz) {
                if (++pairs > kMostZonePairs) return Looped{};
                const Zone& zone = instrumentZones_[iz];
                if (!inRange(zone)) continue;
                bool same = true;
                for (int k = 0; k < kGeneratorCount && same; ++k) {
                    const auto i = std::size_t(k);
                    // The sum of two 16-bit values is exact in a float, so comparing for equality
                    // is sound. From kFirstAdded on, the preset's value is an offset to the
                    // instrument's: -500 and 200 have to appear in the voice as -300.
                    const int expected = zone.gens[i] + (k >= kFirstAdded ? pzone.gens[i] : 0);
                    same = float(expected) == generators[k];
                }
                if (!same) continue;
                ++out.zones;
                // At 0.4 or in full (the lower of the two, whichever FluidSynth does).
                const int raw = zone.attenuation + pzone.attenuation;
                // Less attenuation is louder, so the minimum is the cautious choice. A raw 100
                // counts as 40; a raw -50 stays -50, because 0.4 of it would be -20, which is
                // quieter.
                attenuation = std::min(attenuation, raw >= 0 ? kAttenuationShare * raw : double(raw));
                if (zone.target < 0) {
                    // The search goes on, so that the zone count and the attenuation still cover
                    // all matches.
                    unknown = true;
                    continue;
                }
                const Sample& s = samples_[std::size_t(zone.target)];
                const int mode = zone.gens[kSampleMode] & 3;
                // Modes 1 and 3 loop; the others do not. Any end or loop offset moves the voice to
                // points other than those measured, and a peak of 1.0 stands for no useful
                // measurement.
                if ((mode != 1 && mode != 3) || s.loopPeak >= 1.0f || zone.gens[kEndOffset] != 0 ||
                    zone.gens[kLoopStartOffset] != 0 || zone.gens[kLoopEndOffset] != 0 ||
                    zone.gens[kEndCoarseOffset] != 0 || zone.gens[kLoopStartCoarseOffset] != 0 ||
                    zone.gens[kLoopEndCoarseOffset] != 0) {
                    unknown = true;
                    continue;
                }
                // Mode 3 leaves the loop on release and plays the rest of the sample, so the tail
                // counts there; in mode 1 it is not reached.
                out.level = std::max({out.level, double(s.loopPeak), mode == 3 ? double(s.tailPeak) : 0.0});
                // The time to the loop from the sample's start (a start offset only shortens it) at the lowest
                // pitch the voice may have, after the envelope's delay (no sample plays in it).
                const int root = zone.gens[kRootKey] >= 0 && zone.gens[kRootKey] <= 127 ? zone.gens[kRootKey] : s.pitch;
                // With scale tuning 100, actualKey 48, root 60 and the other terms 0 this is -1200
                // cents, one octave down and half the sample rate. The clamp to 20 octaves either
                // way keeps the rate finite and above zero.
                const double cents =
                    std::clamp(double(generators[kScaleTuning]) * (actualKey - root) + 100.0 * generators[kCoarseTune] +
                                   generators[kFineTune] + s.correction - slowerCents,
                               -24000.0, 24000.0);
                const double rate = double(s.rate) * std::exp2(cents / 1200.0);
                // Timecents to seconds. The cap of 5000 limits the delay to about 18 s.
                const double delay = std::exp2(std::min(double(generators[kDelay]), 5000.0) / 1200.0);
                // For a loop 22050 points after the start, with 44100 Hz played an octave down,
                // this is 22054 / 22050, about 1.0 s, plus the delay.
                out.seconds = std::max(out.seconds, double(s.loopStart - s.start + kLoopReach) / rate + delay);
            }
        }
    }
    if (out.zones == 0) return Looped{};
    out.attenuationCb = attenuation;
    // One unknown match spoils the bound for all, so the level becomes full scale from time 0. The
    // attenuation stays, as it is known for each match.
    if (unknown) {
        out.level = 1.0;
        out.seconds = 0;
    }
    return out;
}

} // namespace tq
