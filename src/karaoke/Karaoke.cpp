/*
 * Turns the text, lyric, chord and marker events of the current sequence into positioned karaoke
 * items. InitKaraokeText drives a build under the canvas lock: buildItems walks the events in time
 * order and sends them to markerCommand, chordEvent or textEvent, then layOut gives the finished
 * items their places. A ScanState carries the waiting chord and the open word from event to event.
 * Item and picture records stay in their slots and are reused, so TextCount and PicturesCount, not
 * the slots, say what is valid. Markers may change font, encoding and direction midway, which
 * makes the order of events and measurements matter.
 */
#include "karaoke/Karaoke.h"
#include "core/ViewRegistry.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"
#include "karaoke/SeqKaraoke.h"
#include "platform/FolderItem.h"
#include "platform/Graphics.h"
#include "platform/TextEncoding.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace zel::karaoke {

void yieldSometimes()
{
    // Only the cooperative threads (playback) yield here. On the UI thread a yield would run the event loop
    // inside a rebuild or paint, where a window event can start a second rebuild of the same display.
    if (!plat::Thread::Current()) return;
    using Clock = std::chrono::steady_clock;
    // One clock for all callers, started by the first call, which therefore rarely yields itself.
    static Clock::time_point last = Clock::now();
    const Clock::time_point now = Clock::now();
    if (now - last >= std::chrono::milliseconds(1)) {
        plat::Thread::YieldToNext();
        // Read again after the yield, so the time the other threads took does not count towards
        // the next millisecond.
        last = Clock::now();
    }
}

} // namespace zel::karaoke

namespace {

using zel::karaoke::yieldSometimes;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A text of blanks alone gives "", because the first loop runs a up to b and the second then has
// nothing to do.
std::string trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

std::string lowered(const std::string& s)
{
    return plat::toLowerUtf8(s);
}

// The number a text begins with (after leading blanks), its fraction cut off; 0 when it begins with none.
int32_t leadingNumber(const std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    // A double cannot overflow on a long run of digits as an int32_t would: "99999999999" ends at
    // the clamp as 2147483647, and "-12.7" gives -12.
    double value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        value = value * 10 + (s[i++] - '0');
    if (negative) value = -value;
    value = std::clamp(value, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return int32_t(value);
}

int32_t clampToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Cuts the fraction off towards zero. Casting a double outside the int32_t range, or NaN, is
// undefined, so both are dealt with before the cast.
int32_t truncated(double v)
{
    // Only NaN differs from itself; std::clamp would let it through to the cast.
    if (!(v == v)) return 0;
    return int32_t(
        std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

// Expects the suffix without its dot; upper and lower case count the same, so "JPG" passes.
bool isPictureExtension(const std::string& suffix)
{
    const std::string s = lowered(suffix);
    return s == "jpg" || s == "jpeg" || s == "png" || s == "gif" || s == "bmp";
}

// Fields of a reused item slot back to a fresh item's, OnScreen excepted.
void clearItem(CKaraokeText& t)
{
    // Assigning a whole fresh record also resets fields added to CKaraokeText later; OnScreen has
    // to be carried around that assignment.
    const bool onScreen = t.OnScreen;
    t = CKaraokeText();
    t.OnScreen = onScreen;
}

} // namespace

// What one build remembers between events. InitKaraokeText makes a fresh one for every build, so
// no chord or open word leaks from the previous build.
struct Karaoke::ScanState
{
    // The sequence's division in ticks: a chord joins a neighbouring item only when it lies less
    // than this away.
    int32_t beat = 0;
    // True while a chord waits for the next text event, the next chord or the end of the song to
    // settle which item it belongs to.
    bool pending = false;
    std::string pendingName;
    int32_t pendingTick = 0;
    int32_t pendingId = 0;
    // Index of the last text item if its word may go on in the next one, else -1. The next text
    // event uses it to add a hyphen.
    int32_t wordContinuation = -1;
};

Karaoke::Karaoke(plat::Window* window, std::string name) : CCanvasWithLock(window, std::move(name)) {}

// Bounded by TextCount, so a slot still being filled cannot be reached here until the count
// includes it; use slot for that.
CKaraokeText& Karaoke::item(int32_t i)
{
    if (i < 0 || i >= TextCount || i >= TextSlots || !KaraokeText[size_t(i)]) throw zel::OutOfBoundsException();
    return *KaraokeText[size_t(i)];
}

CKaraokePicture& Karaoke::picture(int32_t i)
{
    if (i < 0 || i >= PicturesCount || i >= PictureSlots || !KaraokePictures[size_t(i)])
        throw zel::OutOfBoundsException();
    return *KaraokePictures[size_t(i)];
}

// Bounded by the table and not by TextCount, which lets a build fill the slot at TextCount before
// counting it. The records live on the heap, so a reference stays good when another slot is made.
CKaraokeText& Karaoke::slot(int32_t i)
{
    if (i < 0 || i >= TextSlots) throw zel::OutOfBoundsException();
    auto& p = KaraokeText[size_t(i)];
    if (!p) p = std::make_unique<CKaraokeText>();
    return *p;
}

bool Karaoke::roomForItem(int32_t i)
{
    if (i >= 0 && i < TextSlots) return true;
    if (!itemsDropLogged_) {
        itemsDropLogged_ = true;
        GlobalStuff::LogLine(1, "Karaoke.InitKaraokeText: the song has more karaoke items than the display holds (" +
                                    std::to_string(TextSlots) + "); the later ones are not shown");
    }
    return false;
}

void Karaoke::ShowNotice(const std::string& text)
{
    notice_ = text;
    Refresh1();
}

void Karaoke::ClearNotice()
{
    // Without a notice there is nothing to take away, so no repaint is asked for.
    if (notice_.empty()) return;
    notice_.clear();
    Refresh1();
}

// Mirrors around the canvas width: at width 800, x 100 becomes 700. Applying it twice gives x
// back.
int32_t Karaoke::TextX(int32_t x) const
{
    return GlobalStuff::bRightToLeft ? Width() - x : x;
}

// Resets the whole record, OnScreen included, unlike clearItem. It does not raise TextCount; the
// caller does.
void Karaoke::InitKaraokeTextNewText(int32_t index)
{
    CKaraokeText& t = slot(index);
    t = CKaraokeText();
    t.Height = TextHeight;
}

// Strips up to two marks from the end of the text and then up to two from its start, and turns
// them into breaks. Marks at the end belong to this item, marks at the start to the item before,
// because a break is stored on the item it follows. A text that is just "/" counts as an end mark.
void Karaoke::InitKaraokeTextLinefeed(int32_t index, std::string& text, int32_t type)
{
    const int32_t verseType = GlobalStuff::KaraokeNewVerseType;
    // The verse type decides which slash opens a verse: 1 takes the backslash, 2 the forward
    // slash. The other slash, or both for any other type, is a plain line break.
    auto isVerse = [&](char c) { return (verseType == 1 && c == '\\') || (verseType == 2 && c == '/'); };
    auto isLine = [&](char c) { return (c == '\r' || c == '/' || c == '\\') && !isVerse(c); };
    CKaraokeText& t = slot(index);
    // A trailing mark may stand before the word's closing blanks ("are./ "): the blanks stay, the mark goes.
    for (int look = 0; look < 2; ++look) {
        const std::size_t last = text.find_last_not_of(' ');
        if (last != std::string::npos) {
            const char c = text[last];
            if (isVerse(c)) {
                t.NewVerse = true;
                // A verse change also ends the line, but adds nothing to breaks already counted.
                if (t.LineFeed == 0) t.LineFeed = 1;
                text.erase(last, 1);
            } else if (isLine(c)) {
                ++t.LineFeed;
                text.erase(last, 1);
            }
        }
        yieldSometimes();
    }
    for (int look = 0; look < 2; ++look) {
        if (!text.empty()) {
            const char c = text.front();
            if (isVerse(c) || isLine(c)) {
                // The first item has nothing before it, so its leading mark is just removed.
                if (index > 0) {
                    CKaraokeText& before = slot(index - 1);
                    if (isVerse(c)) {
                        before.NewVerse = true;
                        if (before.LineFeed == 0) before.LineFeed = 1;
                    } else if (before.Type == type) {
                        ++before.LineFeed;
                    }
                }
                text.erase(0, 1);
            }
        }
        yieldSometimes();
    }
}

// Run this after every font change. Mode 3 shows a chord above its lyric, so a row there is two
// text lines high.
void Karaoke::measureTextHeight()
{
    const int64_t h = Graphics().TextHeight();
    TextHeight = clampToInt32(GlobalStuff::KaraokeMode == 3 ? 2 * h : h);
}

void Karaoke::InitKaraokeText(bool resetOffset, bool playerLayout)
{
    zel::guard("Karaoke.InitKaraokeText", [&] {
        Guard lock(*this);
        // The song's own text direction lasts until the next build; Unicode is the user's again after each.
        songRightToLeft_.reset();
        GlobalStuff::bRightToLeft = GlobalStuff::SaveRightToLeft;
        // Runs on an error too, and before the lock is released, since it is declared after the
        // guard. Without it a marker in one song would change how the next one is read.
        zel::ScopeExit restore([this] {
            GlobalStuff::Unicode = GlobalStuff::SaveUnicode;
            GlobalStuff::bRightToLeft = songRightToLeft_.value_or(GlobalStuff::SaveRightToLeft);
        });
        itemsDropLogged_ = false;
        picturesDropLogged_ = false;

        ScanState s;
        buildItems(resetOffset, s);
        layOut(playerLayout);
        // SongLoaded clears cutTold_, so the notice comes once per loaded song, however often the
        // display is rebuilt.
        if (itemsDropLogged_ && !cutTold_) {
            cutTold_ = true;
            // Shown by the paint that follows the build (a refresh here would paint under the build's lock).
            notice_ = "This song has more lyrics than the display holds: only its first " +
                      std::to_string(MaxTextItems) + " items are shown.";
        }

        // With subtitles the text starts near the foot of the canvas: height 600 and text height
        // 40 give 540.
        SubtitleVoid = GlobalStuff::bSubtitles ? clampToInt32(int64_t(Height()) - TextHeight - 20) : 0;

        SeqKaraoke* player = SeqKaraoke::existing();
        // Only the display of the player in front sets the scroll bar. TextHeight must be above
        // zero because it divides below.
        if (player && plat::Window::front() == player && &player->Karaoke == this && TextCount > 0 && TextHeight > 0) {
            player->YScrollBar.PageStep(Height() / TextHeight);
            // The bar counts rows, not pixels: a last item at Top 800 with rows of 40 gives 20.
            player->YScrollBar.Maximum(item(TextCount - 1).Top / TextHeight);
        }
    });
}

void Karaoke::buildItems(bool resetOffset, ScanState& s)
{
    const int32_t seq = GlobalStuff::CurrentSeqId;
    int32_t numerator = 0, denominator = 0, division = 0;
    SmfGetTimesig(seq, &numerator, &denominator, &division);
    s.beat = division;

    // Markers of the previous build may have left another font or subtitle setting, so the build
    // starts from the user's own.
    GlobalStuff::KaraokeFontName = GlobalStuff::SaveFontName;
    GlobalStuff::KaraokeFontSize = GlobalStuff::SaveFontSize;
    Graphics().TextFont(GlobalStuff::KaraokeFontName);
    Graphics().TextSize(GlobalStuff::KaraokeFontSize);
    GlobalStuff::bSubtitles = GlobalStuff::SaveSubtitles;

    // Clears the old items before TextCount drops to 0, since the count is what tells how many
    // slots were used.
    for (int32_t i = 0; i < TextCount && i < TextSlots; ++i) {
        if (KaraokeText[size_t(i)]) clearItem(*KaraokeText[size_t(i)]);
        yieldSometimes();
    }
    TextCount = 0;
    for (int32_t i = 0; i < PicturesCount && i < PictureSlots; ++i) {
        if (KaraokePictures[size_t(i)]) *KaraokePictures[size_t(i)] = CKaraokePicture();
        yieldSometimes();
    }
    PicturesCount = 0;
    GlobalStuff::KaraokePicture = nullptr;

    if (resetOffset) Offset = 0;
    // Must follow the font setting above and come before the first item, because new items take
    // their Height from TextHeight.
    measureTextHeight();

    const int32_t mode = GlobalStuff::KaraokeMode;
    for (const SongText& e : songText(seq)) {
        const int32_t status = e.status;
        const int32_t id = e.id;
        const int32_t tick = e.tick;
        // Decoded here: a "unicode:" marker earlier in the song changes how the later texts read.
        const std::string text = GlobalStuff::Encode(e.bytes).toUtf8();
        // Mode 2 takes chords alone, mode 3 chords and words, the other modes words alone. Markers
        // count in every mode. Words at tick 0 or opening with '@' are not shown.
        if (status == 6)
            markerCommand(s, text, tick);
        else if (status == -2 && (mode == 2 || mode == 3))
            chordEvent(s, text, tick, id);
        else if ((status == 1 || status == 5) && tick > 0 && (text.empty() || text[0] != '@') && mode != 2)
            textEvent(s, text, status, tick, id);
        yieldSometimes();
    }
    // A chord after the last text has no later event to settle it and would be lost without this.
    if (s.pending) handOnPendingChord(s);
}

// Keeps the events until the sequence or its change stamp differs, so a rebuild for a new size or
// mode does not walk the engine again. The bytes are kept undecoded because markers decide their
// encoding anew in each build. The reference is to the member and holds until the next read.
const std::vector<Karaoke::SongText>& Karaoke::songText(int32_t seq)
{
    const int64_t stamp = SmfGetChangeStamp(seq);
    if (seq == songTextSeq_ && stamp == songTextStamp_) return songText_;
    // The song's text events in one walk in the engine, a large batch at a time.
    // The buffers are left unwritten: the engine fills what it returns, and a short song touches a page or two
    // of them, not a quarter of a megabyte.
    constexpr int32_t batch = 4096;
    constexpr std::size_t textSize = std::size_t(batch) * 64 + 1024;
    const auto ids = std::make_unique_for_overwrite<int32_t[]>(batch);
    const auto ticks = std::make_unique_for_overwrite<int32_t[]>(batch);
    const auto statuses = std::make_unique_for_overwrite<int32_t[]>(batch);
    const auto text = std::make_unique_for_overwrite<char[]>(textSize);
    songText_.clear();
    ++songTextReads_;
    int32_t after = 0;
    do {
        int32_t last = 0;
        const int32_t n = SmfGetTextEvents(seq, after, batch, ids.get(), ticks.get(), statuses.get(), text.get(),
                                           int32_t(textSize), &last);
        // The texts lie one behind the other, each closed by a zero byte: "la" at 0 puts the next
        // one at 3.
        std::size_t at = 0;
        for (int32_t i = 0; i < n; ++i) {
            const char* value = text.get() + at;
            const std::size_t length = std::strlen(value);
            songText_.push_back({ids[size_t(i)], ticks[size_t(i)], statuses[size_t(i)], std::string(value, length)});
            at += length + 1;
        }
        // The last event's id is where the next batch goes on. It was set to 0 before the call,
        // and 0 ends the walk.
        after = last;
        yieldSometimes();
    } while (after != 0);
    // Noted only after the full walk, so a read broken off by an error is not taken for this
    // song's complete text.
    songTextSeq_ = seq;
    songTextStamp_ = stamp;
    return songText_;
}

void Karaoke::markerCommand(ScanState& s, const std::string& text, int32_t tick)
{
    (void)s;
    // Lowering makes the commands case-blind. The picture branch goes back to the original text,
    // because the case of a file name can matter.
    const std::string command = lowered(trimmed(text));
    auto startsWith = [&](const char* prefix) { return command.rfind(prefix, 0) == 0; };
    if (startsWith("picture:")) {
        pictureChange(trimmed(text), tick);
    } else if (startsWith("fontname:")) {
        GlobalStuff::KaraokeFontName = command.substr(9);
        Graphics().TextFont(GlobalStuff::KaraokeFontName);
        // The row height follows the new font, so items made from here on get the right Height.
        measureTextHeight();
    } else if (startsWith("fontsize:")) {
        GlobalStuff::KaraokeFontSize = leadingNumber(command.substr(9));
        Graphics().TextSize(GlobalStuff::KaraokeFontSize);
        measureTextHeight();
    } else if (command == "unicode:on") {
        GlobalStuff::Unicode = true;
    } else if (command == "unicode:off") {
        GlobalStuff::Unicode = false;
    } else if (command == "righttoleft:on") {
        GlobalStuff::bRightToLeft = true;
        // Remembered apart from the global, which InitKaraokeText sets anew when the build ends.
        songRightToLeft_ = true;
    } else if (command == "righttoleft:off") {
        GlobalStuff::bRightToLeft = false;
        songRightToLeft_ = false;
    } else if (command == "subtitles:on") {
        GlobalStuff::bSubtitles = true;
    } else if (command == "subtitles:off") {
        GlobalStuff::bSubtitles = false;
    }
}

// Adds a picture change at the given tick. A picture that cannot be used is logged and skipped,
// and the build goes on.
void Karaoke::pictureChange(const std::string& trimmedText, int32_t tick)
{
    std::string name = trimmed(trimmedText.substr(std::string("picture:").size()));
    auto ignore = [&](const std::string& why) {
        GlobalStuff::LogLine(1, "Karaoke.InitKaraokeText: picture \"" + name + "\" ignored: " + why);
    };
    // A name that cleaning leaves unchanged has no folder part, so it is looked up in the folder
    // of the open song.
    if (GlobalStuff::CleanFileName(name) == name) {
        if (!GlobalStuff::OpenedMidiFile) {
            ignore("the song has no file to look beside");
            return;
        }
        name = GlobalStuff::FolderPath(GlobalStuff::OpenedMidiFile->AbsolutePath()) + name;
    }
    if (name.empty() || name[0] != '/') {
        ignore("not an absolute path");
        return;
    }
    if (!plat::IsFile(name)) {
        ignore("not a file");
        return;
    }
    if (!isPictureExtension(plat::FileSuffix(name))) {
        ignore("not a picture file");
        return;
    }
    std::shared_ptr<plat::Picture> pict = plat::Picture::Open(name);
    if (!pict || pict->Width() <= 0 || pict->Height() <= 0) {
        ignore("it does not read as a picture");
        return;
    }
    if (PicturesCount >= PictureSlots) {
        if (!picturesDropLogged_) {
            picturesDropLogged_ = true;
            GlobalStuff::LogLine(1, "Karaoke.InitKaraokeText: the song has more picture changes than the display "
                                    "holds (" +
                                        std::to_string(PictureSlots) + "); the later ones are not shown");
        }
        return;
    }
    auto& p = KaraokePictures[size_t(PicturesCount)];
    if (!p) p = std::make_unique<CKaraokePicture>();
    p->Pict = std::move(pict);
    p->Ticks = tick;
    // Counted last, so a picture inside the count has both its image and its tick.
    ++PicturesCount;
}

// Settles a chord that no text event has claimed, because another chord or the end of the song
// came first. It joins the last item when that has no chord and lies less than a beat back, else
// it becomes an item without text. With a beat of 480 and the last item at 960, a chord at 1200
// joins it and one at 1440 stands alone.
void Karaoke::handOnPendingChord(ScanState& s)
{
    s.pending = false;
    if (TextCount > 0) {
        CKaraokeText& last = item(TextCount - 1);
        if (int64_t(s.pendingTick) - last.Ticks < s.beat && last.Chord.empty()) {
            last.Chord = s.pendingName;
            last.ChordEventId = s.pendingId;
            return;
        }
    }
    if (!roomForItem(TextCount)) return;
    CKaraokeText& t = slot(TextCount);
    clearItem(t);
    t.Chord = s.pendingName;
    t.Ticks = s.pendingTick;
    t.Height = TextHeight;
    t.ChordEventId = s.pendingId;
    ++TextCount;
}

// Only holds the chord back: whether it belongs to the syllable before or after it shows when the
// next text arrives. A chord already waiting is settled first, which keeps the items in time
// order.
void Karaoke::chordEvent(ScanState& s, const std::string& text, int32_t tick, int32_t id)
{
    if (s.pending) handOnPendingChord(s);
    s.pending = true;
    // The blank is part of the measured width and keeps neighbouring chord names apart.
    s.pendingName = text + " ";
    s.pendingTick = tick;
    s.pendingId = id;
}

void Karaoke::textEvent(ScanState& s, std::string text, int32_t status, int32_t tick, int32_t id)
{
    const int32_t mode = GlobalStuff::KaraokeMode;
    const int32_t verseType = GlobalStuff::KaraokeNewVerseType;
    // Kept whole because the verse mark may be cut from text below, while the shared-tick case
    // needs all the marks.
    const std::string original = text;

    // An empty verse item before a text that opens with the verse mark.
    if (!text.empty() &&
        ((verseType == 2 && text[0] == '/') || (verseType == 1 && text[0] == '\\' && TextCount == 0))) {
        if (roomForItem(TextCount)) {
            InitKaraokeTextNewText(TextCount);
            CKaraokeText& v = slot(TextCount);
            v.NewVerse = true;
            // Set well ahead of its text, so the two never share a tick: a text at 480 gets a
            // verse item at -9519.
            v.Ticks = clampToInt32(int64_t(tick) - 9999);
            v.Type = status;
            ++TextCount;
        }
        text.erase(0, 1);
    }

    // A lyric and a text at the same time: the first makes the item, the second gives only its marks.
    if (TextCount > 0) {
        CKaraokeText& last = item(TextCount - 1);
        if (last.Ticks == tick && last.Type != status && !last.Text.empty()) {
            std::string again = original;
            InitKaraokeTextLinefeed(TextCount - 1, again, status);
            return;
        }
    }

    // Text items stop one slot short of the table. The last one may go to slot 9999, and a chord
    // put before it can still push it to slot 10000.
    if (TextCount >= MaxTextItems) {
        roomForItem(TextSlots); // logs the first drop of this build
        return;
    }
    const int32_t n = TextCount;
    InitKaraokeTextNewText(n);

    auto isMark = [](char c) { return c == ' ' || c == '\r' || c == '/' || c == '\\'; };
    const bool chordModes = mode == 2 || mode == 3;
    bool continues = false;
    if (chordModes) {
        // Neither the end of the previous text nor the start of this one has a blank or mark, so
        // both are parts of one word: "Ka" before "ra" becomes "Ka-". The song sheet goes without
        // these hyphens.
        if (s.wordContinuation >= 0 && s.wordContinuation < TextCount && (text.empty() || !isMark(text[0])) &&
            !trimmed(text).empty() && !trimmed(item(s.wordContinuation).Text).empty() &&
            !zel::isCurrentWindow(zel::WindowCode::SongSheet))
            item(s.wordContinuation).Text += "-";
        // Has to look before InitKaraokeTextLinefeed strips the marks, or "la/" would seem to run
        // on into the next word.
        continues = !(text.empty() ? false : isMark(text.back()));
    }

    InitKaraokeTextLinefeed(n, text, status);
    {
        CKaraokeText& t = slot(n);
        t.Text = text;
        t.Ticks = tick;
        t.Type = status;
        t.Height = TextHeight;
    }

    int32_t at = n;
    if (s.pending && chordModes) {
        s.pending = false;
        const int64_t p = s.pendingTick;
        const int64_t after = int64_t(slot(n).Ticks) - p;
        const int64_t before = n >= 1 ? p - item(n - 1).Ticks : 0;
        // The nearer neighbour within a beat gets the chord, and a tie goes to the earlier item.
        // With a beat of 480, an item at 960 and this text at 1440, a chord at 1320 is 120 before
        // the text and joins it; one at 1080 is 120 after the item and joins that, if it has no
        // chord yet.
        if ((n >= 1 && after < before && after < s.beat) || (n == 0 && after < s.beat)) {
            slot(n).Chord = s.pendingName;
            slot(n).ChordEventId = s.pendingId;
        } else if (n >= 1 && before < s.beat && item(n - 1).Chord.empty()) {
            CKaraokeText& taker = (n >= 2 && item(n - 2).Ticks == p) ? item(n - 2) : item(n - 1);
            taker.Chord = s.pendingName;
            taker.ChordEventId = s.pendingId;
        } else {
            // A chord item before the text item, which moves one slot on.
            ++TextCount;
            InitKaraokeTextNewText(n + 1);
            CKaraokeText& from = slot(n);
            CKaraokeText& to = slot(n + 1);
            to.Text = from.Text;
            to.TextEventId = from.TextEventId;
            to.Chord = from.Chord;
            to.ChordEventId = from.ChordEventId;
            to.Ticks = from.Ticks;
            to.LineFeed = from.LineFeed;
            to.NewVerse = from.NewVerse;
            to.Height = from.Height;
            // Resets the record in place, so from still points at slot n, now empty and ready for
            // the chord. The copying above must be done by then.
            InitKaraokeTextNewText(n);
            from.Chord = s.pendingName;
            from.ChordEventId = s.pendingId;
            from.Ticks = s.pendingTick;
            to.Type = status;
            at = n + 1;
        }
    }
    // The text may have moved one slot on, so the event id goes to at and not to n.
    slot(at).TextEventId = id;
    ++TextCount;
    if (chordModes) s.wordContinuation = continues ? at : -1;
}

// Places the items from left to right and breaks the lines. Each position builds on the item
// before, so the walk must go in order and needs the complete list. Tops count from 0, without the
// scroll offset.
void Karaoke::layOut(bool playerLayout)
{
    plat::Graphics& g = Graphics();
    // A thirtieth of the width stays free on both sides: at 900 the lines run from 30 to 870.
    const int32_t margin = truncated(Width() / 30.0);
    const int64_t rightLimit = int64_t(Width()) - margin;
    // Syllables and chord names repeat: each distinct text is measured once per build.
    std::unordered_map<std::string, double> widths;
    auto width = [&](const std::string& s) {
        if (s.empty()) return 0.0;
        const auto found = widths.find(s);
        if (found != widths.end()) return found->second;
        const double w = g.StringWidth(s);
        widths.emplace(s, w);
        return w;
    };
    for (int32_t i = 0; i < TextCount; ++i) {
        CKaraokeText& t = item(i);
        t.Width = truncated(width(t.Text));
        if (!t.Chord.empty()) {
            const double cw = width(t.Chord);
            if (t.Width < cw) t.Width = truncated(cw);
        }
        if (t.LineFeed > 0 && t.Text.empty()) t.Width = 20;
        int32_t carried = 0;
        int64_t top = 0;
        if (i == 0) {
            t.Left = margin;
        } else {
            CKaraokeText& prev = item(i - 1);
            top = prev.Top;
            // In the player layout a chord without text moves in behind the previous chord, over
            // the same syllable. If that item starts at 100, is 90 wide and its chord takes 30,
            // this one starts at 130 with the remaining 60, or more if its own name needs it.
            if (t.Text.empty() && playerLayout) {
                const double pc = width(prev.Chord);
                t.Left = truncated(prev.Left + pc);
                t.Width = truncated(prev.Width - pc);
                const double cw = width(t.Chord);
                if (t.Width < cw) t.Width = truncated(cw);
            } else {
                t.Left = clampToInt32(int64_t(prev.Left) + prev.Width);
            }
            carried = prev.LineFeed;
        }
        // Without a break from the item before, an item that would pass the right margin opens a
        // new line. This holds for the first item too, which then starts one row down.
        if (carried == 0 && int64_t(t.Left) + t.Width > rightLimit) carried = 1;
        if (carried > 0) {
            // Two breaks move down two rows, which leaves an empty one between the lines.
            top += int64_t(carried) * TextHeight;
            t.Left = margin;
            if (i > 0) {
                CKaraokeText& prev = item(i - 1);
                // Wrapping inside a word adds a hyphen to the part left behind; a break set by the
                // song does not. The trimmed tests come first because Text[0] and back() need a
                // text that is not empty. The hyphen comes after prev was measured, so its Width
                // does not include it.
                if (!trimmed(t.Text).empty() && !trimmed(prev.Text).empty() && t.Text[0] != ' ' &&
                    prev.Text.back() != ' ' && prev.Text.back() != '-' && prev.LineFeed == 0 &&
                    !zel::isCurrentWindow(zel::WindowCode::SongSheet))
                    prev.Text += "-";
            }
        }
        t.Top = clampToInt32(top);
        yieldSometimes();
    }
}
