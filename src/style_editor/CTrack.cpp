/*
 * Converts a style track between the engine's packed form and the fields the editor works with.
 * GetTrack has the engine fill plain buffers, asks Exists whether the variation defines the track,
 * and only then unpacks name, drum flag and mutes; otherwise it leaves neutral values. SetTrack
 * packs the same fields and hands them back. Both mute conversions go through one pair of
 * templates, so reading and writing use the same bit order.
 */
#include "style_editor/CTrack.h"

#include "core/Errors.h"
#include "engine/tqseq.h"

#include <cstring>

namespace {

// Box i becomes bit i, and the highest byte comes first. With 12 boxes and only 0 and 9 set, bits
// is 0x201 and the bytes are 02 01.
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

// Reverses trackBitsToBytes. Bits at N and above are dropped, so F2 01 read for 12 boxes sets only
// 0 and 9.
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
    zel::guard("Ctrack.GetTrack", [&] {
        StyleId = styleId;
        PartNr = part;
        TrackNr = track;
        char name[32] = {};
        std::array<uint8_t, 2> notes{};
        std::array<uint8_t, 5> chords{};
        int32_t scratch = 0, drum = 0;
        StyleGetTrack(StyleId, PartNr, TrackNr, &DestChan, name, &scratch, notes.data(), &drum, chords.data(),
                      &ChordNote, &ChordType, &Ntr, &Ntt, &HighKey, &NoteLowLimit, &NoteHighLimit, &RetriggerRule);
        // Needs the DestChan just read. Part 0 lands in the else branch too, but its DestChan
        // stays usable.
        const bool exists = Exists();
        if (exists) {
            Name.assign(name, strnlen(name, sizeof name));
            DrumTrack = drum == 1;
        } else {
            Name.clear();
            DrumTrack = false;
            // As a row index, -1 selects nothing.
            for (int32_t* rule :
                 {&ChordNote, &ChordType, &Ntr, &Ntt, &HighKey, &NoteLowLimit, &NoteHighLimit, &RetriggerRule})
                *rule = -1;
        }
        NoteMute = exists ? NoteMuteBoxes(notes) : std::array<bool, 12>{};
        ChordMute = exists ? ChordMuteBoxes(chords) : std::array<bool, 34>{};
    });
}

void CTrack::SetTrack()
{
    zel::guard("CTrack.SetTrack", [this] {
        if (PartNr < 0 || TrackNr < 0) return;
        const std::array<uint8_t, 2> notes = NoteMuteBytes(NoteMute);
        const std::array<uint8_t, 5> chords = ChordMuteBytes(ChordMute);
        StyleSetTrack(StyleId, PartNr, TrackNr, DestChan, Name.c_str(), 0, notes.data(), DrumTrack ? 1 : 0,
                      chords.data(), ChordNote, ChordType, Ntr, Ntt, HighKey, NoteLowLimit, NoteHighLimit,
                      RetriggerRule, 0);
    });
}
