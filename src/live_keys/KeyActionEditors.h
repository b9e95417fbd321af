#pragma once

namespace zel::livekeys {

// Has the live window's assignment menu open the key-action dialogs (the program does so at its start).
void registerKeyActionEditors();

} // namespace zel::livekeys
