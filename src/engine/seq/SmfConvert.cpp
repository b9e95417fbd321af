#include "engine/seq/SmfConvert.h"

#include "engine/seq/EventText.h"
#include "engine/smf/SmfReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tq::smfconv {

namespace {

constexpr std::uint8_t kPrivateId[3] = {0x7D, 0x54, 0x51};
constexpr std::uint8_t kXfChordId[3] = {0x43, 0x7B, 0x01};

// Pitch class of the XF note nibble 1..7 (C D E F G A B).
constexpr int kXfNotes[8] = {-1, 0, 2, 4, 5, 7, 9, 11};

bool xfNote(std::uint8_t b, int& pitch)
{
    const int note = b & 0x0F;
    const int acc = b >> 4;
    if (note < 1 || note > 7 || acc > 6) return false;
    pitch = ((kXfNotes[note] + acc - 3) % 12 + 12) % 12;
    return true;
}

std::uint8_t xfByte(int pitch)
{
    // Naturals where possible, else the sharp of the note below.
    static constexpr std::uint8_t kBytes[12] = {0x31, 0x41, 0x32, 0x42, 0x33, 0x34, 0x44, 0x35, 0x45, 0x36, 0x46, 0x37};
    return kBytes[((pitch % 12) + 12) % 12];
}

std::int32_t readBe32(const std::uint8_t* p)
{
    const std::uint32_t v =
        (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    return static_cast<std::int32_t>(v);
}

void writeBe32(std::string& out, std::int32_t v)
{
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    out += static_cast<char>(u >> 24);
    out += static_cast<char>((u >> 16) & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
    out += static_cast<char>(u & 0xFF);
}

// A sequencer-specific meta event as an engine event; false when it is none of ours.
bool decodeSpecific(const std::uint8_t* p, std::uint32_t n, Event& e)
{
    if (n == 7 && std::equal(kXfChordId, kXfChordId + 3, p)) {
        int root = 0, bass = -1;
        if (!xfNote(p[3], root) || p[4] > 33) return false;
        if (p[5] != 0x7F && !xfNote(p[5], bass)) return false;
        e.status = status::Chord;
        e.d1 = root;
        e.d2 = p[4];
        e.d3 = bass;
        return true;
    }
    if (n >= 16 && std::equal(kPrivateId, kPrivateId + 3, p) && p[3] >= 1 && p[3] <= 11) {
        // Kind 1 is system exclusive, which is written as such: taken only when it would be written back
        // the same (F0 or F7 first, no values), else kept as the sequencer-specific event it is.
        if (p[3] == 1 && (n == 16 || (p[16] != 0xF0 && p[16] != 0xF7) || readBe32(p + 4) != 0 || readBe32(p + 8) != 0 ||
                          readBe32(p + 12) != 0))
            return false;
        e.status = -static_cast<int>(p[3]);
        e.d1 = readBe32(p + 4);
        e.d2 = readBe32(p + 8);
        e.d3 = readBe32(p + 12);
        e.text.assign(reinterpret_cast<const char*>(p + 16), n - 16);
        return true;
    }
    return false;
}

std::string encodePrivate(const Event& e)
{
    std::string out(reinterpret_cast<const char*>(kPrivateId), 3);
    out += static_cast<char>(-e.status);
    writeBe32(out, e.d1);
    writeBe32(out, e.d2);
    writeBe32(out, e.d3);
    out += e.text;
    return out;
}

// The longest delta a file can hold (a four-byte number).
constexpr std::uint32_t kLongestDelta = 0x0FFFFFFF;

// A raw event that becomes a store event: its tick, its note length and note-off velocity from the pairing. Its
// index among the kept events (file order, which gives its id and serial) is its place in the kept list, or for a
// track whose list had to be sorted, in ConvertScratch::sortedIndex.
struct KeptEvent
{
    std::uint32_t tick;
    std::uint32_t extra; // a note: its length; system exclusive and meta: its raw event in ConvertScratch::others
    std::uint8_t status; // a channel message's bytes, so that the track's raw events need not stay
    std::uint8_t d1;
    std::uint8_t d2;
    std::uint8_t offVelocity; // a note: its note-off velocity
};

static_assert(sizeof(KeptEvent) == 12);

constexpr int kIndexBits = 30;
constexpr std::uint64_t kIndexMask = (std::uint64_t(1) << kIndexBits) - 1;

// The rank among events of the same tick of the store event a kept event becomes (see sameTickRank): system
// exclusive and meta events, then channel messages, then notes.
inline std::uint64_t keptRank(const KeptEvent& k)
{
    if (k.status >= 0xF0) return 0;
    return (k.status & 0xF0) == 0x90 && k.d2 > 0 ? 2 : 1;
}

// The place of a kept event in store order: bits 32..62 tick, 30..31 rank, 0..29 index (keys are unique).
inline std::uint64_t keyOf(const KeptEvent& k, std::uint64_t index)
{
    return std::uint64_t(k.tick) << 32 | keptRank(k) << kIndexBits | index;
}
inline std::uint32_t indexOfKey(std::uint64_t key)
{
    return static_cast<std::uint32_t>(key & kIndexMask);
}

// The scratch lists of a conversion, kept between calls so that loading a file does not allocate or touch fresh
// memory for them again.
struct ConvertScratch
{
    std::vector<KeptEvent> kept;
    std::vector<smf::RawEvent> others; // the kept system exclusive and meta events
    std::vector<std::size_t> runEnds;
    std::vector<std::uint8_t> runSorted;    // per track: its kept events came in key order
    std::vector<std::uint32_t> sortedIndex; // the indexes of the kept events of the tracks sorted for the merge
    // The notes sounding per (channel << 7 | pitch), oldest first: a list of nodes from firstOpen to lastOpen.
    // The nodes of ended notes are reused (freeNodes), so the lists take room for the notes sounding at once only.
    // firstOpen and lastOpen are back to kNone after every track.
    struct OpenNote
    {
        std::uint32_t kept; // the note's kept index
        std::uint32_t next;
        std::uint32_t prev;
    };
    std::vector<std::uint32_t> firstOpen, lastOpen;
    std::vector<OpenNote> nodes;
    std::vector<std::uint32_t> freeNodes;
    std::vector<int> openKeys;        // keys that had notes sounding in the track, each once ...
    std::vector<std::uint8_t> listed; // ... as this tells per key
    // The merge (mergeTracks): each run's next key and the tree of losers over them.
    std::vector<std::uint64_t> nextKeys;
    std::vector<std::uint32_t> losers, winners;
};

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Scratch lists up to this many events stay allocated between conversions.
constexpr std::size_t kKeptScratchEvents = 1 << 20;

// The rank among events of the same tick of the store event a kept raw event becomes (see sameTickRank).
std::uint64_t rawRank(const smf::RawEvent& r)
{
    if (r.status < 0x80 || r.status > 0xEF) return 0;
    return (r.status & 0xF0) == 0x90 && r.d2 > 0 ? 2 : 1;
}

// Fills status and data of the store event of a channel message (status 0x80..0xEF).
inline void fillChannel(std::uint8_t st, std::uint8_t d1, std::uint8_t d2, Event& e)
{
    const int kind = st & 0xF0;
    if (kind == 0x80 || (kind == 0x90 && d2 == 0)) {
        e.status = status::NoteOff + (st & 0x0F); // a note-off without its note-on
        e.d1 = d1;
        e.d2 = kind == 0x80 ? d2 : 0;
        return;
    }
    e.status = st;
    e.d1 = d1;
    e.d2 = d2;
    if (kind == 0xC0 || kind == 0xD0) e.d2 = 0;
    if (kind == 0xE0) {
        e.d1 = ((d2 & 0x7F) << 7 | (d1 & 0x7F)) - 8192;
        e.d2 = 0;
    }
}

// Fills the store event of a kept raw event (everything but ids, serial and note length).
void fillEvent(const smf::File& file, const smf::RawEvent& r, Event& e)
{
    if (r.status >= 0x80 && r.status <= 0xEF) {
        fillChannel(r.status, r.d1, r.d2, e);
        return;
    }
    const std::uint8_t* p = file.bytesOf(r);
    const std::uint32_t n = r.length;
    if (r.status == 0xF0 || r.status == 0xF7) {
        e.status = status::SysEx;
        e.text.reserve(n + 1);
        e.text.assign(1, static_cast<char>(r.status));
        e.text.append(reinterpret_cast<const char*>(p), n);
    } else if (r.meta == 0x51) {
        e.status = status::Tempo;
        e.d1 = (p[0] << 16) | (p[1] << 8) | p[2];
        if (e.d1 == 0) e.d1 = kDefaultTempoUs;
    } else if (r.meta == 0x58) {
        e.status = status::TimeSignature;
        e.d1 = n > 0 ? p[0] : 4;
        e.d2 = 1 << std::min<int>(n > 1 ? p[1] : 2, 16);
        e.d3 = n > 2 ? p[2] : 24;
        e.offVelocity = n > 3 ? p[3] : 8;
    } else if (r.meta == 0x7F && decodeSpecific(p, n, e)) {
        // an engine event
    } else if (r.meta >= 0x80) {
        e.status = status::Raw;
        e.d1 = r.meta;
        e.text.assign(reinterpret_cast<const char*>(p), n);
    } else {
        e.status = r.meta;
        e.text.assign(reinterpret_cast<const char*>(p), n);
    }
}

// Gives the memory of [from, to) back to the system, from the page boundary `from` (the start of the kept events
// of a large file, or the end of those given back before) to the last page boundary at or before `to`, and
// returns that boundary. Kept events once merged go so, so that they and the store events are not both held
// whole; the memory stays the list's, its pages read as zeros if touched again.
const char* releasePages(const char* from, const char* to)
{
#if defined(__linux__)
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const char* end = to - reinterpret_cast<std::uintptr_t>(to) % page;
    if (end > from) madvise(const_cast<char*>(from), static_cast<std::size_t>(end - from), MADV_DONTNEED);
    return std::max(from, end);
#else
    (void)to;
    return from;
#endif
}

// The first page boundary at or after p.
const char* pageAfter(const char* p)
{
#if defined(__linux__)
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t over = reinterpret_cast<std::uintptr_t>(p) % page;
    return over == 0 ? p : p + (page - over);
#else
    return p;
#endif
}

// The kept events merged from a run are given back (releasePages) this many bytes at a time.
constexpr std::size_t kReleaseBytes = std::size_t(1) << 16;

// Makes the pages of buffers on a thread of its own, from each buffer's start up to a mark its owner moves on, so
// that the system's work for fresh pages (finding, clearing and mapping them) runs beside the work that fills them
// later. Only pages are made: what the buffers hold is never read or written here. Where pages cannot be made
// ahead, nothing more is done for that buffer and its pages come as it is written.
class PageWarmer
{
  public:
    static constexpr std::size_t kBuffers = 3;
    struct Buffer
    {
        const void* base = nullptr;
        std::size_t limit = 0; // pages are made within [base, base + limit) only
    };

    explicit PageWarmer(const std::array<Buffer, kBuffers>& buffers) : thread_([this, buffers] { run(buffers); }) {}
    ~PageWarmer() { stop(); }
    PageWarmer(const PageWarmer&) = delete;
    PageWarmer& operator=(const PageWarmer&) = delete;

    // The pages of buffer b are wanted up to its base + bytes (marks only move on). Any thread may call this.
    void upTo(std::size_t b, std::size_t bytes)
    {
        std::size_t had = marks_[b].load(std::memory_order_relaxed);
        do {
            if (bytes < had + kStep || closed_[b].load(std::memory_order_relaxed)) return;
        } while (!marks_[b].compare_exchange_weak(had, bytes, std::memory_order_release, std::memory_order_relaxed));
        calls_.fetch_add(1, std::memory_order_release);
        calls_.notify_one();
    }
    // No more pages of buffer b are made (but for the piece being made, kStep bytes at most): it is to be given
    // back, and pages made late would stay.
    void close(std::size_t b) { closed_[b].store(true, std::memory_order_release); }
    // Ends the work; the pages made stay. Waits for the piece being made (kStep bytes at most).
    void stop()
    {
        if (!thread_.joinable()) return;
        calls_.store(kStop, std::memory_order_release);
        calls_.notify_one();
        thread_.join();
    }

  private:
    static constexpr std::size_t kStep = std::size_t(1) << 18;
    static constexpr std::uint64_t kStop = ~std::uint64_t(0);

    void run(const std::array<Buffer, kBuffers>& buffers)
    {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        std::array<std::uintptr_t, kBuffers> done{}; // per buffer: its pages before here are made (0: given up)
        for (std::size_t b = 0; b < kBuffers; ++b) {
            const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(buffers[b].base);
            done[b] = base == 0 ? 0 : base - base % page;
        }
        for (std::uint64_t seen = 0;;) {
            calls_.wait(seen, std::memory_order_acquire);
            seen = calls_.load(std::memory_order_acquire);
            if (seen == kStop) return;
            // A piece at a time, of the first buffer that wants more (the earlier ones go first).
            for (bool more = true; more;) {
                if (calls_.load(std::memory_order_relaxed) == kStop) return;
                more = false;
                for (std::size_t b = 0; b < kBuffers && !more; ++b) {
                    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(buffers[b].base);
                    const std::uintptr_t want =
                        closed_[b].load(std::memory_order_acquire)
                            ? 0
                            : base + std::min(marks_[b].load(std::memory_order_acquire), buffers[b].limit);
                    if (done[b] == 0 || done[b] + page > want) continue;
                    more = true;
                    const std::uintptr_t to = std::min<std::uintptr_t>(want - want % page, done[b] + kStep);
                    if (madvise(reinterpret_cast<void*>(done[b]), to - done[b], MADV_POPULATE_WRITE) == 0)
                        done[b] = to;
                    else
                        done[b] = 0;
                }
            }
        }
#else
        (void)buffers;
        for (std::uint64_t seen; (seen = calls_.load(std::memory_order_acquire)) != kStop;)
            calls_.wait(seen, std::memory_order_acquire);
#endif
    }

    std::array<std::atomic<std::size_t>, kBuffers> marks_{};
    std::array<std::atomic<bool>, kBuffers> closed_{};
    std::atomic<std::uint64_t> calls_{0}; // counts the marks' moves; kStop once stopped
    std::thread thread_;
};

// A track's kept events as the merge takes them: count of them from kept on, put in key order where they were not
// (sorted false). Their indexes run from indexBase, and their `extra` counts from othersBase in
// ConvertScratch::others (system exclusive and meta events).
struct RunSource
{
    KeptEvent* kept;
    std::size_t count;
    std::size_t indexBase;
    std::size_t othersBase;
    bool sorted;
    std::int16_t track;
};

// Puts the kept events of a run in key order and appends their indexes to sortedIndex.
void sortRun(ConvertScratch& s, const RunSource& run)
{
    std::vector<std::uint64_t> keys(run.count);
    for (std::size_t i = 0; i < run.count; ++i)
        keys[i] = keyOf(run.kept[i], run.indexBase + i);
    std::sort(keys.begin(), keys.end());
    const std::vector<KeptEvent> events(run.kept, run.kept + run.count);
    for (std::size_t i = 0; i < run.count; ++i) {
        const std::uint32_t index = indexOfKey(keys[i]);
        run.kept[i] = events[index - run.indexBase];
        s.sortedIndex.push_back(index);
    }
}

// A track's kept events in the merge.
struct MergeRun
{
    const KeptEvent* kept;
    std::size_t first, end; // [first, end) of the track's kept events not yet given out
    const char* released;   // the memory of its kept events is given back up to here
    std::int16_t track;
    std::size_t indexBase;
    std::size_t othersBase;
    const std::uint32_t* indexes; // a sorted track: the indexes of its kept events (null: indexBase + place)

    std::uint32_t indexAt(std::size_t at) const
    {
        return static_cast<std::uint32_t>(indexes ? indexes[at] : indexBase + at);
    }
};

// The merge's runs, one per track with events, each put in key order (a track whose events came out of it is
// sorted, its indexes then in s.sortedIndex).
std::vector<MergeRun> mergeRuns(ConvertScratch& s, const std::vector<RunSource>& sources)
{
    constexpr std::size_t kInOrder = ~std::size_t(0);
    std::vector<MergeRun> runs;
    std::vector<std::size_t> sortedAt;
    s.sortedIndex.clear();
    for (const RunSource& source : sources) {
        if (source.count == 0) continue;
        std::size_t sorted = kInOrder;
        if (!source.sorted) { // a track with events out of tick or rank order
            sorted = s.sortedIndex.size();
            sortRun(s, source);
        }
        runs.push_back({source.kept, 0, source.count, pageAfter(reinterpret_cast<const char*>(source.kept)),
                        source.track, source.indexBase, source.othersBase, nullptr});
        sortedAt.push_back(sorted);
    }
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (sortedAt[r] != kInOrder) runs[r].indexes = s.sortedIndex.data() + sortedAt[r];
    return runs;
}

// Calls out(kept event, its index, its track, its run's othersBase) for the runs' events [first, end) in store
// order, and given(run) after each: the runs are merged through a tree of losers over their next
// keys (keys are unique, so the merge needs no tie rule). next, losers and winners are the tree's lists.
template <typename Out, typename Given>
void mergeInOrder(std::vector<MergeRun>& runs, std::vector<std::uint64_t>& next, std::vector<std::uint32_t>& losers,
                  std::vector<std::uint32_t>& winners, Out&& out, Given&& given)
{
    if (runs.size() == 1) {
        MergeRun& run = runs[0];
        while (run.first < run.end) {
            out(run.kept[run.first], run.indexAt(run.first), run.track, run.othersBase);
            ++run.first;
            given(run);
        }
        return;
    }
    // A tree of losers over the runs' next keys (a run that is done has kDone, above every key): the winner goes
    // out, and its run's next key plays its way up the one path from its leaf to the root. Node 1 is the root,
    // node n has the children 2n and 2n + 1, and leaf i is node leaves + i: a leaf per run, and with any number of
    // them every inner node has two children, so no path is longer than it must be.
    constexpr std::uint64_t kDone = ~std::uint64_t(0);
    const std::size_t leaves = std::max<std::size_t>(runs.size(), 2);
    next.assign(leaves, kDone); // per leaf: its run's next key
    for (std::size_t r = 0; r < runs.size(); ++r)
        if (runs[r].first < runs[r].end) next[r] = keyOf(runs[r].kept[runs[r].first], runs[r].indexAt(runs[r].first));
    losers.assign(leaves, 0);      // per inner node 1 .. leaves - 1: the leaf that lost there
    winners.assign(2 * leaves, 0); // while the tree is built: the leaf that won at each node
    for (std::size_t i = 0; i < leaves; ++i)
        winners[leaves + i] = static_cast<std::uint32_t>(i);
    for (std::size_t n = leaves - 1; n >= 1; --n) {
        const std::uint32_t a = winners[2 * n], b = winners[2 * n + 1];
        const bool aWins = next[a] < next[b];
        winners[n] = aWins ? a : b;
        losers[n] = aWins ? b : a;
    }
    std::uint32_t winner = winners[1];
    while (next[winner] != kDone) {
        MergeRun& run = runs[winner];
        out(run.kept[run.first], indexOfKey(next[winner]), run.track, run.othersBase);
        ++run.first;
        given(run);
        if (run.first + 16 < run.end) __builtin_prefetch(run.kept + run.first + 16); // the run's events further on
        std::uint64_t key = run.first < run.end ? keyOf(run.kept[run.first], run.indexAt(run.first)) : kDone;
        next[winner] = key;
        for (std::size_t n = (leaves + winner) / 2; n >= 1; n /= 2) {
            const std::uint32_t other = losers[n];
            const std::uint64_t otherKey = next[other];
            if (otherKey < key) {
                losers[n] = winner;
                winner = other;
                key = otherKey;
            }
        }
    }
}

// A track's part of one room for the kept events of all tracks, which holds as many as its chunk can.
struct KeptSlice
{
    KeptEvent* data = nullptr;
    std::size_t count = 0;

    std::size_t size() const { return count; }
    KeptEvent& operator[](std::size_t i) { return data[i]; }
    void push_back(const KeptEvent& k) { data[count++] = k; }
};

// Pairs the notes of one track as its events come (first on, first off per channel and pitch) and appends the
// events that become store events to a kept list (a vector, or a KeptSlice), system exclusive and meta events also
// to a list of others. The pairing's lists are those of a thread's scratch (one track at a time per thread); the
// kept list may hold other tracks' events before this one's.
template <typename List> class TrackPairer
{
  public:
    TrackPairer(ConvertScratch& s, List& kept, std::vector<smf::RawEvent>& others) : s_(s), kept_(kept), others_(others)
    {
        if (s_.firstOpen.empty()) {
            s_.firstOpen.assign(16 * 128, kNone);
            s_.lastOpen.assign(16 * 128, kNone);
            s_.listed.assign(16 * 128, 0);
        }
    }
    // The next events of the track.
    void add(const smf::File& file, const smf::RawEvent* first, std::size_t count);
    // The track's last tick, and whether its kept events came in key order (so far).
    Ticks trackEnd() const { return trackEnd_; }
    bool sorted() const { return sorted_; }
    // The track is whole: the notes still sounding end at its last tick. The pairer is then ready for the next.
    void end();

  private:
    ConvertScratch& s_;
    List& kept_;
    std::vector<smf::RawEvent>& others_;
    // The track: the tick of its previous event, the key of its previous kept event, whether its kept events came
    // in key order so far, its last tick.
    std::uint32_t previous_ = 0;
    std::uint64_t lastKey_ = 0;
    bool sorted_ = true;
    Ticks trackEnd_ = 0;
};

template <typename List>
void TrackPairer<List>::add(const smf::File& file, const smf::RawEvent* first, std::size_t count)
{
    ConvertScratch& s = s_;
    List& kept = kept_;
    auto& nodes = s.nodes;
    Ticks trackEnd = trackEnd_;
    std::uint32_t previous = previous_;
    std::uint64_t lastKey = lastKey_;
    bool sorted = sorted_;
    std::size_t keptCount = kept.size(); // the kept list's size, kept apart from it in the loop
    for (const smf::RawEvent* r_ = first; r_ != first + count; ++r_) {
        const smf::RawEvent& r = *r_;
        const std::uint32_t gap = r.tick - previous;
        previous = r.tick;
        if (gap == kLongestDelta && r.status == 0xFF && r.meta == 0x01 && r.length == 0)
            continue; // the empty text the writer bridges a longer gap with: no event of the song
        const Ticks tick = static_cast<Ticks>(std::min<std::uint32_t>(r.tick, 0x7FFFFFFF));
        trackEnd = std::max(trackEnd, tick);
        if (keptCount > kIndexMask) continue; // past the events a sequence can number
        if (r.status >= 0x80 && r.status <= 0xEF) {
            const int kind = r.status & 0xF0;
            const int key = (r.status & 0x0F) << 7 | (r.d1 & 0x7F);
            if (kind == 0x80 || (kind == 0x90 && r.d2 == 0)) {
                std::uint32_t ends = s.firstOpen[key];
                if (ends != kNone) {
                    // The oldest note ends; but when every sounding note began on this tick the newest
                    // does, so that a zero-length note written after a longer one reads back as written.
                    if (static_cast<Ticks>(kept[nodes[ends].kept].tick) == tick) ends = s.lastOpen[key];
                    KeptEvent& note = kept[nodes[ends].kept];
                    note.extra = static_cast<std::uint32_t>(tick - static_cast<Ticks>(note.tick));
                    note.offVelocity = kind == 0x80 ? r.d2 : 0;
                    const std::uint32_t before = nodes[ends].prev, after = nodes[ends].next;
                    (before == kNone ? s.firstOpen[key] : nodes[before].next) = after;
                    (after == kNone ? s.lastOpen[key] : nodes[after].prev) = before;
                    s.freeNodes.push_back(ends);
                    continue;
                }
            } else if (kind == 0x90) {
                std::uint32_t node;
                if (s.freeNodes.empty()) {
                    node = static_cast<std::uint32_t>(nodes.size());
                    nodes.emplace_back();
                } else {
                    node = s.freeNodes.back();
                    s.freeNodes.pop_back();
                }
                nodes[node] = {static_cast<std::uint32_t>(keptCount), kNone, s.lastOpen[key]};
                if (s.lastOpen[key] == kNone) {
                    s.firstOpen[key] = node;
                    if (!s.listed[key]) { // listed once, however often its notes start and end
                        s.listed[key] = 1;
                        s.openKeys.push_back(key);
                    }
                } else {
                    nodes[s.lastOpen[key]].next = node;
                }
                s.lastOpen[key] = node;
            }
        } else if (r.status == 0xF0 || r.status == 0xF7) {
            if (std::uint64_t(r.offset) + r.length > file.payload.size()) continue;
        } else if (r.status == 0xFF) {
            if (r.meta == 0x2F || std::uint64_t(r.offset) + r.length > file.payload.size())
                continue;                                 // end of track: the writer adds it
            if (r.meta == 0x51 && r.length < 3) continue; // a tempo without its value
        } else {
            continue;
        }
        const std::uint64_t index = keptCount++;
        const std::uint64_t key = static_cast<std::uint64_t>(tick) << 32 | rawRank(r) << kIndexBits | index;
        sorted = sorted && key >= lastKey; // keys are unique (only the file's first can equal the start value 0)
        lastKey = key;
        const std::uint32_t keptTick = static_cast<std::uint32_t>(tick);
        if (r.status < 0xF0) {
            kept.push_back({keptTick, 0, r.status, r.d1, r.d2, 0});
        } else {
            kept.push_back({keptTick, static_cast<std::uint32_t>(others_.size()), r.status, 0, 0, 0});
            others_.push_back(r);
        }
    }
    trackEnd_ = trackEnd;
    previous_ = previous;
    lastKey_ = lastKey;
    sorted_ = sorted;
}

template <typename List> void TrackPairer<List>::end()
{
    ConvertScratch& s = s_;
    auto& nodes = s.nodes;
    for (const int key : s.openKeys) {
        for (std::uint32_t i = s.firstOpen[key]; i != kNone; i = nodes[i].next) {
            KeptEvent& note = kept_[nodes[i].kept];
            note.extra = static_cast<std::uint32_t>(trackEnd_ - static_cast<Ticks>(note.tick)); // sounding at the end
        }
        s.firstOpen[key] = s.lastOpen[key] = kNone;
        s.listed[key] = 0;
    }
    s.openKeys.clear();
    nodes.clear();
    s.freeNodes.clear();
    previous_ = 0;
    lastKey_ = 0;
    sorted_ = true;
    trackEnd_ = 0;
}

} // namespace

namespace {

// From a file of this size on, its tracks are read and converted on several threads at once, up to this many.
constexpr std::size_t kAtOnceBytes = std::size_t(1) << 19;
constexpr unsigned kMostThreads = 4;

// The warmer's buffers.
constexpr std::size_t kKeptPages = 0, kIdPages = 1, kStorePages = 2;
// From this many expected store events on, their pages are made ahead: fewer would not repay the thread.
constexpr std::size_t kWarmedEvents = std::size_t(1) << 18;
// The kept events' pages are made this far ahead of the last kept event.
constexpr std::size_t kKeptLead = std::size_t(1) << 19;

// The store events' pages made ahead for this many kept events: what the kept events (and the pages made for them
// ahead) take less, so that together they stay within the full store, which the merge's end holds anyway.
constexpr std::size_t warmedBytes(std::size_t kept)
{
    const std::size_t bytes = kept * (sizeof(Event) - sizeof(KeptEvent));
    return bytes > kKeptLead ? bytes - kKeptLead : 0;
}

// The conversion, track by track as the tracks are read: which raw events become store events and the length of
// each note (first on, first off per channel and pitch); then the store events, built once each in store order.
// The tracks go either into one kept list, one after another (addEvents, endTrack), or each into a list of its
// own (as the sink of a read that may read several tracks at once, on up to `threads` threads). One converter at
// a time per thread (it uses the thread's scratch lists).
class Converter : public smf::TrackSinks
{
  public:
    // expected: about how many raw events the file holds (room for the kept events of one list is made for that
    // many).
    // With threads > 1, a file of `size` bytes is read as TrackSinks, its tracks at once.
    Converter(std::size_t expected, unsigned threads = 1, std::size_t size = 0)
        : s_(scratch()), pairer_(s_, s_.kept, s_.others), expected_(expected), threads_(std::max(threads, 1u))
    {
        s_.kept.clear();
        s_.others.clear();
        s_.runEnds.clear();
        s_.runSorted.clear();
        s_.nodes.clear();
        s_.freeNodes.clear();
        if (threads_ > 1) {
            // Room for every track's most: half its chunk's bytes and one more, with at most a track per 8 bytes.
            keptRoomSize_ = size / 2 + size / 8 + 2;
            keptRoomAll_.reset(new (std::nothrow) KeptEvent[keptRoomSize_]);
            atOnce_ = keptRoomAll_ != nullptr;
        }
        if (!atOnce_) s_.kept.reserve(std::min<std::size_t>(expected, kIndexMask + 1));
    }
    // Whether the tracks are read as TrackSinks (else through inTurn).
    bool atOnce() const { return atOnce_; }
    // The sink of the tracks read one after another into the one list.
    smf::TrackSink& inTurn() { return inTurn_; }
    // A conversion given up (the file could not be read, or memory ran out) leaves no lists behind, and none
    // half filled.
    ~Converter() override
    {
        warmer_.reset(); // before the lists it makes pages for can go
        if (!finished_) s_ = ConvertScratch();
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    void addTrack(const smf::File& file, const smf::Track& track)
    {
        addEvents(file, track.events.data(), track.events.size());
        endTrack();
    }
    // The next events of the track being added, then endTrack when it is whole.
    void addEvents(const smf::File& file, const smf::RawEvent* first, std::size_t count)
    {
        rawEvents_ += count;
        pairer_.add(file, first, count);
        if (warmer_) {
            if (s_.kept.data() == keptRoom_) warmer_->upTo(kKeptPages, s_.kept.size() * sizeof(KeptEvent) + kKeptLead);
            warmed(s_.kept.size());
        }
    }
    void endTrack()
    {
        s_.runSorted.push_back(pairer_.sorted());
        trackEnds_.push_back(pairer_.trackEnd());
        pairer_.end();
        s_.runEnds.push_back(s_.kept.size());
    }
    // Makes room for about `expected` store events before the file is read; for a large file their pages are then
    // made beside the reading and the merge (PageWarmer).
    void prepareStore(std::size_t expected);
    std::shared_ptr<SequenceData> finish(const smf::File& file, smf::File* release,
                                         const std::function<EventId(std::size_t)>& newIds,
                                         std::vector<std::size_t>* programPlaces = nullptr);

    // As the tracks' sinks.
    smf::TrackSink& next(std::size_t bytes) override
    {
        if (!atOnce_) return inTurn_;
        const std::size_t most = bytes / 2 + 1; // no event takes less than two bytes
        if (most > keptRoomSize_ - keptRoomUsed_) throw std::length_error("no room for the kept events");
        tracks_.emplace_back(*this);
        tracks_.back().kept.data = keptRoomAll_.get() + keptRoomUsed_;
        keptRoomUsed_ += most;
        return tracks_.back();
    }
    void restart() override
    {
        warmer_.reset(); // the pages it made stay; none are made for what is read again
        tracks_.clear();
        keptRoomAll_.reset();
        keptTotal_.store(0, std::memory_order_relaxed);
        atOnce_ = false; // the tracks go into the one list, one after another
        s_.kept.reserve(std::min<std::size_t>(expected_, kIndexMask + 1));
    }
    void run(std::size_t count, const std::function<void(std::size_t)>& task) override;

  private:
    static ConvertScratch& scratch()
    {
        thread_local ConvertScratch s;
        return s;
    }

    // A track read into its part of the room for all tracks, perhaps on a thread of its own.
    struct OwnTrack : smf::TrackSink
    {
        explicit OwnTrack(Converter& c) : converter(c) {}
        void events(const smf::File& file, const smf::RawEvent* first, std::size_t count) override
        {
            if (!pairer) pairer.emplace(scratch(), kept, others);
            raw += count;
            const std::size_t had = kept.size();
            pairer->add(file, first, count);
            converter.keptAdded(kept.size() - had);
        }
        void endTrack(const smf::File&) override
        {
            if (pairer) {
                end = pairer->trackEnd();
                sorted = pairer->sorted();
                pairer->end();
                pairer.reset();
            }
        }
        void placed(std::size_t base) override { payloadBase = base; }

        Converter& converter;
        KeptSlice kept;
        std::vector<smf::RawEvent> others; // payload offsets count from payloadBase
        std::optional<TrackPairer<KeptSlice>> pairer;
        std::size_t raw = 0;
        Ticks end = 0;
        bool sorted = true;
        std::size_t payloadBase = 0;
    };
    // A track read into the one list.
    struct InTurn : smf::TrackSink
    {
        explicit InTurn(Converter& c) : converter(c) {}
        void events(const smf::File& file, const smf::RawEvent* first, std::size_t count) override
        {
            converter.addEvents(file, first, count);
        }
        void endTrack(const smf::File&) override { converter.endTrack(); }
        Converter& converter;
    };

    // Kept events were added to a track's own list: the warmer is told how many there are in all.
    void keptAdded(std::size_t added)
    {
        const std::size_t total = keptTotal_.fetch_add(added, std::memory_order_relaxed) + added;
        if (warmer_) warmed(total);
    }
    void warmed(std::size_t kept);

    ConvertScratch& s_;
    TrackPairer<std::vector<KeptEvent>> pairer_; // for the one kept list
    std::vector<Ticks> trackEnds_;
    std::size_t rawEvents_ = 0;
    bool finished_ = false;
    std::size_t expected_ = 0;
    unsigned threads_ = 1;
    // With several threads, the tracks are read into parts of one room (made before any thread starts, so that no
    // thread maps memory while the others fill theirs).
    bool atOnce_ = false;
    std::unique_ptr<KeptEvent[]> keptRoomAll_;
    std::size_t keptRoomSize_ = 0, keptRoomUsed_ = 0;
    std::deque<OwnTrack> tracks_;
    InTurn inTurn_{*this};
    std::atomic<std::size_t> keptTotal_{0};
    // The room for the store events and for the id index's plain array; the pages of the kept events (of the one
    // list, while it stays where it was when the warmer started: keptRoom_), of the id index and of the store
    // events made ahead.
    std::vector<Event> store_;
    std::vector<std::uint32_t> idRoom_;
    std::unique_ptr<PageWarmer> warmer_;
    const KeptEvent* keptRoom_ = nullptr;
};

void Converter::prepareStore(std::size_t expected)
{
    expected = std::min<std::size_t>(expected, kIndexMask + 1);
    if (expected < kWarmedEvents) return;
    try {
        store_.reserve(expected);
        idRoom_.reserve(expected);
        keptRoom_ = atOnce_ ? nullptr : s_.kept.data(); // the tracks' parts of the room make their own pages
        warmer_ = std::make_unique<PageWarmer>(
            std::array<PageWarmer::Buffer, PageWarmer::kBuffers>{{{keptRoom_, s_.kept.capacity() * sizeof(KeptEvent)},
                                                                  {idRoom_.data(), expected * sizeof(std::uint32_t)},
                                                                  {store_.data(), expected * sizeof(Event)}}});
        if (keptRoom_) warmer_->upTo(kKeptPages, kKeptLead);
    } catch (const std::bad_alloc&) {
        std::vector<Event>().swap(store_); // the room is made once the events are counted
        std::vector<std::uint32_t>().swap(idRoom_);
    } catch (const std::system_error&) {
        // no thread to be had: the pages come as the events are written
    }
}

void Converter::warmed(std::size_t kept)
{
    warmer_->upTo(kIdPages, kept * sizeof(std::uint32_t));
    warmer_->upTo(kStorePages, warmedBytes(kept));
}

void Converter::run(std::size_t count, const std::function<void(std::size_t)>& task)
{
    std::atomic<std::size_t> taken{0};
    const auto work = [&] {
        for (std::size_t i; (i = taken.fetch_add(1, std::memory_order_relaxed)) < count;)
            task(i);
    };
    std::vector<std::thread> helpers;
    try {
        const std::size_t more = std::min<std::size_t>(threads_, count) - (count > 0 ? 1 : 0);
        helpers.reserve(more);
        while (helpers.size() < more)
            helpers.emplace_back(work);
    } catch (const std::exception&) {
        // fewer threads to be had: the tasks are shared among those there are
    }
    work();
    for (std::thread& t : helpers)
        t.join();
}

// Ids in file order; the store events built once each, in store order, and with them the index of their ids and
// the list of time signatures. With `release` (the same file) its payload is freed once the events are built and
// its other chunks are moved. programPlaces receives where the bank selects and program changes went.
std::shared_ptr<SequenceData> Converter::finish(const smf::File& file, smf::File* release,
                                                const std::function<EventId(std::size_t)>& newIds,
                                                std::vector<std::size_t>* programPlaces)
{
    ConvertScratch& s = s_;
    auto data = std::make_shared<SequenceData>();
    data->rescaleDivision(file.division > 0 ? file.division : kDefaultDivision);
    // The tracks' kept events: of the one list, or of each track's own (whose others join the one list of others,
    // their payload offsets then counting from the file payload's start).
    std::vector<RunSource> sources;
    std::size_t count = 0;
    if (tracks_.empty()) {
        for (std::size_t t = 0, begin = 0; t < s.runEnds.size(); begin = s.runEnds[t++])
            sources.push_back({s.kept.data() + begin, s.runEnds[t] - begin, begin, 0, s.runSorted[t] != 0,
                               static_cast<std::int16_t>(std::min<std::size_t>(t, 0x7FFF))});
        count = s.kept.size();
    } else {
        trackEnds_.clear();
        for (OwnTrack& track : tracks_) {
            const std::size_t t = trackEnds_.size();
            sources.push_back({track.kept.data, track.kept.size(), count, s.others.size(), track.sorted,
                               static_cast<std::int16_t>(std::min<std::size_t>(t, 0x7FFF))});
            for (smf::RawEvent r : track.others) {
                r.offset = static_cast<std::uint32_t>(r.offset + track.payloadBase);
                s.others.push_back(r);
            }
            count += track.kept.size();
            rawEvents_ += track.raw;
            trackEnds_.push_back(track.end);
        }
    }
    data->trackEnds = std::move(trackEnds_);

    const std::int64_t firstId = count > 0 ? newIds(count) : 0;
    const std::int64_t lastId = firstId < kFirstEventId ? firstId - 1
                                                        : std::min<std::int64_t>(firstId + std::int64_t(count) - 1,
                                                                                 std::numeric_limits<EventId>::max());
    // The events take the ids from firstId to lastId, each once: the index keeps them all in its plain array.
    const std::size_t n = static_cast<std::size_t>(std::max<std::int64_t>(lastId - firstId + 1, 0));
    std::vector<Event> events = std::move(store_);
    IdIndex ids;
    std::unique_ptr<PageWarmer> warmer = std::move(warmer_); // declared after events and ids: it stops before they go
    if (events.capacity() < n) {                             // more events than expected: no room made ahead
        warmer.reset();
        std::vector<Event>().swap(events);
        events.reserve(n);
    }
    if (warmer) warmer->close(kKeptPages);                   // the kept events are given back from here on
    if (warmer && keptRoom_ && s.kept.data() == keptRoom_) { // pages made past the last kept event are not wanted
        const char* end = reinterpret_cast<const char*>(s.kept.data() + s.kept.size());
        releasePages(pageAfter(end), reinterpret_cast<const char*>(s.kept.data() + s.kept.capacity()));
    }
    // As the merge gives back kept events, as much more of the store's pages can be made ahead.
    std::size_t warmed = warmedBytes(count);
    const auto released = [&](std::size_t bytes) {
        warmed += bytes;
        if (warmer) warmer->upTo(kStorePages, warmed);
    };
    ids.reset(n, n > 0 ? static_cast<EventId>(firstId) : 0, n, &idRoom_);
    std::vector<TimeMap::Change> meter;
    std::uint32_t lastSerial = 0;
    // The kept events of a large file are given back as they are merged, and the list is freed after.
    const bool large = rawEvents_ > kKeptScratchEvents || s.kept.capacity() > kKeptScratchEvents;
    // System exclusive and meta events, apart from the merge's loop (which they would only make longer).
    const auto fillOther = [&](const KeptEvent& kept, std::size_t othersBase, Event& e,
                               std::vector<TimeMap::Change>& meter) __attribute__((noinline))
    {
        fillEvent(file, s.others[othersBase + kept.extra], e);
        if (e.status == status::TimeSignature) meter.push_back({e.tick, e.d1, e.d2});
    };
    // The store event of a kept event at its place (a new event, as made); its id to the index, the place of a
    // bank select or program change to programs, a time signature to meter.
    const auto fill = [&](const KeptEvent& kept, std::uint32_t index, std::int16_t track, std::size_t othersBase,
                          Event& e, std::size_t place, std::vector<std::size_t>* programs,
                          std::vector<TimeMap::Change>& meter, std::uint32_t& highest) __attribute__((always_inline))
    {
        const EventId id = static_cast<EventId>(firstId + index);
        ids.set(id, static_cast<std::uint32_t>(place));
        e.id = id;
        e.tick = static_cast<Ticks>(kept.tick);
        e.track = track;
        e.serial = index + 1;
        highest = std::max(highest, e.serial);
        if (kept.status < 0xF0) {
            fillChannel(kept.status, kept.d1, kept.d2, e);
            if (e.status >= status::NoteOn && e.status < status::NoteOn + 16) {
                e.length = static_cast<Ticks>(kept.extra);
                e.offVelocity = kept.offVelocity;
            } else if (programs && ((kept.status & 0xF0) == 0xC0 ||
                                    ((kept.status & 0xF0) == 0xB0 && (kept.d1 == 0 || kept.d1 == 32)))) {
                programs->push_back(place);
            }
        } else {
            fillOther(kept, othersBase, e, meter);
        }
    };
    std::vector<MergeRun> runs = mergeRuns(s, sources);
    const auto out = [&](const KeptEvent& kept, std::uint32_t index, std::int16_t track, std::size_t othersBase)
        __attribute__((always_inline))
    {
        if (firstId + index > lastId) return; // no id left for it
        // The lines written next, asked for ahead (a hint only: past the room it is ignored).
        __builtin_prefetch(reinterpret_cast<const void*>(
                               reinterpret_cast<std::uintptr_t>(events.data() + events.size()) + 32 * sizeof(Event)),
                           1);
        Event& e = events.emplace_back();
        fill(kept, index, track, othersBase, e, events.size() - 1, programPlaces, meter, lastSerial);
    };
    const auto given = [&](MergeRun& run) {
        if (!large) return;
        const char* at = reinterpret_cast<const char*>(run.kept + run.first);
        if (at - run.released >= std::ptrdiff_t(kReleaseBytes) || run.first == run.end) {
            const char* from = run.released;
            run.released = releasePages(from, at);
            if (run.released > from) released(static_cast<std::size_t>(run.released - from));
        }
    };
    mergeInOrder(runs, s.nextKeys, s.losers, s.winners, out, given);
    warmer.reset();
    finished_ = true;
    tracks_.clear();
    keptRoomAll_.reset();
    if (large) s = ConvertScratch(); // a huge file's lists are not kept
    if (release) std::vector<std::uint8_t>().swap(release->payload);
    data->assignInOrder(std::move(events), lastSerial, std::move(ids), meter);
    if (release)
        data->otherChunks = std::move(release->otherChunks);
    else
        data->otherChunks = file.otherChunks;
    return data;
}

std::size_t rawEventsOf(const smf::File& file)
{
    std::size_t total = 0;
    for (const smf::Track& track : file.tracks)
        total += track.events.size();
    return total;
}

} // namespace

std::shared_ptr<SequenceData> fromFile(const smf::File& file, const std::function<EventId(std::size_t)>& newIds)
{
    Converter c(rawEventsOf(file));
    for (const smf::Track& track : file.tracks)
        c.addTrack(file, track);
    return c.finish(file, nullptr, newIds);
}

std::shared_ptr<SequenceData> fromFile(smf::File&& file, const std::function<EventId(std::size_t)>& newIds)
{
    Converter c(rawEventsOf(file));
    for (smf::Track& track : file.tracks) {
        c.addTrack(file, track);
        std::vector<smf::RawEvent>().swap(track.events);
    }
    return c.finish(file, &file, newIds);
}

std::shared_ptr<SequenceData> load(const std::uint8_t* bytes, std::size_t size,
                                   const std::function<EventId(std::size_t)>& newIds, std::string& error,
                                   std::vector<std::string>& warnings, std::vector<std::size_t>* programPlaces,
                                   unsigned threads, smf::Cut* cut)
{
    try {
        // Room for the kept events of a file of three-byte events (more grow the list).
        const std::size_t expected = std::min<std::size_t>(size / 3 + 16, std::size_t(1) << 24);
        if (threads == 0)
            threads = size >= kAtOnceBytes ? std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads) : 1;
        if (size > kIndexMask) threads = 1; // a track's own list could not number all its events
        Converter c(expected, threads, size);
        c.prepareStore(expected);
        smf::File file;
        if (c.atOnce()) {
            if (!smf::read(bytes, size, file, error, static_cast<smf::TrackSinks&>(c))) return nullptr;
        } else if (!smf::read(bytes, size, file, error, c.inTurn())) {
            return nullptr;
        }
        warnings = std::move(file.warnings);
        if (cut) *cut = file.cut;
        return c.finish(file, &file, newIds, programPlaces);
    } catch (const std::bad_alloc&) {
        error = "Not enough memory to read the MIDI file";
    }
    return nullptr;
}

namespace {

struct Pending
{
    Ticks tick;
    int group; // at equal ticks: 0 note-offs, 1 events in store order
    std::uint64_t order;
    smf::RawEvent raw;
    std::size_t note = 0; // a note's on or off: 1 + the note's place in the store
    Ticks end = 0;        // a note's on: the tick of its off
};

class FileBuilder
{
  public:
    explicit FileBuilder(smf::File& f) : f_(f) {}

    smf::RawEvent channel(Ticks tick, int status, int d1, int d2)
    {
        smf::RawEvent r;
        r.tick = static_cast<std::uint32_t>(std::max(tick, 0));
        r.status = static_cast<std::uint8_t>(status);
        r.d1 = static_cast<std::uint8_t>(std::clamp(d1, 0, 127));
        r.d2 = static_cast<std::uint8_t>(std::clamp(d2, 0, 127));
        return r;
    }

    smf::RawEvent withPayload(Ticks tick, std::uint8_t status, std::uint8_t meta, std::string_view bytes)
    {
        smf::RawEvent r;
        r.tick = static_cast<std::uint32_t>(std::max(tick, 0));
        r.status = status;
        r.meta = meta;
        r.offset = static_cast<std::uint32_t>(f_.payload.size());
        r.length = static_cast<std::uint32_t>(bytes.size());
        f_.payload.insert(f_.payload.end(), bytes.begin(), bytes.end());
        return r;
    }

  private:
    smf::File& f_;
};

// Raw events of one store event (one, or two for a note); false when the event is not written.
void convertEvent(const Event& e, std::uint64_t i, const SmfSaveOptions& options, FileBuilder& b,
                  std::vector<Pending>& out)
{
    const std::uint64_t order = 2 * i;
    if (isChannelStatus(e.status)) {
        const int k = kindOf(e.status);
        if (k == status::NoteOn) {
            const Ticks end = static_cast<Ticks>(std::min<std::int64_t>(std::int64_t(e.tick) + std::max(e.length, 0),
                                                                        std::numeric_limits<Ticks>::max()));
            out.push_back({e.tick, 1, order, b.channel(e.tick, e.status, e.d1, std::max(e.d2, 1)), i, end});
            const bool zero = e.length <= 0;
            out.push_back({end, zero ? 1 : 0, zero ? order + 1 : i,
                           b.channel(end, status::NoteOff + channelOf(e.status), e.d1, e.offVelocity), i});
        } else if (k == status::PitchWheel) {
            const int v = std::clamp(e.d1 + 8192, 0, 16383);
            out.push_back({e.tick, 1, order, b.channel(e.tick, e.status, v & 0x7F, v >> 7)});
        } else {
            const bool oneByte = k == status::Program || k == status::ChannelAftertouch;
            out.push_back({e.tick, 1, order, b.channel(e.tick, e.status, e.d1, oneByte ? 0 : e.d2)});
        }
        return;
    }
    if (e.status == status::SysEx) {
        if (e.text.empty()) return;
        const std::uint8_t first = static_cast<std::uint8_t>(e.text[0]);
        if (first == 0xF0 || first == 0xF7)
            out.push_back({e.tick, 1, order, b.withPayload(e.tick, first, 0, std::string_view(e.text).substr(1))});
        else
            out.push_back({e.tick, 1, order, b.withPayload(e.tick, 0xF7, 0, e.text)});
        return;
    }
    if (e.status == status::Tempo) {
        const std::uint32_t us = static_cast<std::uint32_t>(std::clamp(e.d1, 1, 0xFFFFFF));
        const char bytes[3] = {static_cast<char>(us >> 16), static_cast<char>((us >> 8) & 0xFF),
                               static_cast<char>(us & 0xFF)};
        out.push_back({e.tick, 1, order, b.withPayload(e.tick, 0xFF, 0x51, std::string_view(bytes, 3))});
        return;
    }
    if (e.status == status::TimeSignature) {
        int dd = 0;
        while (dd < 16 && (1 << dd) < e.d2)
            ++dd;
        const char bytes[4] = {static_cast<char>(std::clamp(e.d1, 0, 255)), static_cast<char>(dd),
                               static_cast<char>(std::clamp(e.d3, 0, 255)),
                               static_cast<char>(e.offVelocity ? e.offVelocity : 8)};
        out.push_back({e.tick, 1, order, b.withPayload(e.tick, 0xFF, 0x58, std::string_view(bytes, 4))});
        return;
    }
    if (isMetaStatus(e.status)) {
        out.push_back({e.tick, 1, order, b.withPayload(e.tick, 0xFF, static_cast<std::uint8_t>(e.status), e.text)});
        return;
    }
    if (e.status == status::Raw && e.d1 >= 0x80 && e.d1 <= 0xFF && e.d2 == 0 && e.d3 == 0) {
        // keep a meta type above 127 as it came
        out.push_back({e.tick, 1, order, b.withPayload(e.tick, 0xFF, static_cast<std::uint8_t>(e.d1), e.text)});
        return;
    }
    if (e.status == status::Chord && e.d1 >= 0 && e.d1 <= 11 && e.d2 >= 0 && e.d2 <= 33 && e.d3 >= -1 && e.d3 <= 11 &&
        e.text.empty()) {
        if (options.xfChords) {
            const char bytes[7] = {0x43,
                                   0x7B,
                                   0x01,
                                   static_cast<char>(xfByte(e.d1)),
                                   static_cast<char>(e.d2),
                                   static_cast<char>(e.d3 >= 0 ? xfByte(e.d3) : 0x7F),
                                   0x7F};
            out.push_back({e.tick, 1, order, b.withPayload(e.tick, 0xFF, 0x7F, std::string_view(bytes, 7))});
        } else {
            out.push_back({e.tick, 1, order, b.withPayload(e.tick, 0xFF, status::Marker, chordText(e.d1, e.d2, e.d3))});
        }
        return;
    }
    if (isEngineKind(e.status) || e.status == status::Raw)
        out.push_back({e.tick, 1, order, b.withPayload(e.tick, 0xFF, 0x7F, encodePrivate(e))});
}

// The output track of each event (index into the track list), for format 1.
// loadedTrackOf, when given, receives for each output track the loaded track it keeps (-1: none).
std::vector<std::size_t> assignTracks(const SequenceData& data, const SmfSaveOptions& options, std::size_t& trackCount,
                                      std::vector<int>* loadedTrackOf = nullptr)
{
    const auto& events = data.events();
    std::vector<std::size_t> out(events.size(), 0);
    // Channels used by each loaded track.
    std::map<int, std::set<int>> channelsOfTrack;
    std::map<int, int> firstTrackOfChannel;
    for (const Event& e : events) {
        if (!isChannelStatus(e.status) || e.track < 0) continue;
        channelsOfTrack[e.track].insert(channelOf(e.status));
        auto [it, fresh] = firstTrackOfChannel.emplace(channelOf(e.status), e.track);
        if (!fresh) it->second = std::min(it->second, int(e.track));
    }
    // Output tracks by key (ordering, tag): the first track comes first, then by loaded track and channel.
    std::map<std::pair<int, int>, std::size_t> tracks;
    auto trackFor = [&](std::pair<int, int> key) {
        auto [it, fresh] = tracks.emplace(key, 0);
        return &it->second;
    };
    std::vector<std::pair<int, int>> keys(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        std::pair<int, int> key{0, -1};
        if (options.subType == 1) {
            if (e.track >= 0)
                key = {e.track, -1};
            else if (isChannelStatus(e.status)) {
                auto it = firstTrackOfChannel.find(channelOf(e.status));
                key = it != firstTrackOfChannel.end() ? std::pair<int, int>{it->second, -1}
                                                      : std::pair<int, int>{1 << 20, channelOf(e.status)};
            }
        } else if (isChannelStatus(e.status)) {
            const int ch = channelOf(e.status);
            auto it = firstTrackOfChannel.find(ch);
            key = {it != firstTrackOfChannel.end() ? std::max(it->second, 1) : 1 << 20, 1000 + ch};
        } else if (e.track > 0) {
            auto it = channelsOfTrack.find(e.track);
            if (it == channelsOfTrack.end())
                key = {e.track, -1}; // a track of its own without channel events (such as karaoke words)
            else if (it->second.size() == 1) {
                const int ch = *it->second.begin();
                key = {std::max(firstTrackOfChannel[ch], 1), 1000 + ch};
            }
        }
        keys[i] = key;
        trackFor(key);
    }
    tracks.emplace(std::pair<int, int>{0, -1}, 0); // the first track always exists
    if (options.subType == 1)                      // every loaded track keeps its place, one left empty too
        for (std::size_t t = 0; t < data.trackEnds.size() && t <= 0x7FFF; ++t)
            tracks.emplace(std::pair<int, int>{int(t), -1}, 0);
    std::size_t n = 0;
    for (auto& [key, index] : tracks)
        index = n++;
    for (std::size_t i = 0; i < events.size(); ++i)
        out[i] = tracks[keys[i]];
    trackCount = n;
    if (loadedTrackOf) {
        loadedTrackOf->assign(n, -1);
        for (const auto& [key, index] : tracks)
            if (key.second == -1 && key.first < (1 << 20)) (*loadedTrackOf)[index] = key.first;
    }
    return out;
}

// Same-key notes of one channel that start on one tick, in the order in which first-on-first-off pairing gives
// each its own off: the shorter first, in the places these note-ons hold among the tick's events. Zero-length
// notes stay where they are, their note-off right after their note-on.
void orderSameTickNotes(std::vector<Pending>& track)
{
    std::vector<std::size_t> places;
    std::vector<Pending> ons;
    for (std::size_t from = 0; from < track.size();) {
        std::size_t to = from;
        places.clear();
        for (; to < track.size() && track[to].tick == track[from].tick; ++to)
            if (track[to].note != 0 && track[to].group == 1 && (track[to].raw.status & 0xF0) == 0x90 &&
                track[to].end > track[to].tick)
                places.push_back(to);
        from = to;
        if (places.size() < 2) continue;
        const auto key = [&](std::size_t at) { return std::pair(track[at].raw.status, track[at].raw.d1); };
        std::stable_sort(places.begin(), places.end(), [&](std::size_t x, std::size_t y) { return key(x) < key(y); });
        ons.clear();
        for (const std::size_t at : places)
            ons.push_back(track[at]);
        std::stable_sort(ons.begin(), ons.end(), [](const Pending& x, const Pending& y) {
            return std::tuple(x.raw.status, x.raw.d1, x.end) < std::tuple(y.raw.status, y.raw.d1, y.end);
        });
        for (std::size_t n = 0; n < places.size(); ++n)
            track[places[n]] = ons[n];
    }
}

// Note-offs that fall on one tick, in the order in which their notes' note-ons are written: the order the notes
// take in the store when the file is read back, so that saving what was read writes the same bytes.
// onPlace is scratch space with a place per note of the store.
void orderSameTickOffs(std::vector<Pending>& track, std::vector<std::size_t>& onPlace)
{
    for (std::size_t at = 0; at < track.size(); ++at)
        if (track[at].note != 0 && track[at].group == 1 && (track[at].raw.status & 0xF0) == 0x90)
            onPlace[track[at].note] = at;
    for (std::size_t from = 0; from < track.size();) {
        std::size_t to = from;
        while (to < track.size() && track[to].group == 0 && track[to].tick == track[from].tick)
            ++to;
        if (to - from > 1)
            std::stable_sort(track.begin() + std::ptrdiff_t(from), track.begin() + std::ptrdiff_t(to),
                             [&](const Pending& x, const Pending& y) { return onPlace[x.note] < onPlace[y.note]; });
        from = to > from ? to : from + 1;
    }
}

// The notes sounding on one channel and key while a track is read back: notes[first..] in the order they began.
struct SoundingNotes
{
    std::vector<const Pending*> notes;
    std::size_t first = 0;
};

// Whether the loader pairs every note-off of the track with its own note-on (first on, first off per channel
// and key; the newest note when every sounding one began on that tick) or with one whose off is the same.
// ownOff and open are scratch space: ownOff holds a place per note of the store, open one per channel and key.
bool pairsBackAsWritten(const std::vector<Pending>& track, std::vector<const Pending*>& ownOff,
                        std::vector<SoundingNotes>& open)
{
    for (const Pending& p : track)
        if (p.note != 0 && (p.raw.status & 0xF0) == 0x80) ownOff[p.note] = &p;
    std::vector<int> keys;
    bool same = true;
    for (const Pending& p : track) {
        const int kind = p.raw.status & 0xF0;
        if (kind != 0x80 && kind != 0x90) continue;
        const int key = (p.raw.status & 0x0F) << 7 | (p.raw.d1 & 0x7F);
        SoundingNotes& sounding = open[std::size_t(key)];
        if (kind == 0x90 && p.raw.d2 > 0) {
            if (sounding.notes.empty()) keys.push_back(key);
            sounding.notes.push_back(&p);
            continue;
        }
        if (sounding.first == sounding.notes.size()) {
            same = same && p.note == 0; // a note-off of no note stays one
            continue;
        }
        const Pending* ends = sounding.notes[sounding.first];
        if (ends->raw.tick == p.raw.tick) {
            ends = sounding.notes.back();
            sounding.notes.pop_back();
        } else {
            ++sounding.first;
        }
        const Pending* own = ownOff[ends->note];
        same = same && p.note != 0 &&
               (p.note == ends->note ||
                (own->raw.tick == p.raw.tick && own->raw.status == p.raw.status && own->raw.d2 == p.raw.d2));
    }
    for (const int key : keys) { // a key can be listed more than once
        SoundingNotes& sounding = open[std::size_t(key)];
        same = same && sounding.first == sounding.notes.size(); // no note left sounding
        sounding.notes.clear();
        sounding.first = 0;
    }
    return same;
}

// The file of a sequence; pairsBack tells whether it reads back to the same notes.
smf::File buildFile(const SequenceData& data, const SmfSaveOptions& options, bool& pairsBack)
{
    smf::File f;
    f.format = options.format == 0 ? 0 : 1;
    f.division = static_cast<std::uint16_t>(std::clamp(data.division(), 1, 0x7FFF));
    f.otherChunks = data.otherChunks;
    FileBuilder b(f);

    std::size_t trackCount = 1;
    std::vector<std::size_t> trackOf(data.size(), 0);
    std::vector<int> loadedTrackOf;
    if (f.format == 1) trackOf = assignTracks(data, options, trackCount, &loadedTrackOf);
    std::vector<std::vector<Pending>> tracks(trackCount);

    // Base tempo and meter when no event at the start gives them and they differ from the file defaults.
    bool tempoAtStart = false, meterAtStart = false;
    for (const Event& e : data.events()) {
        if (e.tick > 0) break;
        tempoAtStart |= e.status == status::Tempo;
        meterAtStart |= e.status == status::TimeSignature;
    }
    if (!meterAtStart && (data.baseNumerator() != 4 || data.baseDenominator() != 4)) {
        Event m;
        m.status = status::TimeSignature;
        m.d1 = data.baseNumerator();
        m.d2 = data.baseDenominator();
        m.d3 = 24;
        m.offVelocity = 8;
        convertEvent(m, 0, options, b, tracks[0]);
    }
    if (!tempoAtStart && data.baseTempoUs() != kDefaultTempoUs) {
        Event t;
        t.status = status::Tempo;
        t.d1 = data.baseTempoUs();
        convertEvent(t, 0, options, b, tracks[0]);
    }
    const auto& events = data.events();
    for (std::size_t i = 0; i < events.size(); ++i)
        convertEvent(events[i], i + 1, options, b, tracks[trackOf[i]]);

    std::vector<const Pending*> ownOff(events.size() + 1, nullptr);
    std::vector<std::size_t> onPlace(events.size() + 1, 0);
    std::vector<SoundingNotes> open(16 * 128);
    pairsBack = true;
    for (auto& pending : tracks) {
        std::stable_sort(pending.begin(), pending.end(), [](const Pending& x, const Pending& y) {
            return std::tie(x.tick, x.group, x.order) < std::tie(y.tick, y.group, y.order);
        });
        orderSameTickNotes(pending);
        orderSameTickOffs(pending, onPlace);
        pairsBack = pairsBackAsWritten(pending, ownOff, open) && pairsBack;
        smf::Track t;
        t.events.reserve(pending.size());
        for (const Pending& p : pending)
            t.events.push_back(p.raw);
        f.tracks.push_back(std::move(t));
    }
    // The loaded tracks' ends: a song keeps its length (the last bar is not cut at the last note), and a track
    // kept as loaded keeps its own end. Without a track of its own the song's end goes to the first track.
    if (!data.trackEnds.empty()) {
        const auto endOfTrack = [](Ticks tick) {
            smf::RawEvent r;
            r.tick = static_cast<std::uint32_t>(std::max(tick, 0));
            r.status = 0xFF;
            r.meta = 0x2F;
            return r;
        };
        const Ticks songEnd = *std::max_element(data.trackEnds.begin(), data.trackEnds.end());
        if (options.subType == 1 && f.format == 1) {
            for (std::size_t t = 0; t < f.tracks.size() && t < loadedTrackOf.size(); ++t) {
                const int loaded = loadedTrackOf[t];
                if (loaded >= 0 && std::size_t(loaded) < data.trackEnds.size())
                    f.tracks[t].events.push_back(endOfTrack(data.trackEnds[std::size_t(loaded)]));
            }
        } else {
            f.tracks[0].events.push_back(endOfTrack(songEnd));
        }
    }
    return f;
}

} // namespace

smf::File toFile(const SequenceData& data, const SmfSaveOptions& options)
{
    bool pairsBack = true;
    smf::File f = buildFile(data, options, pairsBack);
    // Same-key notes of one channel that nest or overlap in a way the file cannot tell apart (such as notes of
    // several loaded tracks written into one) come back paired otherwise: write them as they will load, so that
    // the saved file loads and saves again to the same bytes.
    for (int pass = 0; !pairsBack && pass < 3; ++pass) {
        EventId next = kFirstEventId;
        const std::shared_ptr<SequenceData> reloaded = fromFile(f, [&next](std::size_t n) {
            const EventId first = next;
            next += static_cast<EventId>(n);
            return first;
        });
        reloaded->trackEnds = data.trackEnds; // the song's own ends, not those of the tracks just built
        f = buildFile(*reloaded, options, pairsBack);
    }
    return f;
}

} // namespace tq::smfconv
