#pragma once

// Engine-wide state every C function shares: the message queue read by GetTqSeqMessage, the log
// callback, and the entry bracket that opens every exported function.
//
// Threads: the program calls the engine from one thread (its UI thread; its cooperative threads run on
// it). The engine's own threads (player, MIDI input) may call setMessage and logLine; their log lines are
// queued and handed to the callback at the start of the next call from the program, on its thread.

#include "engine/tqseq.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace tq {

// Log levels the program distinguishes: 0 is shown in a message box, 1 and 2 go to the log file.
inline constexpr int kLogAlert = 0;
inline constexpr int kLogError = 1;
inline constexpr int kLogInfo = 2;

// Queues a user-facing message for GetTqSeqMessage (first in, first out) and rings the live doorbell. Any
// thread.
void setMessage(std::string text);

// The program's live doorbell (SetLiveNotify, nullptr: none), and its ring: any thread, with no engine lock
// of this module held.
void setLiveNotify(TqNotifyCallback callback);
void ringLiveNotify();
// The program's play doorbell (SetPlayNotify) and its ring: the program's thread, inside a call.
void setPlayNotify(TqNotifyCallback callback);
void ringPlayNotify();

// Takes the oldest pending message, "" when none.
std::string takeMessage();

// Discards every pending message.
void clearMessages();

// Reports a log line. Inside a call from the program it goes to the callback at once; from any other
// thread it is queued until the next call, and the log doorbell rings when it is the first one waiting. Level 0
// is never raised from an engine thread: it is demoted to 1.
void logLine(int level, std::string text);

// The program's log doorbell (SetLogNotify, nullptr: none).
void setLogNotify(TqNotifyCallback callback);

// Registers the log callback (nullptr: none) and delivers the queued lines.
void setLogCallback(TqLogCallback callback);

// Delivers queued log lines to the callback. Called by ApiCall on entry.
void deliverQueuedLog();

// The entry bracket of every exported function:
//     tq::ApiCall call("SmfGetTimeA");
// It serializes calls from the program, marks this thread as the caller's (so log lines go out at once),
// and hands over the lines other threads queued. `name` is used in log lines about bad arguments.
class ApiCall
{
  public:
    explicit ApiCall(const char* name);
    ~ApiCall();
    ApiCall(const ApiCall&) = delete;
    ApiCall& operator=(const ApiCall&) = delete;

    const char* name() const { return name_; }

    // Logs "<name>: <what>" at level 1 and returns false when ptr is null; for required pointer arguments.
    bool require(const void* ptr, const char* what) const;

  private:
    const char* name_;
    std::unique_lock<std::recursive_mutex> lock_;
};

// Stores v through an optional out-parameter of the C interface.
inline void putOut(std::int32_t* p, std::int32_t v)
{
    if (p != nullptr) *p = v;
}

// True while this thread is inside an ApiCall.
bool onCallerThread();

// Counts the outermost ApiCalls: two reads with the same value happened inside one call.
std::uint64_t callGeneration();

// Marks code that must run on the program's thread, inside an ApiCall (checked in debug builds).
#define TQ_ASSERT_CALLER_THREAD() assert(::tq::onCallerThread())

// Counters for the message and log queues (tests).
std::size_t pendingMessageCount();
std::size_t queuedLogCount();

} // namespace tq
