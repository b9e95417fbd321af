#include "platform/TcpSocket.h"

#include "platform/Application.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace plat {

namespace {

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

} // namespace

// The Qt objects live behind a context object: handlers may close or reopen the socket while one of its
// signals is being delivered, so replaced objects are deleted later.
struct TcpSocket::Impl : QObject
{
    TcpSocket* owner = nullptr;
    QPointer<QTcpSocket> socket;
    QPointer<QTcpServer> server;
    int lastError = NoError;
    std::size_t readBufferSize = 0;

    void dropSocket()
    {
        if (socket) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            socket->deleteLater();
            socket = nullptr;
        }
    }

    void dropServer()
    {
        if (server) {
            QObject::disconnect(server, nullptr, this, nullptr);
            server->close();
            server->deleteLater();
            server = nullptr;
        }
    }

    void fireError(int code)
    {
        lastError = code;
        if (owner->Error) {
            auto handler = owner->Error;
            Application::runGuarded([&] { handler(code); });
        }
    }

    // Later, from the event loop: a handler that reopens the socket on an error must not recurse.
    void fireErrorLater(int code)
    {
        lastError = code;
        QTimer::singleShot(0, this, [this, code] { fireError(code); });
    }

    static void fire(const std::function<void()>& event)
    {
        if (event) {
            auto handler = event;
            Application::runGuarded(handler);
        }
    }

    void attach(QTcpSocket* s)
    {
        socket = s;
        s->setReadBufferSize(qint64(readBufferSize));
        QObject::connect(s, &QTcpSocket::connected, this, [this] { fire(owner->Connected); });
        QObject::connect(s, &QTcpSocket::readyRead, this, [this] { fire(owner->DataAvailable); });
        QObject::connect(s, &QTcpSocket::bytesWritten, this, [this, s](qint64) {
            if (s->bytesToWrite() == 0) fire(owner->SendComplete);
        });
        QObject::connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError error) {
            if (socket != s) return;
            const int code = codeOf(error);
            // The connection is over: the received bytes stay readable until the next Listen/Connect.
            QObject::disconnect(s, nullptr, this, nullptr);
            fireError(code);
        });
    }
};

TcpSocket::TcpSocket() : d_(std::make_unique<Impl>())
{
    d_->owner = this;
}

TcpSocket::~TcpSocket()
{
    d_->dropSocket();
    d_->dropServer();
}

void TcpSocket::Listen()
{
    Close();
    d_->lastError = NoError;
    if (Port < 0 || Port > 65535) {
        d_->fireErrorLater(InvalidPort);
        return;
    }
    auto* server = new QTcpServer(d_.get());
    server->setMaxPendingConnections(1);
    d_->server = server;
    QObject::connect(server, &QTcpServer::newConnection, d_.get(), [this, server] {
        QTcpSocket* s = server->nextPendingConnection();
        if (!s || d_->socket) return;
        d_->dropServer(); // one connection: stop listening
        s->setParent(d_.get());
        d_->attach(s);
        Impl::fire(Connected);
    });
    if (!server->listen(QHostAddress::Any, quint16(Port))) {
        const int code = codeOf(server->serverError());
        d_->dropServer();
        d_->fireErrorLater(code);
    }
}

void TcpSocket::Listen(int port)
{
    Port = port;
    Listen();
}

void TcpSocket::Connect()
{
    Close();
    d_->lastError = NoError;
    if (Port <= 0 || Port > 65535) {
        d_->fireErrorLater(InvalidPort);
        return;
    }
    auto* s = new QTcpSocket(d_.get());
    d_->attach(s);
    s->connectToHost(QString::fromStdString(Address), quint16(Port));
}

void TcpSocket::Connect(const std::string& address, int port)
{
    Address = address;
    Port = port;
    Connect();
}

void TcpSocket::Close()
{
    d_->dropSocket();
    d_->dropServer();
}

void TcpSocket::Write(const std::string& bytes)
{
    if (!IsConnected()) {
        d_->fireError(InvalidState);
        return;
    }
    d_->socket->write(bytes.data(), qint64(bytes.size()));
}

std::string TcpSocket::ReadAll()
{
    if (!d_->socket) return {};
    return d_->socket->readAll().toStdString();
}

std::string TcpSocket::Read(std::size_t maxBytes)
{
    if (!d_->socket) return {};
    return d_->socket->read(qint64(maxBytes)).toStdString();
}

void TcpSocket::ReadBufferSize(std::size_t bytes)
{
    d_->readBufferSize = bytes;
    if (d_->socket) d_->socket->setReadBufferSize(qint64(bytes));
}

std::string TcpSocket::Lookahead() const
{
    if (!d_->socket) return {};
    return d_->socket->peek(d_->socket->bytesAvailable()).toStdString();
}

std::size_t TcpSocket::BytesAvailable() const
{
    return d_->socket ? std::size_t(d_->socket->bytesAvailable()) : 0;
}

std::size_t TcpSocket::BytesToWrite() const
{
    return d_->socket ? std::size_t(d_->socket->bytesToWrite()) : 0;
}

bool TcpSocket::IsConnected() const
{
    return d_->socket && d_->socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpSocket::IsListening() const
{
    return d_->server && d_->server->isListening();
}

std::string TcpSocket::RemoteAddress() const
{
    if (!IsConnected()) return {};
    QHostAddress address = d_->socket->peerAddress();
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok); // an IPv4 peer on a dual-stack listener
    if (ok) address = QHostAddress(v4);
    return address.toString().toStdString();
}

int TcpSocket::LocalPort() const
{
    if (d_->server) return d_->server->serverPort();
    if (d_->socket) return d_->socket->localPort();
    return 0;
}

int TcpSocket::LastErrorCode() const
{
    return d_->lastError;
}

std::vector<std::string> TcpSocket::LocalIPv4Addresses()
{
    std::vector<std::string> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        if (!iface.flags().testFlag(QNetworkInterface::IsUp)) continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                out.push_back(entry.ip().toString().toStdString());
                break; // one address per interface
            }
        }
    }
    return out;
}

} // namespace plat
