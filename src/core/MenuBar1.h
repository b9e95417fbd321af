#pragma once

#include "platform/Menu.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The one menu bar of the program, shared by every window: File, Edit, Window and Help with their items,
// reached by name. The application's command handlers are bound by name (AppCommands.h).
plat::MenuBar& MenuBar1();
// The empty menu bar of the editor windows that edit one style track.
plat::MenuBar& MenuBarEmpty();
// The item of that name anywhere in the bar; throws zel::NilObjectException when there is none.
plat::MenuItem& MenuItemNamed(const std::string& name);

namespace GlobalStuff {
void SetMenusInit();
void SetMenuMidiFile(bool visible);
void SetMenuPlaylist(bool visible);
void SetMenuStyle(bool visible);
void SetMenuSong(bool visible);
void SetMenuEdit(bool visible);
// Shows the Window-menu items of the registered views that the edition (1 to 4) offers and hides the others;
// other codes change nothing.
void ApplyEditionMenus(int32_t productCode);
} // namespace GlobalStuff

namespace zel {
enum class WindowCode : int32_t;
// The File and Edit commands shown while the view of `window` is current: all hidden, then those its kind shows.
void setMenusForWindowCode(WindowCode window);
// Shows the items of those names.
void showMenuItems(std::initializer_list<const char*> names);
// What a sequence view shows while current: the MIDI-file items, the Edit menu's song commands and Undo.
void showSequenceViewMenus();
} // namespace zel
