#pragma once

// The data that the first run copies from the application bundle into the data folder, per edition.

#include <cstdint>
#include <string>
#include <vector>

namespace zel::docs {

struct InstallGroup
{
    std::string folder;             // the bundle folder: "Files", "Styles", "MIDI files" or "Songs"
    std::vector<std::string> files; // in order; each keeps its name in the target folder
};

// The groups of an edition (1 to 4; none for any other code). cfgName and insName are the edition's
// configuration and instrument file names. "Files" goes into the data folder itself, every other folder into
// the data folder's subfolder of the same name.
std::vector<InstallGroup> installList(int32_t edition, const std::string& cfgName, const std::string& insName);

// The 63 style files of editions 1 and 4, in order.
const std::vector<std::string>& installedStyles();
// The four song sheets of editions 1 and 4, in order.
const std::vector<std::string>& installedSongSheets();

} // namespace zel::docs
