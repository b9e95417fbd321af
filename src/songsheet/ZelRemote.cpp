// The song player's remote-control pages: the form that the remote app shows and the lines it sends.

#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "platform/System.h"
#include "playback/Playback.h"
#include "remote/Ghost.h"

#include <any>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// One line to the remote app.
void send(const std::string& line)
{
    // The newline ends one message, so callers pass their text without one and must not put a
    // newline inside it.
    Ghost::instance().TCPSend.Write(line + "\n");
}

// The help travels as a single message. Its breaks are therefore written as <newline>, since a
// real newline character would end the message early. It begins with st-100, the prefix that
// RemoteMessage also uses to blank it again.
const char* const helpText =
    "st-100Press the Help button again to remove this text.<newline>"
    "Play / Stop: Start playing the current song or stop if already playing.<newline>"
    "Show Songlist: List the folders and songfiles on the diskdrive of your desktop computer.<newline>"
    "Show Stylelist: List the folders and stylefiles on the diskdrive of your desktop computer.<newline>"
    "Tempo Up: Increase the tempo of the current song with 10.<newline>"
    "Tempo Down: Decrease the tempo of the current song with 10.<newline>"
    "Transp. Up: Make all the chords 1 semitone higher.<newline>"
    "Transp. Down: Make all the chords 1 semitone lower.<newline>"
    "Song- and stylelist items:<newline>"
    "<<foldername>> Is the current folder.<newline>"
    "<<foldername Is a parent of the current folder, touch it to make it the current folder.<newline>"
    "foldername>> Is a folder inside the current folder, touch it to make it the current folder.<newline>"
    "songname.sng Is a song that will start playing when you touch it (including the songs below it).<newline>"
    "stylename.sty Is a style that will be loaded and played with the current song if you touch it.<newline>";

// The longest a touched row waits for the play button to leave "Stop" after the stop.
constexpr double kStopWaitMicros = 3'000'000.0;

// One mark at any position is enough: "<<Songs>>", "<<Songs" and "Songs>>" all count as folders,
// while "song.sng" does not.
bool hasFolderMark(const std::string& text)
{
    return text.find("<<") != std::string::npos || text.find(">>") != std::string::npos;
}

// Strips blanks at both ends, but not tabs. For "  ab " first is 2 and last is 3, so 3 - 2 + 1 = 2
// characters remain. A text of blanks alone gives an empty string.
std::string trimmedText(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Gives an empty string for a row outside the list, so callers may pass ListIndex() when nothing
// is selected. The pointer form of any_cast returns null for a tag that holds no string, where the
// other form would throw.
std::string rowTag(const CListBox& list, int row)
{
    if (row < 0 || row >= list.ListCount()) return "";
    const std::any tag = list.RowTag(row);
    if (const auto* s = std::any_cast<std::string>(&tag)) return *s;
    return "";
}

} // namespace

void Zel::RemoteShowForm()
{
    // The order must match the branches bt00 to bt07 of RemoteMessage: a caption moved here
    // without its branch would start another action.
    static const std::array<const char*, 8> captions{"Play / Stop", "Show Songlist", "Show Stylelist", "Tempo Up",
                                                     "Tempo Down",  "Transp. Up",    "Transp. Down",   "Help"};
    send("fc0000");
    for (std::size_t i = 0; i < captions.size(); ++i) {
        // One leading zero gives two digits as long as the index stays below 10: 7 becomes "07",
        // but a ninth and tenth caption could grow to index 9 at most.
        const std::string number = "0" + std::to_string(i);
        send("st" + number + "00" + captions[i]);
        send("ss" + number + "01");
    }
    send("st-100");
    send("ss-101");
    send("ss-2-1");
    send("cl0000");
    send("ss-301");
}

// Reads the number after the two-letter prefix: "li12" gives 12, while "li" and "lix" give 0. A
// number too large for 32 bits gives -1, which RemoteTouchRow refuses.
int32_t Zel::RemoteRowNumber(const std::string& line)
{
    if (line.size() <= 2) return 0;
    const char* digits = line.c_str() + 2;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good number look too large.
    errno = 0;
    const long row = std::strtol(digits, &end, 10);
    if (end == digits) return 0;
    // Where long has 64 bits, a value such as 3000000000 parses without ERANGE, so the 32-bit
    // limits are tested as well, before the cast.
    if (errno == ERANGE || row > INT32_MAX || row < INT32_MIN) return -1;
    return int32_t(row);
}

// Chooses by the first four characters, or by "li" for a touched row. A shorter line is no
// problem, as substr from 0 returns what there is, and a line that matches no branch is ignored.
void Zel::RemoteMessage(const std::string& line)
{
    const std::string button = line.substr(0, 4);
    if (button == "bt00") {
        btnPlay.Push();
    } else if (button == "bt01") {
        RemoteShowSonglist();
    } else if (button == "bt02") {
        RemoteShowStyleList();
    } else if (button == "bt03") {
        SetTempo(10);
    } else if (button == "bt04") {
        SetTempo(-10);
    } else if (button == "bt05") {
        btnTransposeUp.Push();
    } else if (button == "bt06") {
        btnTransposeDown.Push();
    } else if (button == "bt07") {
        // The same button shows and removes the help, and bRemoteHelp remembers which of the two
        // comes next.
        if (bRemoteHelp) {
            send("st-100    ");
            bRemoteHelp = false;
        } else {
            bRemoteHelp = true;
            send(helpText);
        }
    } else if (line.substr(0, 2) == "li") {
        RemoteTouchRow(RemoteRowNumber(line));
    }
}

void Zel::RemoteStopForNewChoice()
{
    bPlayList = false;
    GlobalStuff::StopPlayingAndWait();
    const double deadline = plat::Microseconds() + kStopWaitMicros;
    // Events are served between the looks at the caption, so the code that changes it gets a
    // chance to run. The deadline keeps a caption that stays "Stop" from blocking the remote.
    while (btnPlay.Caption() == "Stop" && plat::Microseconds() < deadline)
        plat::DoEvents(10);
    if (btnPlay.Caption() == "Stop") {
        GlobalStuff::LogLine(1, "Zel.RemoteMessage: the song did not stop; the remote choice stops it");
        StopFollower();
        // The caption has to be right here, because RemoteTouchRow reads "Stop" after its own Push
        // as the sign that the song started.
        btnPlay.Caption("Play");
    }
    // This stop is the program's own: the start that follows is no second click within 500 ms.
    GlobalStuff::StopPlayingAndWaitTime = 0;
}

// The effect of a touch depends on the page shown last, kept in RemoteList: a folder row lists
// that page again, a song row starts list play, and a style row changes the style and plays.
void Zel::RemoteTouchRow(int32_t row)
{
    if (row < 0 || row >= ListFiles.ListCount()) return;
    ListFiles.ListIndex(row);
    const std::string text = ListFiles.List(row);
    if (hasFolderMark(text)) {
        if (RemoteList == 1)
            RemoteShowSonglist();
        else
            RemoteShowStyleList();
        // Showing the page has filled the list again, so the old row number may now name something
        // else. The selection is read afresh.
        send("st-100Selected folder: " + rowTag(ListFiles, ListFiles.ListIndex()));
    } else if (RemoteList == 1) {
        if (!IsSongListFile(row)) {
            GlobalStuff::LogLine(1, "Zel.RemoteMessage: row " + std::to_string(row) + " names no song file");
            return;
        }
        RemoteStopForNewChoice();
        // The row above only marks where the list play starts: selecting it moves no folder.
        ListFiles.SetListIndexNoAction(row - 1);
        // Set after RemoteStopForNewChoice, which clears the flag. The selection stands one row
        // above the touched one, so for row 5 GetNextOnList starts from 4.
        bPlayList = true;
        GetNextOnList();
        if (!bPlayList) return; // the touched row names no song
        btnPlay.Push();
        // Play clears the list flag on its way in; the touched song and the songs below it play as a list.
        bPlayList = btnPlay.Caption() == "Stop";
    } else if (RemoteList == 2) {
        RemoteStopForNewChoice();
        // The tag goes in front of the trimmed row text to form the style's name: tag "a/" and
        // text " b.sty" give "a/b.sty".
        const std::string chosen = rowTag(ListFiles, row) + trimmedText(text);
        // The song file stores the style: another style is a change of the song.
        if (chosen != songStyleName) bSongIsDirty = true;
        songStyleName = chosen;
        lblStyle.Text(GlobalStuff::CleanFileName(songStyleName));
        GlobalStuff::bUseTempoOfStyleInSong = true;
        btnPlay.Push();
    }
}

void Zel::RemoteShowPage(int32_t page)
{
    RemoteList = page;
    // The loop below uses the window title to show its progress, so the title is kept here and put
    // back at the end.
    saveTitle = Title();
    send(page == 1 ? "ss0102" : "ss0101");
    send(page == 1 ? "ss0201" : "ss0202");
    send("cl0000");
    send("st-100Searching files...");
    if (page != 1) plat::DoEvents();
    DisplayListFiles();
    for (int i = 0; i < ListFiles.ListCount(); ++i) {
        Title("Sending filenames to remote: " + std::to_string(i));
        plat::DoEvents();
        // Serving events can run code that shortens the list, so the count is checked again before
        // row i is read.
        if (i >= ListFiles.ListCount()) break;
        send("al0000" + ListFiles.List(i));
    }
    const int selected = ListFiles.ListIndex();
    if (selected < 0) {
        // No listing: the page's folder names no folder.
        send("st-100Selected folder: " +
             (page == 1 ? GlobalStuff::InitialMidiFolder : GlobalStuff::InitialStyleFolder));
    } else if (hasFolderMark(ListFiles.List(selected))) {
        send("st-100Selected folder: " + rowTag(ListFiles, selected));
    } else {
        send("st-100Selected file: " + trimmedText(ListFiles.List(selected)));
    }
    if (page == 1) send("ss0601");
    Title(saveTitle);
}

void Zel::RemoteShowSonglist()
{
    RemoteShowPage(1);
}

void Zel::RemoteShowStyleList()
{
    RemoteShowPage(2);
}
