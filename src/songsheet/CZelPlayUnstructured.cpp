/*
 * Polls the engine's live actions while it plays and, on a reported refresh with Auto Start on,
 * updates the song player's dashboard; after the play it resets the button and labels if that
 * window is current.
 */
#include "songsheet/CZelPlayUnstructured.h"
#include "core/ViewRegistry.h"
#include "songsheet/CZelPlay.h"

#include "core/EnginePlayer.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "platform/Application.h"
#include "songsheet/Zel.h"

CZelPlayUnstructured::~CZelPlayUnstructured()
{
    // Stopped here, while this class's Event_Run still exists for the running thread.
    Kill();
}

void CZelPlayUnstructured::Event_Run()
{
    while (zel::player::isPlaying() == 1) {
        int32_t beat = 0, refresh = 0, resume = 0, note = 0, released = 0;
        LiveGetActions(&beat, &refresh, &resume, &note, &released);
        if (refresh == 1 && zel::isCurrentWindow(zel::WindowCode::SongSheet)) {
            if (Zel* w = Zel::existing(); w && w->chkAutoStart.Value()) w->SetDashboard();
        }
        plat::DoEvents(CZelPlay::kFollowMs);
    }
    if (zel::isCurrentWindow(zel::WindowCode::SongSheet)) {
        if (Zel* w = Zel::existing()) {
            w->btnPlay.Caption("Play");
            w->lblChord.Text("");
            w->lblPart.Text("");
        }
    }
}
