#pragma once

#include "platform/Window.h"

namespace plat {

// The accessor of a window class that has one instance: the first use makes the window (and opens it, which
// shows it unless it was made invisible); a use after the window has closed makes a new one, and the closed
// one is deleted from the event loop once the handlers running now have returned.
//
//     Sequencer& sequencer() { return plat::ImplicitInstance<Sequencer>(); }
template <class W> W& ImplicitInstance()
{
    static W* current = nullptr;
    if (current && current->isClosed()) {
        current->deleteLater();
        current = nullptr;
    }
    if (!current) {
        current = new W();
        current->open();
    }
    return *current;
}

} // namespace plat
