#pragma once

// One MIDI destination: the built-in synthesizer, a hardware or virtual port, or the test capture port.
//
// Threads: send() may be called from the player thread, the program's thread and a MIDI input thread at the
// same time, and never waits for the port. The synthesizer and the system's ports have a writer thread of
// their own: send() puts the message into the port's queue (PortQueue.h) and the writer thread alone calls
// deliver(). The capture port has no writer thread: deliver() runs on the sender under a spin flag held for
// the copy of one message only (a short, bounded wait), so that it records the time each message was sent.
// open() and close() run on the program's thread only. A port with a writer thread keeps its queue for its
// whole life, open or closed, so that a message is never delivered on the sender's thread; what is queued
// while it is closed is forgotten when it opens again.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/play/Clock.h"
#include "engine/ports/PortQueue.h"

namespace tq {

class OutputPort
{
  public:
    explicit OutputPort(std::string name) : name_(std::move(name)) {}
    virtual ~OutputPort() = default;
    OutputPort(const OutputPort&) = delete;
    OutputPort& operator=(const OutputPort&) = delete;

    const std::string& name() const { return name_; }

    // Any thread. Whether the port sounds each scheduled message at its due time (plus a fixed latency) however
    // late it was sent: its senders need not send at the exact time.
    virtual bool schedulesByDueTime() const { return false; }

    // Program's thread. False with a reason when the port cannot be opened.
    virtual bool open(std::string& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Any thread. One complete message (a channel message or system exclusive F0 ... F7). dueMicros is the
    // time the player meant it for, in microseconds since play start, or -1 for a message the player did not
    // schedule. A closed port drops the message.
    void send(const std::uint8_t* bytes, std::size_t length, Micros dueMicros)
    {
        if (length == 0) return;
        if (PortQueue* q = queue_.load(std::memory_order_acquire)) {
            if (!accepted(bytes, length)) return;
            // The writer thread gets the due time as a steady time: a message may still wait in the queue when
            // the next play starts.
            q->push(bytes, length,
                    dueMicros >= 0 ? playStartNs().load(std::memory_order_relaxed) + dueMicros * 1000 : -1);
            return;
        }
        exclusive([&] { deliver(bytes, length, dueMicros); });
    }

  protected:
    // Ports with a writer thread: deliver() runs there only. Called for every message before it is queued, on
    // the sender's thread; it must not wait or allocate. False drops the message (a closed port).
    virtual bool accepted(const std::uint8_t*, std::size_t) { return true; }
    // Ports without a writer thread: called with the port's spin flag held, dueMicros as sent. Ports with one:
    // on the writer thread, with the due time as a steady time in nanoseconds (-1 for none).
    virtual void deliver(const std::uint8_t* bytes, std::size_t length, Micros dueMicros) = 0;

    // From then on send() queues for the writer thread (program's thread; the queue lives as long as the port).
    void useQueue(PortQueue* queue) { queue_.store(queue, std::memory_order_release); }

    // Runs `f` with the spin flag held (ports without a writer thread).
    template <typename F> void exclusive(F&& f)
    {
        while (busy_.test_and_set(std::memory_order_acquire)) {
        }
        f();
        busy_.clear(std::memory_order_release);
    }

  private:
    std::string name_;
    std::atomic<PortQueue*> queue_{nullptr};
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
};

} // namespace tq
