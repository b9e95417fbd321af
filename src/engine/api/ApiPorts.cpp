// MIDI ports.

#include "engine/api/ApiSupport.h"
#include "engine/names/Chords.h"
#include "engine/ports/MidiPorts.h"
#include "engine/tqseq.h"

#include <array>

using namespace tq;
using namespace tq::api;

namespace {

// Sends channel messages and sample chords to the MIDI ports, and lets the program list, open and
// assign devices. Messages built here go through sendShort(), which sets their length.
// MidiPortPlayChord remembers its sounding notes in chordNotes(), and both the next chord and
// MidiPortAllNotesOff empty that list. Rejected indexes are logged or answered with -1, and errors
// that the ports put into words are shown to the user.
constexpr std::size_t kPortNameBuf = 512;

// Chord tones above the root (semitones) of the 34 chord types, close position.
// clang-format off
const std::array<std::vector<int>, names::kChordTypeCount> kChordTones = {{
    {0, 4, 7}, {0, 4, 7, 9}, {0, 4, 7, 11}, {0, 4, 7, 11, 18}, {0, 4, 7, 14}, {0, 4, 7, 11, 14},
    {0, 4, 7, 9, 14}, {0, 4, 8}, {0, 3, 7}, {0, 3, 7, 9}, {0, 3, 7, 10}, {0, 3, 6, 10},
    {0, 3, 7, 14}, {0, 3, 7, 10, 14}, {0, 3, 7, 10, 17}, {0, 3, 7, 11}, {0, 3, 7, 11, 14}, {0, 3, 6},
    {0, 3, 6, 9}, {0, 4, 7, 10}, {0, 5, 7, 10}, {0, 4, 6, 10}, {0, 4, 7, 10, 14}, {0, 4, 7, 10, 18},
    {0, 4, 7, 10, 21}, {0, 4, 7, 10, 13}, {0, 4, 7, 10, 20}, {0, 4, 7, 10, 15}, {0, 4, 8, 11}, {0, 4, 8, 10},
    {0, 12}, {0, 7}, {0, 5, 7}, {0, 2, 7}}};
// clang-format on

// Notes MidiPortPlayChord sounds now (program's thread).
std::vector<std::uint8_t>& chordNotes()
{
    // Lives across calls, because the notes of one chord are released by the next call. It has no
    // lock and must stay on one thread.
    static std::vector<std::uint8_t> notes;
    return notes;
}

void sendShort(std::uint8_t status, std::uint8_t d1, std::uint8_t d2)
{
    const std::uint8_t m[3] = {status, d1, d2};
    // Dropping the channel bits leaves the message kind: 0xC5 becomes 0xC0. Program change and
    // channel pressure carry one data byte and go out as 2 bytes, the other channel messages as 3.
    const int kind = status & 0xF0;
    ports().sendChannel(m, (kind == 0xC0 || kind == 0xD0) ? 2 : 3, -1);
}

} // namespace

extern "C" {

TQSEQ_API int32_t MidiPortSendShort(int32_t status, int32_t data1, int32_t data2)
{
    ApiCall call("MidiPortSendShort");
    // System messages, from 0xF0 up, are refused here, as are running data bytes below 0x80.
    if (status < 0x80 || status > 0xEF) {
        logLine(kLogError, "MidiPortSendShort: " + std::to_string(status) + " is no channel message status");
        return 0;
    }
    // Data is cut to 7 bits rather than limited, so 200 is sent as 72.
    sendShort(static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1 & 0x7F),
              static_cast<std::uint8_t>(data2 & 0x7F));
    return 0;
}

TQSEQ_API int32_t MidiPortAllNotesOff(void)
{
    ApiCall call("MidiPortAllNotesOff");
    // Forgets the chord too, so that the next MidiPortPlayChord sends no note-offs for notes
    // already silenced.
    chordNotes().clear();
    ports().silenceAll();
    return 0;
}

TQSEQ_API int32_t MidiPortSetSequencerChannel(int32_t index)
{
    ApiCall call("MidiPortSetSequencerChannel");
    if (index < 0 || index > 16) {
        logLine(kLogError, "MidiPortSetSequencerChannel: no channel index " + std::to_string(index));
        return 0;
    }
    ports().sequencerChannel = index;
    return 0;
}

// Releases the last chord first and only then reads the new one, so a text that gives no valid
// chord simply ends the sound.
TQSEQ_API int32_t MidiPortPlayChord(const char* newChord, const char* previousChord)
{
    ApiCall call("MidiPortPlayChord");
    (void)previousChord; // the engine releases what it sounded last
    std::vector<std::uint8_t>& notes = chordNotes();
    for (std::uint8_t n : notes)
        sendShort(0x80, n, 64);
    notes.clear();
    const names::Chord c = names::parseChord(textArg(newChord));
    if (c.root < 0 || c.type < 0 || c.type >= names::kChordTypeCount) return 0;
    // Program 0 is chosen before the first chord only; it is not sent again, even after the engine
    // was closed and opened.
    static bool programSent = false;
    if (!programSent) {
        sendShort(0xC0, 0, 0);
        programSent = true;
    }
    // Roots above 6 go down an octave, which keeps roots 0 to 11 within notes 55 to 66. Root 9
    // gives 57, and with tones 0, 4 and 7 the chord is 57, 61, 64.
    const int base = 60 + c.root - (c.root > 6 ? 12 : 0);
    // Folded the same way an octave lower, so bass notes 0 to 11 land on 43 to 54, below each
    // possible base. A negative bass adds no note.
    if (c.bass >= 0) notes.push_back(static_cast<std::uint8_t>(48 + c.bass - (c.bass > 6 ? 12 : 0)));
    for (int tone : kChordTones[static_cast<std::size_t>(c.type)])
        notes.push_back(static_cast<std::uint8_t>(base + tone));
    for (std::uint8_t n : notes)
        sendShort(0x90, n, 90);
    return 0;
}

TQSEQ_API int32_t MidiPortGetNameSource(int32_t* index, char* name)
{
    ApiCall call("MidiPortGetNameSource");
    if (!call.require(index, "index") || !call.require(name, "name buffer")) return 0;
    std::string n;
    // The index is both input and output: a failed lookup sets it to -1 and empties the name, so a
    // caller can count upward until it sees -1.
    if (!ports().sourceName(*index, n)) {
        *index = -1;
        copyOut(name, kPortNameBuf, "");
        return 0;
    }
    copyOut(name, kPortNameBuf, n);
    return 0;
}

TQSEQ_API int32_t MidiPortGetNameDest(int32_t* index, char* name)
{
    ApiCall call("MidiPortGetNameDest");
    if (!call.require(index, "index") || !call.require(name, "name buffer")) return 0;
    std::string n;
    // Ends a listing the same way as MidiPortGetNameSource, with -1 and an empty name.
    if (!ports().destinationName(*index, n)) {
        *index = -1;
        copyOut(name, kPortNameBuf, "");
        return 0;
    }
    copyOut(name, kPortNameBuf, n);
    return 0;
}

TQSEQ_API int32_t MidiPortGetMidiInOpen(int32_t sourceIndex)
{
    ApiCall call("MidiPortGetMidiInOpen");
    return ports().inputOpen(sourceIndex) ? 1 : 0;
}

TQSEQ_API int32_t MidiPortSetMidiInOpen(int32_t sourceIndex, int32_t open)
{
    ApiCall call("MidiPortSetMidiInOpen");
    std::string error;
    // A failure without text stays silent, and the return value is 0 either way, so the caller
    // must ask MidiPortGetMidiInOpen for the outcome.
    if (!ports().setInputOpen(sourceIndex, open != 0, error) && !error.empty()) userError(call, error);
    return 0;
}

TQSEQ_API int32_t MidiPortGetChannelDevice(int32_t channel, int32_t* device)
{
    ApiCall call("MidiPortGetChannelDevice");
    if (!call.require(device, "device")) return 0;
    if (channel < 0 || channel > 15) {
        logLine(kLogError, "MidiPortGetChannelDevice: no channel " + std::to_string(channel));
        return 0;
    }
    *device = ports().channelDevice(channel);
    return 0;
}

TQSEQ_API int32_t MidiPortSetChannelDevice(int32_t channel, int32_t device)
{
    ApiCall call("MidiPortSetChannelDevice");
    if (channel < 0 || channel > 15) {
        logLine(kLogError, "MidiPortSetChannelDevice: no channel " + std::to_string(channel));
        return 0;
    }
    std::string error;
    if (!ports().setChannelDevice(channel, device, error) && !error.empty()) userError(call, error);
    return 0;
}

TQSEQ_API int32_t MidiPortSetDrumBanks(const int32_t* msbs, int32_t count)
{
    ApiCall call("MidiPortSetDrumBanks");
    // A null list is allowed with a count of 0, which sets an empty list of banks. A bad count
    // returns -1 and leaves the banks unchanged.
    if (count < 0 || count > 128 || (count > 0 && msbs == nullptr)) return -1;
    std::vector<int> banks(msbs, msbs + count);
    SynthPort::setDrumBanks(banks);
    return 0;
}

} // extern "C"
