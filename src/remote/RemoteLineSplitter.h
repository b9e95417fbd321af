#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::remote {

// Cuts the bytes received from the remote app into lines: a line ends at a line feed, one carriage return before
// it is removed, a line may arrive over several reads and one read may hold several lines. A line longer than
// MaxLineLength bytes is not kept: it comes out as a dropped piece with its length (without its line end), and at most
// MaxLineLength + 1 bytes of it are ever held.
class RemoteLineSplitter
{
  public:
    static constexpr std::size_t MaxLineLength = 1024;

    struct Piece
    {
        std::string line;        // the line without its end (empty for a dropped line)
        std::size_t dropped = 0; // > 0: a line of this many bytes was dropped
    };

    // The lines that these bytes complete, in order.
    std::vector<Piece> Feed(std::string_view bytes);
    // The same, handed to take one by one, except empty lines: they are only counted in emptyLines (a run of
    // line feeds costs next to nothing). Stops after maxLines pieces; returns how many bytes it took.
    std::size_t Feed(std::string_view bytes, const std::function<void(Piece&&)>& take, std::size_t& emptyLines,
                     std::size_t maxLines = SIZE_MAX);
    // Forgets a line begun but not ended.
    void Reset();
    // Whether a line has begun and not ended (also one being dropped for its length).
    bool HoldsUnfinishedLine() const { return !partial_.empty() || discarding_; }

  private:
    std::string partial_;
    bool discarding_ = false;
    std::size_t discarded_ = 0;
    bool discardedCr_ = false; // the last byte counted was a carriage return
};

} // namespace zel::remote
