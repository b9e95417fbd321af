#ifndef TQSEQ_TESTING_H
#define TQSEQ_TESTING_H

/* Test and benchmark access to the engine: an in-memory capture port. Not part of the program's interface. */

#include "engine/tqseq.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Routes every channel's output to the capture port and clears its log. */
TQSEQ_API int32_t TestCaptureOpen(void);
/* The number of messages captured so far. */
TQSEQ_API int32_t TestCaptureCount(void);
/* One message: its bytes (at most bytesSize; *length the full length) and, for a message the player sent, the
   time it was due and the time it was sent in microseconds since play start (-1 as due for other messages).
   0, or -1 for a bad index. */
TQSEQ_API int32_t TestCaptureGet(int32_t index, uint8_t* bytes, int32_t bytesSize, int32_t* length, int64_t* dueMicros,
                                 int64_t* sentMicros);
/* Restores the routing from before TestCaptureOpen. */
TQSEQ_API int32_t TestCaptureClose(void);
/* From its next start the built-in synthesizer renders into memory instead of opening the system's audio output. */
TQSEQ_API int32_t TestSynthWithoutAudio(void);
/* From its next start the built-in synthesizer plays into an audio output that opens but never asks for sound, as
   a device without a listener does. TestSynthWithoutAudio undoes it. */
TQSEQ_API int32_t TestSynthSilentDevice(void);
/* From its next start the built-in synthesizer plays into an output in memory that asks for periodFrames frames
   at a time in real time, as a sound card does, and keeps what it renders. TestSynthWithoutAudio undoes it. */
TQSEQ_API int32_t TestSynthPacedOutput(int32_t periodFrames);
/* As TestSynthPacedOutput, but the output keeps nothing of what it renders (as a sound card): it counts the frames
   and their peak, which TestSynthTakeRendered and TestSynthRenderedPeak give. */
TQSEQ_API int32_t TestSynthPacedOutputCounting(int32_t periodFrames);
/* The largest magnitude of a sample the counting paced output rendered since the frames were last forgotten. */
TQSEQ_API float TestSynthRenderedPeak(void);
/* Moves at most maxFrames stereo frames the paced output kept (interleaved, oldest first) into `interleaved`;
   the number moved. With a null pointer it forgets them all (those counted too) and says how many there were. */
TQSEQ_API int32_t TestSynthTakeRendered(float* interleaved, int32_t maxFrames);
/* A MIDI message as if it came from a MIDI input (thru and recording take it). */
TQSEQ_API int32_t TestMidiInput(const uint8_t* bytes, int32_t length);

#ifdef __cplusplus
}
#endif

#endif
