#include "style_editor/CTrack.h"

#include "engine/tqseq.h"

namespace {

template <size_t N, size_t B> std::array<uint8_t, B> trackBitsToBytes(const std::array<bool, N>& boxes)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < N; ++i)
        if (boxes[i]) bits |= uint64_t(1) << i;
    std::array<uint8_t, B> out{};
    for (size_t k = 0; k < B; ++k)
        out[k] = uint8_t((bits >> (8 * (B - 1 - k))) & 0xFF);
    return out;
}

template <size_t N, size_t B> std::array<bool, N> trackBytesToBits(const std::array<uint8_t, B>& bytes)
{
    uint64_t bits = 0;
    for (size_t k = 0; k < B; ++k)
        bits = bits << 8 | bytes[k];
    std::array<bool, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = (bits >> i & 1) != 0;
    return out;
}

} // namespace

std::array<uint8_t, 2> CTrack::NoteMuteBytes(const std::array<bool, 12>& boxes)
{
    return trackBitsToBytes<12, 2>(boxes);
}

std::array<uint8_t, 5> CTrack::ChordMuteBytes(const std::array<bool, 34>& boxes)
{
    return trackBitsToBytes<34, 5>(boxes);
}

std::array<bool, 12> CTrack::NoteMuteBoxes(const std::array<uint8_t, 2>& bytes)
{
    return trackBytesToBits<12, 2>(bytes);
}

std::array<bool, 34> CTrack::ChordMuteBoxes(const std::array<uint8_t, 5>& bytes)
{
    return trackBytesToBits<34, 5>(bytes);
}

void CTrack::GetTrack(int32_t styleId, int32_t part, int32_t track)
{
    char name[64] = {};
    std::array<uint8_t, 2> notes{};
    std::array<uint8_t, 5> chords{};
    StyleGetTrack(styleId, part, track, &DestChan, name, &Opaque, notes.data(), &DrumTrack, chords.data(), &ChordNote,
                  &ChordType, &Ntr, &Ntt, &HighKey, &NoteLowLimit, &NoteHighLimit, &RetriggerRule);
    Name = name;
    NoteMute = NoteMuteBoxes(notes);
    ChordMute = ChordMuteBoxes(chords);
}
