// Fuzzes what the remote link does with received bytes. Every input is cut into lines over reads of the sizes it
// chooses, each line made fit for the log, read as a peer address and as a song player message's row number;
// lines stay within their limit and hold no line end, log texts are printable and bounded.
// An input whose first byte has its high bit set also goes through the link itself: the link window takes the
// bytes in those reads and hands each line to the song player's remote handling, as lines from the app are.
// The song player window is made offscreen once, its song and style pages list a scratch folder, the play button
// plays nothing, and the link's answers go to a listener of this process. No line leaves a dialog on the
// desktop, and every line is handled.
// First byte: bits 0-5 the size of the reads less one (1..64 bytes), bit 6 direct touch, bit 7 through the link.

#include "FuzzSupport.h"
#include "QtFuzzSupport.h"

#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "engine/tqseq.h"
#include "remote/Ghost.h"
#include "remote/RemoteAddress.h"
#include "remote/RemoteLineSplitter.h"
#include "remote/RemoteLogText.h"
#include "songsheet/Zel.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
constexpr const char* kName = "remote_fuzz";
using zel::remote::RemoteLineSplitter;

std::string dataFolder, songFolder;

// The song and style pages' folder: the bundle's songs and a few of its styles when the bundle is found beside
// the target, a file of each kind that is none, and a folder.
void makeSongFolder(const std::string& home)
{
    songFolder = home + "/Songs/";
    QDir().mkpath(QString::fromStdString(songFolder + "Sub"));
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& bundle : {here + "/../../Zelmora v3.1.app/Contents", here + "/../Zelmora v3.1.app/Contents"}) {
        const QDir songs(bundle + "/Songs"), styles(bundle + "/Styles");
        if (!songs.exists()) continue;
        for (const QString& f : songs.entryList({"*.sng"}, QDir::Files))
            QFile::copy(songs.filePath(f), QString::fromStdString(songFolder) + f);
        const QStringList someStyles = styles.entryList({"*.sty"}, QDir::Files, QDir::Name).mid(0, 3);
        for (const QString& f : someStyles)
            QFile::copy(styles.filePath(f), QString::fromStdString(songFolder) + f);
        break;
    }
    for (const char* name : {"none.sng", "none.sty"}) {
        QFile f(QString::fromStdString(songFolder + name));
        if (f.open(QIODevice::WriteOnly)) f.write("x");
    }
}

// The app's side of the connection back: takes the link's answers and throws them away.
QTcpServer& answers()
{
    static QTcpServer server;
    return server;
}

void connectAnswers()
{
    Ghost& g = Ghost::instance();
    if (!g.TCPSend.IsConnected()) g.TCPSend.Connect("127.0.0.1", answers().serverPort());
}

void startLink()
{
    QTcpServer& server = answers();
    if (!server.listen(QHostAddress::LocalHost, 0)) fuzz::failWith(kName, "no local listener for the link's answers");
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket* s = server.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
    });
    GlobalStuff::ProductCode = 4;
    GlobalStuff::CurrentWindow = zel::codeOf(zel::WindowCode::SongSheet);
    // The pushes that would start a song or a style: the remote choices are handled, nothing plays.
    Zel::instance().btnPlay.Action = [] {};
    // Never shown: nothing is painted while the lines are handled.
    Zel::instance().Hide();
    Ghost& g = Ghost::instance();
    g.TCPReceive.Port = 0; // a dropped app would have the link listen again: never on the program's port
    connectAnswers();
    for (int i = 0; i < 10000 && !g.TCPSend.IsConnected(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!g.TCPSend.IsConnected()) fuzz::failWith(kName, "the link does not connect back");
}

void throughTheLink(std::string_view bytes, std::size_t chunk, bool directTouch)
{
    Ghost& g = Ghost::instance();
    Zel& z = Zel::instance();
    GlobalStuff::bDirectTouch = directTouch;
    GlobalStuff::InitialMidiFolder = songFolder;
    GlobalStuff::InitialStyleFolder = songFolder;
    z.bRemoteHelp = false;
    // Each input starts without a song and without a page: what an earlier input chose would make every later
    // one lay out its song or list its folder again.
    z.txtSong.Text("");
    z.ListFiles.DeleteAllRowsNoAction();
    z.RemoteList = 0;
    plat::DialogScript::reset();
    connectAnswers();
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        g.TakeAppBytes(std::string(bytes.substr(at, chunk)));
        for (int turns = 0; g.WaitingLines() > 0; ++turns) {
            if (turns > 100000) fuzz::failWith(kName, "lines wait for ever");
            QCoreApplication::processEvents();
        }
    }
    QCoreApplication::processEvents();
    const auto raised = plat::DialogScript::unexpected();
    if (!raised.empty())
        fuzz::failWith(kName, "a line from the app raised a dialog on the desktop: " + raised.front().title + ": " +
                                  raised.front().text);
    fuzz::keepLogSmall(dataFolder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dataFolder = fuzz::useScratchHome(kName);
    fuzz::startApplication(true);
    makeSongFolder(qEnvironmentVariable("HOME").toStdString() + "/Documents");
    fuzz::startEngine(dataFolder);
    SmfInit(0);
    SmfInit(95);
    startLink();
    fuzz::closeWindowsAtExit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::size_t chunk = std::size_t(data[0] & 0x3F) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    RemoteLineSplitter splitter;
    std::vector<RemoteLineSplitter::Piece> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        auto got = splitter.Feed(bytes.substr(at, chunk));
        pieces.insert(pieces.end(), got.begin(), got.end());
    }
    std::size_t ends = 0;
    for (char c : bytes)
        ends += c == '\n';
    if (pieces.size() != ends) fuzz::failWith(kName, "lines and line feeds differ in number");
    std::string previous;
    for (const auto& p : pieces) {
        if (p.line.size() > RemoteLineSplitter::MaxLineLength)
            fuzz::failWith(kName, "a line beyond the limit was kept");
        if (p.line.find('\n') != std::string::npos) fuzz::failWith(kName, "a line holds a line feed");
        if (p.dropped > 0 && (!p.line.empty() || p.dropped <= RemoteLineSplitter::MaxLineLength))
            fuzz::failWith(kName, "a dropped line is not reported as such");
        const std::string shown = zel::remote::logText(p.line, 64);
        if (shown.size() > 64 * 4 + 3) fuzz::failWith(kName, "a log text beyond its bound");
        for (unsigned char c : shown)
            if (c < 32 || c > 126) fuzz::failWith(kName, "a log text with an unprintable byte");
        zel::remote::isLocalNetworkAddress(p.line);
        zel::remote::sameAddress(p.line, previous);
        Zel::RemoteRowNumber(p.line);
        previous = p.line;
    }
    zel::remote::logText(bytes);
    splitter.Reset();
    if (!splitter.Feed("x\n").empty() && splitter.Feed("\n").size() != 1)
        fuzz::failWith(kName, "a reset splitter cuts wrongly");
    if (data[0] & 0x80) throughTheLink(bytes, chunk, (data[0] & 0x40) != 0);
    return 0;
}
