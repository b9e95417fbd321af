/*
 * Lists the system's MIDI ports and moves bytes between them and the engine, loading the MIDI
 * module at each point of use. An output port lets senders queue messages, which its own writer
 * thread drains to the device; open() gets the device before starting that thread, and close()
 * joins the thread before releasing the device. An input port has no thread here: the system calls
 * back with the port as user pointer, and the handler gets the bytes together with the port's
 * ring.
 */
#include "engine/ports/RtMidiPorts.h"

#include "engine/EngineState.h"
#include "engine/play/ThreadRole.h"

namespace tq {

namespace {

constexpr const char* kClientName = "Zelmora";

// The MIDI module; nullptr with the reason when it cannot be loaded (the same as a machine without MIDI).
MidiSystem* midiSystem(std::string& error)
{
    std::string why;
    MidiSystem* system = loadMidiSystem(why);
    if (system == nullptr) error = "the MIDI library cannot be loaded (" + why + ")";
    return system;
}

} // namespace

std::vector<std::string> listMidiOutputs(std::string& error)
{
    MidiSystem* system = midiSystem(error);
    return system ? system->outputs(error) : std::vector<std::string>();
}

std::vector<std::string> listMidiInputs(std::string& error)
{
    MidiSystem* system = midiSystem(error);
    return system ? system->inputs(error) : std::vector<std::string>();
}

RtMidiOutputPort::RtMidiOutputPort(std::string name) : OutputPort(std::move(name))
{
    // Hands the base class a pointer to the member queue, so the port must stay at one address.
    useQueue(&queue_);
}

RtMidiOutputPort::~RtMidiOutputPort()
{
    // Virtual calls from a destructor reach this class's closeDevice(), so a derived class with
    // its own device has to call close() in its own destructor.
    close();
}

bool RtMidiOutputPort::openDevice(std::string& error)
{
    MidiSystem* system = midiSystem(error);
    if (system == nullptr) {
        error = "the MIDI output \"" + name() + "\" cannot be opened: " + error;
        return false;
    }
    out_ = system->openOutput(name(), std::string(kClientName) + " out", error);
    return out_ != nullptr;
}

void RtMidiOutputPort::closeDevice()
{
    out_.reset();
}

void RtMidiOutputPort::sendToDevice(const std::uint8_t* bytes, std::size_t length)
{
    if (out_) out_->send(bytes, length);
}

bool RtMidiOutputPort::open(std::string& error)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    // A joinable writer thread is what marks the port as open here, so a second open() succeeds
    // without touching the device.
    if (writer_.joinable()) return true;
    if (!openDevice(error)) return false;
    queue_.discard(); // left from before the last close (no writer runs now)
    queue_.populate();
    stopWriter_ = false;
    writer_ = std::thread([this] { writerLoop(); });
    // Set last, so accepted() refuses messages until the device is open and the writer has been
    // started.
    open_.store(true, std::memory_order_release);
    return true;
}

void RtMidiOutputPort::close()
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    if (!writer_.joinable()) return;
    open_.store(false, std::memory_order_release); // senders drop from now on
    stopWriter_ = true;
    // The writer may be blocked in wait(-1), which has no timeout; without this the join below
    // could hang.
    queue_.wake();
    writer_.join(); // sends what was queued first
    closeDevice();
}

bool RtMidiOutputPort::accepted(const std::uint8_t*, std::size_t)
{
    return open_.load(std::memory_order_acquire);
}

void RtMidiOutputPort::writerLoop()
{
    setCurrentThreadRole(ThreadRole::PortWriter);
    nameCurrentThread("zel midi out");
    const auto deliverOne = [this](const std::uint8_t* b, std::size_t n, Nanos due) { deliver(b, n, due); };
    while (!stopWriter_.load(std::memory_order_acquire)) {
        queue_.drain(deliverOne);
        queue_.wait(-1);
    }
    // Sends what was queued between the last drain and the stop flag being seen.
    queue_.drain(deliverOne);
}

void RtMidiOutputPort::deliver(const std::uint8_t* bytes, std::size_t length, Nanos)
{
    sendToDevice(bytes, length);
}

RtMidiInputPort::RtMidiInputPort(std::string name, Handler handler) : name_(std::move(name)), handler_(handler) {}

RtMidiInputPort::~RtMidiInputPort()
{
    close();
}

bool RtMidiInputPort::open(std::string& error)
{
    if (in_) return true;
    MidiSystem* system = midiSystem(error);
    if (system == nullptr) {
        error = "the MIDI input \"" + name_ + "\" cannot be opened: " + error;
        return false;
    }
    in_ = system->openInput(name_, std::string(kClientName) + " in", &RtMidiInputPort::callback, this, error);
    return in_ != nullptr;
}

void RtMidiInputPort::close()
{
    in_.reset(); // stops the callback, closes the port and joins the input thread
}

void RtMidiInputPort::callback(const std::uint8_t* bytes, std::size_t length, void* user)
{
    auto* self = static_cast<RtMidiInputPort*>(user);
    // Repeated on each call because the calling thread is not created here and so has no earlier
    // place to get its role.
    setCurrentThreadRole(ThreadRole::MidiIn);
    self->handler_(bytes, length, self->ring_);
}

} // namespace tq
