// Writes the shipped instrument definition files.
//
// Usage: make_instruments <output folder> <file name>...   (vrn.ins, vor.ins, gm.ins, xg.ins)
//
// A file is plain text, one item a line ending in a line feed: a heading comment (";"), then
//   .Patch Names               one "[bank name]" line per bank, then "program=name" for each of its patches
//   .Note Names                (gm.ins) "[list name]", then "key=drum sound"
//   .Instrument Definitions    "[instrument]", then "Patch[bank number]=bank name" for every bank, the bank
//                              number being bank select MSB x 128 + LSB
// Names are ASCII and carry no blank at either end.

#include "InsTables.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string insText(const insgen::InsFile& f)
{
    std::ostringstream out;
    out << "; " << f.title << "\n";
    out << "; Instrument definitions: the patch names of each bank, and under .Instrument Definitions the bank\n";
    out << "; numbers (bank select MSB x 128 + LSB).\n";
    out << "\n.Patch Names\n";
    for (const insgen::Bank& b : f.banks) {
        out << "\n[" << b.name << "]\n";
        for (const insgen::Patch& p : b.patches)
            out << p.program << "=" << p.name << "\n";
    }
    if (!f.noteNames.empty()) {
        out << "\n.Note Names\n";
        for (const insgen::KeyNames& k : f.noteNames) {
            out << "\n[" << k.name << "]\n";
            for (const insgen::Patch& key : k.keys)
                out << key.program << "=" << key.name << "\n";
        }
    }
    out << "\n.Instrument Definitions\n\n[" << f.instrument << "]\n";
    for (const insgen::Bank& b : f.banks)
        out << "Patch[" << b.msb * 128 + b.lsb << "]=" << b.name << "\n";
    for (const insgen::KeyNames& k : f.noteNames) {
        out << "\n[" << k.name << "]\n";
        out << "Patch[" << f.banks.front().msb * 128 + f.banks.front().lsb << "]=" << f.banks.front().name << "\n";
        out << "Key[*,*]=" << k.name << "\n";
        out << "Drum[*,*]=1\n";
    }
    return out.str();
}

void writeFile(const fs::path& target, const std::string& text)
{
    fs::path temp = target;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) throw std::runtime_error(target.string() + ": cannot be written");
    }
    fs::rename(temp, target);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_instruments <output folder> <file name>...\n");
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        for (int i = 2; i < argc; ++i) {
            const insgen::InsFile* found = nullptr;
            for (const insgen::InsFile& f : insgen::insFiles())
                if (f.fileName == argv[i]) found = &f;
            if (!found) throw std::runtime_error(std::string("no instrument file is named \"") + argv[i] + "\"");
            writeFile(folder / found->fileName, insText(*found));
            std::size_t patches = 0;
            for (const insgen::Bank& b : found->banks)
                patches += b.patches.size();
            std::printf("make_instruments: %s, %zu banks, %zu patches\n", (folder / found->fileName).string().c_str(),
                        found->banks.size(), patches);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_instruments: %s\n", e.what());
        return 1;
    }
    return 0;
}
