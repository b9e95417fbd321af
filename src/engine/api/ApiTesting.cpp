// The capture port for tests and benchmarks.

#include "engine/api/ApiSupport.h"
#include "engine/play/ThreadRole.h"
#include "engine/ports/FluidApi.h"
#include "engine/ports/MidiPorts.h"
#include "engine/tqseq_testing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace tq;

extern "C" {

// Recording starts here and ends with TestCaptureClose. In between, TestCaptureCount and
// TestCaptureGet read the entries from the same capture port, by index.
TQSEQ_API int32_t TestCaptureOpen(void)
{
    ApiCall call("TestCaptureOpen");
    ports().openCapture();
    return 0;
}

// Undoes what TestSynthSilentDevice or the paced outputs installed, by putting the system opener
// back, and then turns audio output off.
TQSEQ_API int32_t TestSynthWithoutAudio(void)
{
    SynthPort::openAudio = &SynthPort::openSystemAudio;
    SynthPort::audioOutput.store(false);
    return 0;
}

namespace {

// An audio output that opened but never asks for sound.
class SilentDevice : public AudioDevice
{
};

} // namespace

// The opener drops the render callback it is given, so nothing ever calls it. This gives the case
// of an output that opens successfully but never pulls any sound.
TQSEQ_API int32_t TestSynthSilentDevice(void)
{
    SynthPort::openAudio = [](fluid_settings_t*, AudioDevice::Render, void*) -> std::unique_ptr<AudioDevice> {
        return std::make_unique<SilentDevice>();
    };
    // Set after the opener, so that code which sees the flag on also finds the new opener in
    // place.
    SynthPort::audioOutput.store(true);
    return 0;
}

namespace {

// What the paced output rendered, interleaved stereo, until taken (while it keeps the frames).
std::mutex pacedMutex;
// Guarded by pacedMutex, since the device thread appends while a test takes. Two floats make one
// frame, left then right.
std::vector<float> pacedFrames;
// What it rendered since taken, while it only counts them: the frames and their peak (a float's bits).
std::atomic<std::int64_t> pacedCount{0};
// Holds the bits rather than the float, so that run() can raise it with an integer
// compare-and-swap. Bits of 0 are the float 0, which is also the reset value.
std::atomic<std::uint32_t> pacedPeak{0};

// An audio output without a device: a thread of its own asks for `period` frames each period, in real time,
// as a sound card's callback does, and keeps what it gets, or (as a sound card, which keeps nothing) only counts
// the frames and their peak. Pausing ends the thread, as closing a device does.
class PacedDevice : public AudioDevice
{
  public:
    PacedDevice(int period, double sampleRate, bool keep, Render render, void* data)
        : period_(period), sampleRate_(sampleRate), keep_(keep), render_(render), data_(data)
    {
        // Starts the thread in the constructor body, when all the members that run() reads are
        // initialised.
        resume();
    }
    // The thread must be joined before the members go: run() uses them, and destroying a
    // std::thread that is still joinable ends the program.
    ~PacedDevice() override { pause(); }
    // Returns only once the thread has ended, so no render call is running or will follow. That
    // can take the rest of a period, as the flag is read once per round. It must not be called
    // from the render callback, because a thread cannot join itself.
    bool pause() override
    {
        stop_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
        return true;
    }
    bool resume() override
    {
        // A joinable thread means the device is already running, so a second resume starts
        // nothing. After pause() the thread is joined and a new one can start.
        if (thread_.joinable()) return true;
        // Cleared before the thread starts; otherwise run() would see the stop left by the last
        // pause() and return at once.
        stop_.store(false, std::memory_order_release);
        thread_ = std::thread([this] { run(); });
        return true;
    }

  private:
    void run()
    {
        nameCurrentThread("zel paced out");
        raiseCurrentThreadPriority(38); // as a sound card's callback thread
        std::vector<float> left(static_cast<std::size_t>(period_)), right(left.size());
        // The real time one period lasts: 441 frames at 44100 Hz give 441 * 1e9 / 44100 =
        // 10,000,000 ns, or 10 ms.
        const auto step = std::chrono::nanoseconds(static_cast<std::int64_t>(period_ * 1e9 / sampleRate_));
        auto next = std::chrono::steady_clock::now();
        while (!stop_.load(std::memory_order_acquire)) {
            // The buffers are reused each round. A callback that adds to them, as
            // fluid_synth_process does, would otherwise pile each period on top of the last.
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            float* out[2] = {left.data(), right.data()};
            render_(data_, period_, 0, nullptr, 2, out);
            if (keep_) {
                // Held for the whole period, so a reader finds complete periods and never half a
                // frame.
                std::lock_guard<std::mutex> lock(pacedMutex);
                for (int i = 0; i < period_; ++i) {
                    pacedFrames.push_back(left[static_cast<std::size_t>(i)]);
                    pacedFrames.push_back(right[static_cast<std::size_t>(i)]);
                }
            } else {
                float peak = 0;
                for (std::size_t i = 0; i < left.size(); ++i)
                    peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
                // Positive floats order as their bits do.
                std::uint32_t bits = 0;
                std::memcpy(&bits, &peak, sizeof bits);
                // Raises the shared peak without a lock. A failed exchange reloads seen, and the
                // loop ends once the stored peak is at least as high. For example 0.5 is
                // 0x3F000000 and 1.0 is 0x3F800000, so the louder one wins as an integer too.
                for (std::uint32_t seen = pacedPeak.load(std::memory_order_relaxed);
                     bits > seen && !pacedPeak.compare_exchange_weak(seen, bits, std::memory_order_relaxed);) {
                }
                pacedCount.fetch_add(period_, std::memory_order_relaxed);
            }
            // The deadline moves by a fixed step from the previous deadline, not from the current
            // time, so render time does not add up as drift. After a slow render the sleep returns
            // at once until the thread has caught up.
            next += step;
            std::this_thread::sleep_until(next);
        }
    }

    int period_;
    double sampleRate_;
    bool keep_;
    Render render_;
    void* data_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Installs an opener that builds a PacedDevice when the synth next opens its audio. A period
// outside 16 to 16384 frames returns -1 and leaves the current opener as it was.
int32_t pacedOutput(int32_t periodFrames, bool keep)
{
    if (periodFrames < 16 || periodFrames > 16384) return -1;
    // Captured by value, because the opener runs after this function has returned.
    SynthPort::openAudio = [periodFrames, keep](fluid_settings_t* settings, AudioDevice::Render render,
                                                void* data) -> std::unique_ptr<AudioDevice> {
        double rate = 44100.0;
        fluid().fluid_settings_getnum(settings, "synth.sample-rate", &rate);
        return std::make_unique<PacedDevice>(periodFrames, rate, keep, render, data);
    };
    SynthPort::audioOutput.store(true);
    return 0;
}

} // namespace

// Keeps every frame until TestSynthTakeRendered fetches it, so memory grows while nobody takes.
TQSEQ_API int32_t TestSynthPacedOutput(int32_t periodFrames)
{
    return pacedOutput(periodFrames, true);
}

// Keeps no samples, so memory stays level in a long run. TestSynthTakeRendered with null gives the
// frame count, TestSynthRenderedPeak the peak.
TQSEQ_API int32_t TestSynthPacedOutputCounting(int32_t periodFrames)
{
    return pacedOutput(periodFrames, false);
}

// With a buffer, moves out the oldest frames, at most maxFrames, and leaves the rest for the next
// call. With null, drops everything kept, resets the count and the peak, and returns how many
// frames there were. The buffer needs room for 2 * maxFrames floats.
TQSEQ_API int32_t TestSynthTakeRendered(float* interleaved, int32_t maxFrames)
{
    std::lock_guard<std::mutex> lock(pacedMutex);
    const auto available = static_cast<int32_t>(pacedFrames.size() / 2);
    if (interleaved == nullptr) {
        pacedFrames.clear();
        const std::int64_t counted = pacedCount.exchange(0, std::memory_order_relaxed);
        pacedPeak.store(0, std::memory_order_relaxed);
        return static_cast<int32_t>(std::min<std::int64_t>(available + counted, INT32_MAX));
    }
    // A negative maxFrames becomes 0 and takes nothing. With 100 frames kept and maxFrames 64, 64
    // frames (128 floats) go out and 36 stay.
    const int32_t n = std::clamp(maxFrames, 0, available);
    std::copy(pacedFrames.begin(), pacedFrames.begin() + 2 * n, interleaved);
    pacedFrames.erase(pacedFrames.begin(), pacedFrames.begin() + 2 * n);
    return n;
}

// Reads the peak without resetting it. Taking with a null buffer sets it to 0, so read the peak
// first.
TQSEQ_API float TestSynthRenderedPeak(void)
{
    const std::uint32_t bits = pacedPeak.load(std::memory_order_relaxed);
    float peak = 0;
    std::memcpy(&peak, &bits, sizeof peak);
    return peak;
}

TQSEQ_API int32_t TestMidiInput(const uint8_t* bytes, int32_t length)
{
    // A length of 0 or less is refused here, before the cast to an unsigned size could turn a
    // negative one into a huge count.
    if (bytes == nullptr || length <= 0) return -1;
    ports().injectInput(bytes, static_cast<std::size_t>(length));
    return 0;
}

TQSEQ_API int32_t TestCaptureCount(void)
{
    return ports().capture().count();
}

// Each output is optional. If there is no entry at that index, it returns -1 and writes to none of
// them.
TQSEQ_API int32_t TestCaptureGet(int32_t index, uint8_t* bytes, int32_t bytesSize, int32_t* length, int64_t* dueMicros,
                                 int64_t* sentMicros)
{
    CapturePort::Entry e;
    const std::uint8_t* data = nullptr;
    if (!ports().capture().get(index, e, data)) return -1;
    if (bytes != nullptr && bytesSize > 0)
        std::memcpy(bytes, data, std::min<std::size_t>(e.length, static_cast<std::size_t>(bytesSize)));
    // The full length of the entry, even when fewer bytes were copied: a 10-byte entry read into 4
    // bytes copies 4 and reports 10, which tells the caller that it was cut.
    if (length) *length = static_cast<int32_t>(e.length);
    if (dueMicros) *dueMicros = e.due;
    if (sentMicros) *sentMicros = e.sent;
    return 0;
}

TQSEQ_API int32_t TestCaptureClose(void)
{
    ApiCall call("TestCaptureClose");
    ports().closeCapture();
    return 0;
}

} // extern "C"
