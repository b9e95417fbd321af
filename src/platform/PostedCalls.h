#pragma once

// The receiver on the UI thread of the functions other threads post to it (Thread.h, postToUiThread). They wait in a
// queue under a mutex of ours, which orders them between the threads where the thread sanitizer sees it; the wake-up
// is a queued call of runPosted by name, whose event Qt makes and frees itself.

#include <QObject>

namespace plat {

class PostedCalls : public QObject
{
    Q_OBJECT
  public:
    // Runs the functions posted so far, in the order they came.
    Q_INVOKABLE void runPosted();
};

} // namespace plat
