// The live window's pages on the remote-control app (edition 1): 56 buttons that press live keys, and the
// style browser's list.
#include "live_view/Live.h"

#include "core/GlobalStuff.h"
#include "platform/Application.h"
#include "platform/Thread.h"
#include "remote/Ghost.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Each message is one line; the newline is added here, so callers pass the text without it.
void liveRemoteSend(const std::string& line)
{
    Ghost::instance().TCPSend.Write(line + "\n");
}

std::string twoDigits(int32_t n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// Reads the two characters after the two-letter kind: "bt0500" gives 5. A shorter line or
// non-numeric text gives -1, and a minus sign can also yield a negative number, so callers check
// the sign.
int32_t liveRemoteNumber(const std::string& line)
{
    if (line.size() < 4) return -1;
    const std::string digits = line.substr(2, 2);
    char* end = nullptr;
    const long v = std::strtol(digits.c_str(), &end, 10);
    return end == digits.c_str() ? -1 : int32_t(v);
}

} // namespace

// Maps a remote button to a live key index by adding up the gaps between key groups. Button 0
// stays 0, 1 becomes 14, 29 becomes 43 (29 + 13 + 1), and 52 becomes 74 (52 + 13 + 1 + 1 + 5 + 2).
// From 56 on the offset is a flat 22, which continues from button 55 at key 77. Negative numbers
// pass through unchanged.
int32_t Live::BtnToKey(int32_t button)
{
    if (button < 0) return button;
    if (button > 55) return button + 22;
    int32_t key = button;
    if (button > 0) key += 13;
    if (button > 28) key += 1;
    if (button > 40) key += 1;
    if (button > 50) key += 5;
    if (button > 51) key += 2;
    return key;
}

void Live::RemoteInitForm()
{
    liveRemoteSend("ss-3-1");
    if (GlobalStuff::bStyleList) RemoteShowStyleList1();
    liveRemoteSend("fc0000");
    RemoteShowForm();
    liveRemoteSend("st-100");
    liveRemoteSend("ss-1-1");
    liveRemoteSend("ss-2-1");
    if (GlobalStuff::bStyleList) liveRemoteSend("ss-301");
}

void Live::RemoteShowForm()
{
    // In this mode the button number is itself the label index; otherwise it goes through
    // BtnToKey.
    const bool touch = GlobalStuff::LiveUItype == 2 && GlobalStuff::LiveUIbuttons != 3;
    for (int32_t b = 0; b <= 55; ++b) {
        plat::StaticText* label = KeyText(touch ? b : BtnToKey(b));
        const std::string text = label ? label->Text() : std::string();
        liveRemoteSend("st" + twoDigits(b) + "00" + text);
        // The label's text colour is what tells a submenu key from a plain one, so changing that
        // colour changes the state sent to the remote.
        const bool submenu = label && label->TextColor() == plat::RGB(0x66, 0x00, 0x00);
        liveRemoteSend("ss" + twoDigits(b) + (submenu ? "02" : "01"));
        if (!plat::isUiThread()) plat::Thread::YieldToNext();
    }
}

void Live::RemoteMessage(const std::string& line)
{
    const std::string kind = line.substr(0, 2);
    if (kind == "bt" || kind == "up") {
        const int32_t number = liveRemoteNumber(line);
        if (number < 0) return;
        const int32_t key = BtnToKey(number);
        // A two-digit number can reach 99, which BtnToKey turns into 121, so the key is checked
        // before ProcessKey gets it.
        if (key > kKeys - 1) {
            GlobalStuff::LogLine(1, "Live.RemoteMessage: button " + std::to_string(number) + " reaches no live key");
            return;
        }
        // The flag is raised just for the duration of this key press.
        bRemoteShowForm = true;
        ProcessKey(0, key, kind == "up" ? 1 : 0);
        bRemoteShowForm = false;
    } else if (kind == "li") {
        const int32_t row = liveRemoteNumber(line);
        // Uses the plain setter, not the NoAction one DisplayStyleList uses; a row outside the
        // current list is ignored.
        if (row >= 0 && row < ListStyles.ListCount()) ListStyles.ListIndex(row);
    }
}

// Sends a clear message before the rows, unlike RemoteInitForm, which calls RemoteShowStyleList1
// directly.
void Live::RemoteShowStyleList()
{
    liveRemoteSend("cl0000");
    RemoteShowStyleList1();
    liveRemoteSend("ss-3-1");
    liveRemoteSend("ss-301");
}

void Live::RemoteShowStyleList1()
{
    liveRemoteSend("st-100Searching files...");
    plat::Application::DoEvents(0);
    for (int32_t row = 0; row < ListStyles.ListCount(); ++row) {
        liveRemoteSend("al0000" + ListStyles.List(row));
        if (!plat::isUiThread()) plat::Thread::YieldToNext();
    }
    liveRemoteSend("st-100Selected folder: " + GlobalStuff::InitialStyleFolder);
}
