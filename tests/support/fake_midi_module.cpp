// A MIDI module for the tests, loaded by the engine in place of libtqseq_midi.so: two outputs and one input that
// live in memory. The tests read what was sent, and play messages into an open input, through its C functions.

#include "engine/ports/MidiSystem.h"

#include <cstring>
#include <map>
#include <mutex>

namespace {

std::mutex fakeMutex;
std::map<std::string, int> sentCount;                                  // fakeMutex; messages sent, by output
std::map<std::string, std::pair<tq::MidiInHandler, void*>> openInputs; // fakeMutex

class FakeOut : public tq::MidiOutDevice
{
  public:
    explicit FakeOut(std::string name) : name_(std::move(name)) {}
    void send(const std::uint8_t*, std::size_t) override
    {
        std::lock_guard<std::mutex> lock(fakeMutex);
        ++sentCount[name_];
    }

  private:
    std::string name_;
};

class FakeIn : public tq::MidiInDevice
{
  public:
    explicit FakeIn(std::string name) : name_(std::move(name)) {}
    ~FakeIn() override
    {
        std::lock_guard<std::mutex> lock(fakeMutex);
        openInputs.erase(name_);
    }

  private:
    std::string name_;
};

class FakeSystem final : public tq::MidiSystem
{
  public:
    std::vector<std::string> outputs(std::string&) override { return {"Fake out A", "Fake out B"}; }
    std::vector<std::string> inputs(std::string&) override { return {"Fake in"}; }
    std::unique_ptr<tq::MidiOutDevice> openOutput(const std::string& name, const std::string&,
                                                  std::string& error) override
    {
        if (name != "Fake out A" && name != "Fake out B") {
            error = "the MIDI output \"" + name + "\" is no longer there";
            return nullptr;
        }
        return std::make_unique<FakeOut>(name);
    }
    std::unique_ptr<tq::MidiInDevice> openInput(const std::string& name, const std::string&, tq::MidiInHandler handler,
                                                void* user, std::string& error) override
    {
        if (name != "Fake in") {
            error = "the MIDI input \"" + name + "\" is no longer there";
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(fakeMutex);
        openInputs[name] = {handler, user};
        return std::make_unique<FakeIn>(name);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) tq::MidiSystem* tqMidiSystem(tq::MidiLogFunction)
{
    static FakeSystem system;
    return &system;
}

extern "C" __attribute__((visibility("default"))) int fakeMidiSent(const char* output)
{
    std::lock_guard<std::mutex> lock(fakeMutex);
    const auto it = sentCount.find(output);
    return it == sentCount.end() ? 0 : it->second;
}

// Plays a message into the named input as its device would; false when it is not open.
extern "C" __attribute__((visibility("default"))) bool fakeMidiReceive(const char* input, const std::uint8_t* bytes,
                                                                       std::size_t length)
{
    std::lock_guard<std::mutex> lock(fakeMutex);
    const auto it = openInputs.find(input);
    if (it == openInputs.end()) return false;
    it->second.first(bytes, length, it->second.second);
    return true;
}
