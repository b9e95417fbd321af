#pragma once

// Counts the events of one type an object receives, as an event filter installed on it.

#include <QEvent>
#include <QObject>

namespace testsupport {

class EventCount : public QObject
{
  public:
    explicit EventCount(QEvent::Type type = QEvent::Paint) : type_(type) {}
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == type_) ++count;
        return false;
    }

  private:
    QEvent::Type type_;
};

} // namespace testsupport
