#pragma once

#include "core/NoActionControls.h"
#include "core/SingleWindow.h"

#include "platform/Window.h"

// The hidden window that holds the remote-control link; never shown.
class Ghost : public plat::Window, public zel::SingleWindow<Ghost>
{
public:
    Ghost();

    CEditField txt;

    // Starts listening for the remote-control app; the link itself arrives with the remote control.
    void RemoteConnectionOpen();
};
