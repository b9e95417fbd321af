/*
 * Exercises plat::TcpSocket over real loopback connections, with both ends living in the test's
 * own thread. Tests install callbacks that record what happened, start an operation, and then run
 * the event loop through pumpUntil until the recorded state shows the outcome. Pair supplies an
 * already connected server and client where a test needs traffic or a lost connection. Error codes
 * are gathered in vectors, so that a comparison checks how many were reported as well as which
 * ones.
 */
#include "EventPump.h"

#include "platform/Application.h"
#include "platform/TcpSocket.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using plattest::pumpFor;
using plattest::pumpUntil;

namespace {

// A connected pair on the loopback interface: server listened and accepted, client connected.
struct Pair
{
    plat::TcpSocket server;
    plat::TcpSocket client;
    int serverConnected = 0;
    int clientConnected = 0;

    // Port 0 lets the system choose a port, which LocalPort then gives to the client. Accepting
    // and connecting are reported separately to the two ends, so the wait asks for both counters.
    // The handlers capture this, so a Pair must not be copied or moved once opened.
    bool open()
    {
        server.Connected = [this] { ++serverConnected; };
        client.Connected = [this] { ++clientConnected; };
        server.Listen(0);
        if (!server.IsListening()) return false;
        client.Connect("127.0.0.1", server.LocalPort());
        return pumpUntil([this] { return serverConnected == 1 && clientConnected == 1; });
    }
};

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The port is read before close(), because QTcpServer reports 0 once it no longer listens.
    const int port = probe.serverPort();
    probe.close();
    return port;
}

class SocketErrorApp : public plat::Application
{
  public:
    std::vector<std::string> messages;
    bool Event_UnhandledException(const std::string&, const std::string& message) override
    {
        messages.push_back(message);
        return true;
    }
};

} // namespace

TEST(TcpSocket, RoundTripOnLoopback)
{
    Pair pair;
    ASSERT_TRUE(pair.open());
    EXPECT_FALSE(pair.server.IsListening()); // one connection: listening stops
    EXPECT_TRUE(pair.server.IsConnected());
    EXPECT_TRUE(pair.client.IsConnected());
    EXPECT_EQ(pair.server.RemoteAddress(), "127.0.0.1");
    EXPECT_EQ(pair.client.RemoteAddress(), "127.0.0.1");

    std::string received;
    // TCP carries a stream without message borders, so the text may come in several pieces. They
    // are appended until all 14 bytes are in: 2 for "ip", 11 for the address and 1 for the
    // newline.
    pair.server.DataAvailable = [&] { received += pair.server.ReadAll(); };
    int sent = 0;
    pair.client.SendComplete = [&] { ++sent; };
    pair.client.Write("ip192.168.1.5\n");
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 14; }));
    EXPECT_EQ(received, "ip192.168.1.5\n");
    EXPECT_GE(sent, 1);

    // Lookahead leaves the bytes in place, ReadAll takes them; bytes outside 7-bit ASCII pass unchanged.
    std::string back;
    bool peekedFirst = false;
    pair.client.DataAvailable = [&] {
        // Leaves a partial arrival in the buffer. Otherwise ReadAll would take the first piece,
        // fill back and end the wait below too early.
        if (pair.client.BytesAvailable() < 4) return;
        peekedFirst = pair.client.Lookahead() == std::string("st\xe9\n", 4);
        back = pair.client.ReadAll();
    };
    pair.server.Write(std::string("st\xe9\n", 4));
    ASSERT_TRUE(pumpUntil([&] { return !back.empty(); }));
    EXPECT_TRUE(peekedFirst);
    EXPECT_EQ(back, std::string("st\xe9\n", 4));
    EXPECT_EQ(pair.client.BytesAvailable(), 0u);
    EXPECT_EQ(pair.client.LastErrorCode(), plat::TcpSocket::NoError);
}

TEST(TcpSocket, TheOtherSideClosingIsALostConnection)
{
    Pair pair;
    ASSERT_TRUE(pair.open());
    std::vector<int> errors;
    pair.server.Error = [&](int code) { errors.push_back(code); };
    pair.client.Close();
    ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<int>{plat::TcpSocket::LostConnection}));
    EXPECT_EQ(pair.server.LastErrorCode(), plat::TcpSocket::LostConnection);
    EXPECT_FALSE(pair.server.IsConnected());
    EXPECT_EQ(pair.server.RemoteAddress(), "");
}

TEST(TcpSocket, ListeningAgainFromTheErrorHandlerAcceptsANewConnection)
{
    Pair pair;
    ASSERT_TRUE(pair.open());
    const int port = pair.server.LocalPort();
    // Listening stopped when the first client was accepted, so the wait for IsListening below can
    // end only through this handler. It closes the lost connection first and then reuses the same
    // port.
    pair.server.Error = [&](int) {
        pair.server.Close();
        pair.server.Listen(port);
    };
    pair.client.Close();
    ASSERT_TRUE(pumpUntil([&] { return pair.server.IsListening(); }));
    plat::TcpSocket second;
    bool connected = false;
    second.Connected = [&] { connected = true; };
    second.Connect("127.0.0.1", port);
    // The count reaches 2 with one connection from open() and one from second, so the Connected
    // handler has outlived Close and the new Listen.
    ASSERT_TRUE(pumpUntil([&] { return connected && pair.serverConnected == 2; }));
    EXPECT_TRUE(pair.server.IsConnected());
}

TEST(TcpSocket, ConnectingToAClosedPortIsRefused)
{
    plat::TcpSocket client;
    std::vector<int> errors;
    bool connected = false;
    client.Error = [&](int code) { errors.push_back(code); };
    client.Connected = [&] { connected = true; };
    client.Connect("127.0.0.1", freePort());
    ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<int>{plat::TcpSocket::ConnectionRefused}));
    EXPECT_FALSE(connected);
    EXPECT_FALSE(client.IsConnected());
}

TEST(TcpSocket, AnAddressThatIsNoAddressFails)
{
    // An address line with the rest of a read in it, none, one with a space or a tab: no host is looked up.
    for (const std::string address : {"192.168.1.5\nbt05", "", "phone .local", "192.168.1.5\t"}) {
        // A fresh socket and error list for each address keep one case's error from ending the
        // next one's wait.
        plat::TcpSocket client;
        std::vector<int> errors;
        client.Error = [&](int code) { errors.push_back(code); };
        client.Connect(address, 4794);
        EXPECT_TRUE(errors.empty()) << "reported from the event loop";
        ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); })) << address;
        EXPECT_EQ(errors, std::vector<int>{plat::TcpSocket::HostNotFound}) << address;
        EXPECT_FALSE(client.IsConnected());
    }
}

TEST(TcpSocket, ListeningOnAPortInUseReportsTheErrorFromTheEventLoop)
{
    // The holder listens until the test ends, so its port stays taken while the socket tries it.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    plat::TcpSocket server;
    std::vector<int> errors;
    server.Error = [&](int code) { errors.push_back(code); };
    server.Listen(holder.serverPort());
    EXPECT_TRUE(errors.empty()); // not from inside Listen
    EXPECT_FALSE(server.IsListening());
    ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<int>{plat::TcpSocket::AddressInUse}));
}

TEST(TcpSocket, BadPortsAndWritesWithoutAConnectionAreErrors)
{
    plat::TcpSocket socket;
    std::vector<int> errors;
    socket.Error = [&](int code) { errors.push_back(code); };
    // This error is checked with no pumping in between: Write reports it before returning, whereas
    // Connect and Listen report theirs through the event loop.
    socket.Write("lost\n");
    EXPECT_EQ(errors, (std::vector<int>{plat::TcpSocket::InvalidState}));
    // Port 0 is accepted by Listen as "choose one" but is no target for Connect, and 70000 lies
    // above the highest port, 65535. With the failed Write that makes the three errors awaited.
    socket.Connect("127.0.0.1", 0);
    socket.Listen(70000);
    ASSERT_TRUE(pumpUntil([&] { return errors.size() == 3; }));
    EXPECT_EQ(errors[1], plat::TcpSocket::InvalidPort);
    EXPECT_EQ(errors[2], plat::TcpSocket::InvalidPort);
    EXPECT_EQ(socket.ReadAll(), "");
    EXPECT_EQ(socket.Lookahead(), "");
}

TEST(TcpSocket, AnExceptionInAHandlerReachesUnhandledException)
{
    // Created before the pair, so it is destroyed after it and is there for as long as the sockets
    // can run handlers.
    SocketErrorApp app;
    Pair pair;
    ASSERT_TRUE(pair.open());
    pair.server.DataAvailable = [] { throw std::runtime_error("bad line"); };
    pair.client.Write("bt05\n");
    ASSERT_TRUE(pumpUntil([&] { return !app.messages.empty(); }));
    EXPECT_EQ(app.messages, (std::vector<std::string>{"bad line"}));
    // The exception costs neither the pump loop nor the connection: pumpUntil returned normally
    // and the server is still connected.
    EXPECT_TRUE(pair.server.IsConnected());
}

TEST(TcpSocket, CloseEndsListeningWithoutEvents)
{
    plat::TcpSocket server;
    int events = 0;
    server.Error = [&](int) { ++events; };
    server.Connected = [&] { ++events; };
    server.Listen(0);
    ASSERT_TRUE(server.IsListening());
    const int port = server.LocalPort();
    server.Close();
    EXPECT_FALSE(server.IsListening());
    plat::TcpSocket client;
    bool refused = false;
    // A refusal proves that Close really gave up the port, beyond what IsListening says.
    client.Error = [&](int code) { refused = code == plat::TcpSocket::ConnectionRefused; };
    client.Connect("127.0.0.1", port);
    ASSERT_TRUE(pumpUntil([&] { return refused; }));
    // Pumps a little longer, so that an event still queued for the closed server would be counted
    // before the check for zero.
    pumpFor(10);
    EXPECT_EQ(events, 0);
}

TEST(TcpSocket, TheLoopbackInterfaceIsListed)
{
    const auto addresses = plat::TcpSocket::LocalIPv4Addresses();
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());
}
