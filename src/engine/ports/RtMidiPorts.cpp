#include "engine/ports/RtMidiPorts.h"

#include "engine/EngineState.h"
#include "engine/ports/AlsaQuiet.h"
#include "engine/play/ThreadRole.h"

#include <rtmidi/RtMidi.h>

namespace tq {

namespace {

constexpr const char* kClientName = "Zelmora";

// Errors RtMidi reports after construction go to the log instead of being thrown or printed.
void rtMidiError(RtMidiError::Type type, const std::string& text, void*)
{
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING)
        return;
    logLine(kLogError, "MIDI: " + text);
}

template <typename Api>
std::vector<std::string> listPorts(std::string& error)
{
    std::vector<std::string> names;
    quietAlsaErrors();
    try {
        Api api(RtMidi::UNSPECIFIED, kClientName);
        api.setErrorCallback(rtMidiError, nullptr);
        const unsigned n = api.getPortCount();
        for (unsigned i = 0; i < n; ++i)
            names.push_back(api.getPortName(i));
    } catch (const RtMidiError& e) {
        error = e.getMessage();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return names;
}

// Index of the port named `name` in the api's current list, -1 when absent.
template <typename Api>
int findPort(Api& api, const std::string& name)
{
    const unsigned n = api.getPortCount();
    for (unsigned i = 0; i < n; ++i)
        if (api.getPortName(i) == name)
            return static_cast<int>(i);
    return -1;
}

} // namespace

std::vector<std::string> listMidiOutputs(std::string& error)
{
    return listPorts<RtMidiOut>(error);
}

std::vector<std::string> listMidiInputs(std::string& error)
{
    return listPorts<RtMidiIn>(error);
}

RtMidiOutputPort::RtMidiOutputPort(std::string name) : OutputPort(std::move(name))
{
    useQueue(&queue_);
}

RtMidiOutputPort::~RtMidiOutputPort()
{
    close();
}

bool RtMidiOutputPort::openDevice(std::string& error)
{
    std::unique_ptr<RtMidiOut> out;
    try {
        out = std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, kClientName);
        out->setErrorCallback(rtMidiError, nullptr);
        const int index = findPort(*out, name());
        if (index < 0) {
            error = "the MIDI output \"" + name() + "\" is no longer there";
            return false;
        }
        out->openPort(static_cast<unsigned>(index), std::string(kClientName) + " out");
        if (!out->isPortOpen()) {
            error = "the MIDI output \"" + name() + "\" cannot be opened";
            return false;
        }
    } catch (const RtMidiError& e) {
        error = "the MIDI output \"" + name() + "\" cannot be opened: " + e.getMessage();
        return false;
    }
    out_ = std::move(out);
    return true;
}

void RtMidiOutputPort::closeDevice()
{
    out_.reset();
}

void RtMidiOutputPort::sendToDevice(const std::uint8_t* bytes, std::size_t length)
{
    if (!out_)
        return;
    try {
        out_->sendMessage(bytes, length);
    } catch (const RtMidiError&) {
        // reported through the error callback
    }
}

bool RtMidiOutputPort::open(std::string& error)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    if (writer_.joinable())
        return true;
    if (!openDevice(error))
        return false;
    queue_.discard(); // left from before the last close (no writer runs now)
    stopWriter_ = false;
    writer_ = std::thread([this] { writerLoop(); });
    open_.store(true, std::memory_order_release);
    return true;
}

void RtMidiOutputPort::close()
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    if (!writer_.joinable())
        return;
    open_.store(false, std::memory_order_release); // senders drop from now on
    stopWriter_ = true;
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
    if (in_)
        return true;
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, kClientName);
        in->setErrorCallback(rtMidiError, nullptr);
        const int index = findPort(*in, name_);
        if (index < 0) {
            error = "the MIDI input \"" + name_ + "\" is no longer there";
            return false;
        }
        in->ignoreTypes(false, true, true); // keep system exclusive; drop timing and active sensing
        in->setCallback(&RtMidiInputPort::callback, this);
        in->openPort(static_cast<unsigned>(index), std::string(kClientName) + " in");
        if (!in->isPortOpen()) {
            error = "the MIDI input \"" + name_ + "\" cannot be opened";
            return false;
        }
        in_ = std::move(in);
    } catch (const RtMidiError& e) {
        error = "the MIDI input \"" + name_ + "\" cannot be opened: " + e.getMessage();
        return false;
    }
    return true;
}

void RtMidiInputPort::close()
{
    if (!in_)
        return;
    try {
        in_->cancelCallback();
        in_->closePort();
    } catch (const RtMidiError&) {
    }
    in_.reset(); // joins RtMidi's input thread
}

void RtMidiInputPort::callback(double, std::vector<unsigned char>* message, void* user)
{
    if (message == nullptr || message->empty())
        return;
    auto* self = static_cast<RtMidiInputPort*>(user);
    setCurrentThreadRole(ThreadRole::MidiIn);
    self->handler_(message->data(), message->size(), self->ring_);
}

} // namespace tq
