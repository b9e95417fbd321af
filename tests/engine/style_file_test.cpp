// Style files: every test style loads and round-trips; hostile files are refused; the style functions.

#include "StyleTestSupport.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace tqtest;
namespace st = tq::style;

namespace {

class StyleFileTest : public EngineTest
{
};

struct TrackRecord
{
    int32_t dest, opaque, drum, note, type, ntr, ntt, hk, lo, hi, rtr;
    std::string name;
    uint8_t nm[2], cm[5];
    bool operator==(const TrackRecord& o) const
    {
        return std::tie(dest, opaque, drum, note, type, ntr, ntt, hk, lo, hi, rtr, name) ==
                   std::tie(o.dest, o.opaque, o.drum, o.note, o.type, o.ntr, o.ntt, o.hk, o.lo, o.hi, o.rtr, o.name) &&
               std::equal(nm, nm + 2, o.nm) && std::equal(cm, cm + 5, o.cm);
    }
};

TrackRecord getTrack(int32_t style, int32_t part, int32_t track)
{
    TrackRecord r{};
    char name[32];
    StyleGetTrack(style, part, track, &r.dest, name, &r.opaque, r.nm, &r.drum, r.cm, &r.note, &r.type, &r.ntr, &r.ntt,
                  &r.hk, &r.lo, &r.hi, &r.rtr);
    r.name = name;
    return r;
}

std::vector<std::pair<std::string, int32_t>> variations(int32_t style)
{
    std::vector<std::pair<std::string, int32_t>> out;
    for (int32_t p = 1;; ++p) {
        int32_t q = p, offset = 0, length = 0;
        char name[32];
        StyleGetPartName(style, &q, name);
        if (q < 0) break;
        StyleGetPartBars(style, &q, &offset, &length);
        out.emplace_back(name, length);
    }
    return out;
}

std::vector<std::tuple<int, int, int, int, int, int, std::string>> eventsOf(int32_t seq)
{
    std::vector<std::tuple<int, int, int, int, int, int, std::string>> out;
    for (const tq::Event& e : tq::engine().sequences.dataOf(seq).events())
        out.emplace_back(e.tick, e.status, e.d1, e.d2, e.d3, e.length, e.text);
    return out;
}

std::vector<uint8_t> saveStyleBytes(int32_t style)
{
    const int32_t n = StyleSavePrepare(style, "x.sty");
    std::vector<uint8_t> out(static_cast<std::size_t>(std::max(n, 0)));
    if (n > 0) StyleSaveGetBuffer(style, out.data());
    return out;
}

TEST_F(StyleFileTest, EveryTestStyleLoadsWithItsSections)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    const auto files = styleFilePaths();
    ASSERT_EQ(files.size(), 4u);
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        const auto bytes = readFile(f);
        int32_t id = 0;
        StyleLoad(&id, bytes.data(), -1, -1, f.c_str(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(id, 0) << message();
        const auto vars = variations(0);
        ASSERT_EQ(vars.size(), 15u);
        EXPECT_EQ(vars[0].first, "Main A");
        // Offsets follow one another from bar 2 (bar 1 is the control area).
        int32_t area = 0, areaOffset = -1, areaLength = -1;
        StyleGetPartBars(0, &area, &areaOffset, &areaLength);
        EXPECT_EQ(area, 0);
        EXPECT_EQ(areaOffset, 0);
        EXPECT_EQ(areaLength, 1);
        int32_t expected = 1;
        for (int32_t p = 1; p <= 15; ++p) {
            int32_t q = p, offset = 0, length = 0;
            StyleGetPartBars(0, &q, &offset, &length);
            EXPECT_EQ(offset, expected);
            EXPECT_GE(length, 1);
            expected += length;
        }
        // The kept chunks: OTSc always, FNRc where the file has one.
        const st::Style* s = st::registry().find(0);
        ASSERT_NE(s, nullptr);
        ASSERT_FALSE(s->keptChunks.empty());
        EXPECT_EQ(std::string(s->keptChunks[0].id, 4), "OTSc");
    }
}

TEST_F(StyleFileTest, SettingsComeFromCasm)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/16beat.S556.prs");
    const auto bytes = readFile(prs);
    int32_t id = 5;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(id, 5);
    // Main A, source channel 10 "Bass": destination 11 (10), root transposition, bass table, high key G#,
    // lowest note 28, pitch shift to root.
    TrackRecord bass = getTrack(5, 1, 10);
    EXPECT_EQ(bass.name, "Bass");
    EXPECT_EQ(bass.dest, 10);
    EXPECT_EQ(bass.ntr, 0);
    EXPECT_EQ(bass.ntt, 3);
    EXPECT_EQ(bass.hk, 8);
    EXPECT_EQ(bass.lo, 28);
    EXPECT_EQ(bass.hi, 127);
    EXPECT_EQ(bass.rtr, 2);
    EXPECT_EQ(bass.type, 2);
    EXPECT_EQ(bass.nm[0], 0x0F);
    EXPECT_EQ(bass.nm[1], 0xFF);
    EXPECT_EQ(bass.cm[0], 0x03); // only the 34 defined types come back
    // The rhythm track is a drum track; channel 0 is not defined in Main A but is in Main C.
    EXPECT_EQ(getTrack(5, 1, 8).drum, 1);
    EXPECT_EQ(getTrack(5, 1, 0).dest, -1);
    EXPECT_EQ(getTrack(5, 3, 0).dest, 10);
    // Chord-mute field of a minor-only track (Intro B, "Bass_m"): types 8..18.
    TrackRecord minor = getTrack(5, 10, 2);
    EXPECT_EQ(minor.name, "Bass_m");
    EXPECT_EQ(minor.cm[2], 0x07);
    EXPECT_EQ(minor.cm[3], 0xFF);
    EXPECT_EQ(minor.cm[4], 0x00);
}

TEST_F(StyleFileTest, EveryTestStyleRoundTrips)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    for (const auto& f : styleFilePaths()) {
        SCOPED_TRACE(f.filename().string());
        const auto bytes = readFile(f);
        int32_t a = 0;
        StyleLoad(&a, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(a, 0);
        const auto saved = saveStyleBytes(0);
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(SmfIsDirty(100), 0);
        int32_t b = 99;
        StyleLoad(&b, saved.data(), -1, -1, "", static_cast<int32_t>(saved.size()));
        ASSERT_EQ(b, 99) << message();
        EXPECT_EQ(variations(0), variations(99));
        for (int32_t p = 0; p <= 15; ++p)
            for (int32_t t = 0; t < 16; ++t)
                EXPECT_EQ(getTrack(0, p, t), getTrack(99, p, t)) << "part " << p << " track " << t;
        EXPECT_EQ(eventsOf(100), eventsOf(199));
        const auto* x = st::registry().find(0);
        const auto* y = st::registry().find(99);
        ASSERT_EQ(x->keptChunks.size(), y->keptChunks.size());
        for (std::size_t i = 0; i < x->keptChunks.size(); ++i)
            EXPECT_EQ(x->keptChunks[i].data, y->keptChunks[i].data);
        // Saving again gives the same bytes.
        EXPECT_EQ(saveStyleBytes(99), saved);
    }
}

TEST_F(StyleFileTest, AnUnchangedStyleSavesAsItsOwnFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    for (const auto& f : styleFilePaths()) {
        SCOPED_TRACE(f.filename().string());
        const auto bytes = readFile(f);
        int32_t a = 0;
        StyleLoad(&a, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(a, 0);
        const auto saved = saveStyleBytes(0);
        EXPECT_TRUE(std::equal(saved.begin(), saved.end(), bytes.begin(), bytes.end()));
        // A change is saved in this engine's own encoding, and a save after that writes what it wrote.
        SmfSetTempo(100, SmfGetTempo(100) + 7);
        const auto changed = saveStyleBytes(0);
        EXPECT_FALSE(std::equal(changed.begin(), changed.end(), bytes.begin(), bytes.end()));
        EXPECT_EQ(saveStyleBytes(0), changed);
        // A track setting changed after that save is saved too.
        StyleTrackUpdate(0, 1, 0, -2, 0, 0, "");
        StyleTrackUpdate(0, 1, 0, 7, 5, 0, "");
        EXPECT_NE(saveStyleBytes(0), changed);
    }
}

TEST_F(StyleFileTest, HostileFilesAreRefusedWithAMessage)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/PopBossa1.S629.prs");
    const auto good = readFile(prs);
    ASSERT_GT(good.size(), 100u) << prs;
    std::vector<std::vector<uint8_t>> cases;
    cases.push_back({});
    cases.push_back({'M', 'T', 'h', 'd'});
    cases.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 100)); // cut inside the track
    // A MIDI file without any section marker.
    cases.push_back({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0,    0,  0,   1,    1,    0xE0, 'M',
                     'T', 'r', 'k', 0,   0, 0, 8, 0, 0x90, 60, 100, 0x60, 0x80, 60,   0});
    // CASM whose CSEG claims more bytes than the chunk has.
    std::vector<uint8_t> bad = good;
    const std::string casm = "CASM";
    const auto at = std::search(bad.begin(), bad.end(), casm.begin(), casm.end()) - bad.begin();
    ASSERT_LT(static_cast<std::size_t>(at + 12), bad.size()) << "no CASM chunk in " << prs;
    bad[static_cast<std::size_t>(at + 12)] = 0x7F;
    cases.push_back(bad);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        int32_t id = 0;
        StyleLoad(&id, cases[i].empty() ? nullptr : cases[i].data(), -1, -1, "", static_cast<int32_t>(cases[i].size()));
        EXPECT_LT(id, 0);
        EXPECT_FALSE(message().empty());
        EXPECT_EQ(st::registry().find(0), nullptr);
    }
}

TEST_F(StyleFileTest, StyleIdsFollowTheRequest)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/PopBossa1.S629.prs");
    const auto bytes = readFile(prs);
    const int32_t size = static_cast<int32_t>(bytes.size());
    int32_t a = -1, b = -1, live = -2;
    StyleLoad(&a, bytes.data(), 0, 150, "/a.prs", size);
    StyleLoad(&b, bytes.data(), 0, 151, "/b.prs", size);
    StyleLoad(&live, bytes.data(), -1, -1, "", size);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 11);
    EXPECT_EQ(live, st::kLiveSlot);
    EXPECT_EQ(st::registry().styleFor(0, 151, ""), 11);
    EXPECT_EQ(st::registry().styleFor(0, 999, "/a.prs"), 10);
    StyleClear(10);
    int32_t c = -1;
    StyleLoad(&c, bytes.data(), 0, 152, "", size);
    EXPECT_EQ(c, 10);
    int32_t tempo = SmfGetTempo(110);
    EXPECT_EQ(tempo, 160); // 375000 us per quarter
}

TEST_F(StyleFileTest, FileWithoutCasmGetsDefaults)
{
    // A hand-made style whose CASM is removed: tracks with events get the defaults of their channel.
    auto bytes = makeStyle({{"Main A", 1}}, {{1, 9, 0, 36, 100}, {1, 10, 0, 36, 400}, {1, 11, 0, 60, 400}});
    const std::string casm = "CASM";
    auto at = std::search(bytes.begin(), bytes.end(), casm.begin(), casm.end());
    ASSERT_NE(at, bytes.end());
    bytes.erase(at, bytes.end());
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(id, 0) << message();
    EXPECT_EQ(getTrack(0, 1, 9).drum, 1);
    EXPECT_EQ(getTrack(0, 1, 9).dest, 9);
    EXPECT_EQ(getTrack(0, 1, 10).ntt, 3);
    EXPECT_EQ(getTrack(0, 1, 11).ntt, 2);
    EXPECT_EQ(getTrack(0, 1, 5).dest, -1);
}

TEST_F(StyleFileTest, TrackSettingsAndUpdatesByScope)
{
    ZEL_TESTDATA_OR_SKIP(prs, "styles/16beat.S556.prs");
    const auto bytes = readFile(prs);
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    const uint8_t nm[2] = {0x08, 0x01}, cm[5] = {0x02, 0, 0, 0, 0x01};
    StyleSetTrack(0, 2, 4, 12, "Organ", 77, nm, 0, cm, 2, 10, 1, 2, 5, 40, 90, 3, 0);
    TrackRecord r = getTrack(0, 2, 4);
    EXPECT_EQ(r.dest, 12);
    EXPECT_EQ(r.name, "Organ");
    EXPECT_EQ(r.opaque, 77);
    EXPECT_EQ(r.nm[0], 0x08);
    EXPECT_EQ(r.nm[1], 0x01);
    EXPECT_EQ(r.cm[0], 0x02);
    EXPECT_EQ(r.cm[4], 0x01);
    EXPECT_EQ(std::tie(r.note, r.type, r.ntr, r.ntt, r.hk, r.lo, r.hi, r.rtr),
              std::make_tuple(2, 10, 1, 2, 5, 40, 90, 3));
    EXPECT_EQ(SmfIsDirty(100), 1);

    // Scope 1 (level B): Main B, Fill In BB, Intro B, Ending B, Fill In BA change; Main A does not.
    StyleTrackUpdate(0, 2, 10, 7, 33, 1, "");
    EXPECT_EQ(getTrack(0, 2, 10).lo, 33);
    EXPECT_EQ(getTrack(0, 6, 10).lo, 33);  // Fill In BB
    EXPECT_EQ(getTrack(0, 15, 10).lo, 33); // Fill In BA
    EXPECT_EQ(getTrack(0, 1, 10).lo, 28);
    // Scope 2 (kind Main): all four mains.
    StyleTrackUpdate(0, 1, 10, 1, 0, 2, "Bass 2");
    for (int32_t p = 1; p <= 4; ++p)
        EXPECT_EQ(getTrack(0, p, 10).name, "Bass 2");
    EXPECT_EQ(getTrack(0, 5, 10).name, "Bass");
    // Clearing a track removes its events in that part.
    int32_t q = 1, offset = 0, length = 0;
    StyleGetPartBars(0, &q, &offset, &length);
    auto countTrack = [&](int track) {
        int n = 0;
        for (const tq::Event& e : tq::engine().sequences.dataOf(100).events())
            n += tq::isNote(e.status) && tq::channelOf(e.status) == track && e.tick >= offset * 1920 * 4 &&
                 e.tick < (offset + length) * 1920 * 4;
        return n;
    };
    ASSERT_GT(countTrack(10), 0);
    StyleTrackUpdate(0, 1, 10, -1, 0, 0, "");
    EXPECT_EQ(countTrack(10), 0);
    EXPECT_EQ(getTrack(0, 1, 10).dest, -1);
    EXPECT_EQ(getTrack(0, 2, 10).dest, 10);
}

TEST_F(StyleFileTest, ClearingAChannelTakesEachVariationsTracksOnIt)
{
    auto bytes = makeStyle(
        {{"Main A", 1}, {"Main B", 1}},
        {{1, 9, 0, 36, 100}, {1, 2, 0, 50, 100}, {1, 11, 0, 60, 100}, {2, 9, 0, 38, 100}, {2, 2, 0, 52, 100}});
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(id, 0) << message();
    // In Main B track 2 plays on channel 10 too.
    StyleTrackUpdate(0, 2, 2, 2, 9, 0, "");
    ASSERT_EQ(getTrack(0, 1, 2).dest, 2);
    auto pitches = [] {
        std::vector<std::pair<int, int>> out;
        for (const auto& [tick, ch, pitch, len] : notesOf(100))
            out.emplace_back(tick / 1920, pitch);
        return out;
    };
    const auto before = pitches();
    ASSERT_EQ(before.size(), 5u);
    // A channel out of range changes nothing.
    StyleTrackUpdate(0, 1, 9, -3, 16, 3, "");
    EXPECT_EQ(pitches(), before);
    // All variations: Main A loses track 9 only, Main B tracks 9 and 2; the other tracks stay.
    StyleTrackUpdate(0, 1, 9, -3, 9, 3, "");
    EXPECT_EQ(pitches(), (std::vector<std::pair<int, int>>{{1, 50}, {1, 60}}));
    EXPECT_EQ(getTrack(0, 1, 9).dest, -1);
    EXPECT_EQ(getTrack(0, 2, 2).dest, -1);
    EXPECT_EQ(getTrack(0, 1, 2).dest, 2);
    EXPECT_EQ(SmfIsDirty(100), 1);
    // One undo step gives the events and the settings back.
    SmfUndo(100);
    EXPECT_EQ(pitches(), before);
    EXPECT_EQ(getTrack(0, 2, 2).dest, 9);
    // Scope 0: the selected variation alone.
    StyleTrackUpdate(0, 2, 9, -3, 9, 0, "");
    EXPECT_EQ(pitches(), (std::vector<std::pair<int, int>>{{1, 50}, {1, 36}, {1, 60}}));
}

TEST_F(StyleFileTest, VariationsAreAddedResizedAndDeleted)
{
    auto bytes =
        makeStyle({{"Main A", 1}, {"Main B", 2}}, {{1, 11, 0, 60, 400}, {2, 11, 0, 64, 400}, {2, 11, 1920, 67, 400}});
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(id, 0) << message();
    // Main A grows to 3 bars, filled with repeats: Main B moves by two bars.
    StyleSetPartBars(0, 1, 3, 1, 0);
    EXPECT_EQ(variations(0), (std::vector<std::pair<std::string, int32_t>>{{"Main A", 3}, {"Main B", 2}}));
    auto pitches = [] {
        std::vector<std::pair<int, int>> out;
        for (const auto& [tick, ch, pitch, len] : notesOf(100))
            out.emplace_back(tick / 1920, pitch);
        return out;
    };
    EXPECT_EQ(pitches(), (std::vector<std::pair<int, int>>{{1, 60}, {2, 60}, {3, 60}, {4, 64}, {5, 67}}));
    // Main B shrinks from the start: its second bar stays.
    StyleSetPartBars(0, 2, 1, 0, 1);
    EXPECT_EQ(pitches(), (std::vector<std::pair<int, int>>{{1, 60}, {2, 60}, {3, 60}, {4, 67}}));
    // A copy of Main B is appended; deleting Main A keeps the others in order.
    StylePartAdd(0, "Fill In BB", 0, 2, 1, 0);
    EXPECT_EQ(variations(0),
              (std::vector<std::pair<std::string, int32_t>>{{"Main A", 3}, {"Main B", 1}, {"Fill In BB", 1}}));
    StylePartDelete(0, 1);
    EXPECT_EQ(variations(0), (std::vector<std::pair<std::string, int32_t>>{{"Main B", 1}, {"Fill In BB", 1}}));
    EXPECT_EQ(pitches(), (std::vector<std::pair<int, int>>{{1, 67}, {2, 67}}));
    // Event ids stay unique.
    std::set<int> seen;
    for (const tq::Event& e : tq::engine().sequences.dataOf(100).events())
        EXPECT_TRUE(seen.insert(e.id).second);
    // Undo takes the delete back.
    SmfUndo(100);
    EXPECT_EQ(pitches().size(), 5u);
}

TEST_F(StyleFileTest, ExtractAndInsertTrack)
{
    auto bytes = makeStyle({{"Main A", 1}, {"Main B", 1}}, {{1, 11, 0, 60, 400}, {2, 11, 480, 64, 400}});
    int32_t id = 3;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(StyleExtractTrack(3, 2, 11, "Piano Roll"), 1);
    // Sequence 94 holds the track from bar 1 on its destination channel.
    auto n = notesOf(94);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0], std::make_tuple(480, 11, 64, 400));
    // An edit in sequence 94 goes back into the style.
    SmfAddEventNoPointer(94, 960, 144 + 11, 67, 90, 0, "");
    StyleInsertTrack(3);
    std::vector<int> pitches;
    for (const auto& [tick, ch, pitch, len] : notesOf(103))
        if (tick >= 2 * 1920) pitches.push_back(pitch);
    EXPECT_EQ(pitches, (std::vector<int>{64, 67}));
}

TEST_F(StyleFileTest, SimpleViewFindsChannelsAndAlternates)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const auto bytes = readFile(sty);
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    int32_t intro = -1;
    for (int32_t p = 1; p <= 15; ++p) {
        int32_t q = p;
        char name[32];
        StyleGetPartName(0, &q, name);
        if (std::string(name) == "Intro C") intro = p;
    }
    ASSERT_GT(intro, 0);
    int32_t track = 12, channel = -1, alt = 0;
    StyleGetSimplified(0, intro, &track, &channel, &alt);
    EXPECT_EQ(channel, 10);
    EXPECT_EQ(alt, 1); // "AnalogBa" major and minor tracks share channel 11
    track = -1;
    channel = 12;
    StyleGetSimplified(0, intro, &track, &channel, &alt);
    EXPECT_EQ(track, 0);
}

} // namespace

namespace {

// Two variations of the same name with different settings keep them through a saveStyleBytes (the copy dialog makes
// such pairs for a moment).
TEST_F(StyleFileTest, SameNamedVariationsKeepTheirOwnSettings)
{
    auto bytes = makeStyle({{"Main A", 1}, {"Main B", 1}}, {{1, 11, 0, 60, 400}, {2, 12, 0, 64, 400}});
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    StylePartAdd(0, "Main A", 0, 2, 1, 0); // a copy of Main B named "Main A"
    StyleTrackUpdate(0, 3, 12, 7, 40, 0, "");
    const auto saved = saveStyleBytes(0);
    int32_t again = 1;
    StyleLoad(&again, saved.data(), -1, -1, "", static_cast<int32_t>(saved.size()));
    ASSERT_EQ(again, 1) << message();
    for (int32_t p = 1; p <= 3; ++p)
        for (int32_t t = 0; t < 16; ++t)
            EXPECT_EQ(getTrack(0, p, t), getTrack(1, p, t)) << "part " << p << " track " << t;
    EXPECT_EQ(getTrack(1, 1, 12).dest, -1);
    EXPECT_EQ(getTrack(1, 3, 12).lo, 40);
}

} // namespace

namespace {

TEST_F(StyleFileTest, UndoGivesBackEventsAndSettings)
{
    auto bytes = makeStyle({{"Main A", 1}, {"Main B", 1}}, {{1, 11, 0, 60, 400}, {2, 12, 0, 64, 400}});
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    // A settings change after StyleSaveUndo.
    StyleSaveUndo(0, "Track settings");
    StyleTrackUpdate(0, 1, 11, 7, 50, 0, "");
    EXPECT_EQ(getTrack(0, 1, 11).lo, 50);
    EXPECT_EQ(undoText(100), "Track settings");
    SmfUndo(100);
    EXPECT_EQ(getTrack(0, 1, 11).lo, 0);
    // A deleted variation comes back with its name, length and settings.
    StylePartDelete(0, 1);
    EXPECT_EQ(variations(0).size(), 1u);
    SmfUndo(100);
    EXPECT_EQ(variations(0), (std::vector<std::pair<std::string, int32_t>>{{"Main A", 1}, {"Main B", 1}}));
    EXPECT_EQ(getTrack(0, 1, 11).dest, 11);
    EXPECT_EQ(notesOf(100).size(), 2u);
    // A batch: two edits, one step.
    StyleSaveUndoEdit(0, "Two edits", 1);
    StyleSetPartBars(0, 1, 2, 1, 0);
    StyleTrackUpdate(0, 2, 12, 1, 0, 0, "Pad");
    StyleSaveUndoEdit(0, "Two edits", 0);
    EXPECT_EQ(undoText(100), "Two edits");
    SmfUndo(100);
    EXPECT_EQ(variations(0)[0].second, 1);
    EXPECT_EQ(getTrack(0, 2, 12).name, "Chord2");
}

TEST_F(StyleFileTest, SimplifyKeepsOneTrackPerChannel)
{
    ZEL_TESTDATA_OR_SKIP(sty, "styles/LingusFunk.S066.sty");
    const auto bytes = readFile(sty);
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    int32_t intro = -1;
    for (int32_t p = 1; p <= 15; ++p) {
        int32_t q = p;
        char name[32];
        StyleGetPartName(0, &q, name);
        if (std::string(name) == "Intro C") intro = p;
    }
    ASSERT_GT(intro, 0);
    StyleSimplify(0);
    for (int32_t p = 1; p <= 15; ++p) {
        std::map<int32_t, int> perChannel;
        for (int32_t t = 0; t < 16; ++t)
            if (getTrack(0, p, t).dest >= 0) ++perChannel[getTrack(0, p, t).dest];
        for (const auto& [ch, n] : perChannel)
            EXPECT_EQ(n, 1) << "part " << p << " channel " << ch;
    }
    // Intro C keeps the major tracks, which now play over every chord.
    EXPECT_EQ(getTrack(0, intro, 12).dest, 10);
    EXPECT_EQ(getTrack(0, intro, 13).dest, -1);
    EXPECT_EQ(getTrack(0, intro, 12).cm[4], 0xFF);
    int32_t track = 12, channel = -1, alt = 1;
    StyleGetSimplified(0, intro, &track, &channel, &alt);
    EXPECT_EQ(alt, 0);
}

TEST_F(StyleFileTest, AlternateTracksTakeTheFirstTracksControllers)
{
    auto bytes = makeStyle({{"Main A", 1}}, {{1, 11, 0, 60, 400}, {1, 12, 0, 64, 400}});
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    StyleTrackUpdate(0, 1, 12, 2, 11, 0, ""); // track 12 plays on channel 11 too
    SmfAddEventNoPointer(100, 1920, 176 + 11, 7, 90, 0, "");
    SmfAddEventNoPointer(100, 1920, 176 + 12, 7, 40, 0, "");
    StyleSyncAlternateControls(0, 11);
    std::vector<std::pair<int, int>> volumes;
    for (const tq::Event& e : tq::engine().sequences.dataOf(100).events())
        if (tq::kindOf(e.status) == 176 && e.d1 == 7) volumes.emplace_back(tq::channelOf(e.status), e.d2);
    std::sort(volumes.begin(), volumes.end());
    EXPECT_EQ(volumes, (std::vector<std::pair<int, int>>{{11, 90}, {12, 90}}));
}

TEST_F(StyleFileTest, ImportPartAndTrackFromTheImportSlot)
{
    auto mine = makeStyle({{"Main A", 1}, {"Main B", 1}}, {{1, 11, 0, 60, 400}, {2, 11, 0, 62, 400}});
    auto other = makeStyle({{"Main A", 2}}, {{1, 12, 0, 70, 400}, {1, 12, 1920, 71, 400}, {1, 9, 0, 36, 100}});
    int32_t id = 0, import = 99;
    StyleLoad(&id, mine.data(), -1, -1, "", static_cast<int32_t>(mine.size()));
    StyleLoad(&import, other.data(), -1, -1, "", static_cast<int32_t>(other.size()));
    // The whole variation replaces Main A (2 bars now), Main B moves; one undo step.
    StyleImportPart(0, 1, 1, 1, 0);
    EXPECT_EQ(variations(0), (std::vector<std::pair<std::string, int32_t>>{{"Main A", 2}, {"Main B", 1}}));
    std::vector<std::tuple<int, int, int>> got;
    for (const auto& [tick, ch, pitch, len] : notesOf(100))
        got.emplace_back(tick / 1920, ch, pitch);
    EXPECT_EQ(got, (std::vector<std::tuple<int, int, int>>{{1, 9, 36}, {1, 12, 70}, {2, 12, 71}, {3, 11, 62}}));
    EXPECT_EQ(getTrack(0, 1, 12).dest, 12);
    EXPECT_EQ(getTrack(0, 1, 11).dest, -1);
    EXPECT_EQ(undoText(100), "Import variation");
    SmfUndo(100);
    EXPECT_EQ(variations(0)[0].second, 1);
    EXPECT_EQ(notesOf(100).size(), 2u);
    // One track into Main B's track 5, repeated to fill, with the source's settings.
    StyleImportTrack(0, 1, 12, 2, 5, 1, 1, 1, 1);
    got.clear();
    for (const auto& [tick, ch, pitch, len] : notesOf(100))
        if (ch == 5) got.emplace_back(tick / 1920, ch, pitch);
    EXPECT_EQ(got, (std::vector<std::tuple<int, int, int>>{{2, 5, 70}}));
    EXPECT_EQ(getTrack(0, 2, 5).ntt, 2);
}

} // namespace

namespace {

// A note struck again while it sounds ends there; a note-off without its note-on is dropped. Both keep a
// saveStyleBytes from pairing a note-off with the wrong note.
TEST_F(StyleFileTest, OverlappingNotesAndLoneNoteOffsAreMadePlain)
{
    namespace st = tq::style;
    st::Style s;
    s.variations.push_back({"Main A", 1, {}});
    s.variations[0].tracks[11] = st::defaultTrack(11);
    tq::SequenceData d;
    std::vector<tq::Event> events;
    auto add = [&](int tick, int status, int pitch, int length) {
        tq::Event e;
        e.id = 100 + static_cast<int>(events.size());
        e.tick = tick;
        e.status = status;
        e.d1 = pitch;
        e.d2 = 90;
        e.length = length;
        events.push_back(e);
    };
    add(1920, 144 + 11, 60, 960);
    add(1920 + 480, 144 + 11, 60, 400);
    add(1920 + 600, 128 + 11, 60, 0);
    d.assign(std::move(events));
    const auto bytes = st::writeStyle(s, d);
    int32_t id = 0;
    StyleLoad(&id, bytes.data(), -1, -1, "", static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(id, 0) << message();
    const auto first = eventsOf(100);
    const auto saved = saveStyleBytes(0);
    int32_t again = 1;
    StyleLoad(&again, saved.data(), -1, -1, "", static_cast<int32_t>(saved.size()));
    EXPECT_EQ(eventsOf(101), first);
    std::vector<std::pair<int, int>> notes;
    for (const auto& [tick, ch, pitch, len] : notesOf(100))
        notes.emplace_back(tick, len);
    EXPECT_EQ(notes, (std::vector<std::pair<int, int>>{{1920, 480}, {2400, 400}}));
    for (const tq::Event& e : tq::engine().sequences.dataOf(100).events())
        EXPECT_NE(tq::kindOf(e.status), 128);
}

} // namespace

namespace {

// A section name longer than the limit whose cut ends in padding bytes keeps the same name and length when
// written and read back.
TEST_F(StyleFileTest, LongSectionNameCutInPaddingRoundTrips)
{
    namespace st = tq::style;
    static const std::uint8_t bytes[] = {
        0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xe3, 0x78, 0x6b, 0x78, 0x2f, 0x78, 0x78,
        0x78, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xe3, 0x78, 0x78, 0x78, 0x4d, 0x54, 0x72, 0x6b, 0x04, 0x00,
        0x34, 0x00, 0xff, 0x4d, 0xd2, 0x54, 0x68, 0x64, 0x00, 0x02, 0xad, 0x54, 0x68, 0x10, 0xff, 0x06, 0x53,
        0x74, 0x30, 0x74, 0x79, 0x70, 0x65, 0x5f, 0x69, 0x6e, 0x66, 0x6f, 0x00, 0x02, 0x5b, 0x60, 0x31, 0x31,
        0x31, 0x31, 0x31, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3b, 0xaf, 0xaf, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xaf, 0xaf, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x9c, 0x31, 0x31, 0x31, 0x31, 0x61,
        0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x61, 0x54, 0x72, 0x6b, 0x00,
        0x00, 0x02, 0x31, 0x00, 0xff, 0x4d, 0xd2, 0x54, 0x68, 0x64, 0x31, 0x31, 0x31, 0x31, 0x31, 0x00, 0x00,
        0x00, 0x62, 0x00, 0x0d, 0xcd, 0x30, 0x00, 0x00, 0x00, 0x7e, 0x06,
    };
    tq::EventId next = tq::kFirstEventId;
    auto newId = [&] { return next++; };
    st::LoadedStyle a;
    std::string error;
    ASSERT_TRUE(st::readStyle(bytes, sizeof bytes, newId, a, error)) << error;
    ASSERT_EQ(a.style.variations.size(), 1u);
    const std::string& name = a.style.variations[0].name;
    ASSERT_FALSE(name.empty());
    EXPECT_LE(name.size(), st::kNameMax);
    EXPECT_NE(name.back(), '\0');
    EXPECT_NE(name.back(), ' ');

    const std::vector<std::uint8_t> saved = st::writeStyle(a.style, *a.events);
    st::LoadedStyle b;
    ASSERT_TRUE(st::readStyle(saved.data(), saved.size(), newId, b, error)) << error;
    ASSERT_EQ(b.style.variations.size(), a.style.variations.size());
    for (std::size_t k = 0; k < a.style.variations.size(); ++k) {
        EXPECT_EQ(b.style.variations[k].name, a.style.variations[k].name) << "variation " << k;
        EXPECT_EQ(b.style.variations[k].bars, a.style.variations[k].bars) << "variation " << k;
    }
}

} // namespace

namespace {

// A note on the tick where the track ends belongs to the last section, which grows by a bar to hold it.
TEST_F(StyleFileTest, NoteOnTheTrackEndStaysInsideTheLastSection)
{
    namespace st = tq::style;
    // Format 0, 480 ticks a quarter: marker "Main A" at 0, a note-on at 1920 and the end of the track there.
    static const std::uint8_t bytes[] = {
        'M', 'T',  'h',  'd',  0, 0,   0,   6,   0,   0,   0,   1,    0x01, 0xE0, 'M', 'T', 'r',  'k',  0,    0,    0,
        19,  0x00, 0xFF, 0x06, 6, 'M', 'a', 'i', 'n', ' ', 'A', 0x8F, 0x00, 0x91, 60,  100, 0x00, 0xFF, 0x2F, 0x00,
    };
    tq::EventId next = tq::kFirstEventId;
    auto newId = [&] { return next++; };
    st::LoadedStyle a;
    std::string error;
    ASSERT_TRUE(st::readStyle(bytes, sizeof bytes, newId, a, error)) << error;
    ASSERT_EQ(a.style.variations.size(), 1u);
    EXPECT_EQ(a.style.variations[0].bars, 2);
    const std::int64_t end = std::int64_t(a.style.totalBars()) * a.events->timeMap().meterAt(0).barTicks;
    bool note = false;
    for (const tq::Event& e : a.events->events()) {
        EXPECT_LT(e.tick, end);
        note = note || tq::isNote(e.status);
    }
    EXPECT_TRUE(note);
}

} // namespace
