/*
 * Asks whether a changed song, style or song sheet is to be saved before a command goes on. A
 * question whose document is unchanged passes without a dialog. Otherwise ask shows the box and
 * runs the save function passed to it on Yes alone, so its result becomes the answer.
 */
#include "shell/SaveQuestions.h"

#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "songsheet/Zel.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"

#include <functional>
#include <string>

namespace zel::shell {

namespace {

bool ask(const std::string& text, const std::string& title, plat::MsgButtons buttons, const std::function<bool()>& save)
{
    switch (plat::MsgBox(text, buttons, title)) {
    case plat::MsgAnswer::Yes:
        return save();
    case plat::MsgAnswer::No:
        return true;
    // Cancel lands here, and so does an answer that is neither Yes nor No: the command stops.
    default:
        return false;
    }
}

} // namespace

bool askSaveSong()
{
    if (SmfIsDirty(GlobalStuff::CurrentSeqId) != 1) return true;
    return ask("Sequence has been changed, do you want to save it?", "Sequence changed", plat::MsgButtons::YesNoCancel,
               [] { return GlobalStuff::SaveFileAs(1); });
}

bool askSaveStyle(bool withCancel)
{
    // The style's sequence is looked up under its id plus 100.
    if (SmfIsDirty(GlobalStuff::CurrentStyleId + 100) != 1) return true;
    return ask("Style has been changed, do you want to save it?", "Style changed",
               withCancel ? plat::MsgButtons::YesNoCancel : plat::MsgButtons::YesNo,
               [] { return GlobalStuff::SaveFileAs(2); });
}

bool askSaveSongSheet()
{
    Zel& zel = Zel::instance();
    if (!zel.bSongIsDirty) return true;
    return ask("Song has been changed, do you want to save it?", "Song changed", plat::MsgButtons::YesNo,
               [&zel] { return zel.SaveSongFileAs(); });
}

} // namespace zel::shell
