#pragma once

// Hardware and virtual MIDI ports through RtMidi (the ALSA sequencer on Linux). On a machine without a MIDI
// system RtMidi cannot even be created: the lists are then empty and opening fails with a message.

#include "engine/ports/OutputPort.h"
#include "engine/ports/SpscRing.h"
#include "engine/seq/Units.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

class RtMidiOut;
class RtMidiIn;

namespace tq {

// Names of the MIDI outputs / inputs the system offers now; `error` says why when there is no MIDI system.
std::vector<std::string> listMidiOutputs(std::string& error);
std::vector<std::string> listMidiInputs(std::string& error);

class RtMidiOutputPort : public OutputPort
{
public:
    explicit RtMidiOutputPort(std::string name);
    ~RtMidiOutputPort() override;

    bool open(std::string& error) override;
    void close() override;
    bool isOpen() const override { return out_ != nullptr; }

protected:
    void deliver(const std::uint8_t* bytes, std::size_t length, Micros dueMicros) override;

private:
    void writerLoop();

    std::unique_ptr<RtMidiOut> out_;     // the writer thread's while it runs
    std::unique_ptr<PortQueue> queue_;   // made at the first open, kept until the port ends
    std::thread writer_;
    std::atomic<bool> stopWriter_{false};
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
    static void callback(double delta, std::vector<unsigned char>* message, void* user);

    std::string name_;
    Handler handler_;
    std::unique_ptr<RtMidiIn> in_;
    SpscRing<InputMessage> ring_{4096};
};

} // namespace tq
