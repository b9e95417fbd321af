// Stand-in for the application object until its implementation is on this branch: menu handlers by name,
// guarded handlers that report to the application, and a quit flag.
#include "platform/Application.h"
#include "platform/Window.h"

#include <exception>
#include <stdexcept>

namespace plat {

namespace {
Application* g_app = nullptr;
}

Application::Application() { g_app = this; }
Application::~Application()
{
    if (g_app == this)
        g_app = nullptr;
}
Application* Application::instance() { return g_app; }
int Application::run() { return 0; }
void Application::quit() { Event_Close(); }

void Application::bindMenuHandler(const std::string& itemName, MenuHandler handler)
{
    menuHandlers_[itemName] = std::move(handler);
}

bool Application::handleMenu(const std::string& itemName)
{
    auto it = menuHandlers_.find(itemName);
    if (it == menuHandlers_.end() || !it->second)
        return false;
    bool handled = false;
    runGuarded([&] { handled = it->second(); });
    return handled;
}

void Application::reportUnhandled(const std::string& kind, const std::string& message)
{
    Event_UnhandledException(kind, message);
}

void Application::runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        if (g_app)
            g_app->reportUnhandled("std::exception", e.what());
    } catch (...) {
        if (g_app)
            g_app->reportUnhandled("unknown", "");
    }
}

} // namespace plat
