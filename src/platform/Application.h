#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QApplication;

namespace plat {

class Window;

// The toolkit's painter hands every fill of more than a few dozen spans (a semi-transparent line across a scroll
// bar is one) to the global thread pool and waits for it: on a machine with many processors, waking those
// threads costs many times the fill. This keeps the pool to one thread; the pixels are the same.
void paintWithOneHelperThread();

// The toolkit under the platform layer, with the program's name. main() makes it first, before the Application
// object and any window, and keeps it until the end; argc must outlive it.
class Toolkit
{
  public:
    // fontFolder: the program's own fonts (FontSetUp::registerFonts), relative to the program's folder.
    Toolkit(int& argc, char** argv, const std::string& applicationName, const std::string& fontFolder = {});
    ~Toolkit();
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

  private:
    std::unique_ptr<QApplication> app_;
};

// The program's application object. There is one; the program subclasses it and overrides the events.
// It is created after the Toolkit and run with run(), which raises Open and enters the event loop.
class Application : public QObject
{
    Q_OBJECT
  public:
    Application();
    ~Application() override;

    static Application* instance();

    // Raises Event_Open, then runs the event loop until quit(); returns the exit code.
    int run();
    // Asks the program to end: CancelClose may refuse, then every open window's CancelClose (quitting) may
    // refuse, then the windows close, Close runs and the loop ends; run() returns exitCode. Returns false when
    // the program goes on (refused, or an error in CancelClose).
    bool quit(int exitCode = 0);
    // The desktop session ends (a logout or a shutdown: SIGTERM or SIGHUP to the process, the session manager's
    // request to save, or an end of the event loop that no quit asked for): the program ends as by quit(), but
    // nothing can be asked any more. SessionEnd runs in place of CancelClose and each open window's SessionEnd in
    // place of its CancelClose; every dialog meanwhile is turned away (DialogTurnedAway); then the windows close,
    // Close runs and the loop ends. While a dialog, a menu or a handler's wait is open (or the start-up runs), the
    // dialog or menu is closed and the end comes once the code under it has returned to the event loop.
    void endSession(const std::string& cause);

    // True between run() entering the event loop and the end of the loop.
    bool isRunning() const { return running_; }

    // Raises Event_EnableMenuItems; the menu bar calls it before a menu opens.
    void raiseEnableMenuItems();

    // Runs pending events, and the cooperative threads, for up to ms milliseconds (see plat::DoEvents).
    static void DoEvents(int ms = -1);

    // Events: the program's subclass overrides them.
    virtual void Event_Open() {}
    virtual bool Event_CancelClose() { return false; } // true keeps the program running
    virtual void Event_Close() {}
    // The desktop session ends: what CancelClose would have asked about is noted (logged), nothing is asked.
    virtual void Event_SessionEnd(const std::string& cause) { (void)cause; }
    // A dialog that came up while the session ended, which nobody can answer; its text.
    virtual void Event_DialogTurnedAway(const std::string& text) { (void)text; }
    virtual void Event_EnableMenuItems() {} // raised before a menu opens
    virtual bool Event_UnhandledException(const std::string& kind, const std::string& message)
    {
        (void)kind;
        (void)message;
        return true; // handled: the program goes on
    }

    // Menu commands bound by item name; a handler returns true when it handled the command.
    using MenuHandler = std::function<bool()>;
    void bindMenuHandler(const std::string& itemName, MenuHandler handler);
    // Runs the handler bound to itemName, if any; the front window's handlers are asked first by the caller.
    bool handleMenu(const std::string& itemName);
    bool hasMenuHandler(const std::string& itemName) const
    {
        auto it = menuHandlers_.find(itemName);
        return it != menuHandlers_.end() && bool(it->second);
    }

    // Reports an exception that escaped an event handler or a cooperative thread: raises
    // Event_UnhandledException; when that returns false the event loop ends with exit code 1.
    void reportUnhandled(const std::string& kind, const std::string& message);
    // Reports through the application object when there is one, otherwise to the log.
    static void reportUnhandledError(const std::string& kind, const std::string& message);
    // Runs an event handler; an exception escaping it goes to reportUnhandled and stops there
    // (plat::ThreadKilled passes on: it ends a cooperative thread).
    static void runGuarded(const std::function<void()>& handler);
    // Inside a catch block: the kind (the exception's type name) and the message of the current exception.
    static void describeCurrentException(std::string& kind, std::string& message);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Watches for the session's end while run() runs: the signals, the session manager, the loop's end.
    class SessionWatch;
    // Ends the session now: the program is at the top of its event loop (or the loop has ended).
    void endSessionNow(const std::string& cause);

    std::map<std::string, MenuHandler> menuHandlers_;
    bool running_ = false;
    bool quitting_ = false;
    bool quitRequested_ = false;
    bool fatalError_ = false;     // an unhandled error ended the loop
    std::string sessionEndCause_; // the session ends (endSession was called); empty: it does not
    int exitCode_ = 0;
    std::unique_ptr<SessionWatch> sessionWatch_;
};

// A nested turn of the event loop. On the UI thread outside any cooperative thread: runs the pending events
// and then, when ms > 0, goes on running events (and the ready threads) until ms milliseconds have passed.
// ms <= 0 runs the pending events once. Inside a cooperative thread: the thread waits ms milliseconds (or
// yields once when ms <= 0) while the UI and the other threads run.
void DoEvents(int ms = -1);

} // namespace plat
