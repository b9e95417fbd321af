#pragma once

// The soak run's checks, kept apart from the engine so that they can be tested on made-up input:
// notes left sounding, lateness per time window, memory growth and repeated log lines.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace soak {

// Follows the note-ons and note-offs sent to one destination; all-notes-off and all-sound-off end a channel.
class NoteTracker
{
  public:
    void message(const std::uint8_t* b, std::size_t n)
    {
        if (n < 3) return;
        const int kind = b[0] & 0xF0, ch = b[0] & 0x0F;
        if (kind == 0x90 && b[2] > 0)
            ++on_[ch][b[1] & 0x7F];
        else if (kind == 0x80 || kind == 0x90) {
            int& c = on_[ch][b[1] & 0x7F];
            c = std::max(0, c - 1);
        } else if (kind == 0xB0 && b[1] == 64)
            sustain_[ch] = b[2] >= 64;
        else if (kind == 0xB0 && (b[1] == 120 || b[1] == 123)) {
            for (int& c : on_[ch])
                endedByAllOff_ += c;
            on_[ch].fill(0);
            if (b[1] == 120) sustain_[ch] = false;
        }
    }
    void message(const std::vector<std::uint8_t>& b) { message(b.data(), b.size()); }

    // "channel:note" of every note still on (channels from 1), and "channel:sustain" for a held pedal.
    std::vector<std::string> sounding() const
    {
        std::vector<std::string> out;
        for (int ch = 0; ch < 16; ++ch) {
            for (int k = 0; k < 128; ++k)
                if (on_[ch][k] > 0) out.push_back(std::to_string(ch + 1) + ":" + std::to_string(k));
            if (sustain_[ch]) out.push_back(std::to_string(ch + 1) + ":sustain");
        }
        return out;
    }

    // Notes that no note-off of their own ended, only an all-notes-off or all-sound-off.
    long endedByAllOff() const { return endedByAllOff_; }

  private:
    std::array<std::array<int, 128>, 16> on_{};
    long endedByAllOff_ = 0;
    std::array<bool, 16> sustain_{};
};

struct Spread
{
    std::size_t count = 0;
    double mean = 0; // microseconds
    std::int64_t p99 = 0, max = 0, min = 0;
};

inline Spread spreadOf(std::vector<std::int64_t> v)
{
    Spread s;
    s.count = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (std::int64_t x : v)
        sum += double(x);
    s.mean = sum / double(v.size());
    s.p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)];
    s.max = v.back();
    s.min = v.front();
    return s;
}

// Lateness (sent - due, microseconds) of every message, by window of the run.
class Lateness
{
  public:
    explicit Lateness(double windowSeconds) : window_(windowSeconds) {}

    void add(double runSeconds, std::int64_t late)
    {
        const auto w = static_cast<std::size_t>(std::max(0.0, runSeconds) / window_);
        if (windows_.size() <= w) windows_.resize(w + 1);
        windows_[w].push_back(late);
        all_.push_back(late);
    }
    std::vector<Spread> windows() const
    {
        std::vector<Spread> out;
        for (const auto& w : windows_)
            out.push_back(spreadOf(w));
        return out;
    }
    Spread overall() const { return spreadOf(all_); }
    double windowSeconds() const { return window_; }

    // Growth: the last window with messages against the first, when there are two. Empty when none.
    std::string growth(double meanLimitUs, double p99LimitUs) const
    {
        std::vector<Spread> w;
        for (const Spread& s : windows())
            if (s.count > 0) w.push_back(s);
        if (w.size() < 2) return {};
        const Spread& a = w.front();
        const Spread& b = w.back();
        if (b.mean - a.mean > meanLimitUs)
            return "mean lateness grew from " + std::to_string(a.mean) + " to " + std::to_string(b.mean) + " us";
        if (double(b.p99) > 2.0 * double(a.p99) + p99LimitUs)
            return "p99 lateness grew from " + std::to_string(a.p99) + " to " + std::to_string(b.p99) + " us";
        return {};
    }

  private:
    double window_;
    std::vector<std::vector<std::int64_t>> windows_;
    std::vector<std::int64_t> all_;
};

struct MemorySample
{
    double seconds;
    long kib;
};

// Least-squares slope of the samples from `from` seconds on, in KiB per minute; 0 with fewer than 3.
inline double slopeKiBPerMinute(const std::vector<MemorySample>& samples, double from)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const MemorySample& s : samples) {
        if (s.seconds < from) continue;
        const double x = s.seconds / 60.0, y = double(s.kib);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    if (n < 3 || d <= 0) return 0;
    return (n * sxy - sx * sy) / d;
}

// Steady growth after the warm-up: a slope over the limit and the end above the warm-up's level by more
// than `marginKiB`. Empty when flat.
inline std::string memoryGrowth(const std::vector<MemorySample>& samples, double warmUp, double limitKiBPerMinute,
                                long marginKiB)
{
    const MemorySample* first = nullptr;
    for (const MemorySample& s : samples)
        if (s.seconds >= warmUp) {
            first = &s;
            break;
        }
    if (!first || samples.empty()) return {};
    const double slope = slopeKiBPerMinute(samples, warmUp);
    const long rise = samples.back().kib - first->kib;
    if (slope > limitKiBPerMinute && rise > marginKiB)
        return "resident memory grows " + std::to_string(slope) + " KiB/min after the warm-up (" +
               std::to_string(rise) + " KiB)";
    return {};
}

// A log line with its digits made '#', so that a line that differs only by a number counts as the same.
inline std::string logShape(const std::string& line)
{
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        const char d = std::isdigit(static_cast<unsigned char>(c)) ? '#' : c;
        if (d == '#' && !out.empty() && out.back() == '#') continue;
        out += d;
    }
    return out;
}

// Log lines counted by shape and minute of the run.
class LogRepeats
{
  public:
    void add(double runSeconds, const std::string& line)
    {
        const std::string shape = logShape(line);
        const int minute = static_cast<int>(std::max(0.0, runSeconds) / 60.0);
        ++perMinute_[{shape, minute}];
        ++total_[shape];
    }
    // The most any shape was logged in one minute, and which.
    std::pair<std::string, int> worst() const
    {
        std::pair<std::string, int> w{"", 0};
        for (const auto& [key, n] : perMinute_)
            if (n > w.second) w = {key.first, n};
        return w;
    }
    const std::map<std::string, int>& totals() const { return total_; }

  private:
    std::map<std::pair<std::string, int>, int> perMinute_;
    std::map<std::string, int> total_;
};

} // namespace soak
