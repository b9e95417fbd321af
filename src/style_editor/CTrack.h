#pragma once

#include <array>
#include <cstdint>
#include <string>

// The settings of one style track as the engine keeps them.
class CTrack
{
  public:
    virtual ~CTrack() = default;

    int32_t StyleId = 0;
    int32_t PartNr = 0; // 0 the control area, 1..n the variations
    int32_t TrackNr = 0;
    std::string Name;
    bool Editable = false;
    std::array<bool, 12> NoteMute{};  // true: the track plays on that chord root
    std::array<bool, 34> ChordMute{}; // true: the track plays on that chord type
    int32_t ChordNote = 0;
    int32_t ChordType = 0;
    int32_t Ntr = 0;
    int32_t Ntt = 0;
    int32_t HighKey = 0;
    int32_t NoteLowLimit = 0;
    int32_t NoteHighLimit = 0;
    int32_t RetriggerRule = 0;
    int32_t DestChan = 0; // 0-based; -1 not defined by the part, -2 marked for default settings
    bool DrumTrack = false;

    // A variation's track that the variation defines; the control area never counts.
    bool Exists() const { return DestChan >= 0 && PartNr >= 1; }

    // Reads track 0..15 of part (0 control area, 1..n variations) of the style.
    virtual void GetTrack(int32_t styleId, int32_t part, int32_t track);
    // Writes the record back; nothing for a negative part or track.
    virtual void SetTrack();

    // The two mute fields as the engine passes them: bit i of the number read with its first byte most
    // significant is member i.
    static std::array<uint8_t, 2> NoteMuteBytes(const std::array<bool, 12>& boxes);
    static std::array<uint8_t, 5> ChordMuteBytes(const std::array<bool, 34>& boxes);
    static std::array<bool, 12> NoteMuteBoxes(const std::array<uint8_t, 2>& bytes);
    static std::array<bool, 34> ChordMuteBoxes(const std::array<uint8_t, 5>& bytes);
};
