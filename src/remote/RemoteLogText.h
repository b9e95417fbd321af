#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zel::remote {

// Received bytes made fit for one log line: printable ASCII stays, a backslash becomes "\\", line feed, carriage
// return and tab become "\n", "\r", "\t", every other byte "\xNN". The result is cut after maxChars characters
// (never inside an escape) and then ends in "...".
std::string logText(std::string_view bytes, std::size_t maxChars = 200);

// A text made fit to travel inside one line to the app: every carriage return and line feed becomes "?", so
// that a file name holding them cannot end the line early or smuggle in lines of its own.
std::string lineSafeText(std::string_view text);

} // namespace zel::remote
