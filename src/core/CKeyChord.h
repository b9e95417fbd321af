#pragma once

#include <array>
#include <cstdint>

// One chord key of the computer keyboard: up to ten notes as piano-key indexes (-1 = no note).
class CKeyChord
{
  public:
    CKeyChord() { Key.fill(-1); }
    std::array<int32_t, 10> Key{};
    int32_t KeyCode = -1;
    bool IsDown = false;
};

namespace GlobalStuff {
// Makes the 20 chord keys with their default key codes and no notes.
void InitKeyChords();
} // namespace GlobalStuff
