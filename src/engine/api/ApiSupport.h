#pragma once

// Helpers shared by the C functions of tqseq.h (all used inside an ApiCall).

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/HeapTrim.h"
#include "engine/TextOut.h"
#include "engine/seq/EventText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tq::api {

// Caller buffer sizes the program provides.
inline constexpr std::size_t kMessageBuf = 512;
inline constexpr std::size_t kValue1Buf = 1024;
inline constexpr std::size_t kValue2Buf = 512;
inline constexpr std::size_t kStringBuf = 1024;
inline constexpr std::size_t kTimeBuf = 512;
inline constexpr std::size_t kUndoBuf = 512;
inline constexpr std::size_t kSeqNameBuf = 80;
inline constexpr std::size_t kScrollBuf = 512;

inline SequenceStore& store()
{
    return engine().sequences;
}

// Text of a caller's C string; "" for null.
inline std::string_view textArg(const char* s)
{
    return s ? std::string_view(s) : std::string_view();
}

// A song of this many events or more is large: replacing it, or loading one, has freed memory given back
// (giveBackFreedMemory).
inline constexpr std::size_t kLargeSongEvents = std::size_t(1) << 16;

// Logs a problem with the call at level 1 and queues it for GetTqSeqMessage.
inline void userError(const ApiCall& call, const std::string& what)
{
    logLine(kLogError, std::string(call.name()) + ": " + what);
    setMessage(what);
}

// Logs an unknown event id at level 1.
inline void unknownEvent(const ApiCall& call, SeqId seq, EventId id)
{
    logLine(kLogError,
            std::string(call.name()) + ": no event " + std::to_string(id) + " in sequence " + std::to_string(seq));
}

} // namespace tq::api
