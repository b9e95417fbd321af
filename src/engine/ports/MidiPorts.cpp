/*
 * Routes MIDI between numbered inputs and outputs through a device number held for each of the 16
 * channels. A sender looks up that number, then the port behind it, reading only atomics, while
 * scanning, opening and rerouting change the same tables from the program's thread. An arriving
 * message passes through handleInput, which may queue a copy for the live functions, picks the
 * channel, shapes and layers notes, and sends the result on. While recording, the message also
 * waits in a ring until drainInput collects it. Stored routings refer to ports by name and are
 * turned back into device numbers by applyRouting.
 */
#include "engine/ports/MidiPorts.h"

#include "engine/Engine.h"
#include "engine/EngineState.h"
#include "engine/play/PlayPosition.h"
#include "engine/play/ThreadRole.h"
#include "engine/voices/LiveLayers.h"
#include "engine/voices/LivePlayed.h"

#include <algorithm>
#include <utility>

namespace tq {

namespace {

// Bytes of a channel message by its status.
std::size_t channelMessageLength(std::uint8_t status)
{
    // The low four bits are the channel and are masked off: 0xC5 gives 0xC0, so 2 bytes, while
    // 0x93 gives 0x90, so 3. Holds for 0x80 to 0xEF only; handleInput has dealt with other
    // statuses before it asks.
    const int kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
}

// The synthesizer waits this long after ObjectsInit before it loads, unless something is sent to it sooner.
constexpr std::chrono::milliseconds kSynthStartDelay{400};

} // namespace

MidiPorts::MidiPorts() : synth_(std::make_unique<SynthPort>())
{
    (void)engine(); // used by the input threads: it must outlive the ports
    (void)playPosition();
    // The synthesizer takes slot 0 but is not in ownedDestinations_, so device n is
    // ownedDestinations_[n - 1]. Code that walks the owned list therefore never touches the
    // synthesizer.
    destinations_[0].store(synth_.get());
    destinationCount_.store(1);
    for (auto& d : channelDevice_)
        d.store(kSynthDevice);
}

MidiPorts::~MidiPorts()
{
    // Runs while every member still exists, because it closes ports and empties rings that are
    // destroyed right afterwards.
    closeEngine();
}

void MidiPorts::openEngine()
{
    synth_->start(kSynthStartDelay);
}

void MidiPorts::closeEngine()
{
    // Cleared first so that input arriving from here on is no longer recorded; the inputs are then
    // closed ahead of the outputs they play through.
    recording = false;
    for (auto& s : ownedSources_)
        s->close();
    // Restores the earlier routing only for a moment, since the loop below overwrites it. The call
    // matters because it resets capturing_ and the active capture pointer.
    if (capturing_) closeCapture();
    // Channels leave the external ports before those ports are closed, so a later lookup does not
    // pick one of them.
    for (auto& d : channelDevice_)
        d.store(kSynthDevice);
    for (auto& d : ownedDestinations_)
        d->close();
    synth_->stop();
    sequencerChannel = 0;
    lastFailedDevice_ = -1;
    unavailableOutput_.fill({});
    unavailableInputs_.clear();
    // Whatever was recorded but not collected is thrown away, or the next session's first
    // drainInput would return it.
    InputMessage dropped;
    while (injected_.pop(dropped)) {
    }
    for (auto& s : ownedSources_)
        while (s->ring().pop(dropped)) {
        }
}

void MidiPorts::scanDestinations()
{
    std::string error;
    const std::vector<std::string> names = listMidiOutputs(error);
    if (!error.empty() && !noMidiReported_) {
        noMidiReported_ = true;
        logLine(kLogInfo, "no MIDI system, only the built-in synthesizer: " + error);
    }
    for (const std::string& name : names) {
        // Ports are told apart by name alone, so a name already listed is not added again, and two
        // outputs with the same name share one entry.
        bool known = false;
        for (auto& d : ownedDestinations_)
            known = known || d->name() == name;
        if (!known) addDestination(std::make_unique<RtMidiOutputPort>(name));
    }
}

int MidiPorts::addDestination(std::unique_ptr<OutputPort> port)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    const int n = destinationCount_.load();
    // With a full table the port is destroyed on return, as this function took ownership of it.
    if (n >= kMaxDestinations) return -1;
    ownedDestinations_.push_back(std::move(port));
    destinations_[n].store(ownedDestinations_.back().get());
    // The count is raised only after the slot is filled. Another thread that sees the new count
    // therefore finds a valid pointer in every slot below it.
    destinationCount_.store(n + 1);
    return n;
}

void MidiPorts::scanSources()
{
    std::string error;
    const std::vector<std::string> names = listMidiInputs(error);
    for (const std::string& name : names) {
        bool known = false;
        for (auto& s : ownedSources_)
            known = known || s->name() == name;
        const int n = sourceCount_.load();
        if (known || n >= kMaxSources) continue;
        ownedSources_.push_back(std::make_unique<RtMidiInputPort>(name, &MidiPorts::handleInput));
        sources_[n].store(ownedSources_.back().get());
        sourceCount_.store(n + 1);
    }
}

bool MidiPorts::destinationName(int index, std::string& name)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    if (index == 0) scanDestinations();
    if (index < 0 || index >= destinationCount_.load()) return false;
    name = destinations_[index].load()->name();
    // The user learns that the synthesizer is not heard (not so when audio output was turned off on purpose).
    if (index == kSynthDevice && SynthPort::audioOutput.load() && synth_->audibleKnown() && !synth_->audible())
        name += " (no audio device)";
    return true;
}

bool MidiPorts::sourceName(int index, std::string& name)
{
    if (index == 0) scanSources();
    if (index < 0 || index >= sourceCount_.load()) return false;
    name = sources_[index].load()->name();
    return true;
}

int MidiPorts::destinationCount()
{
    return destinationCount_.load();
}

OutputPort* MidiPorts::portForDevice(int device) const
{
    // The capture number lies outside the table, so it is resolved before the range check. It
    // gives null while no capture is active, and senders then drop the message.
    if (device == kCaptureDevice) return captureActive_.load(std::memory_order_acquire);
    if (device < 0 || device >= destinationCount_.load(std::memory_order_acquire)) return nullptr;
    return destinations_[device].load(std::memory_order_acquire);
}

bool MidiPorts::setChannelDevice(int channel, int device, std::string& error)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    if (device >= destinationCount_.load()) scanDestinations(); // routing restored before the list was shown
    if (device < 0 || device >= destinationCount_.load()) {
        error = "there is no MIDI output " + std::to_string(device);
        return false;
    }
    OutputPort* port = portForDevice(device);
    if (!port->isOpen()) {
        const Nanos now = steadyNowNs();
        // The time is that of the last real attempt, and refusals here do not renew it. If channel
        // 1 fails at 0 s, the calls for the other 15 channels return at once with an empty reason,
        // and a call at 2 s tries the port again.
        if (device == lastFailedDevice_ && now - lastFailureNs_ < 2'000'000'000) {
            error.clear(); // the same failure was reported a moment ago (the program sets 16 channels in a row)
            return false;
        }
        if (!port->open(error)) {
            lastFailedDevice_ = device;
            lastFailureNs_ = now;
            return false;
        }
    }
    // The channel must have moved before closeIfUnused looks, or its own old entry would keep the
    // old port open.
    const int old = channelDevice_[channel & 15].exchange(device);
    if (old != device) closeIfUnused(old);
    unavailableOutput_[channel & 15].clear();
    return true;
}

int MidiPorts::findDestination(const std::string& name)
{
    // The first pass searches the ports already listed, and the system is scanned only on a miss.
    // The search starts at 1, so the synthesizer is never found by name.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 1; i < destinationCount_.load(); ++i)
            if (destinations_[i].load()->name() == name) return i;
        if (pass == 0) scanDestinations();
    }
    return -1;
}

int MidiPorts::findSource(const std::string& name)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < sourceCount_.load(); ++i)
            if (sources_[i].load()->name() == name) return i;
        if (pass == 0) scanSources();
    }
    return -1;
}

void MidiPorts::route(int channel, int device)
{
    int& under = routingBeforeCapture_[channel & 15];
    // During a capture only the saved routing changes, so the channel goes on sending to the
    // capture port and takes the new device when closeCapture restores it. Both branches yield the
    // previous device.
    const int old = capturing_ ? std::exchange(under, device) : channelDevice_[channel & 15].exchange(device);
    if (old != device) closeIfUnused(old);
}

StoredRouting MidiPorts::storedRouting() const
{
    StoredRouting r;
    for (int ch = 0; ch < 16; ++ch) {
        const int device = capturing_ ? routingBeforeCapture_[ch] : channelDevice_[ch].load();
        if (device != kSynthDevice) {
            if (OutputPort* p = portForDevice(device)) r.outputs[ch] = p->name();
        } else {
            // A channel on the synthesizer stores the name of the port it could not get, or an
            // empty name if it was simply routed here.
            r.outputs[ch] = unavailableOutput_[ch];
        }
    }
    for (int i = 0; i < sourceCount_.load(); ++i)
        if (sources_[i].load()->isOpen()) r.inputs.push_back(sources_[i].load()->name());
    for (const std::string& name : unavailableInputs_)
        if (std::find(r.inputs.begin(), r.inputs.end(), name) == r.inputs.end()) r.inputs.push_back(name);
    return r;
}

std::vector<std::string> MidiPorts::applyRouting(const StoredRouting& routing)
{
    TQ_ASSERT_NOT_PLAYER_THREAD();
    std::vector<std::string> problems;
    std::vector<std::string> failed; // each port reported once
    unavailableOutput_.fill({});
    unavailableInputs_.clear();
    // The key carries an "out:" or "in:" prefix because an input and an output may have the same
    // name, and the failure of one must not count for the other.
    auto fail = [&](const std::string& line, const std::string& key) {
        failed.push_back(key);
        problems.push_back(line);
    };
    for (int ch = 0; ch < 16; ++ch) {
        const std::string& name = routing.outputs[ch];
        int device = kSynthDevice;
        // A port that failed for an earlier channel is not tried again. If all 16 channels name
        // one missing output, there is one search and one problem line, yet each channel still
        // remembers the name below.
        if (!name.empty() && std::find(failed.begin(), failed.end(), "out:" + name) == failed.end()) {
            const int found = findDestination(name);
            std::string error;
            if (found < 0)
                fail("MIDI output \"" + name + "\": not found", "out:" + name);
            else if (!portForDevice(found)->isOpen() && !portForDevice(found)->open(error))
                fail("MIDI output \"" + name + "\": " + error, "out:" + name);
            else
                device = found;
        }
        if (!name.empty() && device == kSynthDevice) unavailableOutput_[ch] = name;
        route(ch, device);
    }
    // Inputs the stored routing does not name are closed before the wanted ones are opened.
    for (int i = 0; i < sourceCount_.load(); ++i) {
        RtMidiInputPort* in = sources_[i].load();
        if (std::find(routing.inputs.begin(), routing.inputs.end(), in->name()) == routing.inputs.end()) in->close();
    }
    for (const std::string& name : routing.inputs) {
        const int found = findSource(name);
        std::string error;
        if (found < 0)
            fail("MIDI input \"" + name + "\": not found", "in:" + name);
        else if (!sources_[found].load()->isOpen() && !sources_[found].load()->open(error))
            fail("MIDI input \"" + name + "\": " + error, "in:" + name);
        else
            continue;
        // Reached only after a failure, since an input that is open has continued the loop;
        // storedRouting adds these names back.
        unavailableInputs_.push_back(name);
    }
    return problems;
}

void MidiPorts::closeIfUnused(int device)
{
    // The synthesizer and the capture port are not closed by routing changes; closeEngine stops
    // the former.
    if (device == kSynthDevice || device == kCaptureDevice) return;
    for (const auto& d : channelDevice_)
        if (d.load() == device) return;
    // A port that is only waiting under the capture must stay open, because closeCapture routes
    // channels back to it without opening it.
    if (capturing_)
        for (int d : routingBeforeCapture_)
            if (d == device) return;
    if (OutputPort* p = portForDevice(device)) p->close();
}

bool MidiPorts::inputOpen(int source) const
{
    if (source < 0 || source >= sourceCount_.load()) return false;
    return sources_[source].load()->isOpen();
}

bool MidiPorts::setInputOpen(int source, bool open, std::string& error)
{
    if (source >= sourceCount_.load()) scanSources();
    if (source < 0 || source >= sourceCount_.load()) {
        error = "there is no MIDI input " + std::to_string(source);
        return false;
    }
    RtMidiInputPort* in = sources_[source].load();
    std::erase(unavailableInputs_, in->name()); // chosen again
    if (!open) {
        in->close();
        return true;
    }
    return in->open(error);
}

CapturePort& MidiPorts::capture()
{
    if (!capture_) capture_ = std::make_unique<CapturePort>();
    return *capture_;
}

void MidiPorts::openCapture()
{
    CapturePort& c = capture();
    c.clear();
    playStartNs().store(playNowNs());
    // Opening again during a capture clears the log but keeps the saved routing. Saving it a
    // second time would store the capture device for every channel and lose the real one.
    if (!capturing_) {
        for (int ch = 0; ch < 16; ++ch)
            routingBeforeCapture_[ch] = channelDevice_[ch].load();
        capturing_ = true;
    }
    // Published before any channel points at the capture device, so that a sender never finds that
    // number without a port. closeCapture goes in the reverse order for the same reason.
    captureActive_.store(&c, std::memory_order_release);
    for (auto& d : channelDevice_)
        d.store(kCaptureDevice);
}

void MidiPorts::closeCapture()
{
    if (!capturing_) return;
    for (int ch = 0; ch < 16; ++ch)
        channelDevice_[ch].store(routingBeforeCapture_[ch]);
    capturing_ = false;
    // The capture port itself stays allocated: a sender may still hold it for a moment.
    captureActive_.store(nullptr, std::memory_order_release);
}

void MidiPorts::sendChannel(const std::uint8_t* bytes, std::size_t length, Micros dueMicros)
{
    if (OutputPort* p = portForDevice(channelDevice_[bytes[0] & 15].load(std::memory_order_relaxed)))
        p->send(bytes, length, dueMicros);
}

bool MidiPorts::allScheduledByDueTime() const
{
    for (const auto& d : channelDevice_) {
        const OutputPort* p = portForDevice(d.load(std::memory_order_relaxed));
        // A channel without a port does not count against the answer, since nothing is sent for
        // it.
        if (p != nullptr && !p->schedulesByDueTime()) return false;
    }
    return true;
}

void MidiPorts::sendToUsed(const std::uint8_t* bytes, std::size_t length, Micros dueMicros)
{
    // Sixteen entries are enough, as each channel adds at most one device. With channels on
    // devices 0, 0, 2 and 0, the message goes out once to 0 and once to 2.
    int seen[16];
    int count = 0;
    for (const auto& d : channelDevice_) {
        const int device = d.load(std::memory_order_relaxed);
        bool dup = false;
        for (int i = 0; i < count; ++i)
            dup = dup || seen[i] == device;
        if (dup) continue;
        seen[count++] = device;
        if (OutputPort* p = portForDevice(device)) p->send(bytes, length, dueMicros);
    }
}

void MidiPorts::silenceAll()
{
    for (int ch = 0; ch < 16; ++ch) {
        for (std::uint8_t cc : {std::uint8_t(64), std::uint8_t(120), std::uint8_t(123)}) {
            const std::uint8_t m[3] = {static_cast<std::uint8_t>(0xB0 | ch), cc, 0};
            sendChannel(m, 3, -1);
        }
    }
}

void MidiPorts::handleInput(const std::uint8_t* bytes, std::size_t length, SpscRing<InputMessage>& ring)
{
    if (length == 0 || engine().blockMidiIn.load(std::memory_order_relaxed)) return;
    MidiPorts& self = ports();
    const std::uint8_t status = bytes[0];
    if (status < 0x80) return; // running status never reaches here; stray data bytes are dropped
    if (status >= 0xF0) {
        // Only a complete system exclusive message, from 0xF0 to 0xF7, is passed on. Other system
        // messages, such as the 0xF8 clock, end here, and none of them is recorded or queued for
        // the live functions.
        if (status == 0xF0 && length >= 2 && bytes[length - 1] == 0xF7) self.sendToUsed(bytes, length, -1);
        return;
    }
    const std::size_t n = channelMessageLength(status);
    if (length < n) return;
    const bool live = self.liveListening.load(std::memory_order_acquire);
    if (live) {
        InputMessage l;
        // The live functions get the bytes as they arrived, before the channel is replaced or the
        // key shaped.
        std::copy(bytes, bytes + n, l.bytes);
        l.length = static_cast<std::uint8_t>(n);
        bool first = false;
        {
            std::lock_guard lock(self.liveMutex_);
            // Tested before the push, so only the message that starts a batch rings. At 4096
            // waiting messages, new ones are left out of this queue but still play and record.
            first = self.liveIn_.empty();
            if (self.liveIn_.size() < 4096) self.liveIn_.push_back(l);
        }
        // Once per batch: the live functions take all that waits at once.
        if (first) ringLiveNotify();
    }
    const bool rec = self.recording.load(std::memory_order_acquire);
    // While recording, recordChannel decides and sequencerChannel is ignored; -1 keeps the input's
    // channel. Otherwise a sequencerChannel of 10 gives channel 9 here, and 0 keeps the input's
    // own.
    int channel = status & 15;
    if (rec) {
        if (const int c = self.recordChannel.load(std::memory_order_relaxed); c >= 0) channel = c & 15;
    } else if (const int c = self.sequencerChannel.load(std::memory_order_relaxed); c >= 1 && c <= 16) {
        channel = c - 1;
    }
    InputMessage m;
    m.bytes[0] = static_cast<std::uint8_t>((status & 0xF0) | channel);
    m.bytes[1] = bytes[1] & 0x7F;
    m.bytes[2] = n > 2 ? bytes[2] & 0x7F : 0;
    m.length = static_cast<std::uint8_t>(n);
    const int kind = status & 0xF0;
    bool taken = false;
    if (kind == 0x90 || kind == 0x80) { // the live voice's layers play the note
        int key = m.bytes[1];
        // A note-on with velocity 0 counts as a release. The call may change key; when it refuses
        // the note, nothing sounds, but a recording still gets it with the key that was played.
        if (!voices::livePlayed().shape(kind == 0x90 && m.bytes[2] > 0, channel, key, live)) {
            if (rec) {
                m.tick = static_cast<Ticks>(playPosition().milliNow() / 1000);
                ring.push(m);
            }
            return; // the muted left hand
        }
        m.bytes[1] = static_cast<std::uint8_t>(key);
        voices::LiveLayers::Messages layered;
        // Layer messages go out whether or not taken is set; taken only decides if the plain note
        // is sent as well.
        const int k =
            voices::liveLayers().note(kind == 0x90 && m.bytes[2] > 0, channel, m.bytes[1], m.bytes[2], layered, taken);
        for (int i = 0; i < k; ++i)
            self.sendChannel(layered[static_cast<std::size_t>(i)].bytes, layered[static_cast<std::size_t>(i)].length,
                             -1);
    }
    if (!taken) self.sendChannel(m.bytes, n, -1);
    // The recording holds the single note with its final channel and key, not the layer messages,
    // and is made even when the layers took the note.
    if (rec) {
        m.tick = static_cast<Ticks>(playPosition().milliNow() / 1000);
        ring.push(m); // a full ring drops the message
    }
}

void MidiPorts::injectInput(const std::uint8_t* bytes, std::size_t length)
{
    handleInput(bytes, length, injected_);
}

void MidiPorts::drainInput(std::vector<InputMessage>& take)
{
    // The rings are emptied one after another, so messages come grouped by source, with injected
    // ones last; tick tells when each was played.
    InputMessage m;
    for (int i = 0; i < sourceCount_.load(); ++i)
        while (sources_[i].load()->ring().pop(m))
            take.push_back(m);
    while (injected_.pop(m))
        take.push_back(m);
}

void MidiPorts::drainLive(std::vector<InputMessage>& take)
{
    std::lock_guard lock(liveMutex_);
    take.insert(take.end(), liveIn_.begin(), liveIn_.end());
    // Emptied under the same lock as the copy, so no message falls between the two, and the next
    // arrival finds the queue empty and notifies again.
    liveIn_.clear();
}

MidiPorts& ports()
{
    static MidiPorts p;
    return p;
}

} // namespace tq
