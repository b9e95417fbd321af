/*
 * Switches the program between its windows and keeps the open views in step with the current song
 * or style. SetWindow stops playback, records the new window code, hands it on, resets the menus
 * and then notifies the window's view; ActivateWindow goes through it only when the window really
 * changes. The two refresh functions walk the table of view kinds and pass a title suffix built
 * from the opened file. The remaining helpers count open windows and adjust window bounds and
 * control heights.
 */
#include "core/Borders.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"

#include "core/EnginePlayer.h"
#include "core/MenuBar1.h"
#include "core/PlayStop.h"
#include "core/ViewRegistry.h"

#include "engine/tqseq.h"
#include "platform/EditField.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/System.h"
#include "platform/Window.h"

namespace zel {

Bounds correctedBounds(Bounds b, int screenWidth, int screenHeight)
{
    if (b.top < 50) b.top = 50;
    if (b.left < 0) b.left = 0;
    if (b.width < 100) b.width = 100;
    if (b.height < 100) b.height = 100;
    // Move first, shrink second. On a screen 800 high, top 700 and height 300 leave only 100, so
    // top becomes 50 and the height stays; height 900 still exceeds the 750 left there and is cut
    // to 750. The screen limit comes after the minimum of 100 and overrides it.
    if (screenHeight - b.top < b.height) b.top = 50;
    if (screenHeight - b.top < b.height) b.height = screenHeight - b.top;
    if (screenWidth - b.left < b.width) b.left = 0;
    if (screenWidth < b.width) b.width = screenWidth;
    return b;
}

} // namespace zel

namespace GlobalStuff {

void SetWindow(int32_t code)
{
    zel::guard("Global.SetWindow", [code] {
        bPlaylistPlaying = false;
        StopPlayingAndWait();
        if (CurrentSeqId == kSongSheetSeq) CurrentSeqId = 0;
        const auto window = static_cast<zel::WindowCode>(code);
        // Mutes set while in the style editor must not outlast it, so leaving it clears all 16
        // channels; selecting it again keeps them.
        if (zel::isCurrentWindow(zel::WindowCode::StyleEditor) && window != zel::WindowCode::StyleEditor)
            for (int32_t channel = 0; channel < 16; ++channel)
                zel::player::setChannelMute(channel, 0);
        // The leading :: on the next call matters: unqualified, the name would find this very
        // function and recurse without end.
        CurrentWindow = code;
        ::SetWindow(code);
        zel::setMenusForWindowCode(window);
        if (window == zel::WindowCode::Live) {
            CurrentSeqId = 0;
            if (zel::player::isPlaying() == 0) zel::player::sendControlData();
        } else if (window == zel::WindowCode::VortelPhone) {
            CurrentSeqId = 0;
        }
        if (const zel::ViewKind* kind = zel::viewKind(window)) {
            // Only kinds marked madeWhenSelected may be created here; for others a missing view is
            // simply not notified.
            zel::View* view = kind->madeWhenSelected ? &kind->instance() : kind->existing();
            if (view) {
                // Set before Selected() runs, so a nested ActivateWindow for this window does not
                // select the view a second time.
                view->SelectedOnce = true;
                view->Selected();
            }
        }
    });
}

void SetWindow(zel::WindowCode code)
{
    SetWindow(zel::codeOf(code));
}

bool ActivateWindow(zel::WindowCode code)
{
    if (zel::isCurrentWindow(code)) {
        zel::setMenusForWindowCode(code);
        zel::View* view = zel::existingView(code);
        // The window can be current without its view having been selected, as when
        // LoadConfiguration assigns CurrentWindow directly; the first activation makes up for
        // that.
        if (view && !view->SelectedOnce) {
            view->SelectedOnce = true;
            view->Selected();
        }
        return false;
    }
    SetWindow(code);
    return true;
}

void DisplaySequencerWindow(plat::Window* window)
{
    zel::guard("Global.DisplaySequencerWindow", [window] {
        const FileRef& file = bEditStyleTrack ? OpenedStyleFile : OpenedMidiFile;
        const std::string suffix = " - " + (file ? file->Name() : std::string("Untitled"));
        for (const zel::ViewKind& kind : zel::viewKinds()) {
            if (!kind.openFlag) continue;
            // Without a window every view whose flag is set; a view is reached through its accessor, which
            // makes it when the flag is set but it is gone.
            zel::View* open = kind.existing();
            // With a window given, the match alone decides and the open flag is not consulted.
            const bool handled = window ? open && &open->ViewWindow() == window : *kind.openFlag;
            if (handled && (window || *kind.openFlag)) kind.instance().Redisplay(suffix);
        }
    });
}

void SongEdited(const plat::Window* from)
{
    zel::guard("Global.SongEdited", [from] {
        const FileRef& file = bEditStyleTrack ? OpenedStyleFile : OpenedMidiFile;
        const std::string suffix = " - " + (file ? file->Name() : std::string("Untitled"));
        for (const zel::ViewKind& kind : zel::viewKinds()) {
            if (!kind.openFlag || !*kind.openFlag) continue;
            zel::View* open = kind.existing();
            // The view where the edit was made is skipped; a null from skips none. Unlike
            // DisplaySequencerWindow, this never creates a view.
            if (open && &open->ViewWindow() != from) open->ShowEditedSong(suffix);
        }
    });
}

void WindowsOpen(int32_t delta)
{
    windowsOpenCount += delta;
    // Opens and closes must balance, because only a count of exactly zero triggers the call.
    if (windowsOpenCount == 0) zel::lastWindowClosed();
}

void CorrectBorders(plat::Window* window)
{
    plat::Window& w = zel::deref(window, "window");
    const zel::Bounds before{w.Left(), w.Top(), w.Width(), w.Height()};
    const zel::Bounds after = zel::correctedBounds(before, plat::MainScreenWidth(), plat::MainScreenHeight());
    // Each property is written only if corrected, so a window that already fits is left untouched.
    if (after.top != before.top) w.Top(after.top);
    if (after.left != before.left) w.Left(after.left);
    if (after.width != before.width) w.Width(after.width);
    if (after.height != before.height) w.Height(after.height);
}

void LinuxSizes(plat::Window* window)
{
    plat::Window& w = zel::deref(window, "window");
    for (int i = 0; i < w.ControlCount(); ++i) {
        plat::Control* c = w.Control(i);
        if (auto* popup = dynamic_cast<plat::PopupMenu*>(c)) {
            // These heights are minimums: a popup of 20 grows to 29, one of 40 stays.
            if (popup->Height() < 29) popup->Height(29);
        } else if (auto* button = dynamic_cast<plat::PushButton*>(c)) {
            if (button->Height() < 26) button->Height(26);
        } else if (auto* field = dynamic_cast<plat::EditField*>(c)) {
            field->TextSize(12);
        }
        w.Show();
    }
}

void PaintWallPaper(plat::Window* window)
{
    (void)window;
}

int32_t GetForegroundWin()
{
    return 0;
}

} // namespace GlobalStuff
