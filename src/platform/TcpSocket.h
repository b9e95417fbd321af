#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// A TCP connection. It either connects to Address:Port, or listens on Port and becomes the connection
// that it accepts (one connection; it stops listening then). Events are delivered from the event loop on
// the UI thread; an exception escaping a handler reaches Application::Event_UnhandledException.
class TcpSocket
{
  public:
    // Codes passed to Error and kept in LastErrorCode.
    enum ErrorCode : int {
        NoError = 0,
        ConnectionRefused = 1,
        LostConnection = 2, // the other side closed the connection
        HostNotFound = 3,
        AddressInUse = 4,
        InvalidState = 5, // e.g. a write without a connection
        InvalidPort = 6,
        Timeout = 7,
        NetworkError = 8,
        OtherError = 9,
    };

    TcpSocket();
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    int Port = 0;        // the port to listen on or to connect to (0 to listen on any free port)
    std::string Address; // the address or host name to connect to

    // Closes what is open, then listens on Port on every interface.
    void Listen();
    void Listen(int port);
    // Closes what is open, then connects to Address:Port; Connected or Error follows.
    void Connect();
    void Connect(const std::string& address, int port);
    // Closes the connection, or stops listening. No event follows.
    void Close();

    // Queues bytes for sending; without a connection Error(InvalidState) follows.
    void Write(const std::string& bytes);
    // Everything received so far, taken out of the buffer / left in it.
    std::string ReadAll();
    // At most maxBytes of what was received, taken out of the buffer.
    std::string Read(std::size_t maxBytes);
    // The most received bytes the socket holds unread (0: no limit, the default). Past it the socket stops
    // taking bytes from the system until some are read, so that the other side's sending waits.
    void ReadBufferSize(std::size_t bytes);
    std::string Lookahead() const;
    std::size_t BytesAvailable() const;
    // Bytes written but not yet handed to the system (the other side reading slowly or not at all).
    std::size_t BytesToWrite() const;

    bool IsConnected() const;
    bool IsListening() const;
    // The other side's address, empty without a connection.
    std::string RemoteAddress() const;
    // The local port of the connection or of the listener (useful after listening on port 0).
    int LocalPort() const;
    int LastErrorCode() const;

    std::function<void()> Connected;     // connected, or a connection accepted
    std::function<void()> DataAvailable; // bytes arrived
    std::function<void(int)> Error;      // an ErrorCode; the connection is closed afterwards
    std::function<void()> SendComplete;  // every written byte has gone out

    // The IPv4 address of every network interface that is up, in the system's order.
    static std::vector<std::string> LocalIPv4Addresses();

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace plat
