#pragma once

// The SoundFont of the built-in synthesizer. It is kept outside the configuration image: the program (or a
// test) sets it with setSoundFontPath, and the environment variable ZEL_SOUNDFONT overrides both.

#include <string>

namespace tq::prefs {

inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// "" restores the default. Takes effect the next time the synthesizer starts.
void setSoundFontPath(std::string path);
std::string soundFontPath();
// The file the synthesizer loads: ZEL_SOUNDFONT when set, else the set path, else the default, else the
// first General MIDI SoundFont found among the usual system places; "" when none exists.
std::string resolvedSoundFontPath();

} // namespace tq::prefs
