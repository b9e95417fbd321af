/*
 * Holds one shared hand-back function and runs it while a style track is edited, or resets the
 * editing state when none is set.
 */
#include "core/StyleTrackEdit.h"

#include "core/GlobalStuff.h"

namespace zel {

std::function<void()>& styleTrackEditFinish()
{
    static std::function<void()> finish;
    return finish;
}

void finishStyleTrackEdit()
{
    if (!GlobalStuff::bEditStyleTrack) return;
    if (styleTrackEditFinish()) {
        styleTrackEditFinish()();
    } else {
        GlobalStuff::CurrentSeqId = 0;
        GlobalStuff::bEditStyleTrack = false;
    }
}

} // namespace zel
