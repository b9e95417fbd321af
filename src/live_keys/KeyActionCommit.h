#pragma once

// What the live key-action dialogs share: their place over the live window, the checks of texts against the
// engine's read-back buffers and the commit of a key's action.

#include "platform/Window.h"

#include <cstdint>
#include <string>

namespace zel::livekeys {

// Longest texts that come back whole from the engine (its buffers less their zero byte).
inline constexpr std::size_t kMaxLabel = 511;
inline constexpr std::size_t kMaxDescription = 1023;
inline constexpr std::size_t kMaxBytes = 511;
inline constexpr std::size_t kMaxPath = 511;
inline constexpr std::size_t kMaxLyrics = 9999;

// Centres the dialog on the live window (half the difference of the sizes, the fraction dropped).
void centreOnLive(plat::Window& dialog);

// False, after a message naming the field and its limit, when text is longer than max characters (bytes).
bool fitsBuffer(const std::string& text, std::size_t max, const std::string& field);

// One key action as LiveSetKeyAction takes it; the key is the live window's SelectedKey at the commit.
struct KeyActionValues
{
    int32_t type = 0, func = 0, voice = 0, note = 0, chordRoot = 0, chordType = 0, chordBass = 0, autoReturn = 0;
    std::string bytesDown, bytesUp, label, description;
};

// Writes the action of the live window's selected key and redraws the key labels; false when the engine
// refused it (the labels are not redrawn then).
bool commitKeyAction(const KeyActionValues& v);

} // namespace zel::livekeys
