#pragma once

#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

namespace testsupport {

// While it lives, the synthesizer's audio output opens but takes no sound, as a machine without a sound device; at
// its end the engine starts again without an audio output. The engine must be restarted after it is made.
struct SilentAudioOutput
{
    SilentAudioOutput() { TestSynthSilentDevice(); }
    ~SilentAudioOutput()
    {
        TestSynthWithoutAudio();
        ObjectsClose();
        ObjectsInit(4);
    }
    SilentAudioOutput(const SilentAudioOutput&) = delete;
    SilentAudioOutput& operator=(const SilentAudioOutput&) = delete;
};

} // namespace testsupport
