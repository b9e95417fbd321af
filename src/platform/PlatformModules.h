#pragma once

// Qt Network and Qt PrintSupport are reached through two small modules of the platform's own,
// libzplatform_network.so and libzplatform_print.so, loaded (dlopen) the first time a socket is opened, the network
// is asked about or a print job starts. So a program that never does either never loads those libraries. Nothing
// here names their classes: the modules implement these.

#include "platform/Network.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace plat::modules {

// What a socket reports; called from the event loop on the UI thread.
class SocketEvents
{
  public:
    virtual void connected() = 0;
    virtual void dataAvailable() = 0;
    virtual void sendComplete() = 0;
    // A TcpSocket::ErrorCode; the connection is over.
    virtual void failed(int code) = 0;

  protected:
    ~SocketEvents() = default;
};

// The Qt objects of one TcpSocket. Closing drops them later, so that a handler may close or reopen the socket
// while one of their signals is being delivered.
class SocketBackend
{
  public:
    virtual ~SocketBackend() = default;
    // Listens on every interface (one connection, then it stops listening); a TcpSocket::ErrorCode when it cannot.
    virtual int listen(int port) = 0;
    virtual void connectTo(const std::string& address, int port) = 0;
    virtual void close() = 0;
    virtual void write(const std::string& bytes) = 0;
    virtual std::string read(std::size_t maxBytes, bool all) = 0;
    virtual void setReadBufferSize(std::size_t bytes) = 0;
    virtual std::string lookahead() const = 0;
    virtual std::size_t bytesAvailable() const = 0;
    virtual std::size_t bytesToWrite() const = 0;
    virtual bool isConnected() const = 0;
    virtual bool isListening() const = 0;
    virtual std::string remoteAddress() const = 0;
    virtual int localPort() const = 0;
};

class NetworkSystem
{
  public:
    virtual std::optional<IpAddress> parseIpAddress(const std::string& text) = 0;
    virtual std::vector<NetworkInterfaceInfo> interfaces() = 0;
    // The events object outlives the backend.
    virtual std::unique_ptr<SocketBackend> newSocket(SocketEvents& events) = 0;

  protected:
    ~NetworkSystem() = default;
};

// A started print job: its painter draws in points on the current sheet's printable area.
class PrintJob
{
  public:
    virtual ~PrintJob() = default;
    virtual QPainter* painter() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void newPage() = 0;
    // Ends the job; false when the output could not be written.
    virtual bool end() = 0;
};

// What the print dialog asked for; a null job when the user cancelled or the job cannot start.
struct PrintDialogResult
{
    std::unique_ptr<PrintJob> job;
    int firstPage = 1;
    int lastPage = 0;
    int copies = 1;
};

class PrintSystem
{
  public:
    // A job printing into a PDF file; null (and a log line) when it cannot start.
    virtual std::unique_ptr<PrintJob> toPdf(const std::string& path) = 0;
    // Shows the platform's print dialog and starts a job on the chosen printer.
    virtual PrintDialogResult dialog() = 0;

  protected:
    ~PrintSystem() = default;
};

// The modules' entry points: extern "C" void* zplatNetworkSystem() and void* zplatPrintSystem(), giving a
// NetworkSystem* and a PrintSystem*. A module is never unloaded, so what it made stays valid.
constexpr const char* kNetworkModule = "libzplatform_network.so";
constexpr const char* kNetworkModuleEntry = "zplatNetworkSystem";
constexpr const char* kPrintModule = "libzplatform_print.so";
constexpr const char* kPrintModuleEntry = "zplatPrintSystem";

// Any thread. Loads the module once (beside the program, then where the build made it, then by the usual library
// search); nullptr when it cannot, with one log line per module file. A later call tries again.
NetworkSystem* networkSystem();
PrintSystem* printSystem();

// Tests: the file loaded in place of `module` (kNetworkModule or kPrintModule) until the next call; empty: the
// module itself.
void setModuleForTesting(const std::string& module, const std::string& file);

} // namespace plat::modules
