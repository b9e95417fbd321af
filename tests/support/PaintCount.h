#pragma once

// Counts the paint events a widget receives, as an event filter installed on it.

#include <QEvent>
#include <QObject>

namespace testsupport {

class PaintCount : public QObject
{
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace testsupport
