/*
 * Builds a grid of buttons, one per pairing of note value and dot count, and wires each to store
 * its pair in GlobalStuff and close the window. A pair's place in the array is dots * 6 + column,
 * which the constructor and button() both use. The dialogs that hold this object read nothing from
 * it; the result travels through GlobalStuff.
 */
#include "note_entry/NoteLengthButtons.h"

#include "core/GlobalStuff.h"
#include "note_entry/NoteGlyphs.h"

#include <algorithm>
#include <string>

namespace {

std::string noteLengthTag(int column, int dots)
{
    static const char* names[] = {"Full", "Half", "1/4", "1/8", "1/16", "1/32"};
    std::string tag = names[column];
    if (dots == 1) tag += " + 50%";
    if (dots == 2) tag += " + 75%";
    return tag;
}

std::string noteLengthName(int column, int dots)
{
    static const char* names[] = {"btnFull", "btnHalf", "btnQuarter", "btn8", "btn16", "btn32"};
    return std::string(names[column]) + (dots == 1 ? "Dot" : dots == 2 ? "DotDot" : "");
}

} // namespace

NoteLengthButtons::NoteLengthButtons(plat::Window* window, int left) : window_(window)
{
    for (int dots = 0; dots < 3; ++dots) {
        for (int column = 0; column < 6; ++column) {
            auto b = std::make_unique<plat::BevelButton>(window, noteLengthName(column, dots));
            b->SetBounds(left + 50 * column, 14 + 50 * dots, 38, 38);
            b->HelpTag(noteLengthTag(column, dots));
            b->AcceptFocus(false);
            b->Icon(zel::notes::noteValuePicture(noteLengthOfColumn(column), dots));
            const int32_t length = noteLengthOfColumn(column);
            // Length and dots are captured by value because the loop variables are gone when a
            // click arrives.
            b->Action = [this, length, dots] {
                GlobalStuff::PickedNoteLength = length;
                GlobalStuff::PickedNoteLengthDots = dots;
                window_->Close();
            };
            buttons_[std::size_t(dots * 6 + column)] = std::move(b);
        }
    }
}

// Takes the first column whose value reaches noteLength, so 8 passes 1, 2 and 4 and stops at
// column 3. Values above 32 end in column 5.
plat::BevelButton& NoteLengthButtons::button(int32_t noteLength, int32_t dots)
{
    int column = 0;
    while (column < 5 && noteLengthOfColumn(column) < noteLength)
        ++column;
    return *buttons_[std::size_t(std::clamp(dots, 0, 2) * 6 + column)];
}
