#include "app/Views.h"

// The program's windows, one line each: the function of the window's folder that registers its kind (declared
// here, so that the line is all a new window adds). Their order does not matter: the registry keeps the kinds by
// window code.
#define ZEL_PROGRAM_WINDOWS(X)                                                                                         \
    X(registerSequencerView)                                                                                           \
    X(registerStyleEditorView)                                                                                         \
    X(registerMultiVoiceView)                                                                                          \
    X(registerLiveView)                                                                                                \
    X(registerEventListView)                                                                                           \
    X(registerPianoRollView)                                                                                           \
    X(registerStaffView)                                                                                               \
    X(registerArrangerView)                                                                                            \
    X(registerKaraokeView)                                                                                             \
    X(registerLoopView)                                                                                                \
    X(registerSongSheetView)

namespace zel {

#define ZEL_DECLARE_WINDOW(registerWindow) void registerWindow();
ZEL_PROGRAM_WINDOWS(ZEL_DECLARE_WINDOW)
#undef ZEL_DECLARE_WINDOW

void registerViews()
{
#define ZEL_REGISTER_WINDOW(registerWindow) registerWindow();
    ZEL_PROGRAM_WINDOWS(ZEL_REGISTER_WINDOW)
#undef ZEL_REGISTER_WINDOW
}

} // namespace zel
