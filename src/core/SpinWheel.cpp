#include "core/SpinWheel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"

#include "platform/Application.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"

namespace {

int pressDelta = 0;

std::shared_ptr<plat::Picture> picture(const char* file)
{
    auto p = plat::Picture::Resource(file);
    if (p) p->Transparent(true);
    return p;
}

std::shared_ptr<plat::Picture> restLook()
{
    return picture("updownarrow.bmp");
}

// Waits, yielding on every pass, until no repeat of any wheel runs.
void waitForIdleRepeat()
{
    while (GlobalStuff::SpinWheelStatus > 0)
        plat::Thread::YieldToNext();
}

} // namespace

SpinWheel::SpinWheel(plat::Window* window, std::string name) : plat::Canvas(window, std::move(name)) {}

SpinWheel::~SpinWheel() = default;

void SpinWheel::ShowBeside(plat::EditField& field)
{
    Left(field.Left() + field.Width());
    Top(field.Top());
    field.SelectAll();
    Visible(true);
}

void SpinWheel::Serve(plat::EditField& field)
{
    auto gained = field.GotFocus;
    field.GotFocus = [this, &field, gained] {
        zel::guard("SpinWheel.GotFocus", [&] { ShowBeside(field); });
        if (gained) gained();
    };
    auto lost = field.LostFocus;
    field.LostFocus = [this, lost] {
        zel::guard("SpinWheel.LostFocus", [&] { Visible(false); });
        if (lost) lost();
    };
}

int SpinWheel::PressDelta()
{
    return pressDelta;
}

bool SpinWheel::InLowerHalf(int y) const
{
    return double(y) > double(Height()) / 2.0;
}

void SpinWheel::Event_Paint(plat::Graphics& g)
{
    zel::guard("SpinWheel.Paint", [&] { g.DrawPicture(restLook(), 0, 0); });
}

void SpinWheel::Event_Open()
{
    zel::guard("SpinWheel.Open", [&] {
        // Without the picture (a bundle without its artwork) the wheel keeps the size its window gave it.
        if (auto rest = restLook()) {
            Width(rest->Width());
            Height(rest->Height());
        }
        SpinWheelThread = std::make_unique<CSpinWheelThread>();
    });
    plat::Canvas::Event_Open();
}

void SpinWheel::Event_MouseMove(int x, int y)
{
    (void)x;
    zel::guard("SpinWheel.MouseMove", [&] {
        Graphics().DrawPicture(InLowerHalf(y) ? picture("updownarrowDown.bmp") : picture("updownarrowUp.bmp"), 0, 0);
    });
}

bool SpinWheel::Event_MouseDown(int x, int y)
{
    (void)x;
    bool result = false;
    zel::guard("SpinWheel.MouseDown", [&] {
        waitForIdleRepeat();
        if (InLowerHalf(y)) {
            Graphics().DrawPicture(picture("updownarrowDownPressed.bmp"), 0, 0);
            GlobalStuff::SpinWheelDelta = -1;
        } else {
            Graphics().DrawPicture(picture("updownarrowUpPressed.bmp"), 0, 0);
            GlobalStuff::SpinWheelDelta = 1;
        }
        SpinValue();
        result = true;
    });
    return result;
}

void SpinWheel::Event_MouseUp(int x, int y)
{
    (void)x;
    (void)y;
    zel::guard("SpinWheel.MouseUp", [&] {
        Graphics().DrawPicture(restLook(), 0, 0);
        // A release always ends the repeat: the status is 1 from the press on (set before the thread
        // starts), so 2 here is never overwritten by a late start.
        if (GlobalStuff::SpinWheelStatus > 0) GlobalStuff::SpinWheelStatus = 2;
        GlobalStuff::SpinWheelDelta = 0;
    });
}

void SpinWheel::Event_MouseExit()
{
    zel::guard("SpinWheel.MouseExit", [&] { Graphics().DrawPicture(restLook(), 0, 0); });
}

void SpinWheel::Event_Close()
{
    waitForIdleRepeat();
    if (SpinWheelThread) SpinWheelThread->Kill();
    plat::Canvas::Event_Close();
}

void SpinWheel::SpinValue()
{
    zel::guard("SpinWheel.SpinValue", [&] {
        zel::deref(SpinWheelThread.get(), "SpinWheelThread");
        pressDelta = GlobalStuff::SpinWheelDelta;
        // The repeat counts as running from here, so that a release before the thread's start ends it.
        bool started = false;
        GlobalStuff::SpinWheelStatus = 1;
        zel::ScopeExit notStarted([&started] {
            if (!started) GlobalStuff::SpinWheelStatus = 0;
        });
        SpinWheelThread->Run();
        started = true;
    });
}

void CSpinWheelThread::Event_Run()
{
    Passes = 0;
    zel::guard("CSpinWheelThread.Run", [this] {
        // The thread always leaves the status at 0, also when it is killed.
        zel::ScopeExit idle([] { GlobalStuff::SpinWheelStatus = 0; });
        if (GlobalStuff::SpinWheelStatus == 2) {
            // Released before this thread started: a click, which steps exactly once in its direction.
            const int released = GlobalStuff::SpinWheelDelta;
            GlobalStuff::SpinWheelDelta = SpinWheel::PressDelta();
            zel::ScopeExit restore([released] { GlobalStuff::SpinWheelDelta = released; });
            GlobalStuff::SpinWheelSetValue();
            return;
        }
        GlobalStuff::SpinWheelStatus = 1;
        GlobalStuff::SpinWheelSetValue();
        // Passes of the check and a 10 ms wait; false when the release was seen.
        auto wait = [this](int passes) {
            for (int i = 0; i < passes; ++i) {
                if (GlobalStuff::SpinWheelStatus == 2) return false;
                plat::DoEvents(10);
                ++Passes;
                plat::Thread::YieldToNext();
            }
            return true;
        };
        if (!wait(FirstRepeatPasses)) return;
        for (;;) {
            if (!wait(RepeatPasses)) return;
            GlobalStuff::SpinWheelSetValue();
            plat::Thread::YieldToNext();
        }
    });
}
