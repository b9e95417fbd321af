// The Style button: the song's style file, loaded at once as the current style.

#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "engine/tqseq.h"
#include "platform/Dialogs.h"

#include <optional>

namespace {

std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

} // namespace

void Zel::btnStyle_Action()
{
    zel::guard("Zel.btnStyle", [this] {
        plat::OpenFileDialog dialog;
        dialog.Title = "Select a style file";
        dialog.Filter = {FileTypes::StyleFiles()};
        if (!GlobalStuff::InitialStyleFolder.empty())
            dialog.InitialFolder = plat::FolderItem::FromPath(GlobalStuff::InitialStyleFolder);
        const GlobalStuff::FileRef file = dialog.ShowModal();
        if (GlobalStuff::FileExists(file)) {
            if (const auto parent = file->Parent())
                GlobalStuff::InitialStyleFolder = GlobalStuff::PathWithSeparator(parent->AbsolutePath());
            const std::string chosen = trimmed(file->AbsolutePath());
            int32_t styleId = -2;
            GlobalStuff::LoadStyle(file, styleId, -1, -1, file->AbsolutePath());
            if (styleId < 0) {
                // A refused style changes nothing of the song. A file that could not be read was told by the
                // load; the engine's refusal is told here.
                const std::string reason = GlobalStuff::TakeEngineMessages();
                GlobalStuff::LogLine(1, "Zel.btnStyle: " + file->AbsolutePath() + " was not loaded" +
                                            (reason.empty() ? std::string() : ": " + reason));
                if (!reason.empty())
                    plat::MsgBox("The style " + file->AbsolutePath() + " cannot be loaded: " + reason +
                                 "\n\nThe song keeps its style.");
                return;
            }
            GlobalStuff::CurrentStyleId = styleId;
            loadedStyleName = chosen;
            // The song file stores the style: another style is a change of the song.
            if (chosen != songStyleName) bSongIsDirty = true;
            songStyleName = chosen;
            lblStyle.Text(GlobalStuff::CleanFileName(songStyleName));
            txtTempo.Text(std::to_string(SmfGetTempo(GlobalStuff::CurrentStyleId + 100)));
        }
    });
    if (PopType.ListIndex() == 1)
        txtSong.SetFocus();
    else
        SetFocus();
}
