#pragma once

// One MIDI destination: the built-in synthesizer, a hardware or virtual port, or the test capture port.
//
// Threads: send() may be called from the player thread, the program's thread and a MIDI input thread at the
// same time; each port serializes its sends with a spin flag held only for the send itself (no waiting on
// the program, no allocation). open() and close() run on the program's thread only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/play/Clock.h"

namespace tq {

class OutputPort
{
public:
    explicit OutputPort(std::string name) : name_(std::move(name)) {}
    virtual ~OutputPort() = default;
    OutputPort(const OutputPort&) = delete;
    OutputPort& operator=(const OutputPort&) = delete;

    const std::string& name() const { return name_; }

    // Program's thread. False with a reason when the port cannot be opened.
    virtual bool open(std::string& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Any thread. One complete message (a channel message or system exclusive F0 ... F7). dueMicros is the
    // time the player meant it for, in microseconds since play start, or -1 for a message the player did not
    // schedule. A closed port drops the message.
    void send(const std::uint8_t* bytes, std::size_t length, Micros dueMicros)
    {
        if (length == 0)
            return;
        while (busy_.test_and_set(std::memory_order_acquire)) {
        }
        deliver(bytes, length, dueMicros);
        busy_.clear(std::memory_order_release);
    }

protected:
    // Called with the port's spin flag held.
    virtual void deliver(const std::uint8_t* bytes, std::size_t length, Micros dueMicros) = 0;

    // Runs `f` with the spin flag held (open and close use it to keep sends out).
    template <typename F>
    void exclusive(F&& f)
    {
        while (busy_.test_and_set(std::memory_order_acquire)) {
        }
        f();
        busy_.clear(std::memory_order_release);
    }

private:
    std::string name_;
    std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
};

} // namespace tq
