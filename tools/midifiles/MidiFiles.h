#pragma once

// The example songs of an edition's "MIDI files" folder (editions 1 and 3), made from song sources
// (../songs/SongSource.h): each "<name>.mid" of the edition's install list from the source "<name>.karaoke"
// of the sources folder, letter case aside, and edition 3's "playlist.lst", which names its songs one a line
// by their bare names (a bare name stands for a file of the data folder's "MIDI files"). The pictures of that
// folder are drawn elsewhere. Header-only, so that the tests make the files with the tool's own code.

#include "../songs/SongArranger.h"
#include "../songs/SongSource.h"

#include "documents/InstallList.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace midifiles {

namespace fs = std::filesystem;

inline const std::string kSourceExtension = ".karaoke";
inline const std::string kPlaylistName = "playlist.lst";

struct OutputFile
{
    std::string name;
    std::vector<std::uint8_t> bytes;
};

inline std::string lowerCase(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline bool endsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The files of the edition's "MIDI files" group, in install order; none for an edition without that folder.
inline std::vector<std::string> midiFolderFiles(int edition)
{
    for (const zel::docs::InstallGroup& g : zel::docs::installList(edition, "", ""))
        if (g.folder == "MIDI files") return g.files;
    return {};
}

// The songs (".mid") of the edition's "MIDI files" folder, in install order.
inline std::vector<std::string> editionSongs(int edition)
{
    std::vector<std::string> out;
    for (const std::string& name : midiFolderFiles(edition))
        if (endsWith(lowerCase(name), ".mid")) out.push_back(name);
    return out;
}

inline std::string playlistText(const std::vector<std::string>& songs)
{
    std::string text;
    for (const std::string& name : songs)
        text += name + "\n";
    return text;
}

// The song sources of a folder by their lower-cased names without the extension.
class SourceFolder
{
  public:
    explicit SourceFolder(const fs::path& folder)
    {
        std::error_code ec;
        if (!fs::is_directory(folder, ec)) throw std::runtime_error(folder.string() + ": no such folder");
        for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
            const std::string name = e.path().filename().string();
            if (!endsWith(name, kSourceExtension)) continue;
            const std::string key = lowerCase(name.substr(0, name.size() - kSourceExtension.size()));
            if (!sources_.emplace(key, e.path()).second)
                throw std::runtime_error(folder.string() + ": two song sources named \"" + key + "\"");
        }
        if (ec) throw std::runtime_error(folder.string() + ": cannot be read");
    }

    // The text of the named song's source; throws when there is none.
    std::string text(const std::string& song) const
    {
        const auto it = sources_.find(lowerCase(song));
        if (it == sources_.end()) throw std::runtime_error("no song source \"" + song + kSourceExtension + "\"");
        std::ifstream in(it->second, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        if (!in) throw std::runtime_error(it->second.string() + ": cannot be read");
        return all.str();
    }

    // The song, a medley with its parts put together.
    songtool::Song song(const std::string& name) const
    {
        const std::string source = name + kSourceExtension;
        try {
            songtool::Song s = songtool::parseSong(text(name));
            if (!s.parts.empty())
                s = songtool::assembleMedley(s, [this](const std::string& part) { return text(part); });
            return s;
        } catch (const songtool::SongError& e) {
            throw std::runtime_error(source + ": " + e.what());
        }
    }

  private:
    std::map<std::string, fs::path> sources_;
};

// The files of the edition's "MIDI files" folder that are made from songs, in install order.
inline std::vector<OutputFile> editionFiles(int edition, const fs::path& sources)
{
    const std::vector<std::string> files = midiFolderFiles(edition);
    if (files.empty()) throw std::runtime_error("edition " + std::to_string(edition) + " has no \"MIDI files\" folder");
    const SourceFolder folder(sources);
    std::vector<OutputFile> out;
    for (const std::string& name : files) {
        if (endsWith(lowerCase(name), ".mid")) {
            const songtool::Song song = folder.song(name.substr(0, name.size() - 4));
            out.push_back({name, songtool::midiFileBytes(song)});
        } else if (name == kPlaylistName) {
            const std::string text = playlistText(editionSongs(edition));
            out.push_back({name, std::vector<std::uint8_t>(text.begin(), text.end())});
        }
    }
    return out;
}

// make_midi_files <edition 1|3> <output folder> <sources folder>; 0 when every file was written.
inline int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    if (argc != 4) {
        err << "usage: make_midi_files <edition 1|3> <output folder> <sources folder>\n";
        return 2;
    }
    try {
        const std::string edition = argv[1];
        if (edition != "1" && edition != "3")
            throw std::runtime_error("the edition is 1 or 3, not \"" + edition + "\"");
        const std::vector<OutputFile> files = editionFiles(std::stoi(edition), argv[3]);
        for (const OutputFile& f : files)
            songtool::saveFile(fs::path(argv[2]) / f.name, f.bytes.data(), f.bytes.size());
        out << "make_midi_files: edition " << edition << ", " << files.size() << " files in " << argv[2] << "\n";
    } catch (const std::exception& e) {
        err << "make_midi_files: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace midifiles
