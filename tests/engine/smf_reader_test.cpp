/*
 * Feeds byte sequences, built by hand or read from test data, to tq::smf::read and compares the
 * File it fills or the error it gives. Input that must be accepted goes through readOk, and the
 * tests then look at tracks, events, other chunks and warnings; an event's bytes are found in the
 * File's shared payload by offset and length. Damage the reader can work around must show up as a
 * warning, while a refusal must come with an error text and leave the caller's File alone. The
 * last tests bound memory use and cut a real file at every length.
 */
#include "engine/smf/SmfReader.h"

#include "smf_test_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace smftest;
using tq::smf::File;
using tq::smf::RawEvent;

namespace {

// A refusal is recorded as a non-fatal failure together with the reader's message, and the File
// comes back even then, so the calling test goes on with whatever it holds.
File readOk(const Bytes& b)
{
    File f;
    std::string error;
    EXPECT_TRUE(tq::smf::read(b.data(), b.size(), f, error)) << error;
    return f;
}

// Looks for part of a warning in any position, so a test depends neither on the full wording nor
// on how many other warnings there are.
bool hasWarning(const File& f, const std::string& part)
{
    for (const std::string& w : f.warnings)
        if (w.find(part) != std::string::npos) return true;
    return false;
}

// The reader reports the end of a track as an ordinary meta event: status 0xFF, type 0x2F and no
// payload.
void expectEndOfTrack(const RawEvent& e, std::uint32_t tick)
{
    EXPECT_EQ(e.status, 0xFF);
    EXPECT_EQ(e.meta, 0x2F);
    EXPECT_EQ(e.length, 0u);
    EXPECT_EQ(e.tick, tick);
}

// Every track ends with exactly one end-of-track event and its ticks never go back.
void expectWellFormed(const File& f)
{
    // A failed ASSERT leaves only this helper; the calling test continues after it.
    ASSERT_FALSE(f.tracks.empty());
    for (const auto& t : f.tracks) {
        ASSERT_FALSE(t.events.empty());
        for (std::size_t i = 0; i < t.events.size(); ++i) {
            const RawEvent& e = t.events[i];
            // One comparison covers both halves of the rule: the last event must be an
            // end-of-track, and an earlier one must not be.
            EXPECT_EQ(e.status == 0xFF && e.meta == 0x2F, i + 1 == t.events.size());
            if (i > 0) {
                EXPECT_GE(e.tick, t.events[i - 1].tick);
            }
            // The sum is taken in 64 bits so that a large offset plus a large length cannot wrap
            // round and pass as small.
            EXPECT_LE(std::uint64_t(e.offset) + e.length, f.payload.size());
        }
    }
}

} // namespace

TEST(SmfReader, ReadsEveryRealMidiFile)
{
    ZEL_SKIP_WITHOUT_TESTDATA("midi");
    const auto files = midiFiles();
    // Without a minimum count, an empty folder would let the loop below run zero times and the
    // test pass.
    ASSERT_GE(files.size(), 4u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const Bytes b = readFile(path);
        // The checks below read header bytes 9 to 13 directly, so the file must be longer than the
        // 14-byte header.
        ASSERT_GT(b.size(), 14u);
        const File f = readOk(b);
        EXPECT_TRUE(f.warnings.empty()) << f.warnings.front();
        // Track count and division are big-endian pairs in the header: bytes 10 and 11, then 12
        // and 13. For example 0x01 0xE0 is 1 * 256 + 224 = 480.
        EXPECT_EQ(f.tracks.size(), std::size_t((b[10] << 8) | b[11]));
        EXPECT_EQ(f.division, (b[12] << 8) | b[13]);
        // Byte 9 is the low byte of the format field; any value other than 0 is expected to come
        // out as 1.
        EXPECT_EQ(f.format, b[9] == 0 ? 0 : 1);
        EXPECT_TRUE(f.otherChunks.empty());
        expectWellFormed(f);
        std::size_t notes = 0;
        for (const auto& t : f.tracks)
            for (const auto& e : t.events)
                notes += (e.status & 0xF0) == 0x90;
        EXPECT_GT(notes, 0u);
    }
}

TEST(SmfReader, KaraokeFileKeepsItsTextEvents)
{
    ZEL_TESTDATA_OR_SKIP(kar, "midi/twinkle.kar");
    const Bytes b = readFile(kar);
    const File f = readOk(b);
    std::size_t texts = 0;
    bool karaokeTag = false;
    for (const auto& t : f.tracks)
        for (const auto& e : t.events)
            if (e.status == 0xFF && e.meta == 0x01) {
                ++texts;
                // Searching backwards from position 0 can match only at the start, so this asks
                // whether the text begins with "@".
                karaokeTag = karaokeTag || payloadText(f, e).rfind("@", 0) == 0;
            }
    EXPECT_GT(texts, 20u);
    EXPECT_TRUE(karaokeTag);
}

TEST(SmfReader, StyleFilesKeepTheirChunksByteExact)
{
    ZEL_SKIP_WITHOUT_TESTDATA("styles");
    const auto files = styleFiles();
    ASSERT_GE(files.size(), 4u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const Bytes b = readFile(path);
        const File f = readOk(b);
        EXPECT_TRUE(f.warnings.empty());
        EXPECT_EQ(f.format, 0);
        ASSERT_EQ(f.tracks.size(), 1u);
        expectWellFormed(f);
        ASSERT_GE(f.otherChunks.size(), 2u);
        // The id is read as exactly four characters, with the length given instead of relying on a
        // terminating zero.
        EXPECT_EQ(std::string(f.otherChunks[0].id, 4), "CASM");
        EXPECT_EQ(std::string(f.otherChunks[1].id, 4), "OTSc");
        // The chunks, laid out again, are the file's bytes after its track.
        const std::size_t trackEnd = 14 + 8 + ((b[18] << 24) | (b[19] << 16) | (b[20] << 8) | b[21]);
        // trackEnd adds the 14-byte file header, the 8 bytes of track id and length, and the
        // length itself, which is stored big-endian in bytes 18 to 21. This holds because the
        // track is the first chunk after the header.
        Bytes tail;
        for (const auto& c : f.otherChunks) {
            append(tail, Bytes(c.id, c.id + 4));
            append(tail, be32(std::uint32_t(c.data.size())));
            append(tail, c.data);
        }
        // This also proves that nothing was lost between or after the chunks, since the rebuilt
        // bytes must reach the end of the file. Comparing inside EXPECT_TRUE keeps a mismatch from
        // printing the bytes.
        EXPECT_TRUE(tail == Bytes(b.begin() + std::ptrdiff_t(trackEnd), b.end()));
        // The first marker names the style file generation.
        bool sff = false;
        // Only the first marker counts: the loop stops there even if the text is wrong, and a file
        // without a marker fails as well.
        for (const auto& e : f.tracks[0].events)
            if (e.status == 0xFF && e.meta == 0x06) {
                sff = payloadText(f, e) == "SFF1" || payloadText(f, e) == "SFF2";
                break;
            }
        EXPECT_TRUE(sff);
    }
}

TEST(SmfReader, ChannelMessagesAndRunningStatus)
{
    // note on, running-status note on with velocity 0, program change, channel pressure, pitch bend,
    // running status (the pitch bend's) after a meta event and after a system exclusive event.
    const Bytes b = smf(
        {{0x00, 0x91, 0x3C, 0x64, 0x10, 0x3C, 0x00, 0x00, 0xC2, 0x05, 0x00, 0xD3, 0x40, 0x05, 0xE4, 0x00, 0x40, 0x00,
          0xFF, 0x01, 0x01, 'a',  0x00, 0x10, 0x20, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x11, 0x22, 0x00, 0xFF, 0x2F, 0x00}});
    const File f = readOk(b);
    EXPECT_TRUE(f.warnings.empty());
    ASSERT_EQ(f.tracks.size(), 1u);
    // Deltas add up: 0x10 puts the second note at tick 16, and the pitch bend's 0x05 moves
    // everything after it to 21. A note on with velocity 0 stays a note on, and a message with one
    // data byte leaves d2 at 0.
    const auto& ev = f.tracks[0].events;
    ASSERT_EQ(ev.size(), 10u);
    const struct
    {
        std::uint32_t tick;
        std::uint8_t status, d1, d2;
    } expected[] = {{0, 0x91, 0x3C, 0x64},  {16, 0x91, 0x3C, 0x00}, {16, 0xC2, 0x05, 0},    {16, 0xD3, 0x40, 0},
                    {21, 0xE4, 0x00, 0x40}, {21, 0xFF, 0, 0},       {21, 0xE4, 0x10, 0x20}, {21, 0xF0, 0, 0},
                    {21, 0xE4, 0x11, 0x22}, {21, 0xFF, 0, 0}};
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].tick, expected[i].tick);
        EXPECT_EQ(ev[i].status, expected[i].status);
        EXPECT_EQ(ev[i].d1, expected[i].d1);
        EXPECT_EQ(ev[i].d2, expected[i].d2);
    }
    EXPECT_EQ(ev[5].meta, 0x01);
    EXPECT_EQ(payloadText(f, ev[5]), "a");
    // The payload is the single 0xF7 byte; the 0xF0 is kept as the status and is not part of the
    // payload.
    EXPECT_EQ(ev[7].length, 1u);
    expectEndOfTrack(ev[9], 21);
}

TEST(SmfReader, SystemExclusivePacketsAndMetaEventsKeepTheirBytes)
{
    const Bytes b = smf({{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, // whole message
                          0x00, 0xF0, 0x02, 0x43, 0x10,                   // first packet ...
                          0x60, 0xF7, 0x02, 0x4C, 0xF7,                   // ... and its continuation
                          0x00, 0xFF, 0x03, 0x04, 'N',  'a',  'm',  'e',  // track name
                          0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,       // tempo
                          0x00, 0xFF, 0x7F, 0x00,                         // empty sequencer-specific
                          0x00, 0xFF, 0x2F, 0x00}});
    const File f = readOk(b);
    const auto& ev = f.tracks[0].events;
    ASSERT_EQ(ev.size(), 7u);
    // For system exclusive events the payload starts after the length, so neither 0xF0 nor the
    // length byte is in it, while a closing 0xF7 is.
    EXPECT_EQ(ev[0].status, 0xF0);
    EXPECT_EQ(payloadText(f, ev[0]), std::string("\x7E\x7F\x09\x01\xF7"));
    EXPECT_EQ(payloadText(f, ev[1]), std::string("\x43\x10"));
    // A continuation stays an event of its own, with status 0xF7 and its own tick; it is not
    // joined to the packet before it. Its delta of 0x60 is the only one that isn't zero, so the
    // later events share that tick.
    EXPECT_EQ(ev[2].status, 0xF7);
    EXPECT_EQ(ev[2].tick, 0x60u);
    EXPECT_EQ(payloadText(f, ev[2]), std::string("\x4C\xF7"));
    EXPECT_EQ(ev[3].meta, 0x03);
    EXPECT_EQ(payloadText(f, ev[3]), "Name");
    EXPECT_EQ(ev[4].meta, 0x51);
    EXPECT_EQ(payloadText(f, ev[4]), std::string("\x07\xA1\x20"));
    EXPECT_EQ(ev[5].meta, 0x7F);
    EXPECT_EQ(ev[5].length, 0u);
    expectEndOfTrack(ev[6], 0x60);
}

TEST(SmfReader, VariableLengthNumbersUpToFourBytes)
{
    // Each byte carries seven bits, and a set top bit means that another byte follows. So 0x81
    // 0x00 is 1 * 128 + 0 = 128, which puts the second note at 127 + 128 = 255, and 0xFF 0xFF 0xFF
    // 0x7F is 28 set bits, the largest four-byte number.
    const Bytes b = smf({{0x7F, 0x90, 0x3C, 0x40,                   // 127
                          0x81, 0x00, 0x90, 0x3C, 0x40,             // +128
                          0xFF, 0xFF, 0xFF, 0x7F, 0x90, 0x3C, 0x40, // +0x0FFFFFFF
                          0x00, 0xFF, 0x2F, 0x00}});
    const File f = readOk(b);
    const auto& ev = f.tracks[0].events;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].tick, 127u);
    EXPECT_EQ(ev[1].tick, 255u);
    EXPECT_EQ(ev[2].tick, 255u + 0x0FFFFFFFu);
}

TEST(SmfReader, TicksUpToTheInt32Limit)
{
    // 8 deltas of 0x0FFFFFFF and one of 7 reach exactly 2^31 - 1; one more tick is refused.
    Bytes events;
    // A delta can't stand alone, so each one carries an empty text event. Eight of them reach 8 *
    // 268435455 = 2147483640.
    for (int i = 0; i < 8; ++i)
        append(events, {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    Bytes ok = events;
    // The last delta belongs to the end-of-track, which shows that its tick counts towards the
    // limit like that of any other event.
    append(ok, {0x07, 0xFF, 0x2F, 0x00});
    const File f = readOk(smf({ok}));
    EXPECT_EQ(f.tracks[0].events.back().tick, 0x7FFFFFFFu);

    // 2147483640 + 8 is 2147483648, one more than a signed 32-bit tick can hold.
    append(events, {0x08, 0xFF, 0x2F, 0x00});
    File g;
    std::string error;
    const Bytes b = smf({events});
    EXPECT_FALSE(tq::smf::read(b.data(), b.size(), g, error));
    EXPECT_NE(error.find("32-bit range"), std::string::npos) << error;
}

TEST(SmfReader, MissingEndOfTrackIsAddedAtTheLastTick)
{
    // The first track ends after its note off at 0x30 and the second chunk is empty. Both gain an
    // end-of-track, the empty one at tick 0, and the warnings number tracks from 1.
    const File f = readOk(smf({{0x00, 0x90, 0x3C, 0x40, 0x30, 0x80, 0x3C, 0x00}, {}}));
    ASSERT_EQ(f.tracks.size(), 2u);
    ASSERT_EQ(f.tracks[0].events.size(), 3u);
    expectEndOfTrack(f.tracks[0].events[2], 0x30);
    ASSERT_EQ(f.tracks[1].events.size(), 1u);
    expectEndOfTrack(f.tracks[1].events[0], 0);
    EXPECT_TRUE(hasWarning(f, "track 1 has no end-of-track"));
    EXPECT_TRUE(hasWarning(f, "track 2 has no end-of-track"));
}

TEST(SmfReader, EndOfTrackKeepsItsTickAndEndsTheTrack)
{
    // The end-of-track comes later than the last note, and bytes after it in the chunk are ignored.
    const File f = readOk(smf({{0x00, 0x90, 0x3C, 0x40, 0x83, 0x60, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x3C, 0x40}}));
    // The delta 0x83 0x60 is 3 * 128 + 96 = 480. The note on after the end-of-track must not
    // become an event; its delta, status and two data bytes are the four ignored bytes of the
    // warning.
    ASSERT_EQ(f.tracks[0].events.size(), 2u);
    expectEndOfTrack(f.tracks[0].events[1], 480);
    EXPECT_TRUE(hasWarning(f, "4 bytes after the end of track 1 ignored"));
}

TEST(SmfReader, ToleratesWhatRealFilesDo)
{
    // Every case holds this same track, however its surroundings are damaged, so one set of
    // expected events fits them all: note on at 0, note off and end-of-track at 0x60.
    const Bytes note = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    const struct
    {
        const char* name;
        Bytes bytes;
        std::size_t tracks;
        // Part of a warning that must appear, or null when the file must be read without any
        // warning.
        const char* warning;
    } cases[] = {
        {"trailing garbage",
         [&] {
             Bytes b = smf({note});
             append(b, {0x00, 0x01, 0x02});
             return b;
         }(),
         1, "3 bytes of trailing data ignored"},
        {"last track length too long",
         [&] {
             Bytes b = header(1, 1);
             append(b, track(note, 5000));
             return b;
         }(),
         1, "runs past the end of the file"},
        {"huge track length before another track",
         [&] {
             // The length is close to 2^32, so adding it to a 32-bit position would wrap round.
             // The second track must still be found, although the first one claims the bytes it
             // lies in.
             Bytes b = header(1, 2);
             append(b, track(note, 0xFFFFFFF0));
             append(b, track(note));
             return b;
         }(),
         2, "runs past the end of the file"},
        {"last track length too short",
         [&] {
             // Six bytes end inside the note off, after its delta and status. The events carry on
             // past the declared end and parse cleanly, so the whole track must be recovered.
             Bytes b = header(1, 1);
             append(b, track(note, 6));
             return b;
         }(),
         1, "length of track 1 is wrong"},
        {"track length too short in the middle of a file",
         [&] {
             // Seven bytes leave out the note off's last data byte. Reading on past the declared
             // end must stop at the real end of the track, or the next track would be lost.
             Bytes b = header(1, 2);
             append(b, track(note, 7));
             append(b, track(note));
             return b;
         }(),
         2, "length of track 1 is wrong"},
        {"fewer tracks than announced",
         [&] {
             Bytes b = header(1, 3);
             append(b, track(note));
             return b;
         }(),
         1, "announces 3 tracks, the file holds 1"},
        {"more tracks than announced",
         [&] {
             Bytes b = header(1, 1);
             append(b, track(note));
             append(b, track(note));
             return b;
         }(),
         2, "announces 1 tracks, the file holds 2"},
        {"format 2", smf({note, note}, 2), 2, "Format 2"},
        {"format 0 with two tracks", smf({note, note}, 0), 2, "Format 0 MIDI file with several tracks"},
        {"chunk header cut at the end",
         [&] {
             // Three bytes are too few for a chunk header, which takes eight, so they count as
             // trailing data even though they look like the start of a track.
             Bytes b = smf({note});
             append(b, text("MTr"));
             return b;
         }(),
         1, "3 bytes of trailing data ignored"},
        {"longer header",
         [&] {
             // The header body is two bytes longer than the usual six. The extra bytes are skipped
             // by the declared length, without a warning.
             Bytes b = chunk("MThd", {0, 1, 0, 1, 1, 0xE0, 0xAA, 0xBB});
             append(b, track(note));
             return b;
         }(),
         1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const File f = readOk(c.bytes);
        ASSERT_EQ(f.tracks.size(), c.tracks);
        for (const auto& t : f.tracks) {
            ASSERT_EQ(t.events.size(), 3u);
            EXPECT_EQ(t.events[0].status, 0x90);
            EXPECT_EQ(t.events[1].status, 0x80);
            EXPECT_EQ(t.events[1].tick, 0x60u);
            expectEndOfTrack(t.events[2], 0x60);
        }
        if (c.warning) {
            // The first warning is printed on failure, and an empty text stands in when there is
            // none, because front() needs a list that isn't empty.
            EXPECT_TRUE(hasWarning(f, c.warning)) << (f.warnings.empty() ? "" : f.warnings.front());
        } else {
            EXPECT_TRUE(f.warnings.empty());
        }
    }
}

TEST(SmfReader, ShortTrackLengthFollowedByGarbageKeepsTheChunk)
{
    // The chunk ends early and what follows does not parse as the rest of the track: the chunk's events are kept.
    Bytes b = header(1, 1);
    // Here the declared length of 6 matches the bytes given, but they stop after the note off's
    // status. Reading on would take 0xF4 as a note number, which a status byte can't be.
    append(b, track({0x00, 0x90, 0x3C, 0x40, 0x60, 0x80}, 6));
    append(b, {0xF4, 0x01});
    const File f = readOk(b);
    ASSERT_EQ(f.tracks[0].events.size(), 2u);
    EXPECT_EQ(f.tracks[0].events[0].status, 0x90);
    // The cut note off contributes nothing, not even its delta, so the added end-of-track is at 0
    // and not at 0x60.
    expectEndOfTrack(f.tracks[0].events[1], 0);
    EXPECT_FALSE(hasWarning(f, "length of track 1 is wrong"));
    EXPECT_TRUE(hasWarning(f, "track 1 has no end-of-track"));
    // These two bytes are the cut event's 0x60 and 0x80, inside the chunk; the trailing data is
    // the 0xF4 0x01 after it.
    EXPECT_TRUE(hasWarning(f, "2 bytes after the end of track 1 ignored"));
    EXPECT_TRUE(hasWarning(f, "bytes of trailing data ignored"));
}

TEST(SmfReader, KeepsOtherChunksInFileOrder)
{
    Bytes b = header(1, 2);
    append(b, chunk("XFIH", {1, 2, 3}));
    append(b, track(kEndOfTrack));
    append(b, chunk("XFKM", {}));
    append(b, track(kEndOfTrack));
    append(b, chunk("CASM", {9, 8, 7, 6}));
    const File f = readOk(b);
    // The header announces two tracks and the file holds five chunks, so a missing warning shows
    // that other chunks don't count as tracks.
    EXPECT_TRUE(f.warnings.empty());
    EXPECT_EQ(f.tracks.size(), 2u);
    ASSERT_EQ(f.otherChunks.size(), 3u);
    EXPECT_EQ(std::string(f.otherChunks[0].id, 4), "XFIH");
    EXPECT_EQ(f.otherChunks[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(std::string(f.otherChunks[1].id, 4), "XFKM");
    // A chunk with no data is still listed, so the order and number of chunks stay those of the
    // file.
    EXPECT_TRUE(f.otherChunks[1].data.empty());
    EXPECT_EQ(std::string(f.otherChunks[2].id, 4), "CASM");
    EXPECT_EQ(f.otherChunks[2].data, (Bytes{9, 8, 7, 6}));
}

TEST(SmfReader, FindsAChunkOneByteEarlyOrLate)
{
    const Bytes events = {0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes casm = chunk("CASM", text("CSEG-data"));
    {
        SCOPED_TRACE("early");
        Bytes b = header(0, 1);
        // The declared length is 9 for 8 bytes of events, so the track claims the "C" of "CASM"
        // and the next chunk begins one byte before the place the length points to.
        append(b, track(events, long(events.size() + 1)));
        append(b, casm);
        const File f = readOk(b);
        ASSERT_EQ(f.otherChunks.size(), 1u);
        EXPECT_EQ(std::string(f.otherChunks[0].id, 4), "CASM");
        EXPECT_EQ(f.otherChunks[0].data, text("CSEG-data"));
        EXPECT_TRUE(hasWarning(f, "one byte early"));
        // The claimed "C" comes after the end-of-track and must not add an event.
        EXPECT_EQ(f.tracks[0].events.size(), 2u);
    }
    {
        SCOPED_TRACE("late");
        Bytes b = header(0, 1);
        append(b, track(events));
        // The extra byte belongs to neither chunk: the track's length is right, but the next id
        // starts one byte after its end.
        b.push_back(0x00);
        append(b, casm);
        const File f = readOk(b);
        ASSERT_EQ(f.otherChunks.size(), 1u);
        EXPECT_EQ(f.otherChunks[0].data, text("CSEG-data"));
        EXPECT_TRUE(hasWarning(f, "one byte late"));
    }
}

TEST(SmfReader, UnwrapsRiffMidiFiles)
{
    const Bytes inner = smf({{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}});
    // Builds a RIFF file around the MIDI bytes. A negative size means the true one, and any other
    // value is written as it is, so a case can declare a wrong size. RIFF sizes are little-endian,
    // unlike those in the MIDI data, and the outer size includes the four bytes of "RMID".
    auto riff = [&](const Bytes& before, long long riffSize, long long dataSize) {
        Bytes body = text("RMID");
        append(body, before);
        append(body, text("data"));
        append(body, le32(std::uint32_t(dataSize < 0 ? inner.size() : dataSize)));
        append(body, inner);
        Bytes b = text("RIFF");
        append(b, le32(std::uint32_t(riffSize < 0 ? body.size() : riffSize)));
        append(b, body);
        return b;
    };
    Bytes info = text("LIST");
    // The size says 3 but four bytes follow, because RIFF chunks are padded to an even length. A
    // reader that skipped only three would look for the "data" id one byte too soon.
    append(info, le32(3));
    append(info, {'a', 'b', 'c', 0}); // odd size and its pad byte

    const struct
    {
        const char* name;
        Bytes bytes;
        const char* warning;
    } cases[] = {
        {"plain", riff({}, -1, -1), nullptr},
        {"chunk before data", riff(info, -1, -1), nullptr},
        {"RIFF size too large", riff(info, 100000, -1), "RIFF size runs past"},
        {"data size too large", riff({}, -1, 100000), "data chunk runs past"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const File f = readOk(c.bytes);
        ASSERT_EQ(f.tracks.size(), 1u);
        ASSERT_EQ(f.tracks[0].events.size(), 2u);
        EXPECT_EQ(f.tracks[0].events[0].status, 0x90);
        // A size that is too large is only a warning here: the reader goes on with the bytes that
        // are there and still finds both events.
        if (c.warning) {
            EXPECT_TRUE(hasWarning(f, c.warning));
        } else {
            EXPECT_TRUE(f.warnings.empty());
        }
    }
}

TEST(SmfReader, RefusesBrokenFilesWithAClearMessage)
{
    const Bytes eot = kEndOfTrack;
    auto riff = [](const std::string& form, const Bytes& chunks, long long riffSize = -1) {
        Bytes b = text("RIFF");
        // The form type takes four bytes that count towards the RIFF size, so they are added to
        // the size of the chunks.
        append(b, le32(std::uint32_t(riffSize < 0 ? chunks.size() + 4 : riffSize)));
        append(b, text(form));
        append(b, chunks);
        return b;
    };
    auto riffChunk = [](const std::string& id, const Bytes& data, long long size = -1) {
        Bytes b = text(id);
        append(b, le32(std::uint32_t(size < 0 ? data.size() : size)));
        append(b, data);
        return b;
    };
    const struct
    {
        const char* name;
        Bytes bytes;
        // Part of the expected error text, so a case fails if the file is refused for a different
        // reason.
        const char* message;
    } cases[] = {
        {"empty", {}, "Not a MIDI file"},
        {"three bytes", text("MTh"), "Not a MIDI file"},
        {"text file", text("hello, this is not music at all"), "Not a MIDI file"},
        {"MThd only", text("MThd"), "Truncated MIDI file"},
        {"header cut",
         [] {
             // Twelve bytes keep the chunk id, length, format and track count, but lose the two
             // division bytes.
             Bytes b = header(1, 1);
             b.resize(12);
             return b;
         }(),
         "Truncated MIDI file"},
        {"header length 2",
         [] {
             // The third argument is the declared length; the body keeps its six bytes, so only
             // the length is wrong.
             Bytes b = chunk("MThd", {0, 1, 0, 1, 1, 0xE0}, 2);
             return b;
         }(),
         "header length is wrong"},
        {"header length huge",
         [] {
             Bytes b = chunk("MThd", {0, 1, 0, 1, 1, 0xE0}, 0xFFFFFFFF);
             return b;
         }(),
         "header length is wrong"},
        {"format 3",
         [&] {
             // Apart from the format number the file is complete, so nothing else can cause the
             // refusal. The two division cases below are built the same way.
             Bytes b = header(3, 1);
             append(b, track(eot));
             return b;
         }(),
         "Unsupported MIDI file format 3"},
        {"SMPTE division",
         [&] {
             // A division with its top bit set is in SMPTE frames and not in ticks per quarter.
             Bytes b = header(1, 1, 0xE728);
             append(b, track(eot));
             return b;
         }(),
         "SMPTE time division is not supported"},
        {"division 0",
         [&] {
             Bytes b = header(1, 1, 0);
             append(b, track(eot));
             return b;
         }(),
         "time division is 0"},
        {"no track data", header(1, 1), "Truncated MIDI file"},
        {"no tracks at all", header(1, 0), "holds no tracks"},
        {"only other chunks",
         [] {
             // The header announces one track, so a file without any counts as cut short; with
             // zero tracks announced, the row before expects a different message.
             Bytes b = header(1, 1);
             append(b, chunk("CASM", {1}));
             return b;
         }(),
         "Truncated MIDI file"},
        {"huge track length, event cut",
         [] {
             // A length past the end of the file is tolerated when the events are whole. Here the
             // note on also lacks its velocity, and that makes it an error.
             Bytes b = header(1, 1);
             append(b, track({0x00, 0x90, 0x3C}, 0x7FFFFFFF));
             return b;
         }(),
         "Truncated MIDI file"},
        {"number of 5 bytes", smf({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}}),
         "longer than 4 bytes"},
        {"number cut", smf({{0x81, 0x81}}), "Truncated MIDI file"},
        {"running status without a status", smf({{0x00, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}}),
         "running status without a previous status in track 1"},
        {"running status in the second track only",
         smf({{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}, {0x00, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}}),
         "running status without a previous status in track 2"},
        {"sysex length past the end", smf({{0x00, 0xF0, 0x83, 0x00, 0x43, 0x10, 0xF7}}), "Truncated MIDI file"},
        {"meta length past the end", smf({{0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}}), "Truncated MIDI file"},
        {"meta type cut", smf({{0x00, 0xFF}}), "Truncated MIDI file"},
        {"note cut", smf({{0x00, 0x90, 0x3C}}), "Truncated MIDI file"},
        {"meta past the track end, track follows",
         smf({{0x00, 0xFF, 0x01, 0x20, 'a', 'b', 0x00, 0xFF, 0x2F, 0x00}, eot}),
         "an event runs past the end of track 1"},
        {"status byte as data byte", smf({{0x00, 0x90, 0x3C, 0x90, 0x00, 0xFF, 0x2F, 0x00}}),
         "status byte where a data byte belongs"},
        {"system common byte", smf({{0x00, 0xF4, 0x00, 0xFF, 0x2F, 0x00}}), "unexpected status byte 0xF4"},
        {"real-time byte", smf({{0x00, 0xF8, 0x00, 0xFF, 0x2F, 0x00}}), "unexpected status byte 0xF8"},
        {"RIFF of another kind", riff("WAVE", riffChunk("data", {1, 2, 3, 4})), "Not a MIDI file"},
        {"RIFF size below 4", riff("RMID", riffChunk("data", smf({eot})), 2), "RIFF size is wrong"},
        {"RIFF chunk size past the end", riff("RMID", riffChunk("LIST", {1, 2, 3}, 0xFFFFFFF0)), "no MIDI data found"},
        {"RIFF without data", riff("RMID", riffChunk("LIST", {1, 2, 3, 4})), "no MIDI data found"},
        {"RIFF data not MIDI", riff("RMID", riffChunk("data", text("not midi data"))), "Not a MIDI file"},
        {"RIFF data empty", riff("RMID", riffChunk("data", {})), "Not a MIDI file"},
        {"RIFF data size cuts the MIDI file",
         riff("RMID", riffChunk("data", smf({{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00}}), 20)),
         "Truncated MIDI file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The File is filled before the call, so a refusal that had already written the division,
        // a warning or a track would be noticed.
        File f;
        f.division = 1234; // must stay untouched
        f.warnings.push_back("before");
        std::string error;
        EXPECT_FALSE(tq::smf::read(c.bytes.data(), c.bytes.size(), f, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(f.division, 1234);
        EXPECT_EQ(f.warnings.size(), 1u);
        EXPECT_TRUE(f.tracks.empty());
    }
}

TEST(SmfReader, NullDataIsNotAMidiFile)
{
    File f;
    std::string error;
    // The size claims 100 bytes, so the reader must test the pointer itself and can't rely on a
    // size of zero.
    EXPECT_FALSE(tq::smf::read(nullptr, 100, f, error));
    EXPECT_EQ(error, "Not a MIDI file");
}

TEST(SmfReader, HugeDeclaredTrackCountDoesNotAllocateForIt)
{
    Bytes b = header(1, 0xFFFF);
    append(b, track(kEndOfTrack));
    const File f = readOk(b);
    EXPECT_EQ(f.tracks.size(), 1u);
    // The file is far smaller than 65535 bytes, so reserving room for the announced number of
    // tracks would exceed this bound.
    EXPECT_LE(f.tracks.capacity(), b.size());
    EXPECT_TRUE(hasWarning(f, "announces 65535 tracks"));
}

TEST(SmfReader, ManyTracksWithHugeLengthsStayWithinTheDataSize)
{
    // Every track declares a length past the end of the file, so every chunk overlaps all that follow it.
    Bytes b = header(1, 2000);
    for (int i = 0; i < 2000; ++i)
        append(b, track(kEndOfTrack, 0x7FFFFFFF));
    const File f = readOk(b);
    ASSERT_EQ(f.tracks.size(), 2000u);
    std::size_t capacity = 0;
    // Capacity is summed, not size, because the events are few in any case. Reserving by declared
    // length, even when limited to the rest of the file, would repeat for each track and grow with
    // the square of their number.
    for (const auto& t : f.tracks)
        capacity += t.events.capacity();
    EXPECT_LE(capacity, b.size());
}

TEST(SmfReader, EveryPrefixOfARealFileIsSafe)
{
    // Cutting a real file anywhere gives a clean result: either an error, or a well-formed file.
    ZEL_TESTDATA_OR_SKIP(mid, "midi/test.mid");
    const Bytes b = readFile(mid);
    ASSERT_FALSE(b.empty());
    // Starts with no bytes at all and stops one short of the whole file, so each pass has
    // something missing.
    for (std::size_t n = 0; n < b.size(); ++n) {
        SCOPED_TRACE(n);
        // The prefix is copied into a vector of its own, so a read past the cut leaves the buffer
        // instead of finding the real file's next bytes.
        const Bytes cut(b.begin(), b.begin() + std::ptrdiff_t(n));
        File f;
        std::string error;
        // Either outcome is accepted, because a cut between events can be repaired with an added
        // end-of-track. A refusal must still say why.
        if (tq::smf::read(cut.data(), cut.size(), f, error)) {
            expectWellFormed(f);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}
