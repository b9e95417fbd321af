// Fuzzes the karaoke window's playlist reader with any file as the playlist: it is refused with exactly one message
// and the list left as it was, or it ends cleanly with at most one row per line that holds text, then the closing
// row, and at most one message.

#include "FuzzSupport.h"
#include "QtFuzzSupport.h"

#include "core/GlobalStuff.h"
#include "karaoke/SeqKaraoke.h"
#include "platform/Dialogs.h"
#include "platform/FolderItem.h"

#include <fstream>
#include <string>

namespace {
constexpr const char* kName = "playlist_fuzz";

std::string playlistData;

int linesWithText(const std::uint8_t* data, std::size_t size)
{
    int lines = 0;
    bool text = false;
    for (std::size_t i = 0; i <= size; ++i) {
        const char c = i < size ? char(data[i]) : '\n';
        if (c == '\n' || c == '\r') { // a line ends at CR, LF or both
            lines += text ? 1 : 0;
            text = false;
        } else if (c != ' ' && c != '\t') {
            text = true;
        }
    }
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    playlistData = fuzz::useScratchHome(kName);
    fuzz::startApplication(true);
    fuzz::startEngine(playlistData);
    GlobalStuff::ProductCode = 3;
    SeqKaraoke::instance();
    fuzz::closeWindowsAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = playlistData + "fuzzed.lst";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    SeqKaraoke& k = SeqKaraoke::instance();
    k.PlayList.DeleteAllRowsNoAction();
    int messages = 0;
    bool loaded = false;
    {
        const plat::DialogRedirect quiet([&messages](const plat::DialogRecord&) { ++messages; });
        loaded = k.LoadPlaylist1(*plat::FolderItem::FromPath(file));
    }
    const int rows = k.PlayList.ListCount();
    if (messages > 1) fuzz::failWith(kName, "more than one message for one playlist");
    if (!loaded) {
        if (messages != 1) fuzz::failWith(kName, "a playlist refused without a message");
        if (rows != 0) fuzz::failWith(kName, "a refused playlist changed the list");
        fuzz::keepLogSmall(playlistData);
        return 0;
    }
    if (rows < 1 || k.PlayList.List(rows - 1) != SeqKaraoke::PlaylistEndRow)
        fuzz::failWith(kName, "the playlist does not end with its closing row");
    const int lines = linesWithText(data, size);
    if (rows - 1 > lines) fuzz::failWith(kName, "more rows than lines with text");
    fuzz::keepLogSmall(playlistData);
    return 0;
}
