#pragma once

// The queue between a port's senders and the port's writer thread, which alone talks to FluidSynth or RtMidi.
//
// Senders hand over fixed-size records and never wait on the port: the player thread has a ring of its own
// (single producer, lock-free, no allocation); the other senders (MIDI thru on RtMidi's input threads, the
// program's thread) share a second ring whose pushes they take turns at under a mutex held only for the push.
// A message longer than one record (system exclusive) travels as consecutive records and is put together
// again on the writer thread in a buffer allocated once. A full ring drops the message and counts it.
//
// The writer sleeps on a doorbell (Doorbell.h) that a push rings; it may also wake on a timeout.

#include "engine/play/Clock.h"
#include "engine/ports/Doorbell.h"
#include "engine/ports/SpscRing.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tq {

// One record of a MIDI message, a whole message when `more` is 0.
struct MidiRecord
{
    static constexpr std::size_t kBytes = 52;
    Nanos due = -1; // steady time the message is due, -1 for none
    std::uint16_t length = 0;
    std::uint8_t more = 0; // 1: the message goes on in the next record
    std::uint8_t bytes[kBytes] = {};
};
static_assert(sizeof(MidiRecord) == 64);

class PortQueue
{
  public:
    static constexpr std::size_t kRecords = 4096;         // per ring
    static constexpr std::size_t kMaxMessage = 64 * 1024; // longest message put together on the writer thread

    PortQueue();

    // Any thread. False when the message was dropped (a full ring, or longer than kMaxMessage).
    bool push(const std::uint8_t* bytes, std::size_t length, Nanos dueNs);

    // Writer thread: hands every whole message queued so far to deliver(bytes, length, dueNs), the player's first.
    template <typename F> void drain(F&& deliver)
    {
        drainRing(fromPlayer_, player_, deliver);
        drainRing(fromOthers_, others_, deliver);
    }
    // Any thread: makes the rings' pages resident, so that pushes do not fault them in.
    void populate()
    {
        fromPlayer_.populate();
        fromOthers_.populate();
    }
    // Writer thread: forgets what is queued.
    void discard();
    // Writer thread: sleeps until a push or the timeout (< 0: none).
    void wait(Nanos timeoutNs) { bell_.wait(timeoutNs); }
    // Any thread: wakes the writer (to stop it, say).
    void wake() { bell_.ring(); }
    // Whether a push from the player thread wakes the writer. A writer that looks at the queue often enough by
    // itself turns it off, so that the player makes no system call at all.
    void playerWakesWriter(bool on) { playerRings_.store(on, std::memory_order_relaxed); }

    std::int64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> playerRings_{true};
    struct Assembly
    {
        // kMaxMessage bytes, allocated once and not written (so not made resident) before a long message comes
        std::unique_ptr<std::uint8_t[]> buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxMessage);
        std::size_t length = 0;
        bool overflow = false;
    };

    bool pushTo(SpscRing<MidiRecord>& ring, const std::uint8_t* bytes, std::size_t length, Micros dueMicros);

    template <typename F> void drainRing(SpscRing<MidiRecord>& ring, Assembly& a, F& deliver)
    {
        MidiRecord r;
        while (ring.pop(r)) {
            if (r.more == 0 && a.length == 0) {
                deliver(r.bytes, std::size_t(r.length), r.due);
                continue;
            }
            if (a.length + r.length <= kMaxMessage) {
                std::copy(r.bytes, r.bytes + r.length, a.buffer.get() + a.length);
                a.length += r.length;
            }
            if (r.more == 0) {
                deliver(a.buffer.get(), a.length, r.due);
                a.length = 0;
            }
        }
    }

    SpscRing<MidiRecord> fromPlayer_{kRecords};
    SpscRing<MidiRecord> fromOthers_{kRecords};
    std::mutex othersMutex_; // held by the other senders for one push
    Assembly player_;
    Assembly others_;
    Doorbell bell_;
    std::atomic<std::int64_t> dropped_{0};
};

} // namespace tq
