// Builds the bundle's keyboard styles from their text descriptions.
//
// Usage: make_style <description folder> <output folder> [name ...]
//
// Every "<name>.txt" directly in the description folder is one style and becomes "<name>.sty" in the
// output folder (only the named ones when names are given; without names, a ".sty" there whose description
// is gone is removed). The descriptions may read genre templates from
// the folder's "genres" subfolder. Each file is encoded by the engine's style writer, written beside its
// place and renamed over it, and read back by the engine's style reader as a check.

#include "StyleText.h"

#include "engine/style/StyleFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& target, const std::vector<std::uint8_t>& bytes)
{
    fs::path temp = target;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error(target.string() + ": cannot be written");
    }
    fs::rename(temp, target);
}

// Reads the bytes back as the program will and checks the sections.
void check(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    tq::EventId next = tq::kFirstEventId;
    tq::style::LoadedStyle loaded;
    std::string error;
    if (!tq::style::readStyle(
            bytes.data(), bytes.size(), [&] { return next++; }, loaded, error))
        throw std::runtime_error(name + ": the engine does not read the style back: " + error);
    const auto& order = stylegen::sectionOrder();
    if (loaded.style.variations.size() != order.size())
        throw std::runtime_error(name + ": the style reads back with " +
                                 std::to_string(loaded.style.variations.size()) + " sections");
    for (std::size_t i = 0; i < order.size(); ++i)
        if (loaded.style.variations[i].name != order[i])
            throw std::runtime_error(name + ": section " + std::to_string(i + 1) + " reads back as \"" +
                                     loaded.style.variations[i].name + "\"");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_style <description folder> <output folder> [name ...]\n");
        return 2;
    }
    const fs::path source = argv[1];
    const fs::path target = argv[2];
    std::vector<std::string> only(argv + 3, argv + argc);
    try {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(source))
            if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        fs::create_directories(target);
        int made = 0;
        for (const fs::path& file : files) {
            const std::string name = file.stem().string();
            if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
            const stylegen::Description d = stylegen::readDescription(file);
            const stylegen::Built built = stylegen::build(d);
            const std::vector<std::uint8_t> bytes = tq::style::writeStyle(built.style, built.events);
            check(name, bytes);
            writeFile(target / (name + ".sty"), bytes);
            ++made;
        }
        if (only.empty()) {
            // A style whose description is gone leaves the output folder too.
            for (const auto& entry : fs::directory_iterator(target)) {
                const fs::path p = entry.path();
                if (p.extension() == ".sty" && !fs::exists(source / (p.stem().string() + ".txt"))) fs::remove(p);
            }
        }
        std::printf("make_style: %d styles written to %s\n", made, target.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_style: %s\n", e.what());
        return 1;
    }
    return 0;
}
