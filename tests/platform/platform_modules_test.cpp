/*
 * Checks that printing and networking come from modules loaded at run time, and that they fail in
 * an orderly way when a module cannot be loaded. The first test looks at the libraries mapped into
 * the process before and after a PDF job, so nothing may have printed in that process earlier. The
 * next two put a path that does not exist in place of a module, then check results, error codes
 * and the single log line. The last test shows that those failures do not stick.
 */
#include "EventPump.h"

#include "platform/Network.h"
#include "platform/PlatformModules.h"
#include "platform/Printer.h"
#include "platform/TcpSocket.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using plattest::pumpUntil;

namespace {

// Searches the list of files mapped into this process, which Linux offers as /proc/self/maps. An
// unreadable list gives false, the same as a library that is not loaded.
bool mapped(const char* library)
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// The warnings logged while it lives.
class LogCapture
{
  public:
    LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::keep); }
    ~LogCapture()
    {
        qInstallMessageHandler(previous_);
        lines().clear();
    }
    // Static because the message handler is a plain function without an object. Instances would
    // share these lines, and the destructor clears them, so one capture should live at a time.
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> kept;
        return kept;
    }

  private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        // The message type is ignored, so a debug line would also count toward the one line the
        // tests expect.
        lines().push_back(text.toStdString());
    }
    QtMessageHandler previous_ = nullptr;
};

// A module file that is not there, loaded in place of `module` while it lives.
class MissingModule
{
  public:
    explicit MissingModule(const char* module) : module_(module)
    {
        plat::modules::setModuleForTesting(module_, "/nonexistent/" + module_);
    }
    ~MissingModule() { plat::modules::setModuleForTesting(module_, ""); }

  private:
    std::string module_;
};

} // namespace

// The test program links Qt PrintSupport no more than the programs do: printing loads it (ctest runs each suite in
// a process of its own).
TEST(PlatformModules, TheFirstPrintJobLoadsThePrintLibraries)
{
    ASSERT_FALSE(mapped("libQt6PrintSupport")) << "the test program links Qt PrintSupport (or an earlier test of "
                                                  "this process printed: run this suite alone)";
    ASSERT_FALSE(mapped(plat::modules::kPrintModule));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto job = plat::Printer::toPdf(dir.filePath("one.pdf").toStdString());
    ASSERT_NE(job, nullptr);
    EXPECT_GT(job->Width(), 0);
    EXPECT_TRUE(job->finish());
    EXPECT_TRUE(mapped("libQt6PrintSupport"));
    EXPECT_TRUE(mapped(plat::modules::kPrintModule));
}

TEST(PlatformModules, WithoutTheNetworkModuleSocketsAndQueriesFailWithOneLogLine)
{
    MissingModule missing(plat::modules::kNetworkModule);
    LogCapture log;
    // Even valid text gives no address here, because parsing goes through the module.
    EXPECT_EQ(plat::ParseIpAddress("127.0.0.1"), std::nullopt);
    EXPECT_TRUE(plat::NetworkInterfaces().empty());
    EXPECT_TRUE(plat::TcpSocket::LocalIPv4Addresses().empty());

    struct Case
    {
        const char* what;
        void (*open)(plat::TcpSocket&);
    };
    const Case cases[] = {
        {"listen", [](plat::TcpSocket& s) { s.Listen(0); }},
        {"connect", [](plat::TcpSocket& s) { s.Connect("127.0.0.1", 4794); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::TcpSocket socket;
        std::vector<int> errors;
        socket.Error = [&](int code) { errors.push_back(code); };
        c.open(socket);
        EXPECT_TRUE(errors.empty()); // from the event loop, as every failure to open
        ASSERT_TRUE(pumpUntil([&] { return !errors.empty(); }));
        EXPECT_EQ(errors, (std::vector<int>{plat::TcpSocket::NetworkError}));
        EXPECT_EQ(socket.LastErrorCode(), plat::TcpSocket::NetworkError);
        EXPECT_FALSE(socket.IsListening());
        EXPECT_FALSE(socket.IsConnected());
        EXPECT_EQ(socket.LocalPort(), 0);
        socket.Write("lost\n");
        // Reported within Write() itself, without running the event loop, unlike the failure to
        // open.
        EXPECT_EQ(errors.back(), plat::TcpSocket::InvalidState);
        EXPECT_EQ(socket.ReadAll(), "");
        // errors is declared after socket and so is destroyed first, while the Error callback
        // still refers to it; the socket is closed while the vector is alive.
        socket.Close();
    }
    // Three queries and two sockets have failed by now, yet the missing module is logged once.
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_NE(LogCapture::lines()[0].find("The network cannot be used"), std::string::npos);
    EXPECT_NE(LogCapture::lines()[0].find("/nonexistent/libzplatform_network.so"), std::string::npos);
}

TEST(PlatformModules, WithoutThePrintModuleNoJobStartsAndOneLineIsLogged)
{
    MissingModule missing(plat::modules::kPrintModule);
    LogCapture log;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("none.pdf").toStdString();
    EXPECT_EQ(plat::Printer::toPdf(path), nullptr);
    // The answer names a file and does not cancel, so the null below comes from the missing
    // module.
    plat::Printer::setDialogAnswer([&] {
        plat::Printer::Choice choice;
        choice.pdfPath = path;
        return choice;
    });
    EXPECT_EQ(plat::OpenPrinterDialog(), nullptr);
    // The answer refers to the local path, so it is removed before the test ends.
    plat::Printer::setDialogAnswer(nullptr);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    ASSERT_EQ(LogCapture::lines().size(), 1u);
    EXPECT_NE(LogCapture::lines()[0].find("Printing cannot be used"), std::string::npos);
}

// The modules work once they can be found again.
TEST(PlatformModules, TheModulesFoundAgainWork)
{
    const auto address = plat::ParseIpAddress("10.0.0.1");
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(address->ipv4, 0x0A000001u);
    plat::TcpSocket server;
    // Port 0 lets the system choose a free port, so LocalPort() must afterwards give a number
    // above 0.
    server.Listen(0);
    EXPECT_TRUE(server.IsListening());
    EXPECT_GT(server.LocalPort(), 0);
}
