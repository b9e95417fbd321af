#pragma once

// The system's MIDI ports, reached through a small module of the engine's own (libtqseq_midi.so) that links
// RtMidi. The module is loaded (dlopen) when ports are first listed or opened, so that start-up never loads RtMidi
// and the JACK and ALSA libraries it needs. Nothing here names RtMidi: the module's classes implement these.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tq {

// An opened output; destroying it closes it.
class MidiOutDevice
{
  public:
    virtual ~MidiOutDevice() = default;
    // Any one thread at a time. A failure is reported through the module's log function.
    virtual void send(const std::uint8_t* bytes, std::size_t length) = 0;
};

// An opened input; destroying it stops its callback and closes it.
class MidiInDevice
{
  public:
    virtual ~MidiInDevice() = default;
};

// Called on the input's own thread for every message that arrives.
using MidiInHandler = void (*)(const std::uint8_t* bytes, std::size_t length, void* user);
// Where the module reports errors that come after an open (a failed send); the text names the fault.
using MidiLogFunction = void (*)(const char* text);

class MidiSystem
{
  public:
    // Names of the outputs / inputs the system offers now; `error` says why when there is no MIDI system.
    virtual std::vector<std::string> outputs(std::string& error) = 0;
    virtual std::vector<std::string> inputs(std::string& error) = 0;
    // Opens the port named `name` under the client port name `as`; nullptr with the reason in `error`.
    virtual std::unique_ptr<MidiOutDevice> openOutput(const std::string& name, const std::string& as,
                                                      std::string& error) = 0;
    virtual std::unique_ptr<MidiInDevice> openInput(const std::string& name, const std::string& as,
                                                    MidiInHandler handler, void* user, std::string& error) = 0;

  protected:
    ~MidiSystem() = default;
};

// The module's one entry point: extern "C" MidiSystem* tqMidiSystem(MidiLogFunction log). The module is never
// unloaded, so the system and the devices it made stay valid.
constexpr const char* kMidiModule = "libtqseq_midi.so";
constexpr const char* kMidiModuleEntry = "tqMidiSystem";
using MidiSystemEntry = MidiSystem* (*)(MidiLogFunction log);

// Any thread. Loads the module (once; later calls return the system at once): first beside the engine's own
// library, then by the usual library search. Nullptr, with the reason in `error`, when it cannot; a later call
// tries again.
MidiSystem* loadMidiSystem(std::string& error);

// Tests: the module loadMidiSystem() opens until the next call (a path or a file name; empty: kMidiModule).
void setMidiModuleForTesting(const std::string& file);

} // namespace tq
