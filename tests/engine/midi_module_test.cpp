// The system's MIDI ports through the MIDI module the engine loads when ports are first listed: the program's own
// module, a module with ports in memory, and a module that is missing.

#include "EngineFixture.h"

#include "engine/ports/MidiPorts.h"
#include "engine/ports/MidiSystem.h"
#include "engine/ports/RtMidiPorts.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace tqtest;

namespace {

// The engine loads `file` as its MIDI module while this lives.
struct MidiModule
{
    explicit MidiModule(const std::string& file) { tq::setMidiModuleForTesting(file); }
    ~MidiModule() { tq::setMidiModuleForTesting(""); }
};

std::vector<std::string> destinationNames()
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < 100; ++i) {
        int32_t index = i;
        char name[512];
        MidiPortGetNameDest(&index, name);
        if (index < 0) break;
        out.emplace_back(name);
    }
    return out;
}

std::vector<std::string> sourceNames()
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < 100; ++i) {
        int32_t index = i;
        char name[512];
        MidiPortGetNameSource(&index, name);
        if (index < 0) break;
        out.emplace_back(name);
    }
    return out;
}

int indexOf(const std::vector<std::string>& names, const std::string& name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return int(i);
    return -1;
}

// The fake module's own functions (it is loaded already once the engine listed its ports).
template <typename F> F fakeFunction(const char* name)
{
    void* handle = dlopen(ZEL_FAKE_MIDI_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr) << "the fake MIDI module is not loaded";
    F f = handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
    if (handle) dlclose(handle); // only the reference NOLOAD took
    return f;
}

template <typename Condition> bool waitFor(Condition done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); // hang guard
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

bool loaded(const char* file)
{
    void* handle = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

} // namespace

TEST(MidiModuleTest, TheProgramsModuleLoadsAndReachesRtMidi)
{
    std::string error;
    tq::MidiSystem* system = tq::loadMidiSystem(error);
    ASSERT_NE(system, nullptr) << error;
    EXPECT_TRUE(loaded(ZEL_MIDI_MODULE));
    // With or without a MIDI system on this machine: either ports or RtMidi's own reason, never a load failure.
    error.clear();
    const std::vector<std::string> outputs = tq::listMidiOutputs(error);
    EXPECT_TRUE(!outputs.empty() || !error.empty());
    EXPECT_EQ(error.find("cannot be loaded"), std::string::npos) << error;
}

TEST_F(EngineTest, MidiPortsAreListedOpenedAndPlayedThroughTheLoadedModule)
{
    MidiModule module(ZEL_FAKE_MIDI_MODULE);
    // GIVEN the ports the module offers
    const std::vector<std::string> outputs = destinationNames();
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs[0], "Built-in synthesizer");
    const int a = indexOf(outputs, "Fake out A");
    ASSERT_GT(a, 0) << "the module's outputs are listed";
    EXPECT_GT(indexOf(outputs, "Fake out B"), 0);
    const std::vector<std::string> inputs = sourceNames();
    const int in = indexOf(inputs, "Fake in");
    ASSERT_GE(in, 0) << "the module's input is listed";

    // WHEN channel 1 goes to an output and a note is sent, and the input plays a note
    const auto sent = fakeFunction<int (*)(const char*)>("fakeMidiSent");
    const auto receive = fakeFunction<bool (*)(const char*, const std::uint8_t*, std::size_t)>("fakeMidiReceive");
    ASSERT_NE(sent, nullptr);
    ASSERT_NE(receive, nullptr);
    const int before = sent("Fake out A");
    MidiPortSetChannelDevice(0, a);
    int32_t device = -1;
    MidiPortGetChannelDevice(0, &device);
    ASSERT_EQ(device, a) << message();
    MidiPortSendShort(0x90, 60, 100);
    ASSERT_TRUE(waitFor([&] { return sent("Fake out A") > before; })) << "the note reaches the output";

    MidiPortSetMidiInOpen(in, 1);
    ASSERT_EQ(MidiPortGetMidiInOpen(in), 1) << message();
    const int thruBefore = sent("Fake out A");
    const std::uint8_t note[3] = {0x90, 62, 90};
    ASSERT_TRUE(receive("Fake in", note, 3));
    // THEN the input's note goes through to the output of its channel
    EXPECT_TRUE(waitFor([&] { return sent("Fake out A") > thruBefore; })) << "the input's note is played through";

    MidiPortSetMidiInOpen(in, 0);
    EXPECT_EQ(MidiPortGetMidiInOpen(in), 0);
    EXPECT_FALSE(receive("Fake in", note, 3)) << "a closed input is closed in the module too";
    MidiPortSetChannelDevice(0, tq::MidiPorts::kSynthDevice);
}

TEST_F(EngineTest, WithoutTheMidiModuleThereAreNoPortsAndTheReasonIsLogged)
{
    MidiModule module("libzel-no-such-midi-module.so");
    std::string error;
    EXPECT_TRUE(tq::listMidiOutputs(error).empty());
    EXPECT_NE(error.find("the MIDI library cannot be loaded (\"libzel-no-such-midi-module.so\" cannot be loaded"),
              std::string::npos)
        << error;
    error.clear();
    EXPECT_TRUE(tq::listMidiInputs(error).empty());
    EXPECT_NE(error.find("the MIDI library cannot be loaded"), std::string::npos) << error;

    // A port named before (or by a stored configuration) fails to open with the reason, and nothing breaks.
    tq::RtMidiOutputPort out("Some output");
    error.clear();
    EXPECT_FALSE(out.open(error));
    EXPECT_FALSE(out.isOpen());
    EXPECT_NE(error.find("the MIDI output \"Some output\" cannot be opened: the MIDI library cannot be loaded"),
              std::string::npos)
        << error;
    tq::RtMidiInputPort input("Some input", [](const std::uint8_t*, std::size_t, tq::SpscRing<tq::InputMessage>&) {});
    error.clear();
    EXPECT_FALSE(input.open(error));
    EXPECT_NE(error.find("the MIDI input \"Some input\" cannot be opened"), std::string::npos) << error;

    // The port list holds the built-in synthesizer, and the log says why it holds no more (once a process).
    const std::vector<std::string> outputs = destinationNames();
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs[0], "Built-in synthesizer");
    int said = 0;
    for (const std::string& line : logLines())
        said += line.find("MIDI: the MIDI library cannot be loaded (\"libzel-no-such-midi-module.so\" cannot be "
                          "loaded") != std::string::npos &&
                line.find("there are no MIDI ports, only the built-in synthesizer") != std::string::npos;
    EXPECT_EQ(said, 1) << "one log line says why, however often the ports are listed";
}
