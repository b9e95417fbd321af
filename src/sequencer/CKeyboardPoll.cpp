#include "sequencer/CKeyboardPoll.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ViewRegistry.h"
#include "platform/Application.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"
#include "sequencer/Sequencer.h"

namespace {

using KB = plat::Keyboard;
using zel::codeOf;
using zel::WindowCode;

// The editors' mode keys: the mode pop-up's index they select, -1 for any other key.
int32_t modeOfKey(int32_t code)
{
    switch (code) {
    case KB::IKeyCode:
    case KB::HelpKeyCode:
        return 1;
    case KB::DKeyCode:
    case KB::ForwardDeleteKeyCode:
        return 2;
    case KB::MKeyCode:
        return 0;
    default:
        return -1;
    }
}

} // namespace

CKeyboardPoll::CKeyboardPoll() = default;

CKeyboardPoll::~CKeyboardPoll()
{
    Kill();
}

bool CKeyboardPoll::PollsWindow(int32_t windowCode)
{
    switch (WindowCode(windowCode)) {
    case WindowCode::Sequencer:
    case WindowCode::Live:
    case WindowCode::EventList:
    case WindowCode::PianoRoll:
    case WindowCode::Staff:
    case WindowCode::Karaoke:
        return true;
    default:
        return false;
    }
}

void CKeyboardPoll::FrontWindowChanged()
{
    const int state = State();
    if ((state == Suspended && PollsWindow(GlobalStuff::foreGroundWindow)) || state == Sleeping) Resume();
}

int32_t CKeyboardPoll::TargetWindow()
{
    const int32_t front = GlobalStuff::foreGroundWindow;
    if (!PollsWindow(front)) return zel::kNoForeGroundWindow;
    if (front == codeOf(WindowCode::Sequencer)) {
        Sequencer* seq = Sequencer::existing();
        return seq && plat::Window::front() == seq ? front : zel::kNoForeGroundWindow;
    }
    CKeyboardPollTarget* target = Target(front);
    return target && target->IsFrontmost() ? front : zel::kNoForeGroundWindow;
}

void CKeyboardPoll::Pass()
{
    const int32_t w = TargetWindow();
    switch (WindowCode(w)) {
    case WindowCode::Live:
        if (GlobalStuff::LiveUItype == 0) recordedLoop(w);
        break;
    case WindowCode::Sequencer:
        if (!zel::deref(Sequencer::existing(), "Sequencer").TextControlActive) recordedLoop(w);
        break;
    case WindowCode::EventList:
    case WindowCode::PianoRoll:
    case WindowCode::Staff:
    case WindowCode::Karaoke:
        editorLoop(w);
        break;
    default:
        break;
    }
}

// The sequencer and the live window record the state they handled; a key whose state differs from that
// record goes to them.
void CKeyboardPoll::recordedLoop(int32_t windowCode)
{
    for (int32_t c = 0; c < 128; ++c) {
        const bool d = KB::AsyncKeyDown(c);
        if (windowCode == codeOf(WindowCode::Sequencer)) {
            if (d == bool(GlobalStuff::SequencerKeyDown.at(size_t(c)))) continue;
            zel::deref(Sequencer::existing(), "Sequencer").ProcessKey(c, d);
        } else {
            if (d == bool(GlobalStuff::LiveControlKeyDown.at(size_t(c)))) continue;
            zel::deref(Target(windowCode), "Live").ProcessKey(c, d);
        }
        // The window's work may have taken a while: the others get their turn before the next key.
        plat::Thread::YieldToNext();
        if (TargetWindow() != windowCode) return;
    }
}

void CKeyboardPoll::editorLoop(int32_t windowCode)
{
    EditorKeys& keys = editorKeys_[windowCode];
    for (int32_t c = 0; c < 128; ++c) {
        const bool d = KB::AsyncKeyDown(c);
        if (d == keys.down[size_t(c)]) continue;
        keys.down[size_t(c)] = d;
        editorKey(windowCode, keys, c, d);
        plat::Thread::YieldToNext();
        if (TargetWindow() != windowCode) return;
    }
}

void CKeyboardPoll::editorKey(int32_t windowCode, EditorKeys& keys, int32_t code, bool down)
{
    CKeyboardPollTarget* target = Target(windowCode);
    if (!target) return;
    if (windowCode == codeOf(WindowCode::Karaoke)) {
        const bool button = code == KB::PKeyCode || code == KB::AKeyCode || code == KB::FKeyCode;
        if (button && down && target->PlayListShown()) target->PushKeyButton(code);
        return;
    }
    const bool staff = windowCode == codeOf(WindowCode::Staff);
    if (!staff && windowCode != codeOf(WindowCode::PianoRoll)) return;
    // Presses count only while no text field of the window has the focus; releases always end what their
    // press began.
    const bool pressAllowed = !target->TextControlActive();
    if (code == KB::VKeyCode || (code == KB::LKeyCode && staff)) {
        if (!down || pressAllowed) target->SetWheelKey(code, down);
        return;
    }
    const int32_t mode = modeOfKey(code);
    if (mode < 0) return;
    auto anyHeld = [&keys] {
        for (const bool held : keys.modeHeld)
            if (held) return true;
        return false;
    };
    if (down) {
        if (!pressAllowed) return;
        if (!anyHeld()) keys.savedMode = target->EditMode();
        keys.modeHeld[size_t(code)] = true;
        target->SetEditMode(mode);
        return;
    }
    if (!keys.modeHeld[size_t(code)]) return;
    keys.modeHeld[size_t(code)] = false;
    // While another mode key is held its mode stays; the last release brings back the mode from before.
    for (int32_t other = 0; other < 128; ++other)
        if (keys.modeHeld[size_t(other)]) {
            target->SetEditMode(modeOfKey(other));
            return;
        }
    if (keys.savedMode >= 0) target->SetEditMode(keys.savedMode);
}

void CKeyboardPoll::Event_Run()
{
    // The keyboard's one listener: the poller that started last.
    static CKeyboardPoll* listening = nullptr;
    listening = this;
    KB::OnChange([this] {
        keyChanged_ = true;
        if (State() == Sleeping) Resume();
    });
    KB::OnFocusChange([this] {
        keyChanged_ = true; // a change during a pass is looked at by the next one
        if (State() == Sleeping) Resume();
    });
    struct ListenerEnd
    {
        CKeyboardPoll* self;
        ~ListenerEnd()
        {
            if (listening != self) return;
            listening = nullptr;
            KB::OnChange({});
            KB::OnFocusChange({});
        }
    } listenerEnd{this};
    for (;;) {
        if (GlobalStuff::bClosing) return;
        // Nothing to poll: no wake-ups until a window whose keys are read comes to the front.
        if (!PollsWindow(GlobalStuff::foreGroundWindow)) {
            Suspend();
            continue;
        }
        keyChanged_ = false;
        ++Passes;
        // A failed pass is reported; the poller rests and goes on.
        const bool passed = zel::guard("CKeyboardPoll.Run", [this] { Pass(); });
        // A key changed during the pass: the next pass follows after 1 ms. Otherwise the poller rests until a
        // key changes, the focus or the active window changes (the keyboard wakes it at once for both) or the
        // window in front changes (FrontWindowChanged), at most kRestMs.
        if (passed && keyChanged_)
            plat::DoEvents(1);
        else
            Sleep(kRestMs);
    }
}
