#pragma once

// The engine's MIDI destinations and sources, the channel -> destination routing, MIDI thru and the input
// side of recording.
//
// Destinations are numbered as the program lists them: 0 the built-in synthesizer, then the MIDI outputs of
// the system. Sources are the MIDI inputs. Both lists only grow during a session (a port that disappears stays
// listed and fails to open), so a port pointer read by another thread stays valid until the engine ends.
//
// Threads:
// - the program's thread: listing, opening, closing, routing, draining the recorded input;
// - any thread (player, program, MIDI input): sendChannel / sendToUsed;
// - RtMidi's input threads: handleInput, each pushing into the ring of its own port (one producer per ring).

#include "engine/ports/CapturePort.h"
#include "engine/ports/RtMidiPorts.h"
#include "engine/ports/SynthPort.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tq {

// The routing kept in the configuration: each channel's destination by name ("" the built-in synthesizer) and
// the names of the open inputs. Names, not indexes: the system's port list may differ at the next start.
struct StoredRouting
{
    std::array<std::string, 16> outputs;
    std::vector<std::string> inputs;
    bool operator==(const StoredRouting&) const = default;
};

class MidiPorts
{
  public:
    static constexpr int kMaxDestinations = 64;
    static constexpr int kMaxSources = 64;
    static constexpr int kSynthDevice = 0;
    static constexpr int kCaptureDevice = 1000; // internal: the test capture port

    MidiPorts();
    ~MidiPorts();

    // Program's thread -----------------------------------------------------------------------------------
    // ObjectsInit: starts the built-in synthesizer in the background.
    void openEngine();
    // ObjectsClose: closes every port, stops the synthesizer, routes every channel to it again.
    void closeEngine();

    // Name of destination / source `index`; false when there is none. Index 0 looks for new ports first.
    bool destinationName(int index, std::string& name);
    bool sourceName(int index, std::string& name);
    int destinationCount();

    int channelDevice(int channel) const { return channelDevice_[channel & 15].load(std::memory_order_relaxed); }
    // Routes the channel; opens the destination when needed. False with a reason when it cannot be opened
    // (the channel keeps its destination); the reason is "" when the same failure was just reported.
    bool setChannelDevice(int channel, int device, std::string& error);

    bool inputOpen(int source) const;
    bool setInputOpen(int source, bool open, std::string& error);

    // Routes every channel to the capture port (clearing its log) / restores the routing.
    void openCapture();
    void closeCapture();
    CapturePort& capture();

    // The current routing (the one under the capture port while it is open). A channel that applyRouting left
    // on the built-in synthesizer keeps its stored port until the channel is routed again, and so does an
    // input that could not be opened, so that a port missing for one session is not forgotten.
    StoredRouting storedRouting() const;
    // Routes the channels and opens the inputs as stored, closing the other inputs. A port that is not listed
    // or cannot be opened leaves its channels on the built-in synthesizer and the others work; the result names
    // each such port with the reason, one line per port (empty when every port was taken).
    std::vector<std::string> applyRouting(const StoredRouting& routing);

    // Adds a destination that is not a system MIDI port (the system's are added as they appear); its index.
    int addDestination(std::unique_ptr<OutputPort> port);

    // Moves the recorded input messages into `take`, oldest first.
    void drainInput(std::vector<InputMessage>& take);

    SynthPort& synth() { return *synth_; }

    // Any thread -----------------------------------------------------------------------------------------
    // A channel message to its channel's destination.
    void sendChannel(const std::uint8_t* bytes, std::size_t length, Micros dueMicros);
    // A message for every destination some channel uses (system exclusive).
    void sendToUsed(const std::uint8_t* bytes, std::size_t length, Micros dueMicros);
    // Whether every channel's destination sounds messages at their due times (the built-in synthesizer does),
    // so that the player need not send them at the exact time.
    bool allScheduledByDueTime() const;
    // Sustain off, all-sound-off and all-notes-off on every channel.
    void silenceAll();

    // MIDI input, as RtMidi's callback thread delivers it: thru to the output and, while recording, into the
    // port's ring. Dropped while the engine blocks MIDI input.
    static void handleInput(const std::uint8_t* bytes, std::size_t length, SpscRing<InputMessage>& ring);
    // A message as if it came from an input (tests); one thread at a time.
    void injectInput(const std::uint8_t* bytes, std::size_t length);

    // MIDI in plays on channel 1..16, or 0 on its own channel.
    std::atomic<int> sequencerChannel{0};
    // While recording: -1 the input's own channels, else 0..15.
    std::atomic<int> recordChannel{-1};
    std::atomic<bool> recording{false};
    // While set, channel messages of the inputs also wait for the live functions (drainLive).
    std::atomic<bool> liveListening{false};
    void drainLive(std::vector<InputMessage>& take);

  private:
    OutputPort* portForDevice(int device) const;
    void scanDestinations();
    void scanSources();
    void closeIfUnused(int device);
    int findDestination(const std::string& name);
    int findSource(const std::string& name);
    // Sets the channel's destination (under the capture port while it is open); the port must be open.
    void route(int channel, int device);

    std::unique_ptr<SynthPort> synth_;
    std::vector<std::unique_ptr<OutputPort>> ownedDestinations_; // program's thread
    std::vector<std::unique_ptr<RtMidiInputPort>> ownedSources_; // program's thread
    std::array<std::atomic<OutputPort*>, kMaxDestinations> destinations_{};
    std::atomic<int> destinationCount_{0};
    std::array<std::atomic<RtMidiInputPort*>, kMaxSources> sources_{};
    std::atomic<int> sourceCount_{0};
    std::array<std::atomic<int>, 16> channelDevice_{};
    std::unique_ptr<CapturePort> capture_;
    std::atomic<CapturePort*> captureActive_{nullptr};
    std::array<int, 16> routingBeforeCapture_{};
    bool capturing_ = false;
    std::array<std::string, 16> unavailableOutput_; // program's thread: see storedRouting
    std::vector<std::string> unavailableInputs_;
    bool noMidiReported_ = false;
    int lastFailedDevice_ = -1;
    Nanos lastFailureNs_ = 0;
    SpscRing<InputMessage> injected_{1024};
    std::mutex liveMutex_; // input threads and the program's thread; never the player
    std::vector<InputMessage> liveIn_;
};

MidiPorts& ports();

} // namespace tq
