// The note-transposition table and bass flag of a style track: how the table bytes of Ctab, Cntt and Ctb2
// records read, and that writing a style and reading it back gives the same table and flag.

#include "EngineFixture.h"

#include "engine/style/StyleFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace st = tq::style;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes chunk(const char* id, const Bytes& body)
{
    Bytes out(id, id + 4);
    const auto n = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(n >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Track 15's record: the fields shared by Ctab and Ctb2, then the rules (ntr, table byte) at `at`.
Bytes trackRecord(std::size_t size, std::size_t at, int ntr, std::uint8_t table)
{
    Bytes r = {15, 'P', 'h', 'r', 'a', 's', 'e', '2', ' ', 15, 0, 0x0F, 0xFF, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2};
    r.resize(size, 0);
    r[at] = static_cast<std::uint8_t>(ntr);
    r[at + 1] = table;
    r[at + 2] = 10;  // high key
    r[at + 3] = 0;   // lowest note
    r[at + 4] = 127; // highest note
    r[at + 5] = 1;   // retrigger rule
    return r;
}

// A one-bar style, "Main A" with a note on channel 16, whose CSEG holds the given records.
Bytes styleWith(const Bytes& records)
{
    const Bytes head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
    const Bytes track = {0x00, 0xFF, 0x06, 6,    'M',  'a', 'i', 'n',  ' ',  'A',  0x00, 0x9F,
                         60,   100,  0x83, 0x60, 0x8F, 60,  0,   0x8B, 0x20, 0xFF, 0x2F, 0};
    const Bytes sdec = {'M', 'a', 'i', 'n', ' ', 'A'};
    return head + chunk("MTrk", track) + chunk("CASM", chunk("CSEG", chunk("Sdec", sdec) + records));
}

struct Rules
{
    int ntr, ntt;
    bool bassOn;
    bool operator==(const Rules&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rules& r)
{
    return os << "ntr " << r.ntr << " ntt " << r.ntt << " bass " << r.bassOn;
}

Rules rulesOf(const st::LoadedStyle& s)
{
    const st::TrackSettings& t = s.style.variations.at(0).tracks[15];
    return {t.ntr, t.ntt, t.bassOn};
}

bool read(const Bytes& bytes, st::LoadedStyle& out, std::string& error)
{
    tq::EventId next = tq::kFirstEventId;
    return st::readStyle(
        bytes.data(), bytes.size(), [&] { return next++; }, out, error);
}

struct TableCase
{
    const char* what;
    Bytes records;
    Rules expected;
};

TEST(StyleTableBytes, ReadAsTheFormatMeansThemAndRoundTripExactly)
{
    const Bytes cnttOf99 = chunk("Cntt", {15, 0x99});
    const TableCase cases[] = {
        {"Ctab melody", chunk("Ctab", trackRecord(27, 20, 0, 0x01)), {0, st::NttMelody, false}},
        {"Ctab bass", chunk("Ctab", trackRecord(27, 20, 0, 0x03)), {0, st::NttBass, true}},
        {"Ctab melody with the bass bit", chunk("Ctab", trackRecord(27, 20, 0, 0x81)), {0, st::NttBass, true}},
        {"Ctab chord with the bass bit", chunk("Ctab", trackRecord(27, 20, 1, 0x82)), {1, st::NttChord, true}},
        {"Ctab melodic minor", chunk("Ctab", trackRecord(27, 20, 0, 0x04)), {0, st::NttMelodicMinor, false}},
        {"Ctab unknown table", chunk("Ctab", trackRecord(27, 20, 0, 0x19)), {0, st::NttMelody, false}},
        {"Ctab unknown table with the bass bit", chunk("Ctab", trackRecord(27, 20, 0, 0x99)), {0, st::NttBass, true}},
        {"Cntt bass", chunk("Ctab", trackRecord(27, 20, 0, 0x00)) + chunk("Cntt", {15, 0x81}), {0, st::NttBass, true}},
        {"Cntt unknown table with the bass bit",
         chunk("Ctab", trackRecord(27, 20, 0, 0x00)) + cnttOf99,
         {0, st::NttBass, true}},
        {"Ctb2 melody with the bass bit", chunk("Ctb2", trackRecord(40, 28, 0, 0x81)), {0, st::NttBass, true}},
        {"Ctb2 guitar with the bass bit", chunk("Ctb2", trackRecord(40, 28, 2, 0x81)), {2, st::NttBass, true}},
        {"Ctb2 table 3", chunk("Ctb2", trackRecord(40, 28, 0, 0x03)), {0, st::NttMelodicMinor, false}},
        {"Ctb2 table 3 with the bass bit", chunk("Ctb2", trackRecord(40, 28, 0, 0x83)), {0, st::NttMelodicMinor, true}},
        {"Ctb2 table 5", chunk("Ctb2", trackRecord(40, 28, 1, 0x05)), {1, st::NttHarmonicMinor, false}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        st::LoadedStyle a, b;
        std::string error;
        ASSERT_TRUE(read(styleWith(c.records), a, error)) << error;
        EXPECT_EQ(rulesOf(a), c.expected);
        const Bytes saved = st::writeStyle(a.style, *a.events);
        ASSERT_TRUE(read(saved, b, error)) << error;
        EXPECT_EQ(rulesOf(b), rulesOf(a));
    }
}

// Settings changed in the program (the record rewritten) come back as set, for every table and rule a record
// can hold: Ctab, Ctab with Cntt, and Ctb2 (whose guitar rule knows no minor tables). The melody table with
// the bass flag is written as the bass table.
TEST(StyleTableBytes, ChangedSettingsRoundTrip)
{
    enum Kind { Ctab, CtabCntt, Ctb2 };
    const Bytes ctb2 = trackRecord(40, 28, 1, 0x02);
    for (Kind kind : {Ctab, CtabCntt, Ctb2}) {
        for (int ntr = 0; ntr <= 2; ++ntr) {
            for (int ntt = 0; ntt <= 5; ++ntt) {
                for (bool bass : {false, true}) {
                    if ((ntt == st::NttBass) != bass && (ntt == st::NttBass || ntt == st::NttMelody)) continue;
                    if (kind == Ctb2 && ntr == st::NtrGuitar && ntt >= st::NttMelodicMinor) continue;
                    SCOPED_TRACE("kind " + std::to_string(kind) + " ntr " + std::to_string(ntr) + " ntt " +
                                 std::to_string(ntt) + " bass " + std::to_string(bass));
                    st::LoadedStyle a, b;
                    std::string error;
                    ASSERT_TRUE(read(styleWith(chunk(kind == Ctb2 ? "Ctb2" : "Ctab",
                                                     kind == Ctb2 ? ctb2 : trackRecord(27, 20, 1, 0x02))),
                                     a, error))
                        << error;
                    st::TrackSettings& t = a.style.variations.at(0).tracks[15];
                    ASSERT_EQ(t.ctb2.empty(), kind != Ctb2);
                    t.ntr = ntr;
                    t.ntt = ntt;
                    t.bassOn = bass;
                    t.hasCntt = kind == CtabCntt;
                    const Bytes saved = st::writeStyle(a.style, *a.events);
                    ASSERT_TRUE(read(saved, b, error)) << error;
                    EXPECT_EQ(rulesOf(b), (Rules{ntr, ntt, bass}));
                }
            }
        }
    }
}

// A track whose table is changed to the melody table in the program keeps it through a save, also when its
// old table had the bass flag (the melody table with the flag is the bass table in a file).
class StyleTableEdit : public tqtest::EngineTest
{
};

TEST_F(StyleTableEdit, MelodyChosenForATrackWithTheBassFlagStaysMelody)
{
    const Bytes file = styleWith(chunk("Ctab", trackRecord(27, 20, 1, 0x82)));
    int32_t id = 0;
    ASSERT_GE(StyleLoad(&id, file.data(), -1, -1, "", static_cast<int32_t>(file.size())), 0);
    const std::uint8_t nm[2] = {0x0F, 0xFF}, cm[5] = {0x03, 0xFF, 0xFF, 0xFF, 0xFF};
    for (int32_t ntt : {int32_t(st::NttMelody), int32_t(st::NttChord), int32_t(st::NttBass), int32_t(st::NttBypass)}) {
        SCOPED_TRACE("table " + std::to_string(ntt));
        StyleSetTrack(0, 1, 15, 15, "Phrase2", 0, nm, 0, cm, 0, 2, 1, ntt, 10, 0, 127, 1, 0);
        const int32_t size = StyleSavePrepare(0, "x.sty");
        ASSERT_GT(size, 0);
        Bytes saved(static_cast<std::size_t>(size));
        StyleSaveGetBuffer(0, saved.data());
        int32_t other = 1;
        ASSERT_GE(StyleLoad(&other, saved.data(), -1, -1, "", size), 0);
        int32_t dest = 0, opaque = 0, drum = 0, note = 0, type = 0, ntr = 0, back = -1, hk = 0, lo = 0, hi = 0, rtr = 0;
        char name[32];
        std::uint8_t m[2], c[5];
        StyleGetTrack(other, 1, 15, &dest, name, &opaque, m, &drum, c, &note, &type, &ntr, &back, &hk, &lo, &hi, &rtr);
        EXPECT_EQ(back, ntt);
    }
}

} // namespace
