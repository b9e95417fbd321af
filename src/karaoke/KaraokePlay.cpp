// The karaoke display during playback, scrolling and playing from a bar.

#include "karaoke/Karaoke.h"
#include "karaoke/SeqKaraoke.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Follows the playing song: LiveDisplay takes the current tick, highlights the next item, changes
// pictures and turns the page, while NextChangeTick works out when it next has something to do.
// Scrolling by hand and starting from a bar move the same Offset, and ShowOffset also sets
// CurrentText. CurrentText and CurrentPicture name the last item reached, with -1 before the
// first. paintLocked takes the display's lock itself, so code already holding it must repaint
// through refreshUnlocked, which releases the lock for the repaint and takes it back.
void Karaoke::refreshUnlocked()
{
    SetLock(false);
    Refresh1();
    SetLock(true);
}

void Karaoke::LiveDisplay(int32_t tick)
{
    zel::guard("Karaoke.LiveDisplay", [&] {
        CurrentTicks = tick;
        Guard lock(*this);
        // Moves on by one item per call at most, so after a jump in the tick it takes several
        // calls to catch up.
        if (CurrentText + 1 >= 0 && CurrentText + 1 < TextCount && item(CurrentText + 1).Ticks <= tick) {
            ++CurrentText;
            if (!item(CurrentText).OnScreen) {
                // The new item becomes the top of the page, and the repaint then refreshes the
                // OnScreen flags.
                Offset = item(CurrentText).Top;
                LiveDisplaySetScrollbar();
                refreshUnlocked();
            }
            // paintLocked counts an item as sung only when its tick lies before CurrentTicks, so
            // one starting exactly now has to be coloured here. The lyric's outline is already on
            // the display.
            DrawText(CurrentText, true, false);
        }
        // The comparison is strict: a picture at tick 960 appears at 961, which is why
        // NextChangeTick adds 1.
        if (CurrentPicture + 1 >= 0 && CurrentPicture + 1 < PicturesCount && picture(CurrentPicture + 1).Ticks < tick) {
            ++CurrentPicture;
            // Pictures that are overdue together are passed over, and only the last one is shown.
            while (CurrentPicture + 1 < PicturesCount && picture(CurrentPicture + 1).Ticks < tick) {
                ++CurrentPicture;
                zel::karaoke::yieldSometimes();
            }
            if (picture(CurrentPicture).Pict) {
                GlobalStuff::KaraokePicture = picture(CurrentPicture).Pict;
                refreshUnlocked();
            }
        }
        LiveDisplayEarlyScroll();
    });
}

void Karaoke::LiveDisplayEarlyScroll()
{
    const int32_t n = CurrentText + 1;
    if (n < 0 || n >= TextCount || item(n).OnScreen) return;
    int32_t numerator = 0, denominator = 0, division = 0;
    SmfGetTimesig(GlobalStuff::CurrentSeqId, &numerator, &denominator, &division);
    const int64_t current = CurrentText >= 0 ? item(CurrentText).Ticks : 0;
    const int64_t next = item(n).Ticks;
    // Both limits must be passed. With items at 1000 and 4000 and a division of 480 they are 3040
    // and 2500, so the page turns at 3041.
    if (next - 2 * int64_t(division) < CurrentTicks && (double(current) + double(next)) / 2 < CurrentTicks) {
        Offset = item(n).Top;
        LiveDisplaySetScrollbar();
        // A picture due no later than the coming item arrives with its page. Advancing
        // CurrentPicture keeps LiveDisplay from handling it again.
        if (CurrentPicture + 1 >= 0 && CurrentPicture + 1 < PicturesCount &&
            picture(CurrentPicture + 1).Ticks <= next) {
            ++CurrentPicture;
            if (picture(CurrentPicture).Pict) GlobalStuff::KaraokePicture = picture(CurrentPicture).Pict;
        }
        refreshUnlocked();
    }
}

// Must mirror the conditions of LiveDisplay and LiveDisplayEarlyScroll, or a change would be
// announced for the wrong tick. With nothing left to come it returns the largest int32_t.
int32_t Karaoke::NextChangeTick()
{
    int64_t next = std::numeric_limits<int32_t>::max();
    const int32_t n = CurrentText + 1;
    if (n >= 0 && n < TextCount) {
        const int64_t due = item(n).Ticks;
        next = std::min(next, due);
        if (!item(n).OnScreen) {
            // The early scroll comes at the first tick past both of its thresholds.
            int32_t numerator = 0, denominator = 0, division = 0;
            SmfGetTimesig(GlobalStuff::CurrentSeqId, &numerator, &denominator, &division);
            const int64_t current = CurrentText >= 0 ? item(CurrentText).Ticks : 0;
            // Floor plus one is the first whole tick strictly past the midpoint: both 1300 and
            // 1300.5 give 1301.
            const int64_t afterHalf = int64_t(std::floor((double(current) + double(due)) / 2)) + 1;
            next = std::min(next, std::max(due - 2 * int64_t(division) + 1, afterHalf));
        }
    }
    if (CurrentPicture + 1 >= 0 && CurrentPicture + 1 < PicturesCount)
        next = std::min(next, int64_t(picture(CurrentPicture + 1).Ticks) + 1);
    return int32_t(std::clamp<int64_t>(next, 0, std::numeric_limits<int32_t>::max()));
}

void Karaoke::LiveDisplaySetScrollbar()
{
    SeqKaraoke* player = dynamic_cast<SeqKaraoke*>(ParentWindow());
    if (!player || TextHeight <= 0) return;
    player->YScrollBar.SetValueWithoutAction(int32_t(double(Offset) / TextHeight));
}

// Turns a scroll bar line into an Offset, stopping at verse starts on the way. From Offset 0 to
// target 500 with verses at 200 and 400, a plain scroll stops at 200 and a page jump at 400.
// Without a verse start in between, the target itself is used.
void Karaoke::ScrollbarChanged(int32_t line, bool pageJump)
{
    if (TextCount == 0) return;
    SeqKaraoke* player = dynamic_cast<SeqKaraoke*>(ParentWindow());
    if (!GlobalStuff::bKaraokeBarscrolling && TextCount >= 2 && item(0).NewVerse) {
        // The first scroll of a text that opens with a verse break shows the first verse.
        if (player) player->YScrollBar.SetValueWithoutAction(0);
        GlobalStuff::bKaraokeBarscrolling = true;
        Refresh1();
        return;
    }
    const int64_t target = int64_t(line) * TextHeight;
    const int64_t last = item(TextCount - 1).Top;
    int64_t result = target;
    // The break flag sits on the item before the verse, so i must be at least 1.
    auto verseStart = [&](int32_t i) { return item(i - 1).NewVerse; };
    if (Offset < target) {
        if (target < last) {
            for (int32_t i = 1; i < TextCount; ++i) {
                const int64_t top = item(i).Top;
                // Ending the search here relies on the items being in order of Top.
                if (top > target) break;
                if (verseStart(i) && Offset < top && top <= target) {
                    result = top;
                    if (!pageJump) break;
                }
                zel::karaoke::yieldSometimes();
            }
        }
    } else if (target > 0) {
        // Searching backwards meets the verse start nearest the present page first; a page jump
        // goes on to the one nearest the target.
        for (int32_t i = TextCount - 1; i >= 1; --i) {
            const int64_t top = item(i).Top;
            if (top < target) break;
            if (verseStart(i) && target <= top && top < Offset) {
                result = top;
                if (!pageJump) break;
            }
            zel::karaoke::yieldSometimes();
        }
    }
    Offset = int32_t(std::clamp<int64_t>(result, 0, std::numeric_limits<int32_t>::max()));
    if (player) {
        // A text that lies on its first line has no proportion to show: the thumb goes to the top.
        const double value = last > 0 ? double(player->YScrollBar.Maximum()) * Offset / double(last) : 0.0;
        player->YScrollBar.SetValueWithoutAction(
            int32_t(std::clamp(value, 0.0, double(std::numeric_limits<int32_t>::max()))));
    }
    Refresh1();
}

void Karaoke::ShowOffset(int32_t bar)
{
    for (int32_t i = 0; i < TextCount; ++i) {
        // Relies on the items being in tick order. When none lies at or after the bar, the display
        // stays as it is.
        if (SmfTicksToBars(GlobalStuff::CurrentSeqId, item(i).Ticks) >= bar) {
            Offset = item(i).Top;
            // One before the found item, so that LiveDisplay highlights that item next.
            CurrentText = i - 1;
            Refresh1();
            return;
        }
        zel::karaoke::yieldSometimes();
    }
}
