#pragma once

#include "platform/Control.h"
#include "platform/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {

// A control array: controls of one kind that share a name and are told apart by Index. Element 0 is the
// designed one and exists from the start; further elements are made at run time by Add(), each a copy of
// element 0 (its designed properties and bound handlers) with its own Index.
//
// Handlers that need to know their element are bound with Bind(): the binder runs for element 0 at once and
// for every element made later, with the element and its index.
template <class T> class ControlArray
{
  public:
    ControlArray(Window* window, std::string name) : window_(window), name_(std::move(name))
    {
        auto first = std::make_unique<T>(window_, name_);
        first->Index(0);
        elements_.push_back(std::move(first));
    }

    const std::string& Name() const { return name_; }
    // Elements in existence, element 0 included; their indexes need not be contiguous.
    int Count() const { return int(elements_.size()); }
    // The element with this Index, or nullptr.
    T* operator()(int index) const
    {
        for (const auto& e : elements_) {
            if (e->Index() == index) return e.get();
        }
        return nullptr;
    }
    T& first() const { return *elements_.front(); }
    T& operator*() const { return first(); }
    T* operator->() const { return elements_.front().get(); }
    // The largest Index in use.
    int LastIndex() const
    {
        int last = 0;
        for (const auto& e : elements_)
            last = std::max(last, e->Index());
        return last;
    }

    // Makes a new element as a copy of element 0 with the given Index (the next free one when index < 0);
    // an element that already has that Index is returned as it is.
    T& Add(int index = -1)
    {
        if (index < 0) index = LastIndex() + 1;
        if (T* existing = (*this)(index)) return *existing;
        std::unique_ptr<T> e;
        {
            Control::ShowLater later;
            e = std::make_unique<T>(window_, name_);
        }
        e->CopyDesignFrom(first());
        e->Visible(e->Visible());
        e->Index(index);
        for (const auto& b : binders_)
            b(*e, index);
        T& ref = *e;
        elements_.push_back(std::move(e));
        if (window_ && window_->isOpened()) ref.open(); // made after its window opened: its Open runs now
        return ref;
    }

    // Removes a run-time element (element 0 stays).
    void Remove(int index)
    {
        if (index == 0) return;
        for (auto it = elements_.begin(); it != elements_.end(); ++it) {
            if ((*it)->Index() == index) {
                elements_.erase(it);
                return;
            }
        }
    }

    void Bind(std::function<void(T& element, int index)> binder)
    {
        for (const auto& e : elements_)
            binder(*e, e->Index());
        binders_.push_back(std::move(binder));
    }

    auto begin() const { return elements_.begin(); }
    auto end() const { return elements_.end(); }

  private:
    Window* window_;
    std::string name_;
    std::vector<std::unique_ptr<T>> elements_;
    std::vector<std::function<void(T&, int)>> binders_;
};

} // namespace plat
