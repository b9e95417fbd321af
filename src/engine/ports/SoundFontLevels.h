#pragma once

// How loud a SoundFont 2 voice can be once its sample loops: read from the font's preset, instrument and sample
// tables (phdr/pbag/pgen, inst/ibag/igen, shdr) and the sample data's loop regions.
//
// A plucked or struck sample's looped part is often 20-40 dB quieter than its attack, and a released voice keeps
// playing that loop. looped() gives, for a voice of a preset, key and velocity whose instrument-level generators
// are known, the loudest looped level among the zones that may have started it, and how long at most it plays
// before every one of them loops. A zone counts when its key and velocity ranges hold the voice and the voice's
// generators are the zone's (its own or its instrument's global value or the default, plus the preset zone's).
// Where no zone matches, a zone's sample does not loop, its loop moves by an offset or its loop points are
// broken, the level is "unknown": full level. The matching zones' initial attenuation is given too.
//
// The reader takes outside input: every index and size is checked; a file it cannot make sense of is refused
// with the reason. The work is bounded too: it reads the sample data about once, and a look-up compares at most
// a few thousand zones (beyond, the level is unknown).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tq {

class SoundFontLevels
{
  public:
    // Reads `size` bytes at `offset` into `to`; false when they are not there.
    using ReadAt = std::function<bool(std::uint64_t offset, void* to, std::size_t size)>;

    // The generators compared with a voice's, in this order (SoundFont 2 generator numbers).
    static constexpr std::array<int, 20> kGenerators = {0,  1,  2,  3,  4,  12, 45, 50, 54, 58,
                                                        57, 17, 33, 34, 36, 37, 38, 51, 52, 56};
    static constexpr int kGeneratorCount = int(kGenerators.size());
    // Those of kGenerators a preset zone adds to (the others are the instrument's alone).
    static constexpr int kFirstAdded = 11;

    // Reads the file; nullptr, with the reason in `error`, when it cannot. Once `stop` (when given) is set, the
    // read ends before its next read from the file and gives nullptr.
    static std::unique_ptr<SoundFontLevels> read(const std::string& path, std::string& error,
                                                 const std::atomic<bool>* stop = nullptr);
    // Reads a font `size` bytes long through `readAt`.
    static std::unique_ptr<SoundFontLevels> parse(std::uint64_t size, const ReadAt& readAt, std::string& error,
                                                  const std::atomic<bool>* stop = nullptr);

    struct Looped
    {
        double level = 1.0; // the loudest looped sample level, relative to full scale (1: unknown)
        double seconds = 0; // at most this long after its start every matching zone's sample loops
        int zones = 0;      // the zones that matched
        // The least attenuation (cB) the matching zones give the voice: the SoundFont's initial attenuation of
        // instrument and preset zone, at 0.4 as FluidSynth reads it (in full where that is less; 0 when none
        // matched).
        double attenuationCb = 0;
    };
    // A voice of preset bank:program started by `key` at `velocity`, sounding `actualKey`, whose generators are
    // `generators` (kGenerators' order) and whose pitch is at most `slowerCents` below what they say.
    Looped looped(int bank, int program, int key, int velocity, int actualKey, const float* generators,
                  double slowerCents) const;

    std::size_t presets() const { return presets_.size(); }
    std::size_t samples() const { return samples_.size(); }

  private:
    struct Sample
    {
        std::uint32_t start = 0, loopStart = 0, rate = 0;
        std::uint8_t pitch = 60;
        std::int8_t correction = 0;
        float loopPeak = 1; // linear, over the loop and a few points past it (1: unknown)
        float tailPeak = 1; // after the loop's end
    };
    struct Zone
    {
        std::uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
        std::int32_t target = -1; // instrument (preset zone) or sample (instrument zone); -1: none
        std::array<std::int16_t, kGeneratorCount> gens{};
        std::int16_t attenuation = 0; // initial attenuation, cB as in the file
    };
    struct Range
    {
        std::uint32_t begin = 0, end = 0;
    };
    struct Preset
    {
        std::uint16_t bank = 0, program = 0;
        Range zones;
    };

    std::vector<Sample> samples_;
    std::vector<Zone> instrumentZones_;
    std::vector<Range> instruments_;
    std::vector<Zone> presetZones_;
    std::vector<Preset> presets_; // by bank and program

    friend struct SoundFontParser;
};

} // namespace tq
