#include "remote/Ghost.h"

#include "core/GlobalStuff.h"

Ghost::Ghost() : txt(this, "txt")
{
    Visible(false);
}

void Ghost::RemoteConnectionOpen()
{
    GlobalStuff::LogLine(1, "Ghost.RemoteConnectionOpen: the remote-control link is not available yet");
}
