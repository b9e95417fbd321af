#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plat {

// The application-wide mouse cursor.
enum class AppCursor {
    Arrow, // the standard pointer (each widget's own cursor shows again)
    Wait,
    Invisible,
    EastWest,   // horizontal resize arrows
    NorthSouth, // vertical resize arrows
};

void SetMouseCursor(AppCursor cursor);
AppCursor CurrentMouseCursor();

// The rest of the click being handled (its release, and the second click of a double click with its release)
// goes to no control: a click that changed the window's layout does not act again on what now lies under it.
// The next fresh press is delivered as usual.
void IgnoreRestOfClick();

// Size of the main screen in pixels (0 when there is no screen).
int MainScreenWidth();
int MainScreenHeight();

// Microseconds of a steady clock (monotonic, not the time of day).
double Microseconds();

// The local date and time as text: "yyyy-MM-dd HH:mm:ss".
std::string LocalDateTimeText();

// Names of the installed font families, in the order the system lists them.
std::vector<std::string> InstalledFontFamilies();

// The file: address of a local path, fully percent-encoded (spaces and non-ASCII characters escaped).
std::string FileURL(const std::string& path);

// Opens an address (http:, file: …, or a path) in the browser; false when no browser could be started. When the
// desktop's opener reports later that nothing could show the address, `failed` gets the reason (on the UI thread).
bool ShowURL(const std::string& address, std::function<void(const std::string& why)> failed = {});
// Tests: while set, ShowURL hands the address to the hook instead of starting a browser.
void setShowUrlHook(std::function<void(const std::string&)> hook);

} // namespace plat
