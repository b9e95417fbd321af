/*
 * Cuts a byte stream into lines whose ends may fall in different calls. An unfinished line is kept
 * between calls, either as text or, once too long, only as a count of its bytes. Finished lines go
 * to the caller's function in order, while empty ones are just counted.
 */
#include "remote/RemoteLineSplitter.h"

#include <cstring>

namespace zel::remote {

std::vector<RemoteLineSplitter::Piece> RemoteLineSplitter::Feed(std::string_view bytes)
{
    std::vector<Piece> out;
    std::size_t empty = 0;
    // Empty lines keep their place among the others.
    Feed(
        bytes,
        [&](Piece&& piece) {
            // "a\n\n\nb\n" gives a, two empty pieces, then b: the empties counted since the last
            // piece go in first.
            out.insert(out.end(), empty, Piece{});
            empty = 0;
            out.push_back(std::move(piece));
        },
        empty);
    out.insert(out.end(), empty, Piece{});
    return out;
}

// Returns how many bytes were used; the caller must feed the rest again. Only pieces count towards
// maxLines, not empty lines.
std::size_t RemoteLineSplitter::Feed(std::string_view bytes, const std::function<void(Piece&&)>& take,
                                     std::size_t& emptyLines, std::size_t maxLines)
{
    const std::size_t total = bytes.size();
    std::size_t pieces = 0;
    while (!bytes.empty() && pieces < maxLines) {
        // Only at the start of a line is a line feed an empty line; otherwise it ends the line
        // held from before.
        if (partial_.empty() && !discarding_) {
            // A run of empty lines, each a line feed or a carriage return and a line feed.
            static const std::string lineFeeds(64, '\n');
            std::size_t at = 0;
            while (bytes.size() - at >= lineFeeds.size() &&
                   std::memcmp(bytes.data() + at, lineFeeds.data(), lineFeeds.size()) == 0) {
                at += lineFeeds.size();
                emptyLines += lineFeeds.size();
            }
            for (;;) {
                if (at < bytes.size() && bytes[at] == '\n') {
                    ++at;
                } else if (at + 1 < bytes.size() && bytes[at] == '\r' && bytes[at + 1] == '\n') {
                    at += 2;
                } else {
                    // A carriage return that ends the bytes is left for partial_; a line feed in
                    // the next call then makes it an empty line.
                    break;
                }
                ++emptyLines;
            }
            bytes.remove_prefix(at);
            if (bytes.empty()) break;
        }
        const std::size_t end = bytes.find('\n');
        const std::string_view segment = bytes.substr(0, end);
        if (discarding_) {
            discarded_ += segment.size();
            // An empty segment keeps the flag, as the carriage return may have ended the previous
            // call's bytes.
            if (!segment.empty()) discardedCr_ = segment.back() == '\r';
        } else {
            partial_.append(segment);
            // A carriage return may still follow the longest line allowed.
            if (partial_.size() > MaxLineLength + 1) {
                discarding_ = true;
                discarded_ = partial_.size();
                discardedCr_ = partial_.back() == '\r';
                partial_.clear();
                partial_.shrink_to_fit();
            }
        }
        if (end == std::string_view::npos) {
            bytes = {};
            break;
        }
        bytes.remove_prefix(end + 1);
        if (discarding_) {
            ++pieces;
            // The reported length leaves out the line end's carriage return.
            take(Piece{{}, discarded_ - (discardedCr_ ? 1 : 0)});
            discarding_ = false;
            discarded_ = 0;
            discardedCr_ = false;
            continue;
        }
        std::string line = std::move(partial_);
        partial_.clear();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) {
            ++emptyLines;
            continue;
        }
        ++pieces;
        // Reached by a line of MaxLineLength + 1 bytes with no carriage return at its end.
        if (line.size() > MaxLineLength)
            take(Piece{{}, line.size()});
        else
            take(Piece{std::move(line), 0});
    }
    return total - bytes.size();
}

// Without this, the start of one connection's unfinished line would be joined to the next
// connection's first line.
void RemoteLineSplitter::Reset()
{
    partial_.clear();
    discarding_ = false;
    discarded_ = 0;
    discardedCr_ = false;
}

} // namespace zel::remote
