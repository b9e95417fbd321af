// The platform's network module (libzplatform_network.so): the only code that uses Qt Network.

#include "platform/PlatformModules.h"
#include "platform/TcpSocket.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace plat::modules {

namespace {

// Turns Qt's TCP sockets, address parsing and interface list into the platform's own interfaces,
// and Qt's error values into TcpSocket codes. The exported function at the end hands out one
// QtNetworkSystem, whose newSocket makes a QtSocket for each caller. A QtSocket either listens for
// one peer or connects out; both ways end in attach, which wires the Qt signals to the caller's
// SocketEvents. Calls return without waiting for the peer, so results arrive later through those
// events, as Qt delivers its signals. Starting a new listen or connection first drops the old one.
int codeOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return TcpSocket::ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError:
        return TcpSocket::LostConnection;
    case QAbstractSocket::HostNotFoundError:
        return TcpSocket::HostNotFound;
    case QAbstractSocket::AddressInUseError:
        return TcpSocket::AddressInUse;
    // A port the process may not bind, such as one below 1024 for an ordinary Linux user, comes
    // out as InvalidPort, just like an address this machine does not have.
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::SocketAddressNotAvailableError:
        return TcpSocket::InvalidPort;
    case QAbstractSocket::SocketTimeoutError:
        return TcpSocket::Timeout;
    case QAbstractSocket::NetworkError:
        return TcpSocket::NetworkError;
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::UnfinishedSocketOperationError:
    case QAbstractSocket::OperationError:
        return TcpSocket::InvalidState;
    default:
        return TcpSocket::OtherError;
    }
}

// The Qt objects live behind this context object: replaced objects are deleted later.
class QtSocket final : public QObject, public SocketBackend
{
  public:
    explicit QtSocket(SocketEvents& events) : events_(events) {}
    ~QtSocket() override { close(); }

    int listen(int port) override
    {
        // Leaves at most one server or socket alive, so events of an earlier connection cannot mix
        // with the new one.
        close();
        auto* server = new QTcpServer(this);
        server->setMaxPendingConnections(1);
        server_ = server;
        QObject::connect(server, &QTcpServer::newConnection, this, [this, server] {
            QTcpSocket* s = server->nextPendingConnection();
            if (!s || socket_) return;
            dropServer(); // one connection: stop listening
            // An accepted socket starts as a child of the server, whose deletion dropServer has
            // just scheduled; without the new parent it would be deleted along with it.
            s->setParent(this);
            attach(s);
            // Raised by hand because an accepted socket is already connected and does not emit its
            // own connected signal. It comes after attach so that the handler can already read,
            // write and ask for the address.
            events_.connected();
        });
        // Port 0 lets the system choose a free port, which localPort then reports.
        if (!server->listen(QHostAddress::Any, quint16(port))) {
            const int code = codeOf(server->serverError());
            dropServer();
            return code;
        }
        return TcpSocket::NoError;
    }

    void connectTo(const std::string& address, int port) override
    {
        close();
        auto* s = new QTcpSocket(this);
        // Wired before connecting, so that no signal of the attempt, failure included, is missed
        // and the read buffer limit already holds.
        attach(s);
        s->connectToHost(QString::fromStdString(address), quint16(port));
    }

    void close() override
    {
        dropSocket();
        dropServer();
    }

    void write(const std::string& bytes) override
    {
        // Qt queues the bytes and sends them later; sendComplete tells when the queue has emptied.
        // Without a socket the call does nothing.
        if (socket_) socket_->write(bytes.data(), qint64(bytes.size()));
    }

    std::string read(std::size_t maxBytes, bool all) override
    {
        if (!socket_) return {};
        // With all set, maxBytes is ignored; otherwise fewer bytes than asked for may come back.
        return (all ? socket_->readAll() : socket_->read(qint64(maxBytes))).toStdString();
    }

    void setReadBufferSize(std::size_t bytes) override
    {
        // Kept here as well, so that a size set before listen or connectTo reaches the socket
        // attach receives later. Zero means no limit to Qt.
        readBufferSize_ = bytes;
        if (socket_) socket_->setReadBufferSize(qint64(bytes));
    }

    std::string lookahead() const override
    {
        if (!socket_) return {};
        // Peeking leaves the bytes in the buffer, so a later read returns them again.
        return socket_->peek(socket_->bytesAvailable()).toStdString();
    }

    std::size_t bytesAvailable() const override { return socket_ ? std::size_t(socket_->bytesAvailable()) : 0; }
    std::size_t bytesToWrite() const override { return socket_ ? std::size_t(socket_->bytesToWrite()) : 0; }

    bool isConnected() const override { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }
    bool isListening() const override { return server_ && server_->isListening(); }

    std::string remoteAddress() const override
    {
        // Empty once the connection is over, even while received bytes can still be read.
        if (!isConnected()) return {};
        QHostAddress address = socket_->peerAddress();
        bool ok = false;
        const quint32 v4 = address.toIPv4Address(&ok); // an IPv4 peer on a dual-stack listener
        // Such a peer shows up as an IPv4-mapped IPv6 address; this gives its plain dotted form. A
        // real IPv6 peer leaves ok false and keeps its own form.
        if (ok) address = QHostAddress(v4);
        return address.toString().toStdString();
    }

    int localPort() const override
    {
        if (server_) return server_->serverPort();
        if (socket_) return socket_->localPort();
        return 0;
    }

  private:
    void dropSocket()
    {
        if (socket_) {
            // Disconnected before the abort, so that dropping a socket raises no event. The abort
            // discards bytes still waiting to be sent; a caller that needs them delivered waits
            // for sendComplete before closing.
            QObject::disconnect(socket_, nullptr, this, nullptr);
            socket_->abort();
            socket_->deleteLater();
            // The deletion happens later, so the QPointer would not clear itself yet; isConnected
            // and read must see no socket from now on.
            socket_ = nullptr;
        }
    }

    void dropServer()
    {
        if (server_) {
            QObject::disconnect(server_, nullptr, this, nullptr);
            server_->close();
            server_->deleteLater();
            server_ = nullptr;
        }
    }

    void attach(QTcpSocket* s)
    {
        socket_ = s;
        s->setReadBufferSize(qint64(readBufferSize_));
        QObject::connect(s, &QTcpSocket::connected, this, [this] { events_.connected(); });
        QObject::connect(s, &QTcpSocket::readyRead, this, [this] { events_.dataAvailable(); });
        QObject::connect(s, &QTcpSocket::bytesWritten, this, [this, s](qint64) {
            // Qt may report one write in several parts: 100 bytes sent as 60 and then 40 leave 40
            // waiting at the first signal and 0 at the second, so sendComplete is raised once.
            if (s->bytesToWrite() == 0) events_.sendComplete();
        });
        QObject::connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError error) {
            if (socket_ != s) return;
            const int code = codeOf(error);
            // The connection is over: the received bytes stay readable until the next listen or connect.
            QObject::disconnect(s, nullptr, this, nullptr);
            // Comes last because the handler may call close, listen or connectTo, which replace
            // socket_.
            events_.failed(code);
        });
    }

    // Held by reference, not owned: the receiver must outlive the socket's use of it.
    SocketEvents& events_;
    QPointer<QTcpSocket> socket_;
    QPointer<QTcpServer> server_;
    std::size_t readBufferSize_ = 0;
};

class QtNetworkSystem final : public NetworkSystem
{
  public:
    std::optional<IpAddress> parseIpAddress(const std::string& text) override
    {
        QHostAddress a;
        // Accepts literal addresses only; a host name is not looked up and gives nullopt.
        if (!a.setAddress(QString::fromStdString(text))) return std::nullopt;
        IpAddress out;
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            out.family = IpAddress::Family::IPv4;
            // In host byte order, whereas the IPv6 bytes below are in network order.
            out.ipv4 = a.toIPv4Address();
        } else if (a.protocol() == QAbstractSocket::IPv6Protocol) {
            out.family = IpAddress::Family::IPv6;
            const Q_IPV6ADDR b = a.toIPv6Address();
            for (std::size_t i = 0; i < out.ipv6.size(); ++i)
                out.ipv6[i] = b[int(i)];
        } else {
            return std::nullopt;
        }
        out.loopback = a.isLoopback();
        // Drops a suffix such as "%eth0" from a link-local IPv6 address, so the text names the
        // address alone.
        a.setScopeId(QString());
        out.text = a.toString().toStdString();
        return out;
    }

    std::vector<NetworkInterfaceInfo> interfaces() override
    {
        std::vector<NetworkInterfaceInfo> out;
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            NetworkInterfaceInfo i;
            i.up = bool(iface.flags() & QNetworkInterface::IsUp);
            // Interfaces that are down are listed too, told apart by the up flag. Scope ids stay
            // in these texts, unlike in parseIpAddress, so compare the two with care.
            for (const QNetworkAddressEntry& entry : iface.addressEntries())
                i.addresses.push_back(entry.ip().toString().toStdString());
            out.push_back(std::move(i));
        }
        return out;
    }

    std::unique_ptr<SocketBackend> newSocket(SocketEvents& events) override
    {
        return std::make_unique<QtSocket>(events);
    }
};

} // namespace

} // namespace plat::modules

// C linkage and default visibility let the library's user find this function by its plain name.
extern "C" __attribute__((visibility("default"))) void* zplatNetworkSystem()
{
    static plat::modules::QtNetworkSystem system;
    // The pointer passes through void*, so it is first cast to the interface type; the caller must
    // cast it back to exactly NetworkSystem*. The object is static and must not be deleted.
    return static_cast<plat::modules::NetworkSystem*>(&system);
}
