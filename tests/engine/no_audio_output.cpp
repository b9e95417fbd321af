// Tests never open the system's audio output: the built-in synthesizer renders into memory.

#include "engine/tqseq_testing.h"

namespace {

[[maybe_unused]] const int withoutAudio = TestSynthWithoutAudio();

} // namespace
