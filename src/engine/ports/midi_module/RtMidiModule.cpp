// The engine's MIDI module (libtqseq_midi.so): the system's MIDI ports through RtMidi, behind MidiSystem.h.
// The engine loads it when ports are first listed or opened. Nothing thrown leaves it.

#include "engine/ports/MidiSystem.h"

#include <rtmidi/RtMidi.h>

namespace tq {

namespace {

// Both the listing and the opening code pass this name to the RtMidi constructor.
constexpr const char* kClientName = "Zelmora";

// Stays null until tqMidiSystem sets it, so each use tests it before calling.
MidiLogFunction logFunction = nullptr;

// Errors RtMidi reports after construction go to the engine's log instead of being thrown or printed.
void rtMidiError(RtMidiError::Type type, const std::string& text, void*)
{
    // Warnings are dropped here; the remaining error types go on to the log.
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    if (logFunction) logFunction(text.c_str());
}

// Builds a short-lived RtMidi object for one query. If it throws midway, the names gathered so far
// are still returned and `error` is set, so a caller has to look at `error` as well as the list.
// On success `error` is left as it was.
template <typename Api> std::vector<std::string> listPorts(std::string& error)
{
    std::vector<std::string> names;
    try {
        // The error callback can't be installed before the object exists, so a failing constructor
        // throws and is caught below.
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
template <typename Api> int findPort(Api& api, const std::string& name)
{
    // Ports are looked up by name at opening time because RtMidi's port numbers can shift when
    // devices come and go. With two ports of the same name, the first one wins.
    const unsigned n = api.getPortCount();
    for (unsigned i = 0; i < n; ++i)
        if (api.getPortName(i) == name) return static_cast<int>(i);
    return -1;
}

// Owns an output port that openOutput has already opened and checked.
class RtOutDevice : public MidiOutDevice
{
  public:
    explicit RtOutDevice(std::unique_ptr<RtMidiOut> out) : out_(std::move(out)) {}
    void send(const std::uint8_t* bytes, std::size_t length) override
    {
        try {
            out_->sendMessage(bytes, length);
        } catch (const RtMidiError&) {
            // reported through the error callback
        } catch (const std::exception& e) {
            if (logFunction) logFunction(e.what());
        }
    }

  private:
    std::unique_ptr<RtMidiOut> out_;
};

class RtInDevice : public MidiInDevice
{
  public:
    RtInDevice(MidiInHandler handler, void* user) : handler_(handler), user_(user) {}
    ~RtInDevice() override
    {
        // open() fills in_ only as its last step, so a device that failed to open has nothing to
        // undo.
        if (!in_) return;
        try {
            // The callback is removed while handler_ and user_ are still alive, since it reads
            // both through `this`.
            in_->cancelCallback();
            in_->closePort();
        } catch (const RtMidiError&) {
        }
        in_.reset(); // joins RtMidi's input thread
    }

    // Works on a local object and moves it into in_ only when the port is open; an early return
    // destroys the local one. Exceptions pass through to openInput, which turns them into `error`.
    bool open(const std::string& name, const std::string& as, std::string& error)
    {
        auto in = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, kClientName);
        in->setErrorCallback(rtMidiError, nullptr);
        const int index = findPort(*in, name);
        if (index < 0) {
            error = "the MIDI input \"" + name + "\" is no longer there";
            return false;
        }
        in->ignoreTypes(false, true, true); // keep system exclusive; drop timing and active sensing
        // Set before the port opens, so that early messages go to the handler and not into
        // RtMidi's queue. RtMidi keeps the raw `this`, so the device must stay at one address.
        in->setCallback(&RtInDevice::callback, this);
        in->openPort(static_cast<unsigned>(index), as);
        // With an error callback installed, RtMidi reports a failed opening there and does not
        // throw, so the port's state has to be asked for.
        if (!in->isPortOpen()) {
            error = "the MIDI input \"" + name + "\" cannot be opened";
            return false;
        }
        in_ = std::move(in);
        return true;
    }

  private:
    // Runs on RtMidi's input thread. The bytes belong to RtMidi's vector, so a handler that needs
    // them later must copy them.
    static void callback(double, std::vector<unsigned char>* message, void* user)
    {
        if (message == nullptr || message->empty()) return;
        auto* self = static_cast<RtInDevice*>(user);
        self->handler_(message->data(), message->size(), self->user_);
    }

    MidiInHandler handler_;
    void* user_;
    std::unique_ptr<RtMidiIn> in_;
};

// Holds no state of its own: every listing or opening creates a fresh RtMidi object.
class RtMidiSystem final : public MidiSystem
{
  public:
    std::vector<std::string> outputs(std::string& error) override { return listPorts<RtMidiOut>(error); }
    std::vector<std::string> inputs(std::string& error) override { return listPorts<RtMidiIn>(error); }

    std::unique_ptr<MidiOutDevice> openOutput(const std::string& name, const std::string& as,
                                              std::string& error) override
    {
        try {
            auto out = std::make_unique<RtMidiOut>(RtMidi::UNSPECIFIED, kClientName);
            out->setErrorCallback(rtMidiError, nullptr);
            const int index = findPort(*out, name);
            if (index < 0) {
                error = "the MIDI output \"" + name + "\" is no longer there";
                return nullptr;
            }
            out->openPort(static_cast<unsigned>(index), as);
            if (!out->isPortOpen()) {
                error = "the MIDI output \"" + name + "\" cannot be opened";
                return nullptr;
            }
            return std::make_unique<RtOutDevice>(std::move(out));
        } catch (const RtMidiError& e) {
            error = "the MIDI output \"" + name + "\" cannot be opened: " + e.getMessage();
        } catch (const std::exception& e) {
            error = "the MIDI output \"" + name + "\" cannot be opened: " + e.what();
        }
        return nullptr;
    }

    std::unique_ptr<MidiInDevice> openInput(const std::string& name, const std::string& as, MidiInHandler handler,
                                            void* user, std::string& error) override
    {
        try {
            auto in = std::make_unique<RtInDevice>(handler, user);
            // On failure `error` is already filled in, and the half-built device is destroyed
            // here.
            if (!in->open(name, as, error)) return nullptr;
            return in;
        } catch (const RtMidiError& e) {
            error = "the MIDI input \"" + name + "\" cannot be opened: " + e.getMessage();
        } catch (const std::exception& e) {
            error = "the MIDI input \"" + name + "\" cannot be opened: " + e.what();
        }
        return nullptr;
    }
};

} // namespace

} // namespace tq

// C linkage keeps the symbol name unmangled, so it can be looked up by that name in the loaded
// library. The returned object is a static that the caller must not delete; a further call returns
// the same one and just replaces the log function.
extern "C" __attribute__((visibility("default"))) tq::MidiSystem* tqMidiSystem(tq::MidiLogFunction log)
{
    static tq::RtMidiSystem system;
    tq::logFunction = log;
    return &system;
}
