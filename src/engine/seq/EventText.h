#pragma once

// Events as the program shows and types them: kind names, value texts, hexadecimal bytes.

#include "engine/seq/Event.h"

#include <string>
#include <string_view>

namespace tq {

// "Note", "Controller", ..., "Chord"; "" for kinds without a name. Channel messages by their kind.
std::string kindName(int status);
// The bare kind for a name (the inverse of kindName), 0 when unknown.
int kindForName(std::string_view name);

// "F0 7E 7F 09 01 F7 ": two upper-case hex digits and a blank per byte.
std::string hexText(std::string_view bytes);
// Accepts upper or lower case, with or without blanks between the digit pairs; false on any other character
// or an odd number of digits.
bool parseHex(std::string_view text, std::string& bytes);

// The name of a chord event's values ("Bbmaj7", "C/Bb"); "" when the root names no chord. A bass equal to
// the root is not written.
std::string chordText(int root, int type, int bass);

std::string value1Text(const Event& e);
std::string value2Text(const Event& e);

// Apply a typed value; false with a reason in `error` when the text does not fit the kind (event unchanged).
bool setValue1(Event& e, std::string_view text, std::string& error);
bool setValue2(Event& e, std::string_view text, std::string& error);

// Parses a decimal integer (blanks around allowed); false when the text is not one.
bool parseInt(std::string_view text, std::int32_t& value);

// Makes `e` a default event of the bare kind on the channel 0..15 (values as a new event of that kind).
void makeDefault(Event& e, int kind, int channel, std::int32_t division);

// Tempo conversions.
std::int32_t bpmFromUs(std::int32_t us);
std::int32_t usFromBpm(std::int32_t bpm);

// Range of the first / second data value of a kind (for clamping typed and stepped values).
struct ValueRange
{
    std::int32_t min;
    std::int32_t max;
};
bool value1Range(int status, ValueRange& r);
bool value2Range(int status, ValueRange& r);

} // namespace tq
