#pragma once

// Printable names of drum keys, MIDI notes and the computer keys that stand for the positions of the live
// window's computer keyboard.

#include <cstdint>
#include <string>

namespace GlobalStuff {

// The name of the computer key the engine holds for key position 0..77: the keyboard's name of the key
// code, "PageDown" shortened to "PageDn", a one-character name upper-cased, code 50 as "`" and code 39 as
// "'". An error is reported as "Global.KeyName" and gives "".
std::string KeyName(int32_t position);

// The engine's name of MIDI note n (0 to 127); "" for any other number.
std::string NoteName(int32_t n);

// The key in decimal, a blank and its drum-sound name ("36 Bass Drum 1"); keys outside 27..87 have no
// drum-sound name ("26 "); "" for a key outside 0..127.
std::string PercussionName(int32_t key);

} // namespace GlobalStuff
