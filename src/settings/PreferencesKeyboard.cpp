// The Keyboard tab: the computer key of each position of the live window's computer-keyboard layout.

#include "settings/Preferences.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "platform/Keyboard.h"

using namespace GlobalStuff;

// The watcher is kept in a member because lastPressedKeyCode passes the same one back when it asks
// for a code.
void Preferences::watchKeyPresses()
{
    keyWatcher_ = plat::Keyboard::watchKeyPresses();
}

int Preferences::lastPressedKeyCode() const
{
    return plat::Keyboard::lastPressedKeyCode(keyWatcher_.get());
}

// Places 78 keys, each from its predecessor: with width 32 and gap 5 they lie 37 apart.
void Preferences::fillKeyboard()
{
    int x = 25;
    KeyButton& first = *KeyCaption;
    first.Width(32);
    const int gap = 5;
    for (int k = 0; k < 78; ++k) {
        if (k > 0) {
            // Asked before Add, so that a second fill does not put an existing key on the page
            // again.
            const bool made = KeyCaption(k) != nullptr;
            KeyButton& key = KeyCaption.Add(k);
            if (!made) TabPanel1.AddToPage(key, TabKeyboard);
            const KeyButton& before = *KeyCaption(k - 1);
            key.Width(32);
            key.Left(before.Left() + before.Width() + gap);
            key.Top(before.Top());
        }
        KeyButton& key = *KeyCaption(k);
        // These keys start a new row. Each start moves right by int(0.4 * 32) = 12: 37, 49, 61, 73
        // and 85.
        if (k == 14 || k == 28 || k == 42 || k == 55 || k == 67) {
            x += int(0.4 * first.Width());
            key.Left(x);
            key.Top(KeyCaption(k - 1)->Top() + first.Height() + gap);
        }
        key.Caption(KeyName(k));
        // Keys outside this set still take a place, which keeps numbers and offsets right.
        if (k >= 14 && k <= 65 && k != 27 && k != 28 && k != 42 && k != 54 && k != 55) key.Visible(true);
    }
}

// At most one key is selected and bold; clicking the selected key again deselects it.
void Preferences::KeyCaption_Action(int index)
{
    zel::guard("Preferences.KeyCaption.Action", [&] {
        if (SelectedKey >= 0) zel::deref(KeyCaption(SelectedKey)).Bold(false);
        if (index == SelectedKey) {
            SelectedKey = -1;
        } else {
            SelectedKey = index;
            zel::deref(KeyCaption(index)).Bold(true);
        }
    });
}

// Returns true only when the press was assigned to the selected key on the Keyboard tab.
bool Preferences::Event_KeyDown(const std::string& key)
{
    (void)key;
    bool handled = false;
    zel::guard("Preferences.KeyDown", [&] {
        if (TabPanel1.Value() != TabKeyboard || SelectedKey < 0) return;
        // The key of this press, also when it was released before the press is handled.
        const int code = lastPressedKeyCode();
        if (code < 0 || code > 127) return;
        SetKeyCode(SelectedKey, code);
        KeyButton& button = zel::deref(KeyCaption(SelectedKey));
        button.Caption(KeyName(SelectedKey));
        button.Bold(false);
        handled = true;
    });
    return handled;
}
