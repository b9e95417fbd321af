#pragma once

// One event of a sequence and the status codes the program uses.
//
// Status codes: 128..239 channel messages with the channel in the low nibble (a note-on carries its length;
// 128..143 appear only for a note-off without its note-on); 0..127 meta events by their meta type (1 text,
// 2 copyright, 5 lyric, 6 marker, 81 tempo, 88 time signature, ...); negative codes are the engine's own kinds
// (-1 system exclusive, -2 chord, -3 style, -4 style part, -5 multi voice, -6, -7 melody, -8 highlight,
// -9 song-sheet command, -10 raw, -11 note generator).
//
// Data values by kind:
//   notes: d1 pitch, d2 velocity; length in `length`, note-off velocity in `offVelocity`
//   key aftertouch: d1 pitch, d2 pressure; controller: d1 number, d2 value; program: d1 program;
//   channel aftertouch: d1 pressure; pitch wheel: d1 bend -8192..8191
//   tempo (81): d1 microseconds per quarter note; time signature (88): d1 numerator, d2 denominator as a
//   note value, d3 clocks per metronome click, `offVelocity` holds the 32nd notes per quarter
//   chord (-2): d1 root 0..11 (-1 no chord), d2 type 0..33, d3 bass -1 or 0..11; multi voice (-5): d1 voice
//   highlight (-8): d1 character offset, d2 length
// Texts are opaque bytes: the text of text-like meta events and engine kinds, the payload of other meta events,
// and for system exclusive the whole message (F0 ... F7, or an F7 packet starting with F7).

#include "engine/seq/SharedText.h"
#include "engine/seq/Units.h"

#include <cstdint>
#include <string>

namespace tq {

namespace status {
inline constexpr int NoteOff = 128;
inline constexpr int NoteOn = 144;
inline constexpr int KeyAftertouch = 160;
inline constexpr int Controller = 176;
inline constexpr int Program = 192;
inline constexpr int ChannelAftertouch = 208;
inline constexpr int PitchWheel = 224;

inline constexpr int Text = 1;
inline constexpr int Copyright = 2;
inline constexpr int TrackName = 3;
inline constexpr int Lyric = 5;
inline constexpr int Marker = 6;
inline constexpr int Tempo = 81;
inline constexpr int TimeSignature = 88;
inline constexpr int KeySignature = 89;

inline constexpr int SysEx = -1;
inline constexpr int Chord = -2;
inline constexpr int Style = -3;
inline constexpr int StylePart = -4;
inline constexpr int MultiVoice = -5;
inline constexpr int VoiceNote = -6;
inline constexpr int Melody = -7;
inline constexpr int Highlight = -8;
inline constexpr int SheetCommand = -9;
inline constexpr int Raw = -10;
inline constexpr int NoteGenerator = -11;
inline constexpr int LowestEngineKind = -11;
} // namespace status

inline bool isChannelStatus(int s)
{
    return s >= 128 && s <= 239;
}
inline int kindOf(int s)
{
    return isChannelStatus(s) ? s - s % 16 : s;
}
inline int channelOf(int s)
{
    return isChannelStatus(s) ? s % 16 : 0;
}
inline bool isNote(int s)
{
    return kindOf(s) == status::NoteOn;
}
inline bool isMetaStatus(int s)
{
    return s >= 0 && s <= 127;
}
inline bool isEngineKind(int s)
{
    return s >= status::LowestEngineKind && s <= status::Chord;
}
// Meta types whose payload is text (1..15).
inline bool isTextMeta(int s)
{
    return s >= 1 && s <= 15;
}
// A status code the store accepts.
inline bool isValidStatus(int s)
{
    return isChannelStatus(s) || isMetaStatus(s) || (s >= status::LowestEngineKind && s <= status::SysEx);
}

// Order of events at the same tick: meta, system exclusive and engine events first, then channel messages,
// then notes; within a rank the order of insertion.
inline int sameTickRank(int s)
{
    if (!isChannelStatus(s)) return 0;
    return isNote(s) ? 2 : 1;
}

// A status code in one byte, read and assigned as an int. The store's codes run from LowestEngineKind to 239; a
// value outside -16..239 reads back as -16, which is no status of the store (isValidStatus is false for it).
class StatusByte
{
  public:
    constexpr StatusByte() = default;
    constexpr explicit StatusByte(int s) : v_(encode(s)) {}
    constexpr StatusByte& operator=(int s)
    {
        v_ = encode(s);
        return *this;
    }
    constexpr operator int() const { return int(v_) - kBias; }

  private:
    static constexpr int kBias = 16;
    static constexpr std::uint8_t encode(int s) { return s >= -kBias && s <= 239 ? std::uint8_t(s + kBias) : 0; }
    std::uint8_t v_ = kBias;
};

struct Event
{
    EventId id = 0;
    Ticks tick = 0;
    std::int32_t d1 = 0;
    std::int32_t d2 = 0;
    std::int32_t d3 = 0;
    Ticks length = 0;         // notes only
    std::uint32_t serial = 0; // insertion order among equal ticks (a sequence numbers its events anew past 2^31)
    StatusByte status;
    std::uint8_t offVelocity = 0; // notes: note-off velocity; time signature: 32nd notes per quarter
    std::int16_t track = -1;      // track of the file it came from, -1 for events made here
    SharedText text;

    bool sameContent(const Event& o) const
    {
        return tick == o.tick && status == o.status && d1 == o.d1 && d2 == o.d2 && d3 == o.d3 && length == o.length &&
               text == o.text;
    }
};

static_assert(sizeof(Event) == 40);

} // namespace tq
