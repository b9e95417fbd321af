#pragma once

// Helpers of the style and accompaniment tests: hand-made styles, songs through the C interface.

#include "EngineFixture.h"
#include "support/TestData.h"

#include "engine/Engine.h"
#include "engine/style/StyleFile.h"
#include "engine/style/StyleRegistry.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace tqtest {

struct NoteSpec
{
    int variation; // 1-based
    int track;
    int tick; // within the variation
    int pitch;
    int length;
};

struct VariationSpec
{
    std::string name;
    int bars = 1;
};

// A style file made here: 4/4, 480 per quarter, the given variations and notes; every track that has notes
// gets defaultTrack() settings with `settings` applied to track `track`.
inline std::vector<std::uint8_t> makeStyle(const std::vector<VariationSpec>& variations,
                                           const std::vector<NoteSpec>& notes, int track = -1,
                                           const tq::style::TrackSettings* settings = nullptr)
{
    using namespace tq;
    style::Style st;
    for (const VariationSpec& v : variations) {
        style::Variation var;
        var.name = v.name;
        var.bars = v.bars;
        st.variations.push_back(var);
    }
    SequenceData data;
    std::vector<Event> events;
    EventId id = 100;
    Event program;
    program.id = id++;
    program.status = status::Program + 11;
    program.d1 = 4;
    events.push_back(program);
    st.control[11] = style::defaultTrack(11);
    for (const NoteSpec& n : notes) {
        Event e;
        e.id = id++;
        e.status = status::NoteOn + n.track;
        e.tick = st.offsetOf(static_cast<std::size_t>(n.variation)) * 1920 + n.tick;
        e.d1 = n.pitch;
        e.d2 = 100;
        e.length = n.length;
        events.push_back(e);
        auto& t = st.variations[static_cast<std::size_t>(n.variation - 1)].tracks[static_cast<std::size_t>(n.track)];
        if (!t.defined()) t = n.track == track && settings ? *settings : style::defaultTrack(n.track);
    }
    data.assign(std::move(events));
    return style::writeStyle(st, data);
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::filesystem::path> styleFilePaths()
{
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(zeltest::testDataPath("styles"), ec))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// Loads a style for a new song in sequence 0 (style event at tick 0); returns the style id.
inline int32_t songWithStyle(const std::vector<std::uint8_t>& bytes, const char* path = "/styles/test.sty")
{
    SmfInit(0);
    const int32_t ref = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, path);
    int32_t id = -1;
    StyleLoad(&id, bytes.data(), 0, ref, path, static_cast<int32_t>(bytes.size()));
    return id;
}

inline void addChord(int32_t seq, int32_t tick, const char* name)
{
    SmfAddEventNoPointer(seq, tick, -2, 0, 0, 0, name);
}

inline void addPart(int32_t seq, int32_t tick, const char* name)
{
    SmfAddEventNoPointer(seq, tick, -4, 0, 0, 0, name);
}

// Notes of a sequence as (tick, channel, pitch, length), in time order.
inline std::vector<std::tuple<int, int, int, int>> notesOf(int32_t seq)
{
    std::vector<std::tuple<int, int, int, int>> out;
    for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events())
        if (tq::isNote(e.status)) out.emplace_back(e.tick, tq::channelOf(e.status), e.d1, e.length);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace tqtest
