#pragma once

#include "platform/Menu.h"

#include <string>

// The one menu bar of the program, shared by every window: File, Edit, Window and Help with their items,
// reached by name. Its command handlers arrive with the application shell.
plat::MenuBar& MenuBar1();
// The item of that name anywhere in the bar; throws zel::NilObjectException when there is none.
plat::MenuItem& MenuItemNamed(const std::string& name);

namespace GlobalStuff {
void SetMenusInit();
void SetMenuMidiFile(bool visible);
void SetMenuPlaylist(bool visible);
void SetMenuStyle(bool visible);
void SetMenuSong(bool visible);
void SetMenuEdit(bool visible);
} // namespace GlobalStuff
