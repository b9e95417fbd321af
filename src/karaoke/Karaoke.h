#pragma once

#include "core/CCanvasWithLock.h"
#include "karaoke/CKaraokePicture.h"
#include "karaoke/CKaraokeText.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The karaoke display: builds lyric, text and chord items from the current sequence, lays them out in lines,
// paints them a verse at a time over a picture, wallpaper or colour, colours the sung items during playback,
// turns pages, scrolls, gives pointer hints and extracts lyrics and chords as text.
class Karaoke : public CCanvasWithLock
{
  public:
    static constexpr int32_t TextSlots = 10001;    // KaraokeText 0 to 10000
    static constexpr int32_t PictureSlots = 101;   // KaraokePictures 0 to 100
    static constexpr int32_t MaxTextItems = 10000; // lyric and text items made per build

    Karaoke(plat::Window* window, std::string name);

    std::array<std::unique_ptr<CKaraokeText>, TextSlots> KaraokeText;
    int32_t Offset = 0;
    int32_t TextCount = 0;
    int32_t CurrentText = -1;
    int32_t TextHeight = 0;
    bool InChordArea = false;
    int32_t PointedKaraokeText = 0;
    std::array<std::unique_ptr<CKaraokePicture>, PictureSlots> KaraokePictures;
    int32_t PicturesCount = 0;
    int32_t CurrentPicture = -1;
    int32_t CurrentTicks = 0;
    int32_t SubtitleVoid = 0;
    bool bPainting = false;

    void Event_MouseMove(int x, int y) override;
    void Event_MouseExit() override;
    void Event_Paint(plat::Graphics& g) override;

    virtual void InitKaraokeText(bool resetOffset, bool playerLayout);
    virtual void DrawText(int32_t index, bool sung, bool drawOutline);
    virtual void LiveDisplay(int32_t tick);
    // The first tick at which LiveDisplay would change what is shown (the next syllable, picture or early
    // scroll); INT32_MAX when nothing is left to change.
    int32_t NextChangeTick();
    virtual int32_t FindKaraoke(int32_t x, int32_t y);
    virtual void Extract(int32_t what);
    virtual void InitKaraokeTextLinefeed(int32_t index, std::string& text, int32_t type);
    virtual void InitKaraokeTextNewText(int32_t index);
    virtual void ScrollbarChanged(int32_t line, bool pageJump);
    virtual void ShowOffset(int32_t bar);
    virtual void LiveDisplayEarlyScroll();
    virtual void LiveDisplaySetScrollbar();
    virtual void Paint1();
    virtual void Refresh1();

    // A line for the user over the foot of the display (a playlist song skipped, a song cut short), shown until
    // ClearNotice; it blocks nothing.
    void ShowNotice(const std::string& text);
    void ClearNotice();
    const std::string& Notice() const { return notice_; }
    // A new song was loaded: a song cut short is told again.
    void SongLoaded() { cutTold_ = false; }
    // How often the song's texts were read from the engine (once per change of the song).
    int32_t SongTextReads() const { return songTextReads_; }

    // The pointer's x in text coordinates: mirrored in right-to-left mode, as painting mirrors the lines.
    // The hints and the contextual menu hand it to FindKaraoke.
    int32_t TextX(int32_t x) const;

  private:
    struct ScanState;
    // A text, lyric, marker or chord event of the song, its first value as the engine stores it.
    struct SongText
    {
        int32_t id = 0;
        int32_t tick = 0;
        int32_t status = 0;
        std::string bytes;
    };
    // The song's text events in time order, read from the engine when the song changed since the last read.
    const std::vector<SongText>& songText(int32_t seq);
    std::vector<SongText> songText_;
    int32_t songTextSeq_ = -1;
    int64_t songTextStamp_ = -1;

    // Item i below TextCount; an OutOfBounds error otherwise.
    CKaraokeText& item(int32_t i);
    CKaraokePicture& picture(int32_t i);
    // The slot's record, made when the slot is empty.
    CKaraokeText& slot(int32_t i);
    // Whether slot i lies in the table; the first miss of a build is logged.
    bool roomForItem(int32_t i);

    void buildItems(bool resetOffset, ScanState& s);
    void layOut(bool playerLayout);
    void markerCommand(ScanState& s, const std::string& text, int32_t tick);
    void pictureChange(const std::string& trimmed, int32_t tick);
    void chordEvent(ScanState& s, const std::string& text, int32_t tick, int32_t id);
    void textEvent(ScanState& s, std::string text, int32_t status, int32_t tick, int32_t id);
    void handOnPendingChord(ScanState& s);
    void measureTextHeight();
    void refreshUnlocked();
    void paintLocked();

    void paintNotice(plat::Graphics& g);
    std::string notice_;
    bool cutTold_ = false;
    int32_t songTextReads_ = 0;
    bool itemsDropLogged_ = false;
    bool picturesDropLogged_ = false;
    std::optional<bool> songRightToLeft_; // set by a "righttoleft:" marker of the song last built
};

namespace zel::karaoke {
// Inside a cooperative thread, gives the other threads a turn at most once per millisecond, so long loops
// stay cheap; on the UI thread it does nothing.
void yieldSometimes();
} // namespace zel::karaoke
