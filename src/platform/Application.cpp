#include "platform/Application.h"

#include "platform/BandedScrollBars.h"
#include "platform/Dialogs.h"
#include "platform/FontSetUp.h"
#include "platform/ImageReaders.h"
#include "platform/Keyboard.h"
#include "platform/Picture.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <QApplication>
#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <typeinfo>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

Application* theApplication = nullptr;

std::string demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// The signals that end the desktop session: a logout or a shutdown sends SIGTERM, and the session's end SIGHUP
// right after it (as does a terminal that closes).
constexpr std::array<int, 2> kSessionSignals = {SIGTERM, SIGHUP};

// How often the session's end looks again whether the program has returned to its event loop.
constexpr int kSessionEndRetryMs = 50;

// The write end of the pipe that passes the session's signals to the event loop; -1 while none is watched.
std::atomic<int> signalPipeWrite{-1};

// Only a write is safe in a signal handler: the event loop reads the byte and does the rest.
extern "C" void passSessionSignal(int signal)
{
    const int savedErrno = errno;
    const int fd = signalPipeWrite.load(std::memory_order_relaxed);
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (fd >= 0) (void)!::write(fd, &byte, 1);
    errno = savedErrno;
}

} // namespace

// While run() runs: the session's signals through a pipe to a socket notifier, the session manager's request to
// save, and an end of the event loop that no quit asked for, each an end of the session.
class Application::SessionWatch
{
  public:
    explicit SessionWatch(Application& app)
    {
        if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
            notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
            connections_.push_back(QObject::connect(notifier_.get(), &QSocketNotifier::activated, &app, [this, &app] {
                int signal = 0;
                unsigned char bytes[64];
                for (ssize_t n; (n = ::read(pipe_[0], bytes, sizeof bytes)) > 0;)
                    signal = bytes[n - 1];
                if (signal != 0) app.endSession(signal == SIGHUP ? "SIGHUP" : "SIGTERM");
            }));
            signalPipeWrite.store(pipe_[1]);
            for (std::size_t i = 0; i < kSessionSignals.size(); ++i) {
                struct sigaction action
                {
                };
                action.sa_handler = passSessionSignal;
                sigemptyset(&action.sa_mask);
                action.sa_flags = SA_RESTART;
                installed_[i] = ::sigaction(kSessionSignals[i], nullptr, &previous_[i]) == 0 &&
                                // A signal the program was started to ignore (nohup) stays ignored.
                                previous_[i].sa_handler != SIG_IGN &&
                                ::sigaction(kSessionSignals[i], &action, nullptr) == 0;
            }
        } else {
            qWarning("plat::Application: no pipe for the session's signals: %s", std::strerror(errno));
        }
#if QT_CONFIG(sessionmanager)
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connections_.push_back(
                QObject::connect(gui, &QGuiApplication::commitDataRequest, &app, [&app](QSessionManager&) {
                    // Not inside the request: the manager waits for it.
                    QTimer::singleShot(0, &app, [&app] { app.endSession("the desktop session ends"); });
                }));
#endif
        if (QCoreApplication* core = QCoreApplication::instance())
            connections_.push_back(QObject::connect(core, &QCoreApplication::aboutToQuit, &app, [&app] {
                if (!app.quitRequested_ && !app.fatalError_) app.endSessionNow("the event loop ended");
            }));
    }

    ~SessionWatch()
    {
        for (std::size_t i = 0; i < kSessionSignals.size(); ++i)
            if (installed_[i]) ::sigaction(kSessionSignals[i], &previous_[i], nullptr);
        signalPipeWrite.store(-1);
        for (const QMetaObject::Connection& c : connections_)
            QObject::disconnect(c);
        notifier_.reset();
        for (const int fd : pipe_)
            if (fd >= 0) ::close(fd);
    }

    SessionWatch(const SessionWatch&) = delete;
    SessionWatch& operator=(const SessionWatch&) = delete;

  private:
    std::array<int, 2> pipe_{-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, kSessionSignals.size()> previous_{};
    std::array<bool, kSessionSignals.size()> installed_{};
    std::vector<QMetaObject::Connection> connections_;
};

void paintWithOneHelperThread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

Toolkit::Toolkit(int& argc, char** argv, const std::string& applicationName, const std::string& fontFolder)
{
    // The font configuration is read, and the program's own fonts registered, beside the toolkit's and the
    // program's own start-up.
    FontSetUp::start(fontFolder);
    app_ = std::make_unique<QApplication>(argc, argv);
    paintWithOneHelperThread();
    paintScrollBarsInBands();
    QApplication::setApplicationName(QString::fromStdString(applicationName));
    FontSetUp::useSystemFace();
    FontSetUp::toolkitReady();
    FontSetUp::waitAtFirstPolish();
    ImageReaders::loadInBackground();
}

Toolkit::~Toolkit()
{
    // The threads may use the toolkit.
    FontSetUp::wait();
    ImageReaders::wait();
    Picture::waitForPreloads();
}

Application::Application()
{
    if (theApplication) qWarning("plat::Application: a second application object replaces the first");
    theApplication = this;
    Keyboard::install();
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

Application::~Application()
{
    if (theApplication == this) theApplication = nullptr;
}

Application* Application::instance()
{
    return theApplication;
}

int Application::run()
{
    quitRequested_ = false;
    fatalError_ = false;
    sessionEndCause_.clear();
    sessionWatch_ = std::make_unique<SessionWatch>(*this);
    struct EndWatch
    {
        std::unique_ptr<SessionWatch>& watch;
        ~EndWatch() { watch.reset(); }
    } endWatch{sessionWatch_};
    runGuarded([this] { Event_Open(); });
    if (quitRequested_) return exitCode_;
    running_ = true;
    const int code = QApplication::exec();
    running_ = false;
    return code;
}

void Application::endSession(const std::string& cause)
{
    if (quitRequested_) return; // the program ends already
    if (sessionEndCause_.empty()) sessionEndCause_ = cause;
    // Code up the stack (a dialog, a menu, a handler's wait, a quit asking its questions, the start-up) would go
    // on after the end: the dialog or menu is closed, and the end comes once that code has returned.
    const bool atTop = running_ && !quitting_ && QThread::currentThread()->loopLevel() <= 1 && !isHandlerWaiting() &&
                       !isInCooperativeThread() && !QApplication::activeModalWidget() &&
                       !QApplication::activePopupWidget();
    if (!atTop) {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
        QTimer::singleShot(kSessionEndRetryMs, this, [this, cause] { endSession(cause); });
        return;
    }
    endSessionNow(cause);
    QCoreApplication::exit(exitCode_);
}

void Application::endSessionNow(const std::string& cause)
{
    quitting_ = true;
    {
        // Nobody is there to answer: a dialog that comes up is noted instead.
        const DialogRedirect turnAway([this](const DialogRecord& record) {
            try {
                Event_DialogTurnedAway(record.text);
            } catch (...) {
                qWarning().noquote() << "A dialog at the session's end:" << QString::fromStdString(record.text);
            }
        });
        runGuarded([&] { Event_SessionEnd(cause); });
        Window::closeAllForSessionEnd();
        runGuarded([this] { Event_Close(); });
    }
    quitting_ = false;
    quitRequested_ = true;
    exitCode_ = 0;
}

bool Application::quit(int exitCode)
{
    if (quitting_) return false;
    quitting_ = true;
    bool refused = true;
    bool failed = true;
    runGuarded([&] {
        refused = Event_CancelClose();
        failed = false;
    });
    // An error while CancelClose asks about unsaved work keeps the program running: quitting now could
    // lose that work.
    if (refused || failed) {
        quitting_ = false;
        return false;
    }
    // Then every open window: its CancelClose (quitting) may still keep the program running.
    if (!Window::closeAllForQuit()) {
        quitting_ = false;
        return false;
    }
    runGuarded([this] { Event_Close(); });
    quitting_ = false;
    quitRequested_ = true;
    exitCode_ = exitCode;
    // Ending the loop only while it runs: QCoreApplication::exit outside exec() would end every later
    // nested loop (modal dialogs) at once.
    if (running_) QCoreApplication::exit(exitCode);
    return true;
}

void Application::raiseEnableMenuItems()
{
    runGuarded([this] { Event_EnableMenuItems(); });
}

void Application::DoEvents(int ms)
{
    plat::DoEvents(ms);
}

void Application::bindMenuHandler(const std::string& itemName, MenuHandler handler)
{
    if (handler)
        menuHandlers_[itemName] = std::move(handler);
    else
        menuHandlers_.erase(itemName);
}

bool Application::handleMenu(const std::string& itemName)
{
    auto it = menuHandlers_.find(itemName);
    if (it == menuHandlers_.end()) return false;
    MenuHandler handler = it->second; // the handler may rebind itself
    bool handled = false;
    runGuarded([&] { handled = handler(); });
    return handled;
}

void Application::reportUnhandled(const std::string& kind, const std::string& message)
{
    bool handled = true;
    bool failed = false;
    std::string innerKind, innerMessage;
    try {
        handled = Event_UnhandledException(kind, message);
    } catch (const ThreadKilled&) {
        throw;
    } catch (...) {
        failed = true;
        describeCurrentException(innerKind, innerMessage);
    }
    if (failed) {
        qCritical().noquote() << "Error in the handler of unhandled errors:" << QString::fromStdString(innerKind)
                              << QString::fromStdString(innerMessage) << "(while reporting"
                              << QString::fromStdString(kind) << QString::fromStdString(message) + ")";
        return;
    }
    if (!handled) {
        qCritical().noquote() << "Unhandled error ends the program:" << QString::fromStdString(kind)
                              << QString::fromStdString(message);
        fatalError_ = true;
        if (running_) QCoreApplication::exit(1);
    }
}

void Application::reportUnhandledError(const std::string& kind, const std::string& message)
{
    if (theApplication)
        theApplication->reportUnhandled(kind, message);
    else
        qWarning().noquote() << "Unhandled error:" << QString::fromStdString(kind) << QString::fromStdString(message);
}

void Application::runGuarded(const std::function<void()>& handler)
{
    if (!handler) return;
    bool failed = false;
    std::string kind, message;
    try {
        handler();
    } catch (const ThreadKilled&) {
        throw;
    } catch (...) {
        failed = true;
        describeCurrentException(kind, message);
    }
    // Reported outside the catch block: the report may run an event loop and switch threads, which must
    // not happen while an exception is being handled.
    if (failed) reportUnhandledError(kind, message);
}

void Application::describeCurrentException(std::string& kind, std::string& message)
{
    std::exception_ptr current = std::current_exception();
    if (!current) {
        kind = "unknown";
        message.clear();
        return;
    }
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        kind = demangle(typeid(e).name());
        message = e.what();
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        kind = type ? demangle(type->name()) : std::string("unknown");
        message = "unknown exception";
    }
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // A request to quit from the system or from the last window closing goes through CancelClose and Close.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && running_) {
        // Once the session ends, nothing asks any more (a dialog closed for it may have been the last window).
        if (!sessionEndCause_.empty())
            endSession(sessionEndCause_);
        else
            quit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
