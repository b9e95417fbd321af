// A gap longer than one delta can hold: the empty text events the writer bridges it with read back as
// nothing, so that a song saves and loads with the events it had.

#include "EngineFixture.h"

#include "engine/Engine.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using tqtest::SmfSaveLayout;

// Format 0, 480 per quarter, one track with the given events (end of track added).
Bytes format0(Bytes track)
{
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto n = static_cast<std::uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(n >> shift));
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

using GapEvent = std::tuple<int, int, int, int, int, int, std::string>;

// Sorted: splitting into one track per channel may reorder events of one tick.
std::vector<GapEvent> events(int32_t seq)
{
    std::vector<GapEvent> out;
    for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events())
        out.emplace_back(e.tick, e.status, e.d1, e.d2, e.d3, e.length, e.text);
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t texts(const std::vector<GapEvent>& v)
{
    return std::count_if(v.begin(), v.end(), [](const GapEvent& f) { return std::get<1>(f) == tq::status::Text; });
}

struct GapCase
{
    const char* what;
    Bytes file;
    std::size_t texts; // text events in the song
};

class SmfLongGap : public tqtest::EngineTest
{
};

TEST_F(SmfLongGap, BridgedGapsSaveAndLoadWithoutExtraEvents)
{
    const GapCase cases[] = {
        // Channel 2's note starts more than one delta after the song's start: alone in its track it needs a
        // bridge.
        {"gap made by the track per channel", format0({0x00, 0x90, 60,   100,  0x87, 0x68, 0x80, 60,   0,  0xFF,
                                                       0xFF, 0xFE, 0x00, 0x91, 64,   100,  0x64, 0x81, 64, 0}),
         0},
        // A file that holds a bridge itself.
        {"bridge in the file", format0({0x00, 0x90, 60,   100,  0x64, 0x80, 60,  0,    0xFF, 0xFF, 0xFF, 0x7F,
                                        0xFF, 0x01, 0x00, 0x10, 0x90, 62,   100, 0x10, 0x80, 62,   0}),
         0},
        // An empty text event after an ordinary delta is the song's own.
        {"empty text of the song", format0({0x00, 0xFF, 0x01, 0x00, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}), 1},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(SmfLoad(0, c.file.data(), static_cast<int32_t>(c.file.size())), 0);
        const std::vector<GapEvent> first = events(0);
        EXPECT_EQ(texts(first), c.texts);
        SmfSaveLayout layout;
        for (const auto& [format, subType] : {std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 0}}) {
            SCOPED_TRACE("format " + std::to_string(format) + " sub-type " + std::to_string(subType));
            layout.set(format, subType, true);
            const int32_t size = SmfSavePrepare(0, "song.mid");
            ASSERT_GT(size, 0);
            Bytes saved(static_cast<std::size_t>(size));
            ASSERT_EQ(SmfSaveGetBuffer(0, saved.data()), 0);
            ASSERT_EQ(SmfLoad(1, saved.data(), size), 0);
            EXPECT_EQ(events(1), first);
        }
    }
}

} // namespace
