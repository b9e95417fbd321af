// The karaoke window's lyric editor as a tapping pad while the song plays, the controls beside it, and the
// contextual menu that deletes or edits a lyric or chord of the display.
#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "karaoke/SeqKarText.h"
#include "platform/Menu.h"
#include "platform/TextEncoding.h"
#include "platform/Thread.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The editor's text as characters (positions in the editor count characters, not bytes).
std::u32string tapCharacters(const std::string& utf8)
{
    // Each lead byte gives its low bits and the number of continuation bytes, each of which adds
    // six bits: C3 A9 becomes (3 << 6) | 0x29 = E9, one character. A sequence cut off by the end
    // of the text still yields one character.
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        ++i;
        for (; extra > 0 && i < utf8.size(); --extra, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        out.push_back(cp);
    }
    return out;
}

std::string tapUtf8(const std::u32string& text)
{
    std::string out;
    for (char32_t cp : text)
        plat::appendUtf8(out, cp);
    return out;
}

bool tapSeparator(char32_t c)
{
    // The hyphen parts syllables, so "ka-ra" takes two taps.
    return c == U' ' || c == U'-' || c == 10 || c == 13;
}

bool tapLineEnd(char32_t c)
{
    return c == 10 || c == 13;
}

void tapYield()
{
    // On the UI thread nothing is yielded, so a tap is handled there in one go.
    if (!plat::isUiThread()) plat::Thread::YieldToNext();
}

} // namespace

bool SeqKaraoke::Editor_KeyDown(const std::string& key)
{
    (void)key;
    bool used = false;
    zel::guard("SeqKaraoke.Editor.KeyDown", [&] {
        using namespace GlobalStuff;
        if (IsPlaying() != 1) return;
        // The tick is taken before the text is searched, so the search does not delay the recorded
        // moment. The play time is divided by 1000 and the fraction dropped: 1234567 gives 1234.
        const int32_t tick = int32_t(std::trunc(double(GetSeqPlayTime()) / 1000.0));
        used = true; // while the song plays no key reaches the lyric text
        if (RecordedKaraokeCount >= RecordedSlots) {
            // A full recording takes the key and leaves the selection and the text alone.
            if (!tapsFullLogged_)
                LogLine(1, "SeqKaraoke.Editor.KeyDown: " + std::to_string(RecordedSlots) +
                               " taps are recorded, the play's further taps are not");
            // While this flag is set, further taps on a full recording write no more log lines.
            tapsFullLogged_ = true;
            return;
        }
        const std::u32string t = tapCharacters(Editor.Text());
        const int32_t L = int32_t(t.size());
        // Positions here are 1-based while SelStart is 0-based, hence the -1 here and at the
        // selection below.
        const auto at = [&t](int32_t pos) { return t[size_t(pos - 1)]; };
        const int32_t mode = KaraokeMode;
        // The search starts at the first character after the last unit, so the editor's selection
        // is the only memory of how far the tapping has come. Moving the selection moves the next
        // tap.
        int32_t p = Editor.SelStart() + Editor.SelLength() + 1;
        // A skip armed by an earlier tap passes the rest of this line, its end character and the
        // blanks that open the next one.
        if (bSkipLine) {
            while (p <= L && !tapLineEnd(at(p)))
                ++p;
            ++p;
            while (p <= L && at(p) == U' ')
                ++p;
            bSkipLine = false;
        }
        while (p <= L && tapSeparator(at(p))) {
            if (mode == 3 && tapLineEnd(at(p))) bSkipLine = true;
            ++p;
        }
        // With no unit left the caret goes to the end and nothing is recorded, though the key
        // still counts as used.
        if (p > L) {
            Editor.SelStart(L);
            Editor.SelLength(0);
        } else {
            int32_t q = p;
            // Mode 1 takes a whole line up to character 13, together with the blanks and line ends
            // after it.
            if (mode == 1) {
                while (q <= L && at(q) != 13)
                    ++q;
                while (q <= L && (at(q) == U' ' || tapLineEnd(at(q))))
                    ++q;
            } else if (mode == 4) {
                // Mode 4 takes one character and the separators behind it, so the next tap starts
                // on a character that can be sung.
                q = p + 1;
                while (q <= L && tapSeparator(at(q)))
                    ++q;
            } else {
                // The other modes take a syllable or word. In "ka-ra o" the first tap selects
                // "ka"; the second passes the hyphen and takes "ra " with its blank (p = 4, q = 7,
                // so SelStart 3 and SelLength 3).
                while (q <= L && !tapSeparator(at(q))) {
                    ++q;
                    tapYield();
                }
                while (q <= L && (at(q) == U' ' || tapLineEnd(at(q)))) {
                    // In mode 3 chord lines alternate with lyric lines: a line end after the word
                    // makes the next tap skip the chord line that follows. Two line ends in a row
                    // cancel each other.
                    if (mode == 3 && tapLineEnd(at(q))) bSkipLine = !bSkipLine;
                    ++q;
                }
            }
            Editor.SelStart(p - 1);
            Editor.SelLength(q - p);
            const std::string unit = tapUtf8(t.substr(size_t(p - 1), size_t(q - p)));
            auto& slot = RecordedKaraoke[size_t(RecordedKaraokeCount)];
            // Slots are created on first use and reused afterwards, so the code must not expect a
            // fresh item here.
            if (!slot) slot = std::make_unique<CKaraokeText>();
            slot->Ticks = tick;
            if (mode == 2)
                slot->Chord = unit;
            else
                slot->Text = Convert(unit);
            // AttachChord writes to the slot at RecordedKaraokeCount, so it has to run after the
            // slot is filled and before the count goes up.
            if (mode == 3) AttachChord(p);
            ++RecordedKaraokeCount;
        }
        const int32_t line = Editor.LineNumAtCharPos(Editor.SelStart());
        if (line - Editor.ScrollPosition() > 3) Editor.ScrollPosition(line - 3);
    });
    return used;
}

// Finds the chord written above a tapped word. It goes back to the start of the word's line, takes
// the word's column and reads the line above from that same column. In "Am   G", character 13,
// "Love me", the word "me" is at position 13, column 5, and gets "G".
void SeqKaraoke::AttachChord(int32_t position)
{
    zel::guard("SeqKaraoke.AttachChord", [&] {
        if (RecordedKaraokeCount < 0 || RecordedKaraokeCount >= RecordedSlots) return;
        CKaraokeText* item = RecordedKaraoke[size_t(RecordedKaraokeCount)].get();
        if (!item) return;
        const std::u32string t = tapCharacters(Editor.Text());
        const int32_t L = int32_t(t.size());
        const auto at = [&t](int32_t pos) { return t[size_t(pos - 1)]; };
        int32_t p = std::min(position, L);
        while (p >= 1 && at(p) != 13)
            --p;
        // The first line has no line above it, so the item's chord stays as it is.
        if (p == 0) return;
        const int32_t column = position - (p + 1);
        int32_t q = p - 1;
        while (q >= 1 && at(q) != 13)
            --q;
        // The line above has p - q - 1 characters; a word further right than its end has no chord.
        // A column exactly at the end gives an empty chord, because the reading stops at once on
        // character 13.
        if (column > p - q - 1) return;
        const int32_t start = q + 1 + column;
        int32_t end = start;
        while (end <= L && at(end) != U' ' && at(end) != 13)
            ++end;
        item->Chord = zel::karaoke::trimBlanks(tapUtf8(t.substr(size_t(start - 1), size_t(end - start))));
    });
}

void SeqKaraoke::YScrollBar_ValueChanged()
{
    zel::guard("SeqKaraoke.YscrollBar.ValueChanged", [this] {
        // Changes made while the window resizes, or while NoAction is above zero, must not scroll
        // the display.
        if (Resizing || YScrollBar.NoAction > 0) return;
        const int32_t value = YScrollBar.Value();
        // The second argument tells whether the bar moved by more than a page, so PrevValue may
        // only be updated after this call.
        Karaoke.ScrollbarChanged(value, YScrollBar.PageStep() < std::abs(value - YScrollBar.PrevValue));
        YScrollBar.PrevValue = YScrollBar.Value();
    });
}

bool SeqKaraoke::txtFrom_KeyDown(const std::string& key)
{
    bool used = false;
    zel::guard("SeqKaraoke.txtFrom.KeyDown", [&] {
        // Return is used up here and the focus is set on the field; other keys pass through.
        if (!key.empty() && key[0] == char(13)) {
            txtFrom.SetFocus();
            used = true;
        }
    });
    return used;
}

void SeqKaraoke::txtFrom_GotFocus()
{
    zel::guard("SeqKaraoke.txtFrom.GotFocus", [this] {
        SpinWheel1.Top(txtFrom.Top());
        // The spin wheel is moved to the right edge of the field that has the focus and hidden
        // again when the focus leaves.
        SpinWheel1.Left(txtFrom.Left() + txtFrom.Width());
        SpinWheel1.Visible(true);
        txtFrom.SelStart(0);
        txtFrom.SelLength(txtFrom.Length());
    });
}

void SeqKaraoke::txtFrom_LostFocus()
{
    zel::guard("SeqKaraoke.txtFrom.LostFocus", [this] {
        SpinWheel1.Visible(false);
        txtFrom.SelLength(0);
    });
}

bool SeqKaraoke::Karaoke_ConstructContextualMenu(plat::MenuItem& menu, int32_t x, int32_t y)
{
    if (bPlayList || bFullscreen) return false;
    // The item found is kept in PointedKaraokeText, because the menu action later works on that
    // index and not on the mouse position.
    Karaoke.PointedKaraokeText = Karaoke.FindKaraoke(Karaoke.TextX(x), y + Karaoke.Offset);
    const int32_t pointed = Karaoke.PointedKaraokeText;
    if (pointed < 0 || pointed >= Karaoke.TextCount || !Karaoke.KaraokeText[size_t(pointed)]) return false;
    const CKaraokeText& item = *Karaoke.KaraokeText[size_t(pointed)];
    // An item without an event id in the song for the pointed area has nothing to delete or edit,
    // so no entries are added.
    if (Karaoke.InChordArea ? item.ChordEventId <= 0 : item.TextEventId <= 0) return false;
    menu.Append("Delete");
    menu.Append("Edit");
    if (!Karaoke.InChordArea) menu.Append("Attach Chord");
    return true;
}

namespace {

// A chord event of the song at the tick, or 0: an attached chord joins it instead of adding a second one.
int32_t chordEventAt(int32_t seq, int32_t tick)
{
    int32_t id = 0, t = 0, status = 0, d1 = 0, d2 = 0, d3 = 0;
    for (;;) {
        SmfGetNextEvent(seq, &id, &t, &status, &d1, &d2, &d3);
        // Stopping at the first later tick relies on the events coming in tick order. The walk
        // starts from id 0, and an id of 0 or less ends it.
        if (id <= 0 || t > tick) return 0;
        if (t == tick && status == -2) return id;
    }
}

} // namespace

bool SeqKaraoke::Karaoke_ContextualMenuAction(const std::string& chosen)
{
    using namespace GlobalStuff;
    const int32_t pointed = Karaoke.PointedKaraokeText;
    // The index is checked again because the display's items can differ from those present when
    // the menu was built.
    if (pointed < 0 || pointed >= Karaoke.TextCount || !Karaoke.KaraokeText[size_t(pointed)]) return true;
    CKaraokeText& item = *Karaoke.KaraokeText[size_t(pointed)];
    const bool chordArea = Karaoke.InChordArea;
    int32_t eventId = chordArea ? item.ChordEventId : item.TextEventId;
    if (chosen == "Delete") {
        SmfDeleteEvent(CurrentSeqId, &eventId);
    } else if (chosen == "Edit" || chosen == "Attach Chord") {
        SeqKarText& dialog = SeqKarText::instance();
        bool created = false;
        if (chosen == "Attach Chord") {
            // The chord is looked for in three steps: the item's own event, then one already in
            // the song at the same tick, and only then a new, empty event of status -2.
            if (item.ChordEventId == 0) {
                item.ChordEventId = chordEventAt(CurrentSeqId, item.Ticks);
                int32_t found = item.ChordEventId;
                if (found > 0 && item.Chord.empty()) item.Chord = GetEventValue1(CurrentSeqId, found).toUtf8();
            }
            if (item.ChordEventId == 0) {
                item.ChordEventId = SmfAddEventNoPointer(CurrentSeqId, item.Ticks, -2, 0, 0, 0, "");
                created = true;
            }
            dialog.InChordArea = true;
        } else {
            dialog.InChordArea = chordArea;
        }
        // Only an event added just now may be removed on cancel; a chord that was found must
        // survive it.
        dialog.DeleteChordIfCanceled = created;
        dialog.EditItem(pointed, item);
        dialog.ShowModal();
    } else {
        return true;
    }
    // Runs after a deletion and after the dialog however it ended, since a cancelled dialog may
    // also have changed the song's events. An unknown menu choice returns earlier without a
    // redraw.
    Karaoke.InitKaraokeText(false, false);
    Karaoke.Refresh1();
    return true;
}
