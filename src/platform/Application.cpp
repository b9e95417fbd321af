#include "platform/Application.h"

#include "platform/BandedScrollBars.h"
#include "platform/FontSetUp.h"
#include "platform/ImageReaders.h"
#include "platform/Keyboard.h"
#include "platform/Picture.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QThreadPool>

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <typeinfo>

namespace plat {

namespace {

Application* theApplication = nullptr;

std::string demangle(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

} // namespace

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
    runGuarded([this] { Event_Open(); });
    if (quitRequested_) return exitCode_;
    running_ = true;
    const int code = QApplication::exec();
    running_ = false;
    return code;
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
        quit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace plat
