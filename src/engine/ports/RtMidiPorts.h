#pragma once

// Hardware and virtual MIDI ports through RtMidi (the ALSA sequencer on Linux), reached through the MIDI module
// (MidiSystem.h), loaded when ports are first listed or opened. On a machine without a MIDI system RtMidi cannot
// even be created, and without the module nothing can be listed: the lists are then empty and opening fails with a
// message.

#include "engine/ports/MidiSystem.h"
#include "engine/ports/OutputPort.h"
#include "engine/ports/SpscRing.h"
#include "engine/seq/Units.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tq {

// Names of the MIDI outputs / inputs the system offers now; `error` says why when there is no MIDI system.
std::vector<std::string> listMidiOutputs(std::string& error);
std::vector<std::string> listMidiInputs(std::string& error);

// A system MIDI output. Its writer thread runs from open() to close() and alone writes to the device. The
// port keeps its queue for its whole life: a message sent while it is closed (a channel just routed away while
// the player still sends to it) is dropped on the sender's thread or left in the queue, never delivered there.
class RtMidiOutputPort : public OutputPort
{
  public:
    explicit RtMidiOutputPort(std::string name);
    ~RtMidiOutputPort() override;

    bool open(std::string& error) override;
    // Stops taking messages, lets the writer thread send what was queued and end, then closes the device.
    void close() override;
    bool isOpen() const override { return open_.load(std::memory_order_acquire); }

  protected:
    bool accepted(const std::uint8_t* bytes, std::size_t length) override;
    void deliver(const std::uint8_t* bytes, std::size_t length, Nanos dueNs) override;

    // The device: opened and closed on the program's thread while no writer thread runs, written by the
    // writer thread only.
    virtual bool openDevice(std::string& error);
    virtual void closeDevice();
    virtual void sendToDevice(const std::uint8_t* bytes, std::size_t length);

  private:
    void writerLoop();

    std::unique_ptr<MidiOutDevice> out_; // the device
    PortQueue queue_;
    std::thread writer_;
    std::atomic<bool> stopWriter_{false};
    std::atomic<bool> open_{false};
};

// A message that arrived from an input, in the order it arrived.
struct InputMessage
{
    std::uint8_t bytes[3] = {};
    std::uint8_t length = 0;
    Ticks tick = 0; // the play position when it arrived
};

class RtMidiInputPort
{
  public:
    // handler: called on RtMidi's input thread for every message with the port's ring.
    using Handler = void (*)(const std::uint8_t* bytes, std::size_t length, SpscRing<InputMessage>& ring);

    RtMidiInputPort(std::string name, Handler handler);
    ~RtMidiInputPort();

    const std::string& name() const { return name_; }
    bool open(std::string& error);
    void close();
    bool isOpen() const { return in_ != nullptr; }
    // Recorded messages; the program's thread is the only consumer.
    SpscRing<InputMessage>& ring() { return ring_; }

  private:
    static void callback(const std::uint8_t* bytes, std::size_t length, void* user);

    std::string name_;
    Handler handler_;
    std::unique_ptr<MidiInDevice> in_;
    SpscRing<InputMessage> ring_{4096};
};

} // namespace tq
