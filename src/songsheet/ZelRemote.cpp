// The song player's remote-control pages: the form that the remote app shows and the lines it sends.

#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "remote/Ghost.h"

#include <array>

namespace {

// One line to the remote app.
void send(const std::string& line)
{
    Ghost::instance().TCPSend.Write(line + "\n");
}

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

[[noreturn]] void notAvailable(const std::string& what)
{
    GlobalStuff::LogLine(1, "Zel.RemoteMessage: " + what + " is not available yet");
    throw zel::NotAvailableException("Zel.RemoteMessage: " + what + " is not available");
}

} // namespace

void Zel::RemoteShowForm()
{
    static const std::array<const char*, 8> captions{"Play / Stop", "Show Songlist", "Show Stylelist", "Tempo Up",
                                                      "Tempo Down",  "Transp. Up",    "Transp. Down",   "Help"};
    send("fc0000");
    for (std::size_t i = 0; i < captions.size(); ++i) {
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

void Zel::RemoteMessage(const std::string& line)
{
    const std::string button = line.substr(0, 4);
    if (button == "bt00") {
        btnPlay.Push();
    } else if (button == "bt01" || button == "bt02") {
        notAvailable("the song and style lists");
    } else if (button == "bt03" || button == "bt04") {
        notAvailable("the tempo step");
    } else if (button == "bt05" || button == "bt06") {
        notAvailable("transposing the song sheet");
    } else if (button == "bt07") {
        if (bRemoteHelp) {
            send("st-100    ");
            bRemoteHelp = false;
        } else {
            bRemoteHelp = true;
            send(helpText);
        }
    } else if (line.substr(0, 2) == "li") {
        notAvailable("the song and style lists");
    }
}
