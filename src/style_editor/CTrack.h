#pragma once

#include <array>
#include <cstdint>
#include <string>

// The settings of one style track as the engine keeps them.
class CTrack
{
  public:
    std::string Name;
    std::array<bool, 12> NoteMute{}; // true: the track plays on that chord root
    std::array<bool, 34> ChordMute{}; // true: the track plays on that chord type
    int32_t ChordNote = 0;
    int32_t ChordType = 0;
    int32_t Ntr = 0;
    int32_t Ntt = 0;
    int32_t HighKey = 0;
    int32_t NoteLowLimit = 0;
    int32_t NoteHighLimit = 127;
    int32_t RetriggerRule = 0;
    int32_t DestChan = -1; // 0-based; -1 when the track does not exist in the part
    int32_t DrumTrack = 0;
    int32_t Opaque = 0;

    bool Exists() const { return DestChan != -1; }

    // Reads track 0..15 of part (0 control area, 1..n variations) of the style.
    void GetTrack(int32_t styleId, int32_t part, int32_t track);

    // The two mute fields as the engine passes them: bit i of the number read with its first byte most
    // significant is member i.
    static std::array<uint8_t, 2> NoteMuteBytes(const std::array<bool, 12>& boxes);
    static std::array<uint8_t, 5> ChordMuteBytes(const std::array<bool, 34>& boxes);
    static std::array<bool, 12> NoteMuteBoxes(const std::array<uint8_t, 2>& bytes);
    static std::array<bool, 34> ChordMuteBoxes(const std::array<uint8_t, 5>& bytes);
};
