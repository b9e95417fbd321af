/*
 * Keeps the configured SoundFont path in one mutex-guarded string and picks the file to load,
 * checking the disk only after soundFontPath has released the lock.
 */
#include "engine/prefs/SoundFontPref.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace tq::prefs {

namespace {

std::mutex pathMutex;
std::string configuredPath;

bool isFile(const std::string& p)
{
    // With the error_code overload a failed lookup gives false instead of throwing.
    std::error_code ec;
    return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

} // namespace

void setSoundFontPath(std::string path)
{
    std::lock_guard<std::mutex> lock(pathMutex);
    configuredPath = std::move(path);
}

std::string soundFontPath()
{
    std::lock_guard<std::mutex> lock(pathMutex);
    return configuredPath.empty() ? std::string(kDefaultSoundFont) : configuredPath;
}

std::string resolvedSoundFontPath()
{
    // The override is returned unchecked, even when no such file exists; an empty value counts as
    // unset.
    if (const char* env = std::getenv("ZEL_SOUNDFONT"); env != nullptr && *env != '\0') return env;
    const std::string chosen = soundFontPath();
    if (isFile(chosen)) return chosen;
    for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                          "/usr/share/soundfonts/default.sf2", "/usr/share/soundfonts/FluidR3_GM.sf2"})
        if (isFile(p)) return p;
    return {};
}

} // namespace tq::prefs
