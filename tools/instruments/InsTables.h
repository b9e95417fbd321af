#pragma once

// The banks and names that the shipped instrument definition files hold.

#include <string>
#include <vector>

namespace insgen {

struct Patch
{
    int program;
    std::string name;
};

struct Bank
{
    std::string name;
    int msb;
    int lsb;
    std::vector<Patch> patches;
};

// A list of key names (the drum sounds of a kit), written as a note names section.
struct KeyNames
{
    std::string name;
    std::vector<Patch> keys;
};

struct InsFile
{
    std::string fileName;
    std::string title;      // the comment heading the file
    std::string instrument; // the instrument head of the definitions section
    std::vector<Bank> banks;
    std::vector<KeyNames> noteNames;
};

// The files by name: "vrn.ins" and "vor.ins" (the built-in synthesizer's sounds), "gm.ins", "xg.ins".
const std::vector<InsFile>& insFiles();

} // namespace insgen
