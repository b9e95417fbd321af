#pragma once

#include <cstdint>
#include <string>

// One key of the sequencer window's on-screen piano: its rectangle on the piano canvas and the computer key
// that plays it.
class CPianoKey
{
  public:
    int32_t top = 0;
    int32_t left = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool black = false;
    int32_t keyCode = -1;     // computer key code, -1 none
    std::string KeyCharacter; // label of that computer key, empty none
};
