#pragma once

// The General MIDI drum names that the bundle's style and loop descriptions use ("kick", "snare", "hat", …).

#include <map>
#include <string>

namespace tooldrums {

// The drum's key for a lower-case name; -1 for no such drum.
inline int drumKey(const std::string& lowerName)
{
    static const std::map<std::string, int> kDrumKeys = {
        {"kick2", 35},   {"kick", 36},         {"rim", 37},     {"snare", 38},     {"clap", 39},    {"snare2", 40},
        {"tom6", 41},    {"hat", 42},          {"tom5", 43},    {"pedal", 44},     {"tom4", 45},    {"open", 46},
        {"tom3", 47},    {"tom2", 48},         {"crash", 49},   {"tom1", 50},      {"ride", 51},    {"china", 52},
        {"bell", 53},    {"tamb", 54},         {"splash", 55},  {"cow", 56},       {"crash2", 57},  {"vibraslap", 58},
        {"ride2", 59},   {"bongohi", 60},      {"bongolo", 61}, {"congamute", 62}, {"congahi", 63}, {"congalo", 64},
        {"timbhi", 65},  {"timblo", 66},       {"agogohi", 67}, {"agogolo", 68},   {"cabasa", 69},  {"maracas", 70},
        {"whistle", 71}, {"guiro", 73},        {"claves", 75},  {"woodhi", 76},    {"woodlo", 77},  {"cuicahi", 78},
        {"cuicalo", 79}, {"trianglemute", 80}, {"triangle", 81}};
    const auto it = kDrumKeys.find(lowerName);
    return it == kDrumKeys.end() ? -1 : it->second;
}

} // namespace tooldrums
