// Playback soak: plays songs and styles for a given time with edits, tempo changes, mutes, stops and
// restarts chosen by a seeded schedule, and checks for notes left sounding, lateness that grows, memory that
// grows and log lines repeated without bound. Exit code 0 when every check held.
//
//   soak --minutes=M [--seed=N] [--window=600] [--warmup=S] [--log-limit=30] [--verbose] FOLDER...
//
// It starts by playing every file for a moment (the preload), so that the synthesizer's samples are in memory;
// resident memory is then judged from the end of the warm-up (the preload and a tenth of the rest, or --warmup).
//
// Each FOLDER is searched (not recursively) for MIDI files (.mid, .kar) and style files (.sty, .prs, .sst).
// Channels reach the capture port, except one half of them (chosen per play) that go to the built-in
// synthesizer, which renders into memory instead of opening an audio output.

#include "SoakChecks.h"

#include "engine/Engine.h"
#include "engine/play/Playback.h"
#include "engine/ports/MidiPorts.h"
#include "engine/ports/SynthPort.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// Drives the playback engine with a random but seeded mix of loads, plays, edits and stops until
// the time is up, then judges what was collected. main parses the options and reads the files into
// memory; Soak::run starts the engine, preloads the files, and loops over them in shuffled rounds,
// with load followed by one or more calls of playSegment. After each stop the captured messages
// are checked for open notes and measured for lateness. Meanwhile log lines queue up in a locked
// global list that the main thread drains, and a second thread samples memory. Problems found on
// the way and in the summary gather in failures_, which decides the exit code.
struct Options
{
    // The whole run, preload included, since the time is counted from the start of Soak::run.
    double minutes = 1;
    std::uint64_t seed = 0;
    // Kept apart from the seed because 0 is a valid seed and cannot stand for "not given".
    bool seedGiven = false;
    // Seconds per lateness window; main raises it to at least 1, as Lateness divides by it.
    double window = 600;
    double warmUp = -1; // seconds; default the preload and a tenth of the rest
    int logLimit = 30;  // one line's repeats per minute
    bool verbose = false;
    std::vector<fs::path> folders;
};

// The bytes stay in memory for the whole run, so loading a file again needs no disk access and the
// files' own size is already part of the memory level after the warm-up.
struct Item
{
    fs::path path;
    bool style = false;
    std::vector<std::uint8_t> bytes;
};

// Set at the top of Soak::run; runSeconds() means nothing before that.
Clock::time_point g_start;
double runSeconds()
{
    return std::chrono::duration<double>(Clock::now() - g_start).count();
}

// Guards g_logPending, which collectLog fills and drainLog empties, possibly on different threads.
std::mutex g_logMutex;
std::vector<std::string> g_logPending;

// Only queues the line, so that the engine's log call stays short; counting and printing happen in
// drainLog. The level goes in front, but logShape turns digits into '#', so "3:voice 12" is
// counted as "#:voice #" and lines that differ only in a numeric level share one shape.
void collectLog(int32_t level, const char* text)
{
    std::lock_guard lock(g_logMutex);
    g_logPending.push_back(std::to_string(level) + ":" + (text ? text : ""));
}

// Reads the VmRSS line of Linux's process status, where stol skips the blanks before the number
// and stops at the unit. Gives -1 when the file or the line is absent.
long residentKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A file that cannot be opened gives an empty vector, which findItems leaves out.
std::vector<std::uint8_t> readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Collects songs and styles from the top level of each folder. A folder that cannot be opened adds
// no items, because the iterator is made with an error code and then starts at its end.
std::vector<Item> findItems(const std::vector<fs::path>& folders)
{
    std::vector<Item> items;
    for (const fs::path& folder : folders) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec)) {
            if (!e.is_regular_file()) continue;
            std::string ext = e.path().extension().string();
            // Lower-cased so that ".MID" is found as well as ".mid".
            for (char& c : ext)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            Item it;
            it.path = e.path();
            if (ext == ".mid" || ext == ".kar")
                it.style = false;
            else if (ext == ".sty" || ext == ".prs" || ext == ".sst")
                it.style = true;
            else
                continue;
            it.bytes = readAll(e.path());
            if (!it.bytes.empty()) items.push_back(std::move(it));
        }
    }
    // Directory order is unspecified. The schedule shuffles indexes into this list, so a seed can
    // pick the same files again only if the list has a fixed order.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.path < b.path; });
    return items;
}

// Holds the schedule's random generator, the engine state it has to remember between plays, and
// the counters for the summary. Apart from the memory samples, its members are used by the thread
// that calls run().
class Soak
{
  public:
    explicit Soak(const Options& o) : opt_(o), rng_(o.seed), lateness_(o.window) {}

    int run(const std::vector<Item>& items);

  private:
    // Both ends are included and lo must not exceed hi, which is why callers wrap computed upper
    // ends in std::max. Each draw advances rng_, so a draw added anywhere changes the choices
    // after it for the same seed. How many draws are made also depends on timing, because loops
    // end by the clock.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

    void say(const std::string& s)
    {
        if (opt_.verbose) std::printf("[%7.1f] %s\n", runSeconds(), s.c_str());
    }
    // Swaps the queue out under the lock and works on the copy, so collectLog is not held up by
    // counting or printing. Lines get the time at which they are drained, which is slightly later
    // than when they were logged.
    void drainLog()
    {
        std::vector<std::string> lines;
        {
            std::lock_guard lock(g_logMutex);
            lines.swap(g_logPending);
        }
        for (const std::string& l : lines) {
            logs_.add(runSeconds(), l);
            ++logLines_;
            if (opt_.verbose) std::printf("[%7.1f] log %s\n", runSeconds(), l.c_str());
        }
    }
    // As the program's timer does: position and state polled while time passes.
    void idle(std::chrono::milliseconds d)
    {
        // The deadline is tested between sleeps, so a call may overrun by about one 20 ms step; a
        // duration of zero returns without polling.
        const auto until = Clock::now() + d;
        while (Clock::now() < until) {
            IsPlaying();
            GetSeqPlayTime();
            drainLog();
            std::this_thread::sleep_for(20ms);
        }
    }

    bool load(const Item& it);
    void makeStyleSong(int bars);
    void playSegment(const Item& it);
    void duringPlay();
    void checkStop(const std::string& what, bool voices = true);
    void collectLateness(double segmentStart);
    void sampleMemory();
    void preload(const std::vector<Item>& items);
    std::string channelSelection();

    Options opt_;
    std::mt19937_64 rng_;
    soak::Lateness lateness_;
    soak::LogRepeats logs_;
    std::vector<soak::MemorySample> memory_;
    // The sampler thread appends to memory_ while it runs; the summary reads memory_ without the
    // lock because that thread has been joined by then.
    std::mutex memoryMutex_;
    std::vector<std::string> failures_;
    // -1 while no style is loaded; load() clears the old style before it takes another file.
    int32_t styleId_ = -1;
    int styleBars_ = 0;
    int synthHalf_ = 0; // 0 none, 1 channels 1-8, 2 channels 9-16 on the synthesizer
    long plays_ = 0, stops_ = 0, edits_ = 0, tempos_ = 0, mutes_ = 0, restarts_ = 0, loads_ = 0;
    long stuckStops_ = 0, voiceStops_ = 0, captured_ = 0, dropped_ = 0, logLines_ = 0;
    long maxVoiceWaitMs_ = 0, endedByAllOff_ = 0;
    double preloadEnd_ = 0;
    // The message with the greatest lateness so far. Starting at -1 lets a message sent exactly on
    // time take the place, while one sent early does not.
    struct Latest
    {
        std::int64_t late = -1;
        std::string text;
    } latest_;
};

// Replaces what is loaded: playback stops first, then the old style is cleared and sequence 0 is
// reset. A file that does not load is printed and skipped by the callers; it is not entered in
// failures_.
bool Soak::load(const Item& it)
{
    StopPlaying();
    if (styleId_ >= 0) {
        StyleClear(styleId_);
        styleId_ = -1;
    }
    SmfInit(0);
    ++loads_;
    if (!it.style) {
        if (SmfLoad(0, it.bytes.data(), static_cast<int32_t>(it.bytes.size())) != 0) {
            char msg[512];
            GetTqSeqMessage(msg);
            std::printf("cannot load %s: %s\n", it.path.c_str(), msg);
            return false;
        }
        say("song " + it.path.filename().string() + ", " + std::to_string(SmfGetLastBar(0)) + " bars");
        return true;
    }
    const std::string path = it.path.string();
    // A style needs an event in the sequence that names its file; the reference returned for that
    // event is handed to StyleLoad.
    const int32_t ref = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, path.c_str());
    // Starts negative, so that a load which sets no id is recognised as failed below.
    int32_t id = -1;
    StyleLoad(&id, it.bytes.data(), 0, ref, path.c_str(), static_cast<int32_t>(it.bytes.size()));
    if (id < 0) {
        char msg[512];
        GetTqSeqMessage(msg);
        std::printf("cannot load style %s: %s\n", it.path.c_str(), msg);
        return false;
    }
    styleId_ = id;
    makeStyleSong(pick(12, 40));
    say("style " + it.path.filename().string() + ", " + std::to_string(styleBars_) + " bars");
    return true;
}

// Parts and a chord progression over the bars, and the accompaniment made from them.
void Soak::makeStyleSong(int bars)
{
    // The picks below use the fixed ranges 0-13 for chords and 0-5 for parts, which must be
    // changed along with these tables.
    static const char* const chords[] = {"C",     "Am",    "F",      "G7",    "Dm7", "E7",   "Bb",
                                         "Cmaj7", "Gsus4", "F#m7b5", "Ebdim", "A7",  "D/F#", "Fm6"};
    static const char* const parts[] = {"Main A", "Main B", "Main C", "Main D", "Fill In AA", "Fill In BB"};
    // The old accompaniment goes first and the new one is created last, once the parts and chords
    // it is made from are in place.
    AccompDeleteSequence(0);
    int32_t num = 4, den = 4, tpq = 480;
    SmfGetTimesig(0, &num, &den, &tpq);
    // Ticks in one bar: 4/4 at 480 ticks per quarter gives 4 * 480 * 4 / 4 = 1920, and 6/8 gives 6
    // * 480 * 4 / 8 = 1440. The std::max avoids a division by zero.
    const int32_t bar = num * tpq * 4 / std::max(1, den);
    SmfAddEventNoPointer(0, 0, -4, 0, 0, 0, "Intro A");
    for (int b = 0; b < bars; ++b) {
        // A new part every fourth bar, except at bar 0, where the intro stands: 12 bars get
        // changes at bars 4 and 8.
        if (b > 0 && b % 4 == 0) SmfAddEventNoPointer(0, b * bar, -4, 0, 0, 0, parts[pick(0, 5)]);
        const int perBar = chance(0.3) ? 2 : 1;
        // With two chords in a 1920-tick bar they fall on ticks 0 and 960 of it.
        for (int k = 0; k < perBar; ++k)
            SmfAddEventNoPointer(0, b * bar + k * bar / perBar, -2, 0, 0, 0, chords[pick(0, 13)]);
    }
    // The ending starts right after the last generated bar, at tick 12 * 1920 = 23040 for 12 bars
    // of 4/4.
    SmfAddEventNoPointer(0, bars * bar, -4, 0, 0, 0, "Ending A");
    SmfAddEventNoPointer(0, bars * bar, -2, 0, 0, 0, "C");
    AccompCreateSequence(0);
    styleBars_ = bars;
}

std::string Soak::channelSelection()
{
    std::string sel(16, '0');
    // The same channel may be drawn twice, so 1 to 6 channels end up selected, and at least one
    // is.
    for (int n = pick(1, 6); n > 0; --n)
        sel[static_cast<std::size_t>(pick(0, 15))] = '1';
    return sel;
}

// Performs one random action on the running song: of 100 draws, 25 change the tempo, 20 toggle a
// mute, 35 edit, 8 restart and 12 just let time pass.
void Soak::duringPlay()
{
    const int32_t lastBar = std::max<int32_t>(1, SmfGetLastBar(0));
    int32_t tpq = 480, num = 4, den = 4;
    SmfGetTimesig(0, &num, &den, &tpq);
    const int32_t nowBar = std::max<int32_t>(1, SmfTicksToBars(0, static_cast<int32_t>(GetSeqPlayTime() / 1000)));
    const int r = pick(0, 99);
    if (r < 25) {
        const int32_t bpm = pick(50, 200);
        SmfSetTempo(0, bpm);
        ++tempos_;
        say("tempo " + std::to_string(bpm));
    } else if (r < 45) {
        const int ch = pick(0, 15);
        const int32_t m = GetChannelMute(ch) == 1 ? 0 : 1;
        SetChannelMute(ch, m);
        ++mutes_;
        say(std::string(m ? "mute " : "unmute ") + std::to_string(ch + 1));
    } else if (r < 80) {
        // Edits fall on or just after the bar being played, where they touch music about to sound.
        // Both ends are held at the last bar, so from never exceeds to: with 20 bars, playing bar
        // 18 and draws of 3 and 5, both become 20.
        const int32_t from = std::min(lastBar, nowBar + pick(0, 3));
        const int32_t to = std::min(lastBar, from + pick(0, 8));
        const int kind = pick(0, 5);
        const std::string sel = channelSelection();
        switch (kind) {
        case 0:
            SmfEditTranspose(0, from, to, sel.c_str(), pick(-3, 3), 0);
            break;
        case 1:
            SmfEditQuantize(0, from, to, sel.c_str(), pick(0, 7));
            break;
        case 2:
            SmfEditHumanize(0, from, to, sel.c_str(), 0, pick(0, 3), pick(0, 10), pick(0, 10), pick(0, 10));
            break;
        case 3:
            SmfEditAdjust(0, from, to, sel.c_str(), 1, 0, 0, pick(20, 60), pick(80, 127));
            break;
        case 4:
            SmfEditSlide(0, from, to, -1, 0, pick(-60, 60));
            break;
        default:
            SmfUndo(0);
            break;
        }
        ++edits_;
        say("edit " + std::to_string(kind) + " bars " + std::to_string(from) + "-" + std::to_string(to));
    } else if (r < 88) {
        // A new play while playing: the running one stops first.
        const int32_t from = pick(0, std::max<int32_t>(0, lastBar - 2));
        SmfPlay(0, from, 0, 0, 0, chance(0.1) ? 1 : 0, 0);
        ++restarts_;
        ++plays_;
        say("restart at bar " + std::to_string(from));
    } else {
        idle(std::chrono::milliseconds(pick(500, 3000)));
    }
}

// Call it once playback has stopped, as notes still playing would count as stuck. It replays the
// captured messages through a NoteTracker and then, unless voices is false, gives the synthesizer
// up to 10 seconds to fall silent. Failures are recorded and the run goes on.
void Soak::checkStop(const std::string& what, bool voices)
{
    ++stops_;
    // Notes sent to the capture port: each note-on ended by its note-off or an all-notes-off.
    soak::NoteTracker notes;
    const int32_t n = TestCaptureCount();
    for (int32_t i = 0; i < n; ++i) {
        std::uint8_t b[512];
        int32_t len = 0;
        int64_t due = 0, sent = 0;
        // The length is cut to the buffer's size, so the tracker stays inside b even if a longer
        // length is reported.
        if (TestCaptureGet(i, b, sizeof b, &len, &due, &sent) == 0)
            notes.message(b, static_cast<std::size_t>(std::min<int32_t>(len, sizeof b)));
    }
    endedByAllOff_ += notes.endedByAllOff();
    const std::vector<std::string> left = notes.sounding();
    if (!left.empty()) {
        ++stuckStops_;
        std::string s;
        // Lists at most 12 entries, such as "1:60" for channel 1, note 60.
        for (std::size_t i = 0; i < left.size() && i < 12; ++i)
            s += " " + left[i];
        failures_.push_back("stuck notes after " + what + " at " + std::to_string(int(runSeconds())) + " s:" + s);
        std::printf("FAIL stuck notes after %s:%s\n", what.c_str(), s.c_str());
    }
    if (!voices) return;
    // The synthesizer's voices end within their release time.
    const auto t0 = Clock::now();
    tq::SynthPort& synth = tq::ports().synth();
    // Waits through idle() so that polling and log draining go on as they do during play.
    while (synth.activeVoices() > 0 && Clock::now() - t0 < 10s)
        idle(20ms);
    const long waited =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    maxVoiceWaitMs_ = std::max(maxVoiceWaitMs_, waited);
    // Reads the count again, so voices that ended during the last wait are not reported.
    if (synth.activeVoices() > 0) {
        ++voiceStops_;
        failures_.push_back("synthesizer voices still sounding 10 s after " + what + " at " +
                            std::to_string(int(runSeconds())) + " s: " + std::to_string(synth.activeVoices()));
        std::printf("FAIL %d synthesizer voices sounding 10 s after %s\n", synth.activeVoices(), what.c_str());
    }
}

// Adds the lateness of the captured messages to the run's windows and keeps the worst one for the
// summary.
void Soak::collectLateness(double segmentStart)
{
    // Messages sent by the player carry their due time; times count from the play's start.
    const int32_t n = TestCaptureCount();
    for (int32_t i = 0; i < n; ++i) {
        // The report shows three bytes at most; zeroing the buffer makes shorter messages print 00
        // for the rest.
        std::uint8_t b[4] = {};
        int32_t len = 0;
        int64_t due = -1, sent = 0;
        // A negative due time marks a message without one; it cannot be late, but it still counts
        // in captured_.
        if (TestCaptureGet(i, b, sizeof b, &len, &due, &sent) != 0 || due < 0) continue;
        // For a play started at 120 s, a message due at 2,499,200 us and sent at 2,500,000 us is
        // filed at 122.5 s with 800 us of lateness.
        lateness_.add(segmentStart + double(sent) / 1e6, sent - due);
        if (sent - due > latest_.late) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "%02X %02X %02X, message %d of %d of the play started at %.1f s, due %lld us, sent %lld us",
                          b[0], b[1], b[2], i, n, segmentStart, static_cast<long long>(due),
                          static_cast<long long>(sent));
            latest_ = {sent - due, text};
        }
        if (opt_.verbose && sent - due > 20000)
            std::printf("[%7.1f] late by %lld us: %02X %02X %02X, message %d of %d, due %lld us, sent %lld us\n",
                        runSeconds(), static_cast<long long>(sent - due), b[0], b[1], b[2], i, n,
                        static_cast<long long>(due), static_cast<long long>(sent));
    }
    captured_ += n;
    dropped_ += tq::ports().capture().dropped();
}

// One play from routing to checks: sets channel devices and mutes, picks the range and options,
// plays for 4 to 45 seconds with random actions, then stops and evaluates the capture. A song must
// have been loaded by load() before.
void Soak::playSegment(const Item& it)
{
    // Route: everything captured, then one half (or none) to the synthesizer.
    TestCaptureOpen();
    synthHalf_ = pick(0, 2);
    for (int ch = 0; ch < 16; ++ch)
        if ((synthHalf_ == 1 && ch < 8) || (synthHalf_ == 2 && ch >= 8))
            MidiPortSetChannelDevice(ch, tq::MidiPorts::kSynthDevice);
    // Mutes carry over from one play to the next; lifting most of the old ones here keeps the song
    // from gradually falling silent.
    for (int ch = 0; ch < 16; ++ch)
        if (chance(0.05))
            SetChannelMute(ch, 1);
        else if (GetChannelMute(ch) == 1 && chance(0.7))
            SetChannelMute(ch, 0);
    const int32_t lastBar = std::max<int32_t>(1, SmfGetLastBar(0));
    // Half of the plays start at 0, the others somewhere in the first half of the song; a one-bar
    // song gives pick(1, 1).
    const int32_t from = chance(0.5) ? 0 : pick(1, std::max(1, lastBar / 2));
    const bool loop = chance(0.2);
    const int32_t thru = loop ? std::min(lastBar, from + pick(2, 8)) : 0;
    const int32_t metronome = chance(0.1) ? 1 : 0;
    const int32_t half = chance(0.05) ? 1 : 0;
    if (chance(0.3)) SmfSetTempo(0, pick(60, 180));
    // Taken right before SmfPlay because sent times count from the start of the play; work placed
    // between the two would shift messages within the lateness windows.
    const double segmentStart = runSeconds();
    SmfPlay(0, from, thru, loop ? 1 : 0, 0, metronome, half);
    ++plays_;
    say("play " + it.path.filename().string() + " from " + std::to_string(from) + (loop ? " loop" : "") +
        " synth half " + std::to_string(synthHalf_));
    const auto until = Clock::now() + std::chrono::seconds(pick(4, 45));
    while (Clock::now() < until && IsPlaying() == 1) {
        idle(std::chrono::milliseconds(pick(300, 4000)));
        // Tested again because the idle may have outlasted the song or the deadline.
        if (IsPlaying() == 1 && Clock::now() < until) duringPlay();
        // The capture port holds a bounded number of messages: stop before it fills.
        if (TestCaptureCount() > static_cast<int32_t>(tq::CapturePort::kMaxMessages / 2)) break;
    }
    // Must be read before StopPlaying, after which a song that ended by itself looks the same as
    // one that was stopped.
    const bool ended = IsPlaying() != 1;
    StopPlaying();
    drainLog();
    checkStop(ended ? "the end of the song" : "a stop");
    collectLateness(segmentStart);
}

// Called from the sampler thread, and once more by run() after that thread has ended.
void Soak::sampleMemory()
{
    std::lock_guard lock(memoryMutex_);
    memory_.push_back({runSeconds(), residentKiB()});
}

// Every file loaded and played for a moment, so that the synthesizer has loaded the samples of every program
// the files use before the memory is watched.
void Soak::preload(const std::vector<Item>& items)
{
    TestCaptureOpen();
    // Unlike in the later plays, all 16 channels go to the synthesizer, so that the programs on
    // both halves get loaded.
    for (int ch = 0; ch < 16; ++ch)
        MidiPortSetChannelDevice(ch, tq::MidiPorts::kSynthDevice);
    for (const Item& it : items) {
        if (!load(it)) continue;
        SmfPlay(0, 0, 0, 0, 0, 0, 0);
        ++plays_;
        idle(300ms);
        StopPlaying();
        drainLog();
        // Skips the wait for the voices, which could cost up to 10 seconds per file; one full
        // check follows after the loop.
        checkStop("the preload play of " + it.path.filename().string(), false);
    }
    checkStop("the preload");
    preloadEnd_ = runSeconds();
}

// Runs the whole soak and returns the exit code, 0 when failures_ stays empty and 1 otherwise. The
// items must not be empty, which main ensures, because the loop indexes into them without a test.
int Soak::run(const std::vector<Item>& items)
{
    // Comes before the log and the sampler thread are started, since their entries are timed from
    // it.
    g_start = Clock::now();
    const double total = opt_.minutes * 60.0;

    // Memory rendering is selected before the engine is set up and the synthesizer started, and
    // the log is attached early to catch start-up lines.
    TestSynthWithoutAudio();
    StartLog(collectLog);
    ObjectsInit(4);
    SmfInit(0);
    MidiPortSendShort(0xC0, 0, 0); // starts the synthesizer now
    if (!tq::ports().synth().waitReady(60s)) std::printf("warning: the synthesizer did not become ready in 60 s\n");
    std::printf("synthesizer: %s, rendering into memory (no audio device)\n",
                tq::ports().synth().ready() ? "ready" : "not ready");

    std::atomic<bool> done{false};
    std::mutex waitMutex;
    std::condition_variable wake;
    // Samples at once and then every 2 seconds until done is set. The do-while puts at least one
    // sample in memory_, which front() and back() in the summary rely on.
    std::thread sampler([&] {
        std::unique_lock lock(waitMutex);
        do
            sampleMemory();
        while (!wake.wait_for(lock, 2s, [&] { return done.load(); }));
    });

    preload(items);
    // The memory's warm-up: the preload and then a tenth of the run, or as given.
    const double warmUp = opt_.warmUp >= 0 ? opt_.warmUp : preloadEnd_ + (total - preloadEnd_) / 10.0;
    // With a 10-minute run and a 60-second preload, the default warm-up ends at 60 + (600 - 60) /
    // 10 = 114 s.
    std::printf("preload of %zu files took %.0f s; memory warm-up ends at %.0f s\n", items.size(), preloadEnd_, warmUp);

    std::vector<std::size_t> order;
    std::size_t next = 0;
    while (runSeconds() < total) {
        // True on the first pass too, as both are 0. Each round goes through every file once in a
        // new order before any file comes again.
        if (next == order.size()) {
            order.resize(items.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), rng_);
            next = 0;
        }
        const Item& it = items[order[next++]];
        if (!load(it)) continue;
        // One to four plays per load, so that edits, mutes and stops also act on a song that has
        // been played before.
        for (int k = pick(1, 4); k > 0 && runSeconds() < total; --k) {
            playSegment(it);
            // Between plays: an edit made while stopped, a new progression for a style, or a pause.
            if (it.style && chance(0.3)) {
                const int bars = pick(8, 40);
                // Resetting the sequence removes the event that names the style, so it is added
                // again and the style reloaded, with its present id passed in, before new chords
                // are written.
                SmfInit(0);
                const std::string path = it.path.string();
                const int32_t ref = SmfAddEventNoPointer(0, 0, -3, 0, 0, 0, path.c_str());
                int32_t id = styleId_;
                StyleLoad(&id, it.bytes.data(), 0, ref, path.c_str(), static_cast<int32_t>(it.bytes.size()));
                styleId_ = id;
                makeStyleSong(bars);
                ++edits_;
            } else if (chance(0.3)) {
                SmfEditTranspose(0, 1, std::max<int32_t>(1, SmfGetLastBar(0)), channelSelection().c_str(), pick(-2, 2),
                                 0);
                ++edits_;
            }
            idle(std::chrono::milliseconds(pick(50, 1500)));
        }
    }
    StopPlaying();
    drainLog();
    {
        // Setting done under the mutex keeps the notification from falling between the sampler's
        // test and its wait, which would delay the join by up to 2 seconds.
        std::lock_guard lock(waitMutex);
        done = true;
    }
    wake.notify_all();
    sampler.join();
    // Taken after the join, so the last element is the level at the end of the run.
    sampleMemory();
    TestCaptureClose();
    StartLog(nullptr);
    ObjectsClose();

    // Summary.
    std::printf("\n== soak summary (seed %llu, %.1f minutes)\n", static_cast<unsigned long long>(opt_.seed),
                runSeconds() / 60.0);
    std::printf("files %zu; loads %ld, plays %ld (restarts while playing %ld), stops checked %ld, edits %ld, "
                "tempo changes %ld, mute toggles %ld\n",
                items.size(), loads_, plays_, restarts_, stops_, edits_, tempos_, mutes_);
    std::printf("stuck notes: %ld stops with notes left on the capture port, %ld with synthesizer voices after "
                "10 s (longest wait for the voices %ld ms)\n",
                stuckStops_, voiceStops_, maxVoiceWaitMs_);
    std::printf("notes ended only by an all-notes-off (no note-off of their own) %ld\n", endedByAllOff_);
    std::printf("captured messages %ld, dropped by the capture port %ld, synthesizer queue dropped %lld\n", captured_,
                dropped_, static_cast<long long>(tq::ports().synth().dropped()));
    const soak::Spread all = lateness_.overall();
    std::printf("lateness (sent - due) over the run: %zu messages, mean %.1f us, p99 %lld us, max %lld us, min "
                "%lld us\n",
                all.count, all.mean, static_cast<long long>(all.p99), static_cast<long long>(all.max),
                static_cast<long long>(all.min));
    const auto windows = lateness_.windows();
    if (latest_.late >= 0)
        std::printf("latest message: %lld us late: %s\n", static_cast<long long>(latest_.late), latest_.text.c_str());
    // With 600-second windows, window 1 covers minutes 10 to 20. The preload adds no lateness, so
    // an early window may be empty.
    for (std::size_t w = 0; w < windows.size(); ++w)
        std::printf("  window %zu (%.1f-%.1f min): %zu messages, mean %.1f us, p99 %lld us, max %lld us\n", w,
                    double(w) * opt_.window / 60, double(w + 1) * opt_.window / 60, windows[w].count, windows[w].mean,
                    static_cast<long long>(windows[w].p99), static_cast<long long>(windows[w].max));
    // The last window with messages is compared with the first. A mean more than 1000 us higher
    // fails, as does a p99 above twice the first plus 2000 us: from 1500 us the limit is 5000 us.
    // A run whose messages fit in one window is not judged for drift.
    const std::string drift = lateness_.growth(1000, 2000);
    if (!drift.empty()) failures_.push_back("drift: " + drift);
    // Without this, a run in which no timed message reached the capture port would pass for lack
    // of evidence.
    if (all.count == 0) failures_.push_back("no message was captured");

    long maxKiB = 0;
    for (const auto& s : memory_)
        maxKiB = std::max(maxKiB, s.kib);
    const double slope = soak::slopeKiBPerMinute(memory_, warmUp);
    std::printf("resident memory: start %ld KiB, end %ld KiB, max %ld KiB, slope after the %.0f s warm-up %.1f "
                "KiB/min (%zu samples)\n",
                memory_.front().kib, memory_.back().kib, maxKiB, warmUp, slope, memory_.size());
    // Both limits must be exceeded: 50 KiB per minute over 60 minutes adds 3000 KiB and passes,
    // while over 100 minutes it adds 5000 KiB and fails.
    const std::string growth = soak::memoryGrowth(memory_, warmUp, 40.0, 4096);
    if (!growth.empty()) failures_.push_back("memory: " + growth);

    const auto worst = logs_.worst();
    std::printf("log lines %ld, %zu kinds; most repeated in one minute: %d x \"%s\"\n", logLines_,
                logs_.totals().size(), worst.second, worst.first.c_str());
    // The count stands first in the pair, so sorting through reverse iterators puts the most
    // frequent shapes on top.
    std::vector<std::pair<int, std::string>> top;
    for (const auto& [shape, count] : logs_.totals())
        top.emplace_back(count, shape);
    std::sort(top.rbegin(), top.rend());
    for (std::size_t i = 0; i < top.size() && i < 5; ++i)
        std::printf("  %6d x %s\n", top[i].first, top[i].second.c_str());
    // The limit itself is still accepted: 30 repeats pass by default and 31 fail. Minutes are
    // counted from the start of the run.
    if (worst.second > opt_.logLimit)
        failures_.push_back("log line repeated " + std::to_string(worst.second) +
                            " times in one minute: " + worst.first);

    if (failures_.empty()) {
        std::printf("SOAK PASSED\n");
        return 0;
    }
    std::printf("SOAK FAILED (%zu):\n", failures_.size());
    // Prints at most 40 failures; the number above is the full count.
    for (std::size_t i = 0; i < failures_.size() && i < 40; ++i)
        std::printf("  %s\n", failures_[i].c_str());
    return 1;
}

// Returns 2, which sets wrong usage apart from a failed soak, which returns 1.
int usage(const char* argv0)
{
    std::fprintf(stderr,
                 "usage: %s --minutes=M [--seed=N] [--window=600] [--warmup=S] [--log-limit=30] [--verbose] "
                 "FOLDER...\n",
                 argv0);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The length given to strncmp and the offset of the value are both the length of the
        // option's text with its '=', and must change together.
        if (std::strncmp(a, "--minutes=", 10) == 0)
            o.minutes = std::atof(a + 10);
        else if (std::strncmp(a, "--seed=", 7) == 0) {
            o.seed = std::strtoull(a + 7, nullptr, 10);
            o.seedGiven = true;
        } else if (std::strncmp(a, "--window=", 9) == 0)
            o.window = std::max(1.0, std::atof(a + 9));
        else if (std::strncmp(a, "--warmup=", 9) == 0)
            o.warmUp = std::atof(a + 9);
        else if (std::strncmp(a, "--log-limit=", 12) == 0)
            o.logLimit = std::atoi(a + 12);
        else if (std::strcmp(a, "--verbose") == 0)
            o.verbose = true;
        else if (a[0] == '-')
            return usage(argv[0]);
        else
            o.folders.emplace_back(a);
    }
    // atof gives 0 for text that is not a number, so such a value for --minutes ends here as well.
    if (o.minutes <= 0 || o.folders.empty()) return usage(argv[0]);
    if (!o.seedGiven) o.seed = std::random_device{}();
    // Line buffering makes each line appear as it is written even when the output goes to a file
    // or pipe, so a long run can be followed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("soak: seed %llu (--seed=%llu repeats the schedule), %.1f minutes\n",
                static_cast<unsigned long long>(o.seed), static_cast<unsigned long long>(o.seed), o.minutes);
    const std::vector<Item> items = findItems(o.folders);
    std::size_t styles = 0;
    for (const Item& it : items)
        styles += it.style;
    std::printf("files: %zu songs, %zu styles\n", items.size() - styles, styles);
    // Exit code 2 as for wrong usage, since nothing was tested.
    if (items.empty()) {
        std::printf("no songs or styles found\n");
        return 2;
    }
    Soak soak(o);
    return soak.run(items);
}
