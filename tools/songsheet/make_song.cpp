// Builds a ".sng" song file from its readable source: '#' comment lines, then "style:", "tempo:" and "type:"
// header lines, then "sheet:" and the sheet itself. The sheet's lines end with character 13 in the file; the
// style is stored as its bare file name, which the program finds in the data folder's Styles folder.
// Usage: make_song <source.txt> <out.sng>

#include "songsheet/SongFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int fail(const std::string& where, const std::string& why)
{
    std::cerr << where << ": " << why << '\n';
    return 1;
}

std::string trimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return fail("make_song", "usage: make_song <source.txt> <out.sng>");
    const std::string source = argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) return fail(source, "cannot read");

    zel::songfile::SongFileData song;
    bool haveStyle = false, haveTempo = false, inSheet = false;
    std::string sheet;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inSheet) {
            sheet += line;
            sheet += '\r';
            continue;
        }
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == '#') continue;
        const auto colon = t.find(':');
        const std::string where = source + ":" + std::to_string(lineNo);
        if (colon == std::string::npos) return fail(where, "expected a header line (style:, tempo:, type:, sheet:)");
        const std::string key = t.substr(0, colon);
        const std::string value = trimmed(t.substr(colon + 1));
        if (key == "style") {
            song.styleName = value;
            haveStyle = !value.empty();
        } else if (key == "tempo") {
            song.tempo = std::atoi(value.c_str());
            haveTempo = song.tempo >= 10 && song.tempo <= 250;
            if (!haveTempo) return fail(where, "tempo must be 10 to 250");
        } else if (key == "type") {
            song.songType = std::atoi(value.c_str());
            if (song.songType != 0 && song.songType != 1) return fail(where, "type must be 0 or 1");
        } else if (key == "sheet") {
            inSheet = true;
        } else {
            return fail(where, "unknown header '" + key + "'");
        }
    }
    if (!haveStyle || !haveTempo || !inSheet) return fail(source, "style:, tempo: and sheet: are required");
    // No blank lines left over at the end of the sheet.
    while (sheet.size() >= 2 && sheet[sheet.size() - 1] == '\r' && sheet[sheet.size() - 2] == '\r')
        sheet.pop_back();
    song.sheet = sheet;

    std::string bytes;
    try {
        bytes = zel::songfile::encodeSongFile(song);
    } catch (const std::exception& e) {
        return fail(source, e.what());
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out.parent_path());
    const std::filesystem::path tmp = out.string() + ".tmp";
    {
        std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
        o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!o) return fail(tmp.string(), "cannot write");
    }
    std::filesystem::rename(tmp, out);
    return 0;
}
