/*
 * Passes messages, log lines and doorbell rings from the engine to the program. Messages wait in a
 * queue until takeMessage fetches them. Log lines go straight to the callback inside an ApiCall;
 * from other threads they wait until the next outermost ApiCall or setLogCallback hands them over.
 * The queue locks are released before a callback or doorbell runs, so that code may log or fetch
 * messages without deadlocking on them.
 */
#include "engine/EngineState.h"

#include <atomic>
#include <deque>
#include <utility>
#include <vector>

namespace tq {

namespace {

// Bounds so that a misbehaving thread cannot grow the queues without limit.
constexpr std::size_t kMaxMessages = 64;
constexpr std::size_t kMaxQueuedLog = 4096;

struct LogLine
{
    int level;
    std::string text;
};

// Owned by no thread in particular; every field is guarded by its mutex.
struct Shared
{
    std::mutex messageMutex;
    std::deque<std::string> messages;

    std::mutex logMutex;
    std::atomic<TqLogCallback> callback{nullptr};
    std::atomic<TqNotifyCallback> liveNotify{nullptr};
    std::atomic<TqNotifyCallback> playNotify{nullptr};
    std::atomic<TqNotifyCallback> logNotify{nullptr};
    std::deque<LogLine> queuedLog;
    std::size_t droppedLog = 0;

    // Recursive, so an exported function may be entered again on the same thread, for instance
    // from within a callback.
    std::recursive_mutex apiMutex; // serializes calls from the program
};

Shared& shared()
{
    static Shared s;
    return s;
}

// Per thread, so an engine thread reads 0 even while the program's thread is inside a call.
thread_local int apiDepth = 0;
std::uint64_t outerCalls = 0; // guarded by apiMutex

void queueLine(int level, std::string text)
{
    Shared& s = shared();
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(s.logMutex);
        // A full log queue refuses the new line and counts it, which keeps the earliest lines; the
        // message queue instead drops its oldest entry.
        if (s.queuedLog.size() >= kMaxQueuedLog) {
            ++s.droppedLog;
            return;
        }
        // Read before the push: only the line that finds the queue empty rings the doorbell.
        first = s.queuedLog.empty();
        s.queuedLog.push_back({level, std::move(text)});
    }
    // Once for the lines waiting together: the program's next call hands them all on.
    if (first)
        if (const TqNotifyCallback notify = s.logNotify.load(std::memory_order_acquire)) notify();
}

} // namespace

void setMessage(std::string text)
{
    {
        Shared& s = shared();
        std::lock_guard<std::mutex> lock(s.messageMutex);
        // With 64 messages waiting, the next one pushes out the oldest.
        if (s.messages.size() >= kMaxMessages) s.messages.pop_front();
        s.messages.push_back(std::move(text));
    }
    ringLiveNotify();
}

void setLiveNotify(TqNotifyCallback callback)
{
    shared().liveNotify.store(callback, std::memory_order_release);
}

void ringLiveNotify()
{
    if (const TqNotifyCallback notify = shared().liveNotify.load(std::memory_order_acquire)) notify();
}

void setPlayNotify(TqNotifyCallback callback)
{
    shared().playNotify.store(callback, std::memory_order_release);
}

void setLogNotify(TqNotifyCallback callback)
{
    shared().logNotify.store(callback, std::memory_order_release);
}

void ringPlayNotify()
{
    if (const TqNotifyCallback notify = shared().playNotify.load(std::memory_order_acquire)) notify();
}

std::string takeMessage()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.messageMutex);
    if (s.messages.empty()) return {};
    std::string m = std::move(s.messages.front());
    s.messages.pop_front();
    return m;
}

void clearMessages()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.messageMutex);
    s.messages.clear();
}

std::size_t pendingMessageCount()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.messageMutex);
    return s.messages.size();
}

std::size_t queuedLogCount()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.logMutex);
    return s.queuedLog.size();
}

bool onCallerThread()
{
    return apiDepth > 0;
}

// Read without a lock, so it must be called inside an ApiCall, which holds apiMutex.
std::uint64_t callGeneration()
{
    return outerCalls;
}

void logLine(int level, std::string text)
{
    if (!onCallerThread()) {
        // A message box must never be asked for from an engine thread.
        queueLine(level == kLogAlert ? kLogError : level, std::move(text));
        return;
    }
    deliverQueuedLog(); // keep the order of lines queued earlier
    if (TqLogCallback cb = shared().callback.load()) cb(level, text.c_str());
}

void setLogCallback(TqLogCallback callback)
{
    shared().callback.store(callback);
    deliverQueuedLog();
}

void deliverQueuedLog()
{
    Shared& s = shared();
    TqLogCallback cb = s.callback.load();
    if (cb == nullptr) return; // keep the lines until a callback is registered
    std::vector<LogLine> lines;
    std::size_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(s.logMutex);
        lines.assign(std::make_move_iterator(s.queuedLog.begin()), std::make_move_iterator(s.queuedLog.end()));
        s.queuedLog.clear();
        // Takes the count and resets it to zero under the same lock, so each dropped line is
        // reported once.
        std::swap(dropped, s.droppedLog);
    }
    for (const LogLine& l : lines)
        cb(l.level, l.text.c_str());
    if (dropped > 0) {
        const std::string note = std::to_string(dropped) + " log lines dropped";
        cb(kLogError, note.c_str());
    }
}

// lock_ is taken before the body runs, which is what protects outerCalls.
ApiCall::ApiCall(const char* name) : name_(name), lock_(shared().apiMutex)
{
    ++apiDepth;
    // A nested call reaches depth 2 and skips this, so it keeps the generation of the outer call
    // and does not start a second delivery from within a callback.
    if (apiDepth == 1) {
        ++outerCalls;
        deliverQueuedLog();
    }
}

ApiCall::~ApiCall()
{
    // The body runs before lock_ is destroyed, so the depth falls while the mutex is still held.
    --apiDepth;
}

bool ApiCall::require(const void* ptr, const char* what) const
{
    if (ptr != nullptr) return true;
    logLine(kLogError, std::string(name_) + ": " + what + " is null");
    return false;
}

} // namespace tq
