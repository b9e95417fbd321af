#pragma once

// Shared set-up of the karaoke display tests: the engine with an empty song 0, the karaoke player window
// with its display, fixed fonts and a plain background, and helpers that add the song's events.

#include "core/core_test_support.h"

#include "karaoke/Karaoke.h"
#include "karaoke/SeqKaraoke.h"
#include "platform/CanvasWidget.h"
#include "platform/Picture.h"

#include <QColor>
#include <QImage>

#include <string>

namespace karaoketest {

class KaraokeTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        ObjectsInit(4);
        SmfInit(0);
        GlobalStuff::CurrentSeqId = 0;
        GlobalStuff::SaveFontName = "DejaVu Sans";
        GlobalStuff::SaveFontSize = 20;
        GlobalStuff::KaraokeWallpaper = 0;
        GlobalStuff::SaveUnicode = true;
        GlobalStuff::Unicode = true;
    }

    void TearDown() override
    {
        plat::Picture::setResourceFolder(oldResources_);
        CoreTest::TearDown();
    }

    SeqKaraoke& window() { return SeqKaraoke::instance(); }
    Karaoke& display() { return window().Karaoke; }
    // Shows the window so that the display's surface has the control's size.
    Karaoke& shown()
    {
        window().Show();
        return display();
    }

    static int32_t lyric(int32_t tick, const std::string& text) { return add(tick, 5, text); }
    static int32_t text(int32_t tick, const std::string& t) { return add(tick, 1, t); }
    static int32_t marker(int32_t tick, const std::string& t) { return add(tick, 6, t); }
    static int32_t chord(int32_t tick, const std::string& name) { return add(tick, -2, name); }
    static int32_t add(int32_t tick, int32_t status, const std::string& t)
    {
        const int32_t id = SmfAddEventNoPointer(0, tick, status, 0, 0, 0, t.c_str());
        EXPECT_GE(id, 100) << t;
        return id;
    }

    // Rebuilds the display without a window in front (no scroll bar is touched).
    Karaoke& build(bool playerLayout = true)
    {
        Karaoke& k = display();
        k.InitKaraokeText(true, playerLayout);
        return k;
    }

    static const CKaraokeText& at(Karaoke& k, int i) { return *k.KaraokeText[size_t(i)]; }

    // Item i set up by hand (the count grows to hold it).
    static CKaraokeText& put(Karaoke& k, int i, const std::string& text, int top = 0, int left = 0, int width = 0)
    {
        auto& slot = k.KaraokeText[size_t(i)];
        if (!slot) slot = std::make_unique<CKaraokeText>();
        *slot = CKaraokeText();
        slot->Text = text;
        slot->Top = top;
        slot->Left = left;
        slot->Width = width;
        slot->Height = k.TextHeight;
        k.TextCount = std::max(k.TextCount, i + 1);
        return *slot;
    }

    static QImage& surface(Karaoke& k) { return static_cast<plat::CanvasWidget*>(k.widget())->surface; }

    // Pixels of exactly this colour in a rectangle of the display's surface.
    static int countColour(Karaoke& k, plat::Color c, int x, int y, int w, int h)
    {
        const QImage& img = surface(k);
        int n = 0;
        for (int yy = std::max(0, y); yy < std::min(img.height(), y + h); ++yy)
            for (int xx = std::max(0, x); xx < std::min(img.width(), x + w); ++xx) {
                const QColor p = img.pixelColor(xx, yy);
                if (p.red() == c.r && p.green() == c.g && p.blue() == c.b) ++n;
            }
        return n;
    }

    // A format-0 MIDI file (480 ticks per quarter) of meta events {tick, type, data} in time order, loaded as
    // song 0: a large song loads at once, where adding its events one by one would take long.
    struct Meta
    {
        int32_t tick;
        int type;
        std::string data;
    };
    static void loadSong(const std::vector<Meta>& events)
    {
        std::string track;
        auto vlq = [&](uint32_t v) {
            char buf[5];
            int n = 0;
            buf[n++] = char(v & 0x7F);
            while (v >>= 7)
                buf[n++] = char(0x80 | (v & 0x7F));
            while (n)
                track += buf[--n];
        };
        int32_t last = 0;
        for (const Meta& e : events) {
            vlq(uint32_t(e.tick - last));
            last = e.tick;
            track += char(0xFF);
            track += char(e.type);
            vlq(uint32_t(e.data.size()));
            track += e.data;
        }
        track += std::string("\x00\xFF\x2F\x00", 4);
        std::string file("MThd\0\0\0\6\0\0\0\1\x01\xE0MTrk", 18);
        const uint32_t n = uint32_t(track.size());
        file += char(n >> 24);
        file += char((n >> 16) & 0xFF);
        file += char((n >> 8) & 0xFF);
        file += char(n & 0xFF);
        file += track;
        SmfLoad(0, file.data(), int32_t(file.size()));
    }
    // An XF chord event's data: C major.
    static std::string chordC() { return std::string("\x43\x7B\x01\x31\x00\x7F\x00", 7); }

    // A folder of the bundle's Resources made for the test.
    void useResources(const std::string& folder) { plat::Picture::setResourceFolder(folder); }

  private:
    std::string oldResources_ = plat::Picture::resourceFolder();
};

} // namespace karaoketest
