// A closed window lets go of its surfaces from the event loop and tells the program, which has the memory given back
// off the UI thread: the UI thread itself never trims the heap.

#include "ui_test_support.h"

#include "platform/Window.h"

#include <QApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>

#include <dlfcn.h>

namespace {

std::atomic<std::thread::id> trimWatchedThread{};
std::atomic<int> trimsOnWatchedThread{0};

} // namespace

// Every malloc_trim of this test program comes here first: those on the watched thread are counted.
extern "C" int malloc_trim(std::size_t pad)
{
    if (std::this_thread::get_id() == trimWatchedThread.load()) ++trimsOnWatchedThread;
    using Trim = int (*)(std::size_t);
    static const auto next = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
    return next != nullptr ? next(pad) : 0;
}

namespace {

TEST(WindowMemory, AClosedWindowLetsGoOfItsSurfacesAndLeavesGivingTheMemoryBackToTheProgram)
{
    uitest::RecordingApp app;
    trimWatchedThread = std::this_thread::get_id();
    int told = 0;
    plat::onWindowMemoryFreed([&told] { ++told; });
    plat::Window w;
    w.SetBounds(100, 100, 400, 300);
    w.Show();
    QApplication::processEvents();
    w.Close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed window's surfaces go
    EXPECT_EQ(told, 1);
    EXPECT_EQ(trimsOnWatchedThread.load(), 0) << "the UI thread trimmed the heap";
    plat::onWindowMemoryFreed(nullptr);
    trimWatchedThread = std::thread::id{};
}

} // namespace
