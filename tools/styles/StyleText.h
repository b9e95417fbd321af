#pragma once

// A keyboard style described as text (see bundle/styles/README.md for the language), and the style it
// builds: the engine's Style settings and the events of its sequence, ready for the engine's style writer.

#include "engine/seq/SequenceData.h"
#include "engine/style/Style.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stylegen {

// The tracks a description names, by their style channel (track index 0..15).
inline constexpr int kDrums = 9;
inline constexpr int kBass = 10;

struct Row
{
    std::string where; // "file:line", for messages
    int track = -1;    // 9 drums, 10 bass, 11 chord1, 12 chord2, 13 pad, 14 phrase1, 15 phrase2
    int drumNote = -1; // the drum row's instrument; -1 for a pitched row
    int velocity = 90; // pitched rows: the velocity of an unmarked note
    int gate = 90;     // percent of its steps that a note sounds
    std::vector<std::vector<std::string>> bars; // the steps of each bar
};

struct Section
{
    std::string where;
    int bars = 1;
    std::vector<std::string> items; // row and set names
};

struct Mix
{
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
};

// A per-track override of the accompaniment rules of the main and fill sections.
struct RuleOverride
{
    std::optional<int> ntr, ntt, highKey, low, high, retrigger;
};

struct Description
{
    std::string name;
    int numerator = 4, denominator = 4;
    int tempo = 120;             // quarter notes per minute
    int swing = 50;              // percent of a beat where the off-beat eighth falls (50 straight)
    std::map<int, int> programs; // track -> program (drums: the kit)
    std::map<int, Mix> mix;
    std::map<int, RuleOverride> rules;
    std::map<int, int> shift; // track -> semitones added to every pitched note
    std::map<std::string, Row> rows;
    std::map<std::string, std::vector<std::string>> sets;
    std::map<std::string, Section> sections;
};

// Reads a style's description; a "genre" line reads genres/<name>.txt of the same folder in its place.
// Throws std::runtime_error with "file:line: reason" on a fault.
Description readDescription(const std::filesystem::path& file);

struct Built
{
    tq::style::Style style;
    tq::SequenceData events;
};

// The sections every bundled style has, in file order.
const std::vector<std::string>& sectionOrder();

// Builds the style; throws std::runtime_error on a fault of the description.
Built build(const Description& d);

} // namespace stylegen
