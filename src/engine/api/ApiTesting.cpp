// The capture port for tests and benchmarks.

#include "engine/api/ApiSupport.h"
#include "engine/ports/MidiPorts.h"
#include "engine/tqseq_testing.h"

#include <algorithm>
#include <cstring>

using namespace tq;

extern "C" {

TQSEQ_API int32_t TestCaptureOpen(void)
{
    ApiCall call("TestCaptureOpen");
    ports().openCapture();
    return 0;
}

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

TQSEQ_API int32_t TestSynthSilentDevice(void)
{
    SynthPort::openAudio = [](fluid_settings_t*, AudioDevice::Render, void*) -> std::unique_ptr<AudioDevice> {
        return std::make_unique<SilentDevice>();
    };
    SynthPort::audioOutput.store(true);
    return 0;
}

TQSEQ_API int32_t TestMidiInput(const uint8_t* bytes, int32_t length)
{
    if (bytes == nullptr || length <= 0)
        return -1;
    ports().injectInput(bytes, static_cast<std::size_t>(length));
    return 0;
}

TQSEQ_API int32_t TestCaptureCount(void)
{
    return ports().capture().count();
}

TQSEQ_API int32_t TestCaptureGet(int32_t index, uint8_t* bytes, int32_t bytesSize, int32_t* length, int64_t* dueMicros,
                                 int64_t* sentMicros)
{
    CapturePort::Entry e;
    const std::uint8_t* data = nullptr;
    if (!ports().capture().get(index, e, data))
        return -1;
    if (bytes != nullptr && bytesSize > 0)
        std::memcpy(bytes, data, std::min<std::size_t>(e.length, static_cast<std::size_t>(bytesSize)));
    if (length)
        *length = static_cast<int32_t>(e.length);
    if (dueMicros)
        *dueMicros = e.due;
    if (sentMicros)
        *sentMicros = e.sent;
    return 0;
}

TQSEQ_API int32_t TestCaptureClose(void)
{
    ApiCall call("TestCaptureClose");
    ports().closeCapture();
    return 0;
}

} // extern "C"
