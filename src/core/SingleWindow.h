#pragma once

// One shared instance per window class: made (and opened) on first use, and made again after it was closed.

#include "platform/Window.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zel {

// Destroys every window made through SingleWindow (the application does so before the framework ends).
void destroyAllWindows();
// Registers a function that destroys the windows of one class.
void registerWindowDestroyer(std::function<void()> destroyer);

template <class T> class SingleWindow
{
  public:
    // The instance, made and opened when there is none or the last one was closed.
    static T& instance()
    {
        Slot& s = slot();
        if (!s.current || s.current->isClosed()) {
            if (s.current) {
                // A window that closed may still be on the stack of its own events, up a chain of modal windows:
                // it is deleted from the event loop once the handlers running now have returned.
                const std::uint64_t serial = ++s.retired;
                s.closed.push_back({serial, std::move(s.current)});
                plat::callLater([serial] {
                    std::vector<Closed>& closed = slot().closed;
                    const auto it = std::find_if(closed.begin(), closed.end(),
                                                 [serial](const Closed& c) { return c.serial == serial; });
                    if (it == closed.end()) return; // all windows were destroyed meanwhile
                    const std::unique_ptr<T> window = std::move(it->window);
                    closed.erase(it);
                });
            }
            s.current = std::make_unique<T>();
            s.current->open();
        }
        return *s.current;
    }
    // The instance while it exists and is not closed; nullptr otherwise (nothing is made).
    static T* existing()
    {
        Slot& s = slot();
        return s.current && !s.current->isClosed() ? s.current.get() : nullptr;
    }

  private:
    struct Closed
    {
        std::uint64_t serial = 0;
        std::unique_ptr<T> window;
    };
    struct Slot
    {
        std::unique_ptr<T> current;
        std::vector<Closed> closed; // closed windows not yet deleted
        std::uint64_t retired = 0;  // windows closed and made again so far
    };
    static Slot& slot()
    {
        static Slot* s = [] {
            auto* made = new Slot;
            registerWindowDestroyer([made] {
                made->current.reset();
                made->closed.clear();
            });
            return made;
        }();
        return *s;
    }
};

} // namespace zel
