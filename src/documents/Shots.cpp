/*
 * Builds the shots, each a name, a window code and functions that tell whether it is offered, show
 * its window and clean up afterwards. The function view makes the basic shot from a menu item; the
 * others wrap a shot by capturing its show and done and calling them from their own, so wrappers
 * can be nested. What show finds out, done needs later, so the two share it through a shared_ptr,
 * and done relies on show having run first. Test files that are missing are gathered in problems.
 */
#include "documents/Shots.h"

#include "core/EnginePlayer.h"
#include "core/GlobalStuff.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "documents/Documents.h"

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/System.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace zel::shots {

namespace {

// The open views show the current style again.
void styleShown()
{
    // Visits only views that already exist; none is created for the refresh.
    for (const ViewKind& kind : viewKinds())
        if (View* v = kind.existing ? kind.existing() : nullptr) {
            v->StyleFileChanged();
            v->StyleContentsChanged();
        }
}

} // namespace

// Plays until reached holds, then freezes the display thread for the picture. On success it
// returns with that thread suspended and the play not stopped, so both are left to the caller.
// After three attempts without success it returns false, with playing stopped.
bool holdPlayAt(plat::Thread& display, const std::function<void()>& play, const std::function<bool()>& reached,
                const std::function<bool()>& passed)
{
    constexpr double kLongestPlayMicros = 120e6;
    for (int attempt = 0; attempt < 3; ++attempt) {
        play();
        const double end = plat::Microseconds() + kLongestPlayMicros;
        // Handling events here keeps the program running while it waits. The wait also ends when
        // the play stops by itself or after 120 seconds.
        while (!reached() && !passed() && zel::player::isPlaying() == 1 && plat::Microseconds() < end)
            plat::DoEvents(1);
        // A play that has already gone past the wanted place is no use, even if it reached it; it
        // is stopped and started afresh.
        if (reached() && !passed()) {
            display.Suspend();
            return true;
        }
        GlobalStuff::StopPlayingAndWait();
    }
    return false;
}

std::vector<std::string>& problems()
{
    static std::vector<std::string> found;
    return found;
}

// An empty result means the shot is drawn without the file. An unset data folder is only noted on
// the output, while a file missing from a folder that is set counts as a problem.
std::string dataFile(const std::string& relative)
{
    const char* folder = std::getenv("ZEL_SCREENSHOTS_DATA");
    if (!folder || !*folder) {
        std::printf("screenshot note: no ZEL_SCREENSHOTS_DATA, drawn without %s\n", relative.c_str());
        return {};
    }
    const std::string path = std::string(folder) + "/" + relative;
    if (std::filesystem::exists(path)) return path;
    problems().push_back("the test file " + path + " is missing");
    return {};
}

std::string firstBundleFile(const std::string& extension)
{
    if (!GlobalStuff::fStartFolder) return {};
    std::error_code ec;
    std::vector<std::pair<bool, std::string>> files;
    // An error ends the walk without throwing, and the files found up to then are still used. The
    // extension is compared with its dot and its case.
    for (auto it = std::filesystem::recursive_directory_iterator(GlobalStuff::fStartFolder->AbsolutePath(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::filesystem::path& f = it->path();
        if (f.extension() != extension) continue;
        files.emplace_back(f.filename().string().find("loop") != std::string::npos, f.string());
    }
    // Directory order is unspecified, so sorting makes the choice repeatable. False sorts before
    // true: with "a_loop.mid" and "b.mid" the second is taken, and a loop file only when there is
    // nothing else.
    std::sort(files.begin(), files.end());
    return files.empty() ? std::string() : files.front().second;
}

Shot view(std::string name, std::string menuItem, WindowCode code)
{
    // A plain bool would be copied into each function, and done would never see what show stored.
    auto openedHere = std::make_shared<bool>(false);
    return {std::move(name), code, [menuItem] { return MenuItemNamed(menuItem).Visible(); },
            [menuItem, code, openedHere]() -> plat::Window* {
                *openedHere = existingView(code) == nullptr;
                plat::Application* app = plat::Application::instance();
                if (!app || !app->hasMenuHandler(menuItem)) return nullptr;
                app->handleMenu(menuItem);
                View* shown = existingView(code);
                return shown ? &shown->ViewWindow() : nullptr;
            },
            [openedHere](plat::Window& w) {
                // A view that was open before the shot stays open.
                if (*openedHere) w.Close();
            }};
}

Shot withSong(Shot shot, std::string file)
{
    // Copies are taken first, because the new functions replace these members and would otherwise
    // have nothing of the old ones to call.
    auto show = shot.show;
    auto done = shot.done;
    shot.show = [show, file]() -> plat::Window* {
        const std::string path = dataFile(file);
        if (!path.empty()) {
            // The answer must be in place before OpenMidiFile shows its modal dialog.
            plat::DialogScript::expectOpenFile(path);
            GlobalStuff::OpenMidiFile();
        }
        return show();
    };
    shot.done = [done](plat::Window& w) {
        if (done) done(w);
        GlobalStuff::InitSequence();
    };
    return shot;
}

Shot withBundleSong(Shot shot)
{
    auto show = shot.show;
    auto done = shot.done;
    shot.show = [show]() -> plat::Window* {
        const std::string song = firstBundleFile(".mid");
        // Loading directly needs no scripted dialog and leaves the opened file and the remembered
        // folder as they were. If the load fails, the view is shown all the same.
        if (!song.empty()) GlobalStuff::LoadMidiFile(plat::FolderItem::FromPath(song), GlobalStuff::CurrentSeqId);
        return show();
    };
    shot.done = [done](plat::Window& w) {
        if (done) done(w);
        GlobalStuff::InitSequence();
    };
    return shot;
}

Shot withStyle(Shot shot, std::string file, bool liveSlot)
{
    auto show = shot.show;
    auto done = shot.done;
    auto saved = std::make_shared<int32_t>(0);
    shot.show = [show, file, liveSlot, saved]() -> plat::Window* {
        *saved = GlobalStuff::CurrentStyleId;
        // Unlike the song wrappers, this shows the view before opening the file, which is why
        // styleShown must refresh it afterwards.
        plat::Window* w = show();
        const std::string path = dataFile(file);
        if (!path.empty()) {
            plat::DialogScript::expectOpenFile(path);
            if (liveSlot)
                GlobalStuff::OpenStyle();
            else
                GlobalStuff::OpenStyleFile();
            styleShown();
        }
        return w;
    };
    shot.done = [done, saved](plat::Window& w) {
        if (done) done(w);
        GlobalStuff::InitStyle();
        // Restored after InitStyle, so that the earlier style is current when the views are
        // refreshed.
        GlobalStuff::CurrentStyleId = *saved;
        styleShown();
    };
    return shot;
}

Shot overView(std::string name, Shot viewShot, std::function<plat::Window*(plat::Window& view)> open)
{
    auto view = std::make_shared<plat::Window*>(nullptr);
    auto showView = viewShot.show;
    auto doneView = viewShot.done;
    return {std::move(name), WindowCode::None, viewShot.offered,
            [showView, view, open]() -> plat::Window* {
                *view = showView();
                return *view ? open(**view) : nullptr;
            },
            [doneView, view](plat::Window& dialog) {
                // The dialog closes before the view beneath it. The wrapped done gets the
                // remembered view, not the dialog it would otherwise close by mistake.
                dialog.Close();
                if (*view && doneView) doneView(**view);
                *view = nullptr;
            }};
}

} // namespace zel::shots
