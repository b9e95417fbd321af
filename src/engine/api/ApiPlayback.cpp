// Playback and recording.

#include "engine/api/ApiSupport.h"
#include "engine/play/Clock.h"
#include "engine/play/PlayPosition.h"
#include "engine/play/Playback.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <limits>

using namespace tq;
using namespace tq::api;

extern "C" {

// Forwards playback, recording and mute calls to the shared playback object and turns its answers
// into the 32-bit numbers of the interface. Flags arrive as integers, where anything but 0 counts
// as true. Times are held in 64 bits inside and are limited, rounded or wrapped on the way out.
TQSEQ_API int32_t SmfPlay(int32_t seqId, int32_t fromBar, int32_t thruBar, int32_t loop, int32_t recordInput,
                          int32_t metronome, int32_t halfSpeed)
{
    ApiCall call("SmfPlay");
    // A bad record input does not stop playback; it is replaced by 0 and the song starts.
    if (recordInput < 0 || recordInput > 17) {
        logLine(kLogError, "SmfPlay: record input " + std::to_string(recordInput) + " taken as 0");
        recordInput = 0;
    }
    playback().play(seqId, fromBar, thruBar, loop != 0, recordInput, metronome != 0, halfSpeed != 0);
    return 0;
}

TQSEQ_API int32_t IsPlaying(void)
{
    ApiCall call("IsPlaying");
    return playback().isPlaying() ? 1 : 0;
}

TQSEQ_API int32_t StopPlaying(void)
{
    ApiCall call("StopPlaying");
    return playback().stop() ? 1 : 0;
}

TQSEQ_API int32_t GetSeqPlayTime(void)
{
    ApiCall call("GetSeqPlayTime");
    const std::int64_t milli = playback().positionMilli();
    return static_cast<int32_t>(std::clamp<std::int64_t>(milli, 0, std::numeric_limits<int32_t>::max()));
}

TQSEQ_API int32_t GetSeqPlayWait(int32_t tick)
{
    ApiCall call("GetSeqPlayWait");
    const Nanos ns = playback().nanosUntil(tick, playNowNs());
    // A negative wait is passed on as -1, which keeps it apart from 0, meaning that the tick is
    // due now.
    if (ns < 0) return -1;
    // Rounds up, so that a caller who sleeps this long does not wake before the tick: 1,200,001 ns
    // gives 2 ms, while exactly 1,000,000 ns gives 1.
    const std::int64_t ms = (ns + 999'999) / 1'000'000;
    return static_cast<int32_t>(std::min<std::int64_t>(ms, std::numeric_limits<int32_t>::max()));
}

TQSEQ_API int32_t SmfKeepRecording(int32_t seqId)
{
    ApiCall call("SmfKeepRecording");
    if (!playback().keepRecording(seqId)) logLine(kLogInfo, "SmfKeepRecording: nothing recorded");
    return 0;
}

TQSEQ_API int32_t SetChannelMute(int32_t channel, int32_t mute)
{
    ApiCall call("SetChannelMute");
    if (channel < 0 || channel > 15) {
        logLine(kLogError, "SetChannelMute: no channel " + std::to_string(channel));
        return 0;
    }
    playback().setMuted(channel, mute != 0);
    return 0;
}

TQSEQ_API int32_t GetChannelMute(int32_t channel)
{
    ApiCall call("GetChannelMute");
    if (channel < 0 || channel > 15) return 0;
    return playback().muted(channel) ? 1 : 0;
}

TQSEQ_API int32_t ClockGetTimeX(void)
{
    ApiCall call("ClockGetTimeX");
    // Keeps the low 32 bits of the milliseconds, so the result turns negative after 2,147,483,647,
    // about 24.8 days, and later wraps round. Differences should be taken in unsigned arithmetic.
    return static_cast<int32_t>(static_cast<std::uint32_t>(steadyNowNs() / 1000000));
}

} // extern "C"
