// The sequencer window's on-screen piano, its computer-key mapping, the melody and chord keys of the computer
// keyboard and the four play-setting fields.
#include "sequencer/Sequencer.h"

#include "core/CKeyChord.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/NumberText.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "platform/Graphics.h"

#include <cstdlib>

namespace {

// Lays out an 88-key piano, gives its keys to the computer keyboard and plays clicks and key
// presses as MIDI notes. Piano_Open creates the key records that mapping, drawing and hit testing
// work on, so it has to run first. Melody keys and plain clicks play single notes; a chord key
// plays the notes stored in its GlobalStuff::KeyChord record, and while it is held a click edits
// that record. The four setting fields change the channels and velocities when they lose focus.
// Key index k stands for MIDI note k + 21 throughout.
constexpr int32_t kPianoKeyTop = 17;
constexpr int32_t kWhiteWidth = 13;
constexpr int32_t kWhiteHeight = 60;
constexpr int32_t kPianoBed = 0x698FA3;

bool pianoNoteIsBlack(int32_t note)
{
    // Notes are counted from C within the octave: note 21 leaves 9, an A and white; note 22 leaves
    // 10, an A sharp and black.
    switch (note % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

plat::Color pianoColour(int32_t rgb)
{
    // Each cast keeps the low eight bits: 0x698FA3 becomes 0x69, 0x8F and 0xA3.
    return plat::Color(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

// The keyboard-layout positions of the mapped white and black keys: 56..65 then 29..40, and 44..52 then
// 15..26; -1 when used up.
int32_t nextWhitePosition(int32_t p)
{
    // Callers test for -1 before they ask for the next position; passing -1 back in would return
    // 0, which is not a mapped position.
    if (p == 65) return 29;
    if (p == 40) return -1;
    return p + 1;
}

int32_t nextBlackPosition(int32_t p)
{
    if (p == 52) return 15;
    if (p == 26) return -1;
    return p + 1;
}

// The leading decimal number of a field's text; 0 when it has none.
double playFieldNumber(const std::string& text)
{
    return zel::num::value(text);
}

CKeyChord* chordRecord(size_t c)
{
    // Null for an index past the end as well as for an empty entry, so the callers' loops to 20
    // work with a shorter list.
    return c < GlobalStuff::KeyChord.size() ? GlobalStuff::KeyChord[c].get() : nullptr;
}

} // namespace

void Sequencer::Piano_Open()
{
    zel::guard("Sequencer.Piano.Open", [this] {
        // One step left of the margin, because each white key moves x before using it: the first
        // lands at 10.
        int32_t x = 10 - (kWhiteWidth - 1);
        for (int32_t n = 21; n <= 108; ++n) {
            auto& slot = PianoKey.at(size_t(n - 21));
            // Existing records are reused when the piano is opened again.
            if (!slot) slot = std::make_shared<CPianoKey>();
            CPianoKey& k = *slot;
            k.top = kPianoKeyTop;
            if (pianoNoteIsBlack(n)) {
                k.black = true;
                k.height = int32_t(kWhiteHeight * 0.6);
                // x is still the left edge of the white key before it. For note 22, x is 10, so
                // the key starts at 10 + 9 = 19 and is 7 pixels wide, lying across the border of
                // its two white neighbours.
                k.left = x + int32_t(kWhiteWidth * 0.7);
                k.width = int32_t(kWhiteWidth * 0.6);
            } else {
                // White keys are 13 wide but 12 apart, so neighbours share one column for their
                // outlines.
                x += kWhiteWidth - 1;
                k.black = false;
                k.left = x;
                k.width = kWhiteWidth;
                k.height = kWhiteHeight;
            }
        }
        // Needs all 88 records, so it follows the loop.
        MapPianoCharacters();
        // Key 87 is the last white key. It starts at 10 + 51 * 12 = 622, which makes the piano 622
        // + 13 + 10 = 645 pixels wide.
        Piano.Width(PianoKey[87]->left + PianoKey[87]->width + 10);
    });
}

void Sequencer::MapPianoCharacters()
{
    zel::guard("Sequencer.MapPianoCharacters", [this] {
        // Key 22 is G2. The loop below counts white keys: a shift of 1 goes to 23, finds it black
        // and moves on to 24, the A.
        int32_t start = 22;
        for (int32_t step = 0; step < std::abs(PianoShift); ++step) {
            const int32_t dir = PianoShift > 0 ? 1 : -1;
            start += dir;
            if (start >= 0 && start <= 87 && pianoNoteIsBlack(start + 21)) start += dir;
        }
        // Unshifted, G2 gets position 56, G sharp 44, A 57, A sharp 45 and B 58. There is no black
        // key between B and C, so 46 is skipped and C sharp gets 47, which keeps the two rows
        // aligned with the piano.
        int32_t white = 56, black = 44;
        for (int32_t k = 0; k < 88; ++k) {
            CPianoKey& key = zel::deref(PianoKey.at(size_t(k)).get(), "PianoKey");
            // Cleared first, so keys below the start, and keys left over when a row's positions
            // run out, have no computer key after a shift.
            key.keyCode = -1;
            key.KeyCharacter.clear();
            if (k < start) continue;
            if (key.black) {
                if (black == -1) continue;
                key.KeyCharacter = GlobalStuff::KeyName(black);
                key.keyCode = GetKeyCode(black);
                black = nextBlackPosition(black);
            } else {
                if (white == -1) continue;
                key.KeyCharacter = GlobalStuff::KeyName(white);
                key.keyCode = GetKeyCode(white);
                white = nextWhitePosition(white);
                // The upper row's position between two white keys without a black key is skipped.
                if (k < 87 && !pianoNoteIsBlack(k + 22) && black != -1) black = nextBlackPosition(black);
            }
        }
    });
}

void Sequencer::Piano_Paint(plat::Graphics& g)
{
    zel::guard("Sequencer.Piano.Paint", [&] {
        const int32_t w = Piano.Width();
        GlobalStuff::DrawRect(g, 0, 0, w, 94, pianoColour(kPianoBed));
        GlobalStuff::DrawRect(g, 8, 15, w - 16, 64, pianoColour(kPianoBed));
        auto label = [&g](const CPianoKey& k, int32_t x, int32_t y) {
            if (k.KeyCharacter.empty()) return;
            g.ForeColor(pianoColour(0x000000));
            g.DrawString(k.KeyCharacter, x + 1, y);
            g.DrawString(k.KeyCharacter, x, y + 1);
            g.ForeColor(pianoColour(0xFFFFFF));
            g.DrawString(k.KeyCharacter, x, y);
        };
        // White keys first, black keys second, as the black ones lie over the edges of the white
        // ones.
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t i = 0; i < 88; ++i) {
                const CPianoKey* k = PianoKey[size_t(i)].get();
                if (!k || k->black != (pass == 1)) continue;
                if (k->black) {
                    g.ForeColor(pianoColour(0x000000));
                    g.FillRect(k->left, k->top, k->width, k->height);
                    label(*k, k->left, 12);
                } else {
                    g.ForeColor(pianoColour(0xFFFFFF));
                    g.FillRect(k->left, k->top, k->width, k->height);
                    g.ForeColor(pianoColour(0x000000));
                    g.DrawRect(k->left, k->top, k->width, k->height);
                    // Labels of white keys stand below the keys, those of black keys above them.
                    label(*k, k->left + 3, 89);
                }
            }
        }
        // The keys have just been drawn released, and the record has to agree with the picture.
        PianoKeyPressed.fill(false);
    });
}

void Sequencer::DrawKey(int32_t key, bool pressed)
{
    zel::guard("Sequencer.DrawKey", [&] {
        if (key < 0 || key > 87) return;
        const CPianoKey& k = zel::deref(PianoKey[size_t(key)].get(), "PianoKey");
        plat::Graphics& g = Piano.Graphics();
        // Records the state along with the drawing, so the array follows what is on the screen.
        PianoKeyPressed[size_t(key)] = pressed;
        g.ForeColor(pianoColour(pressed ? 0xAAAAAA : k.black ? 0x000000 : 0xFFFFFF));
        g.FillRect(k.left, k.top, k.width, k.height);
        g.ForeColor(pianoColour(0x000000));
        g.DrawRect(k.left, k.top, k.width, k.height);
        if (k.black) return;
        // A white key overlaps its black neighbours: they are drawn again, released.
        for (const int32_t n : {key - 1, key + 1}) {
            if (n < 0 || n > 87) continue;
            const CPianoKey* b = PianoKey[size_t(n)].get();
            if (!b || !b->black) continue;
            // Still drawn in the black set for the outline above.
            g.FillRect(b->left, b->top, b->width, b->height);
            PianoKeyPressed[size_t(n)] = false;
        }
    });
}

void Sequencer::PianoClear()
{
    zel::guard("Sequencer.PianoClear", [this] {
        for (int32_t key = 0; key < 88; ++key)
            DrawKey(key, false);
    });
}

bool Sequencer::Piano_MouseDown(int32_t x, int32_t y)
{
    bool result = false;
    zel::guard("Sequencer.Piano.MouseDown", [&] {
        SetFocus();
        for (int32_t i = 0; i < 88; ++i) {
            const CPianoKey& k = zel::deref(PianoKey[size_t(i)].get(), "PianoKey");
            if (x < k.left || x >= k.left + k.width || y < k.top || y >= k.top + k.height) continue;
            // A point on a black key also lies within a white key's rectangle, so a black key
            // replaces an earlier hit and a white one counts just when nothing was hit. At x = 20,
            // y = 20 key 0 matches first and key 1, the black one, takes over. This relies on
            // PianoKeyMouseDown being -1 before the press, which Piano_MouseUp restores.
            if (k.black || PianoKeyMouseDown == -1) PianoKeyMouseDown = i;
        }
        result = true;
        const int32_t key = PianoKeyMouseDown;
        if (key == -1) return;
        // Negative means that no chord key is held, so the click plays a melody note.
        if (GlobalStuff::KeyChordDown < 0) {
            DrawKey(key, true);
            MidiPortSendShort(0x90 + GlobalStuff::PianoChannel, key + 21, GlobalStuff::PianoVelocity);
            return;
        }
        // A chord key is held: the click adds the key to its chord or takes it out.
        CKeyChord* chord = nullptr;
        for (size_t c = 0; c < 20 && !chord; ++c)
            if (CKeyChord* r = chordRecord(c); r && r->KeyCode == GlobalStuff::KeyChordDown) chord = r;
        if (!chord) return;
        // All slots are searched for the key before a free one is looked for. With slots -1 and
        // 40, a click on 40 must remove it; taking the free slot first would store it twice.
        for (int32_t& slot : chord->Key) {
            if (slot != key) continue;
            slot = -1;
            DrawKey(key, false);
            MidiPortSendShort(0x80 + GlobalStuff::ChordChannel, key + 21, GlobalStuff::PianoVelocity);
            return;
        }
        for (int32_t& slot : chord->Key) {
            // -1 marks a free slot. When none is left the chord stays as it is and nothing sounds.
            if (slot != -1) continue;
            slot = key;
            DrawKey(key, true);
            MidiPortSendShort(0x90 + GlobalStuff::ChordChannel, key + 21, GlobalStuff::PianoVelocity);
            return;
        }
    });
    return result;
}

void Sequencer::Piano_MouseUp(int32_t x, int32_t y)
{
    (void)x;
    (void)y;
    zel::guard("Sequencer.Piano.MouseUp", [this] {
        const int32_t key = PianoKeyMouseDown;
        // Reset before the early return, as the next press depends on it.
        PianoKeyMouseDown = -1;
        // With a chord key held the click has edited the chord, so letting go of the mouse does
        // not end the note; releasing the chord key does.
        if (key < 0 || GlobalStuff::KeyChordDown != -1) return;
        DrawKey(key, false);
        MidiPortSendShort(0x80 + GlobalStuff::PianoChannel, key + 21, GlobalStuff::PianoVelocity);
    });
}

void Sequencer::btnLeft_Action()
{
    zel::guard("Sequencer.btnLeft.Action", [this] {
        // Thirteen white keys lie below G2, so -13 starts the mapping at the piano's lowest key.
        if (PianoShift > -13) --PianoShift;
        MapPianoCharacters();
        Piano.Refresh(true);
    });
}

void Sequencer::btnRight_Action()
{
    zel::guard("Sequencer.btnRight.Action", [this] {
        // At 17 the mapping starts at the 31st white key, and its 22 white positions end exactly
        // at the 52nd and last.
        if (PianoShift < 17) ++PianoShift;
        MapPianoCharacters();
        // The key labels are part of the painted piano, so a new mapping needs a full repaint.
        Piano.Refresh(true);
    });
}

bool Sequencer::ChordKeyPlaying(int32_t key)
{
    bool playing = false;
    zel::guard("Sequencer.ChordKeyPlaying", [&] {
        for (size_t c = 0; c < 20 && !playing; ++c) {
            const CKeyChord* r = chordRecord(c);
            // Chords whose key is up are passed over, which is why ProcessKey has to set IsDown at
            // the right moment.
            if (!r || !r->IsDown) continue;
            for (const int32_t slot : r->Key)
                if (slot == key) playing = true;
        }
    });
    return playing;
}

void Sequencer::ProcessKey(int32_t keyCode, bool down)
{
    zel::guard("Sequencer.ProcessKey", [&] {
        // The checked access throws for a code outside the table, so nothing below runs for one.
        GlobalStuff::SequencerKeyDown.at(size_t(keyCode)) = down;
        if (keyCode < 96) {
            for (int32_t i = 0; i < 88; ++i) {
                const CPianoKey* k = PianoKey[size_t(i)].get();
                // Unmapped keys hold -1 and match no key code that gets this far.
                if (!k || k->keyCode != keyCode) continue;
                DrawKey(i, down);
                MidiPortSendShort((down ? 0x90 : 0x80) + GlobalStuff::PianoChannel, i + 21, GlobalStuff::PianoVelocity);
            }
            return;
        }
        for (size_t c = 0; c < 20; ++c) {
            CKeyChord* chord = chordRecord(c);
            if (!chord || chord->KeyCode != keyCode) continue;
            if (down) {
                GlobalStuff::KeyChordDown = keyCode;
                for (const int32_t k : chord->Key) {
                    if (k < 0 || k > 87) continue;
                    if (ChordKeyPlaying(k)) {
                        // Another held chord sounds the note already: strike it again.
                        MidiPortSendShort(0x80 + GlobalStuff::ChordChannel, k + 21, GlobalStuff::ChordVelocity);
                        MidiPortSendShort(0x90 + GlobalStuff::ChordChannel, k + 21, GlobalStuff::ChordVelocity);
                    } else {
                        DrawKey(k, true);
                        MidiPortSendShort(0x90 + GlobalStuff::ChordChannel, k + 21, GlobalStuff::ChordVelocity);
                    }
                }
                // Set after the loop: on a fresh press ChordKeyPlaying then reports notes of other
                // held chords, and not the ones this chord is just starting.
                chord->IsDown = true;
            } else {
                // Cleared before the loop, otherwise ChordKeyPlaying would find this very chord
                // and none of its notes would be released.
                chord->IsDown = false;
                GlobalStuff::KeyChordDown = -1;
                for (const int32_t k : chord->Key) {
                    // A note that another held chord contains keeps sounding and stays drawn as
                    // pressed.
                    if (k < 0 || k > 87 || ChordKeyPlaying(k)) continue;
                    DrawKey(k, false);
                    MidiPortSendShort(0x80 + GlobalStuff::ChordChannel, k + 21, GlobalStuff::ChordVelocity);
                }
            }
        }
    });
}

void Sequencer::PlayField_GotFocus(plat::EditField& field)
{
    zel::guard("Sequencer." + field.Name() + ".GotFocus", [&] {
        SpinWheel1.ShowBeside(field);
        TextControlActive = true;
        // Selects the whole text, so that typing replaces it.
        field.SelStart(0);
        field.SelLength(field.Length());
    });
}

void Sequencer::PlayField_LostFocus(plat::EditField& field)
{
    zel::guard("Sequencer." + field.Name() + ".LostFocus", [&] {
        SpinWheel1.Visible(false);
        TextControlActive = false;
        double n = playFieldNumber(field.Text());
        // The channel fields end at 16 and the velocity fields at 127.
        const bool channel = &field == &txtMChannel || &field == &txtCChannel;
        const double low = channel ? 0 : 1;
        const int32_t high = channel ? 16 : 127;
        // Empty text or text without a number reads as 0 and becomes 1, as does a negative number.
        if (n <= low) {
            field.Text("1");
            n = 1;
        }
        // An entry of 200 becomes 16 in a channel field and 127 in a velocity field, and the field
        // shows the corrected number.
        if (n > high) {
            field.Text(std::to_string(high));
            n = high;
        }
        // Shown from 1 but stored from 0, because it is added to the MIDI status byte: an entry of
        // 10 is stored as 9, so a note-on is sent as 0x99.
        if (&field == &txtMChannel) GlobalStuff::PianoChannel = int32_t(n - 1);
        if (&field == &txtCChannel) GlobalStuff::ChordChannel = int32_t(n - 1);
        if (&field == &txtMVelocity) GlobalStuff::PianoVelocity = int32_t(n);
        if (&field == &txtCVelocity) GlobalStuff::ChordVelocity = int32_t(n);
        // A new channel starts with all keys drawn released; this changes the picture and sends no
        // note-offs.
        if (channel) PianoClear();
        field.SelLength(0);
    });
}

bool Sequencer::PlayField_KeyDown(plat::EditField& field, const std::string& key)
{
    bool consumed = false;
    zel::guard("Sequencer." + field.Name() + ".KeyDown", [&] {
        if (key.size() == 1 && key[0] == 13) {
            // Return just hands the focus to the window; the value is taken over in
            // PlayField_LostFocus.
            SetFocus();
            consumed = true;
        }
    });
    return consumed;
}
