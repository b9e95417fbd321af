/*
 * Gives the live key dialogs their position, their text length check and the write of the finished
 * action to the engine. commitKeyAction checks no lengths itself, so a dialog calls fitsBuffer
 * first.
 */
#include "live_keys/KeyActionCommit.h"

#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "live_view/Live.h"
#include "platform/Dialogs.h"

namespace zel::livekeys {

void centreOnLive(plat::Window& dialog)
{
    const Live& live = Live::instance();
    // Dividing by 2.0 keeps the half until the final conversion: 100 + (801 - 300) / 2.0 = 350.5
    // becomes 350.
    dialog.Left(int(live.Left() + (live.Width() - dialog.Width()) / 2.0));
    dialog.Top(int(live.Top() + (live.Height() - dialog.Height()) / 2.0));
}

bool fitsBuffer(const std::string& text, std::size_t max, const std::string& field)
{
    if (text.size() <= max) return true;
    plat::MsgBox("The " + field + " is too long: it may have at most " + std::to_string(max) + " characters (it has " +
                 std::to_string(text.size()) + ").");
    return false;
}

bool commitKeyAction(const KeyActionValues& v)
{
    Live& live = Live::instance();
    // Fields a dialog leaves unset go out as zero or empty text.
    const int32_t result = LiveSetKeyAction(live.SelectedKey, v.type, v.func, v.voice, v.note, v.chordRoot, v.chordType,
                                            v.chordBass, v.bytesDown.c_str(), v.bytesUp.c_str(), 0, v.autoReturn,
                                            v.label.c_str(), v.description.c_str());
    if (result != 0) {
        GlobalStuff::LogLine(1, "Live key " + std::to_string(live.SelectedKey) + ": the engine refused the action");
        return false;
    }
    live.DisplayKeyLabels();
    return true;
}

} // namespace zel::livekeys
