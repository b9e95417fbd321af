// A handler that yields or waits on the UI thread: objects handed to deleteLater live until the loop the handler
// returns to (code up the stack may still use them).

#include "platform/Application.h"
#include "platform/Thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `handler` from the event loop, as the program runs its handlers; then lets the loop go on for a moment.
void runAsHandler(const std::function<void()>& handler)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        handler();
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

// Hands `object` to deleteLater inside an event loop that has ended since, as a window closed during an
// earlier wait does.
void deleteLaterInANestedLoop(QObject* object)
{
    QEventLoop inner;
    QTimer::singleShot(0, &inner, [&] {
        object->deleteLater();
        inner.quit();
    });
    inner.exec();
}

} // namespace

TEST(HandlerWaitTest, AYieldOrDoEventsInsideAHandlerDeletesNothingTheHandlerStillUses)
{
    using Wait = std::function<void()>;
    const std::vector<std::pair<const char*, Wait>> waits = {
        {"YieldToNext", [] { plat::Thread::YieldToNext(); }},
        {"DoEvents(0)", [] { plat::DoEvents(0); }},
        {"DoEvents(15)", [] { plat::DoEvents(15); }},
    };
    for (const auto& [name, wait] : waits) {
        SCOPED_TRACE(name);
        QPointer<QObject> widget = new QObject;
        bool aliveAfterWait = false;
        runAsHandler([&] {
            // GIVEN an object given to deleteLater by an earlier, nested loop
            deleteLaterInANestedLoop(widget);
            ASSERT_FALSE(widget.isNull()) << "deleted before the wait";
            // WHEN the handler waits
            wait();
            // THEN the object is still there for the handler
            aliveAfterWait = !widget.isNull();
        });
        EXPECT_TRUE(aliveAfterWait);
        // AND the loop the handler returned to deleted it
        EXPECT_TRUE(widget.isNull());
    }
}
