// The MIDI routing kept in the configuration and applied when it is loaded at start-up: ports by name, a port
// that is gone or cannot be opened leaves a message and its channels on the built-in synthesizer, the others
// work.

#include "EngineFixture.h"
#include "PlaybackFixture.h"

#include "engine/config/ByteIO.h"
#include "engine/config/ConfigImage.h"
#include "engine/config/ConfigSession.h"
#include "engine/play/ThreadRole.h"
#include "engine/ports/MidiPorts.h"
#include "engine/prefs/Preferences.h"
#include "engine/tqseq_testing.h"

#include <atomic>
#include <mutex>

using namespace tqtest;

namespace {

// An output that records what it is sent and whose opening can be made to fail.
class FakeOutput : public tq::OutputPort
{
  public:
    explicit FakeOutput(std::string name) : OutputPort(std::move(name)) {}
    bool open(std::string& error) override
    {
        if (!openable) {
            error = "the device is busy";
            return false;
        }
        open_ = true;
        return true;
    }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    std::vector<std::vector<std::uint8_t>> takeSent()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(sent_, {});
    }
    std::atomic<bool> openable{true};

  protected:
    void deliver(const std::uint8_t* bytes, std::size_t length, tq::Micros) override
    {
        std::lock_guard lock(mutex_);
        sent_.emplace_back(bytes, bytes + length);
    }

  private:
    std::atomic<bool> open_{false};
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> sent_;
};

struct Fakes
{
    FakeOutput* good = nullptr;
    FakeOutput* flaky = nullptr;
    int goodIndex = -1;
    int flakyIndex = -1;
};

// The engine's port list only grows: the two fake outputs are added once for the whole test program.
Fakes& fakes()
{
    static Fakes f = [] {
        Fakes x;
        auto good = std::make_unique<FakeOutput>("Routing Test Good");
        auto flaky = std::make_unique<FakeOutput>("Routing Test Flaky");
        x.good = good.get();
        x.flaky = flaky.get();
        x.goodIndex = tq::ports().addDestination(std::move(good));
        x.flakyIndex = tq::ports().addDestination(std::move(flaky));
        return x;
    }();
    return f;
}

std::vector<int32_t> channelDevices()
{
    std::vector<int32_t> out;
    for (int32_t ch = 0; ch < 16; ++ch) {
        int32_t device = -5;
        MidiPortGetChannelDevice(ch, &device);
        out.push_back(device);
    }
    return out;
}

std::vector<std::uint8_t> saveConfiguration()
{
    ConfigSaveInit();
    const int32_t size = ConfigSavePrepare(1, "", 0, nullptr, "", 0, nullptr, "", 0, nullptr, 0);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    EXPECT_EQ(GetBuffer(image.data()), size);
    return image;
}

int32_t loadConfiguration(const std::vector<std::uint8_t>& image)
{
    char p1[512], p2[512], p3[512];
    int32_t window = 0, off = 0, len = 0, first = 0;
    return ConfigLoad(image.data(), static_cast<int32_t>(image.size()), &window, p1, &off, &len, p2, &off, &len, p3,
                      &off, &len, "/D/", &first);
}

tq::config::StateSection portSection(const std::array<std::string, 16>& outputs, const std::vector<std::string>& inputs)
{
    tq::config::ByteWriter w;
    for (const std::string& name : outputs)
        w.text(name);
    w.u32(static_cast<std::uint32_t>(inputs.size()));
    for (const std::string& name : inputs)
        w.text(name);
    return {tq::config::makeTag("PORT"), w.bytes()};
}

class PortRoutingTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        fakes().good->openable = true;
        fakes().flaky->openable = true;
        fakes().good->takeSent();
    }
    void TearDown() override
    {
        tq::prefs::resetToDefaults();
        EngineTest::TearDown();
    }
};

} // namespace

TEST_F(PortRoutingTest, TheSavedRoutingIsBackAfterARestart)
{
    const Fakes& f = fakes();
    for (int32_t ch = 0; ch < 4; ++ch)
        MidiPortSetChannelDevice(ch, f.goodIndex);
    MidiPortSetChannelDevice(9, f.flakyIndex);
    const std::vector<std::uint8_t> image = saveConfiguration();

    // A new session: every channel starts on the built-in synthesizer, the configuration routes them again.
    ObjectsClose();
    ObjectsInit(4);
    EXPECT_EQ(channelDevices(), std::vector<int32_t>(16, 0));
    EXPECT_FALSE(f.good->isOpen());
    ASSERT_EQ(loadConfiguration(image), 0);
    std::vector<int32_t> expected(16, 0);
    for (int ch = 0; ch < 4; ++ch)
        expected[ch] = f.goodIndex;
    expected[9] = f.flakyIndex;
    EXPECT_EQ(channelDevices(), expected);
    EXPECT_TRUE(f.good->isOpen());
    EXPECT_EQ(message(), "");

    MidiPortSendShort(0x92, 60, 100);
    EXPECT_EQ(f.good->takeSent(), (std::vector<std::vector<std::uint8_t>>{{0x92, 60, 100}}));
}

TEST_F(PortRoutingTest, APortThatCannotBeUsedLeavesAMessageAndTheOthersWork)
{
    const Fakes& f = fakes();
    for (int32_t ch = 0; ch < 3; ++ch)
        MidiPortSetChannelDevice(ch, f.goodIndex);
    MidiPortSetChannelDevice(5, f.flakyIndex);
    MidiPortSetChannelDevice(6, f.flakyIndex);
    const std::vector<std::uint8_t> image = saveConfiguration();
    ObjectsClose();
    ObjectsInit(4);

    f.flaky->openable = false; // it was there last time; now something else holds it
    ASSERT_EQ(loadConfiguration(image), 0);
    std::vector<int32_t> expected(16, 0);
    for (int ch = 0; ch < 3; ++ch)
        expected[ch] = f.goodIndex;
    EXPECT_EQ(channelDevices(), expected);
    const std::string text = message();
    EXPECT_NE(text.find("\"Routing Test Flaky\": the device is busy"), std::string::npos) << text;
    EXPECT_EQ(text.find("Routing Test Flaky", text.find("Routing Test Flaky") + 1), std::string::npos)
        << "reported once: " << text;
    EXPECT_EQ(message(), "") << "one message for the whole routing";

    MidiPortSendShort(0x90, 64, 90);
    MidiPortSendShort(0x95, 64, 90); // channel 6 plays on the built-in synthesizer
    EXPECT_EQ(f.good->takeSent(), (std::vector<std::vector<std::uint8_t>>{{0x90, 64, 90}}));

    // The port is not forgotten: saved again and loaded in a session where it opens, it has its channels back,
    // except a channel routed anew in between.
    MidiPortSetChannelDevice(6, 0);
    const std::vector<std::uint8_t> again = saveConfiguration();
    ObjectsClose();
    ObjectsInit(4);
    f.flaky->openable = true;
    ASSERT_EQ(loadConfiguration(again), 0);
    expected[5] = f.flakyIndex;
    EXPECT_EQ(channelDevices(), expected);
    EXPECT_EQ(message(), "");
}

TEST_F(PortRoutingTest, PortsThatAreGoneAreNamed)
{
    const Fakes& f = fakes();
    std::array<std::string, 16> outputs;
    outputs[0] = "Routing Test Good";
    outputs[1] = "Unplugged Synth";
    outputs[2] = "Unplugged Synth";
    std::string error;
    ASSERT_TRUE(tq::config::restoreEngineState({portSection(outputs, {"Unplugged Keyboard"})}, error)) << error;
    std::vector<int32_t> expected(16, 0);
    expected[0] = f.goodIndex;
    EXPECT_EQ(channelDevices(), expected);
    const std::string text = message();
    EXPECT_NE(text.find("MIDI output \"Unplugged Synth\": not found"), std::string::npos) << text;
    EXPECT_NE(text.find("MIDI input \"Unplugged Keyboard\": not found"), std::string::npos) << text;
    EXPECT_NE(text.find("built-in synthesizer"), std::string::npos) << text;
    bool logged = false;
    for (const std::string& line : logLines())
        logged = logged || line.find("Unplugged Synth") != std::string::npos;
    EXPECT_TRUE(logged);

    // Kept for the next session.
    const tq::StoredRouting kept = tq::ports().storedRouting();
    EXPECT_EQ(kept.outputs, outputs);
    EXPECT_EQ(kept.inputs, std::vector<std::string>{"Unplugged Keyboard"});
}

TEST_F(PortRoutingTest, WithoutAStoredRoutingThePreferredOutputTakesEveryChannel)
{
    const Fakes& f = fakes();
    tq::prefs::Preferences p;
    p.midiDevices[tq::prefs::MidiOut] = f.goodIndex;
    tq::config::ByteWriter w;
    p.encodePrefs(w);
    std::string error;
    ASSERT_TRUE(tq::config::restoreEngineState({{tq::config::makeTag("PREF"), w.bytes()}}, error)) << error;
    EXPECT_EQ(channelDevices(), std::vector<int32_t>(16, f.goodIndex));

    // The built-in synthesizer (0) or an output that does not exist leave the routing as it is.
    p.midiDevices[tq::prefs::MidiOut] = 0;
    tq::config::ByteWriter w0;
    p.encodePrefs(w0);
    ASSERT_TRUE(tq::config::restoreEngineState({{tq::config::makeTag("PREF"), w0.bytes()}}, error)) << error;
    EXPECT_EQ(channelDevices(), std::vector<int32_t>(16, f.goodIndex));
}

TEST_F(PortRoutingTest, ADamagedPortSectionIsRefused)
{
    tq::config::StateSection s = portSection({}, {});
    s.payload.resize(s.payload.size() - 2);
    std::string error;
    EXPECT_FALSE(tq::config::restoreEngineState({s}, error));
    EXPECT_NE(error.find("MIDI port"), std::string::npos);
    EXPECT_EQ(channelDevices(), std::vector<int32_t>(16, 0));
}

TEST_F(PortRoutingTest, TheRoutingUnderTheCapturePortIsSavedAndRestored)
{
    const Fakes& f = fakes();
    MidiPortSetChannelDevice(4, f.goodIndex);
    TestCaptureOpen();
    const std::vector<std::uint8_t> image = saveConfiguration();
    ASSERT_EQ(loadConfiguration(image), 0);
    EXPECT_EQ(channelDevices(), std::vector<int32_t>(16, 1000)); // the capture port still has every channel
    TestCaptureClose();
    std::vector<int32_t> expected(16, 0);
    expected[4] = f.goodIndex;
    EXPECT_EQ(channelDevices(), expected);
}

namespace {

// A system MIDI output whose device is memory: the port's own queue, writer thread, opening and closing, with
// only the RtMidi device replaced (the test machine has no MIDI system).
class MemoryMidiOutput : public tq::RtMidiOutputPort
{
  public:
    using RtMidiOutputPort::RtMidiOutputPort;
    std::atomic<int> delivered{0};
    std::atomic<int> offWriterThread{0};

  protected:
    bool openDevice(std::string&) override { return true; }
    void closeDevice() override {}
    void sendToDevice(const std::uint8_t*, std::size_t) override
    {
        delivered.fetch_add(1);
        if (tq::currentThreadRole() != tq::ThreadRole::PortWriter) offWriterThread.fetch_add(1);
    }
};

class PortRoutingPlayTest : public PlaybackTest
{
};

} // namespace

TEST_F(PortRoutingPlayTest, ReroutingAChannelWhileItPlaysDeliversOnlyOnThePortsWriterThread)
{
    // GIVEN two system outputs and a dense song on channel 1
    auto first = std::make_unique<MemoryMidiOutput>("Memory out 1");
    auto second = std::make_unique<MemoryMidiOutput>("Memory out 2");
    MemoryMidiOutput* a = first.get();
    MemoryMidiOutput* b = second.get();
    const int deviceA = tq::ports().addDestination(std::move(first));
    const int deviceB = tq::ports().addDestination(std::move(second));
    ASSERT_GT(deviceA, 0);
    ASSERT_GT(deviceB, 0);
    std::vector<tq::Event> notes;
    for (int i = 0; i < 2400; ++i)
        notes.push_back(event(i * 2, tq::status::NoteOn + 0, 60 + i % 12, 100, 1));
    addEvents(notes);

    // WHEN channel 1 moves from one output to the other as fast as it can while the player sends to it (each move
    // closes the output it leaves)
    SmfPlay(0, 1, 0, 0, 0, 0, 0);
    for (int moves = 0; IsPlaying() == 1 && moves < 20000; ++moves)
        MidiPortSetChannelDevice(0, moves % 2 == 0 ? deviceA : deviceB);
    StopPlaying();
    MidiPortSetChannelDevice(0, tq::MidiPorts::kSynthDevice); // closes both

    // THEN the outputs got the player's messages, each on its own writer thread, never on the sender's
    EXPECT_GT(a->delivered.load() + b->delivered.load(), 0);
    EXPECT_EQ(a->offWriterThread.load(), 0);
    EXPECT_EQ(b->offWriterThread.load(), 0);
    EXPECT_FALSE(a->isOpen());
    EXPECT_FALSE(b->isOpen());

    // AND a message that reaches a closed output (its sender read the routing before the move) is dropped, not
    // delivered on the sender's thread
    const int before = a->delivered.load();
    const std::uint8_t late[3] = {0x90, 60, 100};
    a->send(late, 3, -1);
    EXPECT_EQ(a->delivered.load(), before);
    EXPECT_EQ(a->offWriterThread.load(), 0);
}
