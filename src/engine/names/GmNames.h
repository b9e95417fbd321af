#pragma once

// General MIDI program names, drum kit names and note names.

#include <cstdint>
#include <string>

namespace tq::names {

// The bare General MIDI name of program 0..127 (no number, no "-"); "" otherwise.
const char* patchName(std::int32_t program);

// The name of drum kit 0..127 (the program of a drum channel): the usual kits by name ("Standard Kit",
// "Brush Kit", ...), any other "Drum Kit " and its program number counted from 1; "" otherwise.
std::string drumKitName(std::int32_t program);

// "C0" for note 0 through "G10" for note 127, with sharps ("C#5"); "" outside 0..127.
std::string noteName(std::int32_t note);

} // namespace tq::names
