#pragma once

// The configuration session: the value list being built for a save, the list read by the last load
// with its read position, and the engine state that travels in the image.

#include "engine/config/ConfigImage.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tq::config {

struct LoadResult
{
    bool ok = false;
    std::string error; // why the image was refused
    std::int32_t window = 0;
    std::array<FileRef, 3> refs;
    bool firstSession = false;
};

class ConfigSession
{
  public:
    void saveInit();
    void appendNumber(std::int32_t value);
    void appendString(std::string text);

    // Encodes the value list with the window code, the three references and the engine's state.
    std::vector<std::uint8_t> prepare(std::int32_t window, const std::array<FileRef, 3>& refs,
                                      bool installationDefault);

    // Decodes an image. On success the engine state is replaced and the reader stands on value 1;
    // on failure nothing changes except that the reader holds no values.
    LoadResult load(const void* image, std::size_t size, std::string dataFolder);

    // The next value: false when the list holds no further value. A value of the other kind is
    // consumed and read as 0 or "".
    bool nextNumber(std::int32_t& value);
    bool nextString(std::string& text);

    const std::string& dataFolder() const { return dataFolder_; }

  private:
    std::mutex mutex_;
    std::vector<CfgValue> saving_;
    std::vector<CfgValue> loaded_;
    std::size_t cursor_ = 0;
    std::string dataFolder_;
};

ConfigSession& session();

// The engine-state sections of the image: encode the current state, or restore all of it at once
// (every section is checked before any is applied; the stored MIDI routing is applied last, see MidiPorts).
std::vector<StateSection> encodeEngineState();
bool restoreEngineState(const std::vector<StateSection>& sections, std::string& error);

} // namespace tq::config
