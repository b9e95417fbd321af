#include "playback/CSequencerPlay.h"

#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "playback/EnginePlayer.h"

void CSequencerPlay::Event_Run()
{
    for (;;) {
        Suspend();
        plat::DoEvents(1);
        if (GlobalStuff::bClosing)
            return;
        GlobalStuff::bSequencerPlaying = true;
        // The views' live display follows here with the playback subsystem; this waits for the end.
        while (zel::player::isPlaying() == 1)
            plat::DoEvents(10);
        GlobalStuff::DisplayMessageIfAny();
        GlobalStuff::bSequencerPlaying = false;
    }
}
