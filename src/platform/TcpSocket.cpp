/*
 * Puts a socket with plain callbacks in front of a backend supplied by the network module. Methods
 * of TcpSocket check their input and forward to the backend, which is made by the first Listen or
 * Connect that passes its checks and is kept across Close; until then queries give empty, zero or
 * false. Events travel the other way: the backend calls Impl, which runs the owner's handlers
 * through Application::runGuarded. Failures detected within Listen and Connect are queued on the
 * event loop, whereas Write without a connection reports before it returns.
 */
#include "platform/TcpSocket.h"

#include "platform/Application.h"
#include "platform/PlatformModules.h"

#include <QObject>
#include <QTimer>

#include <algorithm>

namespace plat {

// The Qt objects are the network module's (made at the first Listen or Connect); this object is the context of
// errors delivered later, so that none arrives after the socket is gone.
struct TcpSocket::Impl : QObject, modules::SocketEvents
{
    // Set by the constructor of TcpSocket, which cannot be copied, so the pointer stays right for
    // the life of Impl.
    TcpSocket* owner = nullptr;
    std::unique_ptr<modules::SocketBackend> backend;
    int lastError = NoError;
    std::size_t readBufferSize = 0;

    // The backend, made when first needed; null without the network module.
    modules::SocketBackend* open()
    {
        if (!backend) {
            modules::NetworkSystem* network = modules::networkSystem();
            if (!network) return nullptr;
            backend = network->newSocket(*this);
            // Applies a limit that was chosen before there was a backend to take it.
            backend->setReadBufferSize(readBufferSize);
        }
        return backend.get();
    }

    void fireError(int code)
    {
        lastError = code;
        if (owner->Error) {
            // The handler may assign or clear Error while it runs; the copy keeps the running
            // function alive.
            auto handler = owner->Error;
            Application::runGuarded([&] { handler(code); });
        }
    }

    // Later, from the event loop: a handler that reopens the socket on an error must not recurse.
    void fireErrorLater(int code)
    {
        // Stored now as well, so LastErrorCode is already right when Listen or Connect returns,
        // ahead of the Error event.
        lastError = code;
        // With this as context, Qt drops the pending call if Impl is destroyed first.
        QTimer::singleShot(0, this, [this, code] { fireError(code); });
    }

    static void fire(const std::function<void()>& event)
    {
        if (event) {
            auto handler = event;
            Application::runGuarded(handler);
        }
    }

    void connected() override { fire(owner->Connected); }
    void dataAvailable() override { fire(owner->DataAvailable); }
    void sendComplete() override { fire(owner->SendComplete); }
    void failed(int code) override { fireError(code); }
};

TcpSocket::TcpSocket() : d_(std::make_unique<Impl>())
{
    d_->owner = this;
}

TcpSocket::~TcpSocket()
{
    // The backend holds a reference to Impl for its events, so it goes while Impl is still whole.
    d_->backend.reset();
}

void TcpSocket::Listen()
{
    // Closing comes before the port check, so a call with a bad port still ends the earlier
    // connection.
    Close();
    d_->lastError = NoError;
    // Port 0 passes here, as the system then picks a free port; Connect refuses it.
    if (Port < 0 || Port > 65535) {
        d_->fireErrorLater(InvalidPort);
        return;
    }
    modules::SocketBackend* backend = d_->open();
    if (!backend) {
        d_->fireErrorLater(NetworkError);
        return;
    }
    const int code = backend->listen(Port);
    // Success raises no event here; Connected follows when a connection is accepted.
    if (code != NoError) d_->fireErrorLater(code);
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
    // No host has a name with a space or a control character in it: no lookup is started for one.
    if (Address.empty() || std::any_of(Address.begin(), Address.end(), [](char c) {
            // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and count as a control
            // character; as unsigned it is 195 and passes.
            const auto u = static_cast<unsigned char>(c);
            return u <= 0x20 || u == 0x7F;
        })) {
        d_->fireErrorLater(HostNotFound);
        return;
    }
    modules::SocketBackend* backend = d_->open();
    if (!backend) {
        d_->fireErrorLater(NetworkError);
        return;
    }
    // Returns no code: the outcome comes through connected() or failed().
    backend->connectTo(Address, Port);
}

void TcpSocket::Connect(const std::string& address, int port)
{
    Address = address;
    Port = port;
    Connect();
}

void TcpSocket::Close()
{
    if (d_->backend) d_->backend->close();
}

void TcpSocket::Write(const std::string& bytes)
{
    // IsConnected is also false without a backend, which makes the dereference below valid.
    if (!IsConnected()) {
        d_->fireError(InvalidState);
        return;
    }
    d_->backend->write(bytes);
}

std::string TcpSocket::ReadAll()
{
    return d_->backend ? d_->backend->read(0, true) : std::string();
}

std::string TcpSocket::Read(std::size_t maxBytes)
{
    return d_->backend ? d_->backend->read(maxBytes, false) : std::string();
}

void TcpSocket::ReadBufferSize(std::size_t bytes)
{
    // Kept for a backend made later, and passed on at once to one that exists.
    d_->readBufferSize = bytes;
    if (d_->backend) d_->backend->setReadBufferSize(bytes);
}

std::string TcpSocket::Lookahead() const
{
    return d_->backend ? d_->backend->lookahead() : std::string();
}

std::size_t TcpSocket::BytesAvailable() const
{
    return d_->backend ? d_->backend->bytesAvailable() : 0;
}

std::size_t TcpSocket::BytesToWrite() const
{
    return d_->backend ? d_->backend->bytesToWrite() : 0;
}

bool TcpSocket::IsConnected() const
{
    return d_->backend && d_->backend->isConnected();
}

bool TcpSocket::IsListening() const
{
    return d_->backend && d_->backend->isListening();
}

std::string TcpSocket::RemoteAddress() const
{
    return d_->backend ? d_->backend->remoteAddress() : std::string();
}

int TcpSocket::LocalPort() const
{
    return d_->backend ? d_->backend->localPort() : 0;
}

int TcpSocket::LastErrorCode() const
{
    return d_->lastError;
}

std::vector<std::string> TcpSocket::LocalIPv4Addresses()
{
    std::vector<std::string> out;
    for (const NetworkInterfaceInfo& iface : NetworkInterfaces()) {
        if (!iface.up) continue;
        for (const std::string& address : iface.addresses) {
            // Text that does not parse and IPv6 addresses are passed over. An interface listing an
            // IPv6 address and then two IPv4 ones gives the first IPv4; one without IPv4 gives
            // nothing.
            const std::optional<IpAddress> ip = ParseIpAddress(address);
            if (ip && ip->family == IpAddress::Family::IPv4) {
                out.push_back(address);
                break; // one address per interface
            }
        }
    }
    return out;
}

} // namespace plat
