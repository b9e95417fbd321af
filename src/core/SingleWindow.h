#pragma once

// One shared instance per window class: made (and opened) on first use, and made again after it was closed.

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
                // A window that closed may still be on the stack of its own events: the one closed last is kept,
                // and the one kept before it goes.
                s.closed.clear();
                s.closed.push_back(std::move(s.current));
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
    struct Slot
    {
        std::unique_ptr<T> current;
        std::vector<std::unique_ptr<T>> closed;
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
