#pragma once

// The 18 note-length buttons of the note-entry dialogs: six note values, plain, dotted and double-dotted. A click
// sets GlobalStuff::PickedNoteLength and PickedNoteLengthDots and closes the dialog.

#include "platform/BevelButton.h"
#include "platform/Window.h"

#include <array>
#include <cstdint>
#include <memory>

class NoteLengthButtons
{
  public:
    // Buttons of column c (0 whole .. 5 thirty-second) and row r (0 plain, 1 dotted, 2 double-dotted) stand at
    // left + 50c, 14 + 50r.
    NoteLengthButtons(plat::Window* window, int left);

    // The button of a note value (1..32) and dots (0..2).
    plat::BevelButton& button(int32_t noteLength, int32_t dots);
    static int32_t noteLengthOfColumn(int column) { return 1 << column; }

  private:
    plat::Window* window_;
    std::array<std::unique_ptr<plat::BevelButton>, 18> buttons_;
};
