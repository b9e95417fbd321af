// Engine lifecycle, current view, messages and log.

#include "engine/api/ApiSupport.h"
#include "engine/edit/BarEdits.h"
#include "engine/play/Playback.h"
#include "engine/ports/MidiPorts.h"
#include "engine/style/LiveArranger.h"
#include "engine/style/LiveKeys.h"
#include "engine/style/StyleRegistry.h"
#include "engine/tqseq.h"
#include "engine/tweak/Tweaker.h"
#include "engine/views/BarView.h"
#include "engine/views/EventListView.h"
#include "engine/views/RollView.h"
#include "engine/views/StaffView.h"
#include "engine/vor/VorArrangement.h"

using namespace tq;
using namespace tq::api;

extern "C" {

// Starts and closes the engine and exchanges small pieces of shared state with the program: the
// log and notify callbacks, the window code, the MIDI input block and the message text. Each
// function opens an ApiCall under its own name and then hands over to one of the engine's shared
// objects. ObjectsInit opens the ports; ObjectsClose closes the player and the ports before it
// empties the sequences and the style, arrangement and view state.
TQSEQ_API int32_t StartLog(TqLogCallback callback)
{
    ApiCall call("StartLog");
    setLogCallback(callback);
    return 0;
}

TQSEQ_API int32_t ObjectsInit(int32_t productCode)
{
    ApiCall call("ObjectsInit");
    // An unknown edition is logged but not refused: 5, for example, is still stored and the ports
    // are opened all the same.
    if (productCode < 1 || productCode > 4)
        logLine(kLogError, "ObjectsInit: unknown edition " + std::to_string(productCode));
    engine().edition = productCode;
    startGivingBackFreedMemory();
    ports().openEngine();
    logLine(kLogInfo, "engine ready for edition " + std::to_string(productCode));
    return 0;
}

// Empties the shared objects in place, so references to them stay usable. The window code and the
// MIDI input block go back to 0 and false, while the edition number is not reset here.
TQSEQ_API int32_t ObjectsClose(void)
{
    ApiCall call("ObjectsClose");
    playback().closeEngine(); // the player reads the sequences: it stops first
    ports().closeEngine();
    engine().sequences.clear();
    edit::clipboards().clear();
    style::liveKeys().reset(); // first: no recording is made of the stop below
    style::live().reset();
    vor::arrangement().reset();
    style::registry().clear();
    views::barView().clear();
    views::eventListView().clear();
    views::rollView().clear();
    views::staffView().clear();
    tweak::scheme() = tweak::Scheme{};
    engine().windowCode = 0;
    engine().blockMidiIn = false;
    clearMessages();
    return 0;
}

TQSEQ_API int32_t GiveBackFreedMemory(void)
{
    ApiCall call("GiveBackFreedMemory");
    giveBackFreedMemory();
    return 0;
}

TQSEQ_API int32_t SetWindow(int32_t windowCode)
{
    ApiCall call("SetWindow");
    engine().windowCode = windowCode;
    return 0;
}

TQSEQ_API int32_t GetTqSeqMessage(char* buf)
{
    ApiCall call("GetTqSeqMessage");
    // Tested before takeMessage() runs, so a call without a buffer does not fetch a message it
    // could not deliver.
    if (!call.require(buf, "message buffer")) return 0;
    copyOut(buf, kMessageBuf, takeMessage());
    return 0;
}

TQSEQ_API int32_t SetBlockMidiIn(int32_t block)
{
    ApiCall call("SetBlockMidiIn");
    engine().blockMidiIn = block != 0;
    return 0;
}

TQSEQ_API int32_t SetLiveNotify(TqNotifyCallback callback)
{
    ApiCall call("SetLiveNotify");
    setLiveNotify(callback);
    return 0;
}

TQSEQ_API int32_t SetLogNotify(TqNotifyCallback callback)
{
    ApiCall call("SetLogNotify");
    setLogNotify(callback);
    return 0;
}

TQSEQ_API int32_t SetPlayNotify(TqNotifyCallback callback)
{
    ApiCall call("SetPlayNotify");
    setPlayNotify(callback);
    return 0;
}

} // extern "C"
