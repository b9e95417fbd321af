// The karaoke player's pages on the remote-control app: eight buttons, a status line and a list showing the
// playlist or the file browser.
#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "platform/Thread.h"
#include "remote/Ghost.h"

#include <any>
#include <cctype>
#include <string>

namespace {

// Serves the remote app: RemoteMessage takes its text commands, presses the window's own buttons
// or changes a selection, and answers through remoteSend, which all outgoing lines pass.
// RemoteShowForm sets up the page and then shows the playlist. RemoteList remembers which list the
// app shows, 1 for the playlist and 2 for the file browser, and decides what the add/remove button
// and a tapped row act on. bRemoteHelp remembers whether the help text is on the status line.
const char* const kRemoteHelp =
    "st-100Press the Help button again to remove this text.<newline>Show Playlist: List the contents of the playlist "
    "in this device.<newline>Show Filelist: List the folders and files of the filelist in this device.<newline>Play "
    "/ Stop: Start the playlist at the selected file or stop if already playing.<newline>Pause / Resume: Pause while "
    "playing or resume when already paused.<newline>Full Screen: Set the desktop computer to fullscreen, hiding the "
    "playlist and buttons. Set to normal when already in fullscreen.<newline>Add / Remove: With the filelist "
    "showing, add the selected file to the playlist. With the playlist showing, remove the selected file from the "
    "playlist.<newline>Activate Selected: With the filelist showing, if the selected file is a karaoke file then "
    "play it, if it is a picture then show it, if it is a playlist then add its files to the playlist, if it is a "
    "folder then add all the karaoke files inside it to the playlist.";

void remoteYield()
{
    if (!plat::isUiThread()) plat::Thread::YieldToNext();
}

// Gives an empty string when the tag holds no std::string, so a status line can be built from it
// directly.
std::string remoteRowTag(const CListBox& list, int32_t row)
{
    const std::any tag = list.RowTag(row);
    const std::string* text = std::any_cast<std::string>(&tag);
    return text ? *text : std::string();
}

// With nothing selected the index is out of range and the text is empty, which leaves just the
// label on the status line.
std::string remoteRowText(const CListBox& list, int32_t row)
{
    return row >= 0 && row < list.ListCount() ? list.List(row) : std::string();
}

} // namespace

// Keeps bRemoteHelp in step with the status line, so callers that send a new status need not reset
// it. The help text itself is exempt from the reset.
void SeqKaraoke::remoteSend(const std::string& line)
{
    // Any other text on the status line replaces the help: the help button's next press shows it again.
    if (line.rfind("st-100", 0) == 0 && line != kRemoteHelp) bRemoteHelp = false;
    // The newline closes the message; the help text stays on one line by writing its breaks as
    // <newline>.
    Ghost::instance().TCPSend.Write(line + "\n");
}

// The bare "st-100" among these lines also clears bRemoteHelp through remoteSend, so a new form
// starts with the help off.
void SeqKaraoke::RemoteShowForm()
{
    for (const char* line : {"fc0000", "st0000Show Playlist",
                             "ss0001", "st0100Show Filelist",
                             "ss0101", "st0200Play / Stop",
                             "ss0201", "st0300Pause / Resume",
                             "ss0301", "st0400Full Screen",
                             "ss0401", "st0500Add / Remove",
                             "ss0501", "st0600Activate Selected",
                             "ss0600", "st0700Help",
                             "ss0701", "st-100",
                             "ss-101", "ss-2-1",
                             "cl0000", "ss-301"})
        remoteSend(line);
    RemoteShowPlaylist();
    RemoteList = 1;
    if (!bPlayList) {
        bPlayList = true;
        GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    }
}

// Clears the app's list before sending the rows, or they would add to the old ones. The separator
// row is sent too, which keeps the app's row numbers equal to PlayList's.
void SeqKaraoke::RemoteShowPlaylist()
{
    remoteSend("cl0000");
    for (int32_t row = 0; row < PlayList.ListCount(); ++row) {
        remoteSend("al0000" + PlayList.List(row));
        remoteYield();
    }
    remoteSend("st-100Selected song: " + zel::karaoke::trimBlanks(remoteRowText(PlayList, PlayList.ListIndex())));
    remoteSend("ss0600");
    RemoteList = 1;
}

void SeqKaraoke::RemoteShowFilelist()
{
    if (!bPlayList) {
        bPlayList = true;
        GlobalStuff::SetWindow(zel::WindowCode::Karaoke);
    }
    remoteSend("cl0000");
    for (int32_t row = 0; row < ListFiles.ListCount(); ++row) {
        remoteSend("al0000" + ListFiles.List(row));
        remoteYield();
    }
    const int32_t selected = ListFiles.ListIndex();
    // A folder is shown by its tag, a file by its trimmed row text.
    if (isFolderRow(selected))
        remoteSend("st-100Selected folder: " + remoteRowTag(ListFiles, selected));
    else
        remoteSend("st-100Selected file: " + zel::karaoke::trimBlanks(remoteRowText(ListFiles, selected)));
    remoteSend("ss0601");
    RemoteList = 2;
}

void SeqKaraoke::RemoteMessage(const std::string& text)
{
    // substr from 0 accepts text shorter than 4 characters; such a key matches no button.
    const std::string key = text.substr(0, 4);
    if (key == "bt00") {
        RemoteShowPlaylist();
    } else if (key == "bt01") {
        RemoteShowFilelist();
    } else if (key == "bt02") {
        btnPlayList.Push();
    } else if (key == "bt03") {
        btnPause.Push();
    } else if (key == "bt04") {
        btnFullScreen.Push();
    } else if (key == "bt05") {
        // Adding leaves the file browser on the app as it is, while removing changes the list
        // being shown, so that one is sent again.
        if (RemoteList == 2) {
            btnAdd.Push();
        } else {
            btnRemove.Push();
            RemoteShowPlaylist();
        }
    } else if (key == "bt06") {
        ListFilesDoubleClickAction();
    } else if (key == "bt07") {
        if (bRemoteHelp) {
            remoteSend("st-100    ");
            bRemoteHelp = false;
        } else {
            remoteSend(kRemoteHelp);
            // Set after the send, so that the next press takes the other branch and blanks the
            // text.
            bRemoteHelp = true;
        }
    } else if (text.rfind("li", 0) == 0) {
        // The row number: every character after "li" must be a digit.
        const std::string digits = text.substr(2);
        // Nine digits give at most 999999999, which fits an int32_t, so the conversion below
        // cannot overflow. A bare "li" is dropped.
        if (digits.empty() || digits.size() > 9) return;
        for (char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c))) return;
        // "li12" gives row 12. A minus sign has already failed the digit test, so only the upper
        // bound is left to check.
        const int32_t row = int32_t(std::stol(digits));
        if (RemoteList == 2) {
            if (row >= ListFiles.ListCount()) return;
            if (isFolderRow(ListFiles.ListIndex())) remoteSend("st-100Processing files in folder....");
            ListFiles.ListIndex(row);
            // The selection is read back from the list, and the answer reports what is selected
            // now, not the row asked for.
            const int32_t now = ListFiles.ListIndex();
            if (isFolderRow(now)) {
                RemoteShowFilelist();
                remoteSend("st-100Selected folder: " + remoteRowTag(ListFiles, ListFiles.ListIndex()));
            } else {
                remoteSend("st-100Selected file: " + zel::karaoke::trimBlanks(remoteRowText(ListFiles, now)));
            }
        } else if (RemoteList == 1) {
            // A row past the end leaves the selection alone, and the app is still told which song
            // is selected.
            if (row < PlayList.ListCount()) PlayList.SetListIndexNoAction(row);
            remoteSend("st-100Selected song: " +
                       zel::karaoke::trimBlanks(remoteRowText(PlayList, PlayList.ListIndex())));
        }
    }
}
