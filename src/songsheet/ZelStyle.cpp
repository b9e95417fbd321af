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
            // The song file stores the style: another style is a change of the song.
            if (chosen != songStyleName) bSongIsDirty = true;
            songStyleName = chosen;
            lblStyle.Text(GlobalStuff::CleanFileName(songStyleName));
            int32_t styleId = -2;
            GlobalStuff::LoadStyle(file, styleId, -1, -1, file->AbsolutePath());
            if (styleId >= 0) GlobalStuff::CurrentStyleId = styleId;
            txtTempo.Text(std::to_string(SmfGetTempo(GlobalStuff::CurrentStyleId + 100)));
        }
    });
    if (PopType.ListIndex() == 1)
        txtSong.SetFocus();
    else
        SetFocus();
}
