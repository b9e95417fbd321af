// Recording MIDI input while playing, MIDI thru and the input block.

#include "PlaybackFixture.h"

#include "engine/ports/MidiPorts.h"
#include "support/BoundedThread.h"

#include <thread>

using namespace tqtest;

namespace {

// Sends the messages as an input port's callback thread would, `gapMs` apart.
void playOnInput(const std::vector<std::vector<uint8_t>>& messages, int gapMs)
{
    testsupport::BoundedThread input("plays on the input", [&] {
        for (const auto& m : messages) {
            tq::ports().injectInput(m.data(), m.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        }
    });
    input.join();
}

struct RecordedNote
{
    int32_t tick, status, pitch, velocity;
};

std::vector<RecordedNote> recordedNotes(int32_t seq)
{
    std::vector<RecordedNote> out;
    int32_t id = 0;
    int32_t tick, status, d1, d2, d3;
    for (;;) {
        SmfGetNextEvent(seq, &id, &tick, &status, &d1, &d2, &d3);
        if (id < 100) break;
        out.push_back({tick, status, d1, d2});
    }
    return out;
}

} // namespace

TEST_F(PlaybackTest, RecordsPlayedNotesIntoTheSequence)
{
    // GIVEN recording into an empty song (it plays until stopped)
    SmfPlay(0, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(IsPlaying(), 1);

    // WHEN three notes are played on the input, 40 ms apart
    playOnInput({{0x90, 60, 100}, {0x80, 60, 0}, {0x91, 64, 90}, {0x91, 64, 0}, {0x90, 67, 80}, {0x80, 67, 10}}, 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(IsPlaying(), 1);

    // THEN the stop reports a take, and keeping it adds the notes with their lengths as one undo step
    EXPECT_EQ(StopPlaying(), 1);
    SmfKeepRecording(0);
    const std::vector<RecordedNote> notes = recordedNotes(0);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].status, 0x90);
    EXPECT_EQ(notes[0].pitch, 60);
    EXPECT_EQ(notes[0].velocity, 100);
    EXPECT_EQ(notes[1].status, 0x91);
    EXPECT_EQ(notes[1].pitch, 64);
    EXPECT_EQ(notes[2].pitch, 67);
    EXPECT_LE(notes[0].tick, notes[1].tick);
    EXPECT_LE(notes[1].tick, notes[2].tick);
    // 80 ms between the notes is 384 ticks at 100 ms per quarter; allow for a slow machine
    EXPECT_GT(notes[1].tick - notes[0].tick, 100);
    int32_t id = ids(0)[0];
    char length[512];
    SmfGetEventNoteLengthA(0, id, length);
    EXPECT_STRNE(length, "0:00:0000");
    EXPECT_EQ(undoText(0), "Record");

    // AND the input went through to the output (thru)
    EXPECT_EQ(withStatus(captured(), 0x90).size(), 2u); // notes 60 and 67
    EXPECT_EQ(withStatus(captured(), 0x91).size(), 2u); // note 64 on and off
    EXPECT_EQ(withStatus(captured(), 0x90)[0].due, -1);

    // AND the take is gone once kept
    EXPECT_EQ(StopPlaying(), 0);
}

TEST_F(PlaybackTest, RecordsOnTheChosenChannel)
{
    SmfPlay(0, 0, 0, 0, 5, 0, 0); // input played on channel 4 (index 3)
    playOnInput({{0x90, 60, 100}, {0x80, 60, 0}}, 20);
    EXPECT_EQ(StopPlaying(), 1);
    SmfKeepRecording(0);
    const std::vector<RecordedNote> notes = recordedNotes(0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].status, 0x93);
    EXPECT_EQ(withStatus(captured(), 0x93).size(), 1u); // thru on that channel too
}

TEST_F(PlaybackTest, RecordsWhileTheSongPlaysAndDiscardsATakeNotKept)
{
    addEvents({event(0, 0x90, 48, 100, 1920)});
    SmfPlay(0, 0, 0, 0, 1, 0, 0);
    playOnInput({{0xB0, 7, 90}, {0xE0, 0, 0x40}}, 10);
    EXPECT_EQ(StopPlaying(), 1);
    // the next play forgets the take
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    StopPlaying();
    SmfKeepRecording(0);
    EXPECT_EQ(recordedNotes(0).size(), 1u);
}

TEST_F(PlaybackTest, NoTakeWithoutRecording)
{
    addEvents({event(0, 0x90, 48, 100, 19200)});
    SmfPlay(0, 0, 0, 0, 0, 0, 0);
    playOnInput({{0x90, 60, 100}, {0x80, 60, 0}}, 5);
    // On a busy machine the player may reach the song's first note only after the input was passed on.
    EXPECT_TRUE(waitForMessages(0x90, 2));
    EXPECT_EQ(StopPlaying(), 0);
    SmfKeepRecording(0);
    EXPECT_EQ(recordedNotes(0).size(), 1u);
    EXPECT_EQ(withStatus(captured(), 0x90).size(), 2u); // the song's note and the thru note
}

TEST_F(PlaybackTest, BlockedInputIsNeitherPassedOnNorRecorded)
{
    SmfPlay(0, 0, 0, 0, 1, 0, 0);
    SetBlockMidiIn(1);
    playOnInput({{0x90, 60, 100}, {0x80, 60, 0}}, 5);
    EXPECT_EQ(TestCaptureCount(), 0);
    SetBlockMidiIn(0);
    playOnInput({{0x90, 62, 100}, {0x80, 62, 0}}, 5);
    EXPECT_EQ(StopPlaying(), 1);
    SmfKeepRecording(0);
    const std::vector<RecordedNote> notes = recordedNotes(0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].pitch, 62);
}

TEST_F(PlaybackTest, SequencerChannelMovesTheInputWhenNotRecording)
{
    MidiPortSetSequencerChannel(10);
    const uint8_t on[3] = {0x90, 60, 100};
    tq::ports().injectInput(on, 3);
    ASSERT_EQ(TestCaptureCount(), 1);
    EXPECT_EQ(captured()[0].bytes[0], 0x99);
    MidiPortSetSequencerChannel(0);
    tq::ports().injectInput(on, 3);
    EXPECT_EQ(captured()[1].bytes[0], 0x90);
}
