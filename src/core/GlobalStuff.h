#pragma once

// The program-wide module: shared state with its defaults and the shared routines of the application core.
// Other subsystems add their routines to the namespace in their own headers.

#include "platform/Color.h"
#include "platform/FolderItem.h"
#include "platform/TextEncoding.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {
class Graphics;
class MemoryBlock;
class Picture;
class TextOutputStream;
class Window;
} // namespace plat

namespace zel {
enum class WindowCode : int32_t;
}

class CKeyChord;
class CSeqChannel;

namespace GlobalStuff {

// A file or folder reference; std::nullopt is "none".
using FileRef = std::optional<plat::FolderItem>;

#define ZEL_GLOBAL(name, type, ...) extern type name;
#include "core/GlobalStuffProperties.inc"
#undef ZEL_GLOBAL

// Puts every property back to its default (the state before the start-up runs), those of higher folders too.
void ResetToDefaults();
// Adds the reset of a higher folder's program-wide properties to ResetToDefaults; called from a static initialiser
// beside their definitions. Returns true.
bool AddToResetToDefaults(void (*reset)());

// --- Logging and error reporting ---
void LogLine(int32_t level, const char* text);
inline void LogLine(int32_t level, const std::string& text)
{
    LogLine(level, text.c_str());
}
// Writes the counts of repeated lines that are still held back (a text is written at most once a second); the
// program's end calls it so that none is lost.
void FlushLog();
// The log file stays below about this size: past it, the older part is removed and the newest half kept.
inline constexpr std::int64_t kDefaultLogMaxBytes = std::int64_t(8) << 20;
inline std::int64_t LogMaxBytes = kDefaultLogMaxBytes; // tests lower it
void er(std::exception_ptr error, const std::string& place);
std::string errString(std::exception_ptr error);
// Shows the engine's oldest pending message, if any, and lets MIDI input flow again; true when it showed one.
bool DisplayMessageIfAny();

// --- Window registry and view refresh ---
// The sequence the song player compiles its sheet into. It is CurrentSeqId only while the song player plays,
// exports or imports it; making a view current gives the song views their song (0) back.
inline constexpr int32_t kSongSheetSeq = 95;
void SetWindow(int32_t code);
void SetWindow(zel::WindowCode code);
// A view's window came to the front (its Activate event). When another view was current, SetWindow(code) makes
// this one current and so stops a play; when it is current already (its own notice or dialog closed, a click back
// from another program, the window system's activation arriving after a click) only its menus are shown again and
// a play goes on. True when the view was made current.
bool ActivateWindow(zel::WindowCode code);
void DisplaySequencerWindow(plat::Window* window);
// A view changed the song: every other open sequence view shows it as it now is (the editing view has
// already redrawn itself). `from` may be none, for an edit made outside the views.
void SongEdited(const plat::Window* from);
void WindowsOpen(int32_t delta);
void CorrectBorders(plat::Window* window);
void LinuxSizes(plat::Window* window);
void PaintWallPaper(plat::Window* window);
int32_t GetForegroundWin();

// --- Paths, file names and value texts ---
std::string PathSeparator();
std::string PathWithSeparator(const std::string& path);
std::string FolderPath(const std::string& path);
std::string CleanFileName(const std::string& path);
std::string StripFileType(const std::string& name);
std::string FileExtension(const std::string& name);
std::string FileNameCorrectedExtension(const std::string& name, const std::string& ext);
bool FileExists(const FileRef& item);
bool IsCorrectFolder(const std::string& rootPath, const FileRef& folder);
std::string PlusMinString(int32_t n);
std::string DoubleAmpersand(const std::string& text);
plat::EncodedString GetEventValue1(int32_t seqId, int32_t& eventId);
std::string CleanValue1(const std::string& text, int32_t status);
int32_t GetBit(uint8_t value, int32_t bit);
uint8_t SetBit(uint8_t value, int32_t bit, int32_t state);
void DrawStringCentered(const std::string& text, plat::Graphics& g, int32_t x, int32_t y, int32_t width);
void DrawRect(plat::Graphics& g, int32_t x, int32_t y, int32_t w, int32_t h, plat::Color colour);
void VstAsioStart();
void VstAsioEnd();
void VstAsioMenuCaption();

// --- Single-byte text conversion ---
// Encode declares engine bytes as UTF-8 or Windows ANSI by Unicode; Convert turns a text edited in a field
// (UTF-8) into the bytes for the engine.
plat::EncodedString Encode(const std::string& bytes);
// Makes the table Convert uses (a field's round trip of each byte 128 to 255); Convert makes it first when it
// is not made yet.
void ConvertInit();
std::string Convert(const std::string& text);

// "none" for -1, otherwise the engine's name of the multi voice.
std::string MultiVoiceName(int32_t index);

// --- Spin-wheel value stepping ---
void SpinWheelSetValue();

} // namespace GlobalStuff
