#pragma once

#include "platform/Canvas.h"

// A canvas with a cooperative paint lock, for views drawn both from their paint event and from the playback
// thread, and a dirty mark that tells whether the view has painted since it was set.
class CCanvasWithLock : public plat::Canvas
{
  public:
    CCanvasWithLock(plat::Window* window, std::string name) : plat::Canvas(window, std::move(name)) {}

    bool bLock = false;
    bool bIsDirty = false;

    // true takes the lock, waiting at most about 2 seconds (201 passes) for a holder to release it, then
    // taking it by force; false releases it (the lock has no owner).
    virtual void SetLock(bool lock);

    // Holds the lock for a scope and releases it on every path, errors included.
    class Guard
    {
      public:
        explicit Guard(CCanvasWithLock& canvas) : canvas_(canvas) { canvas_.SetLock(true); }
        ~Guard() { canvas_.SetLock(false); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        CCanvasWithLock& canvas_;
    };
};
