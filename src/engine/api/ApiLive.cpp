// The live functions the song player's chord-by-chord mode uses: chords, functions, tempo, position and the
// dashboard of the live arranger. The key actions, presets, lyrics and recordings of the live window come with
// the live subsystem.

#include "engine/api/ApiSupport.h"
#include "engine/style/LiveArranger.h"
#include "engine/tqseq.h"

using namespace tq;
using namespace tq::api;

namespace {

inline constexpr std::size_t kDashboardNameBuf = 20;
inline constexpr std::size_t kVoiceNameBuf = 512;

void put(int32_t* p, int32_t v)
{
    if (p)
        *p = v;
}

} // namespace

extern "C" {

TQSEQ_API int32_t LiveSetChord(int32_t note, int32_t type, int32_t bass)
{
    ApiCall call("LiveSetChord");
    style::live().setChord(note, type, bass);
    return 0;
}

TQSEQ_API int32_t LiveDoFunction(int32_t functionId)
{
    ApiCall call("LiveDoFunction");
    style::live().doFunction(functionId);
    return 0;
}

TQSEQ_API int32_t LiveSetTempo(int32_t bpm)
{
    ApiCall call("LiveSetTempo");
    style::live().setTempo(bpm);
    return 0;
}

TQSEQ_API int32_t LiveGetTempo(void)
{
    ApiCall call("LiveGetTempo");
    return style::live().tempo();
}

TQSEQ_API int32_t LiveGetBarBeat(int32_t* bar, int32_t* beat)
{
    ApiCall call("LiveGetBarBeat");
    int b = 0, t = 0;
    style::live().barBeat(b, t);
    put(bar, b);
    put(beat, t);
    return 0;
}

TQSEQ_API int32_t LiveGetActions(int32_t* beat, int32_t* refresh, int32_t* resume, int32_t* note, int32_t* released)
{
    ApiCall call("LiveGetActions");
    const style::LiveArranger::Actions a = style::live().actions();
    put(beat, a.beat);
    put(refresh, a.refresh);
    put(resume, 0);   // the live arranger never starts a song of its own
    put(note, 0);     // no live-control keyboard is read here
    put(released, 0);
    return 0;
}

TQSEQ_API int32_t LiveGetDashboardInfo(char* partName, char* chordName, int32_t* tempo, int32_t* tempoHighlight,
                                       char* voiceName, int32_t* transposition, int32_t* drumsMuted,
                                       int32_t* drumsVol, int32_t* bassMuted, int32_t* bassVol, int32_t* otherMuted,
                                       int32_t* otherVol, int32_t* accompVol, int32_t* leftMuted, int32_t* leftVol,
                                       int32_t* rightVol, int32_t* lyricsFullSize, int32_t* lyricsPage,
                                       int32_t* unused19, int32_t* paused, int32_t* varVelocity, int32_t* varPitch,
                                       int32_t* varBass)
{
    ApiCall call("LiveGetDashboardInfo");
    style::LiveArranger& live = style::live();
    if (partName)
        copyOut(partName, kDashboardNameBuf, live.partName());
    if (chordName)
        copyOut(chordName, kDashboardNameBuf, live.chordName());
    if (voiceName)
        copyOut(voiceName, kVoiceNameBuf, "");
    put(tempo, live.tempo());
    put(tempoHighlight, 0);
    put(transposition, 0);
    // The live mixer is not part of the live arranger: nothing muted, full volumes.
    put(drumsMuted, 0);
    put(drumsVol, 100);
    put(bassMuted, 0);
    put(bassVol, 100);
    put(otherMuted, 0);
    put(otherVol, 100);
    put(accompVol, 100);
    put(leftMuted, 0);
    put(leftVol, 100);
    put(rightVol, 100);
    put(lyricsFullSize, live.fullSizeRequest());
    put(lyricsPage, 0);
    put(unused19, 0);
    put(paused, 0);
    put(varVelocity, 0);
    put(varPitch, 0);
    put(varBass, 0);
    return 0;
}

} // extern "C"
