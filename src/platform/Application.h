#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>

namespace plat {

class Window;

// The program's application object. There is one; the program subclasses it and overrides the events.
// It is created after the QApplication and run with run(), which raises Open and enters the event loop.
class Application : public QObject
{
    Q_OBJECT
public:
    Application();
    ~Application() override;

    static Application* instance();

    // Raises Event_Open, then runs the event loop until quit(); returns the exit code.
    int run();
    // Asks the program to end: CancelClose may refuse, then Close runs and the loop ends.
    void quit();

    // Events: the program's subclass overrides them.
    virtual void Event_Open() {}
    virtual bool Event_CancelClose() { return false; } // true keeps the program running
    virtual void Event_Close() {}
    virtual void Event_EnableMenuItems() {}     // raised before a menu opens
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

    // Reports an exception that escaped an event handler or a cooperative thread.
    void reportUnhandled(const std::string& kind, const std::string& message);
    // Runs an event handler; an exception escaping it goes to reportUnhandled and stops there.
    static void runGuarded(const std::function<void()>& handler);

private:
    std::map<std::string, MenuHandler> menuHandlers_;
};

} // namespace plat
