#pragma once

// General MIDI program names and note names.

#include <cstdint>
#include <string>

namespace tq::names {

// The bare General MIDI name of program 0..127 (no number, no "-"); "" otherwise.
const char* patchName(std::int32_t program);

// "C0" for note 0 through "G10" for note 127, with sharps ("C#5"); "" outside 0..127.
std::string noteName(std::int32_t note);

} // namespace tq::names
