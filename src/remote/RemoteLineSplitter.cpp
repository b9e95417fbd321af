#include "remote/RemoteLineSplitter.h"

namespace zel::remote {

std::vector<RemoteLineSplitter::Piece> RemoteLineSplitter::Feed(std::string_view bytes)
{
    std::vector<Piece> out;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view segment = bytes.substr(0, end);
        if (discarding_) {
            discarded_ += segment.size();
            if (!segment.empty())
                discardedCr_ = segment.back() == '\r';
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
        if (end == std::string_view::npos)
            break;
        bytes.remove_prefix(end + 1);
        if (discarding_) {
            out.push_back(Piece{{}, discarded_ - (discardedCr_ ? 1 : 0)});
            discarding_ = false;
            discarded_ = 0;
            discardedCr_ = false;
            continue;
        }
        std::string line = std::move(partial_);
        partial_.clear();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > MaxLineLength)
            out.push_back(Piece{{}, line.size()});
        else
            out.push_back(Piece{std::move(line), 0});
    }
    return out;
}

void RemoteLineSplitter::Reset()
{
    partial_.clear();
    discarding_ = false;
    discarded_ = 0;
    discardedCr_ = false;
}

} // namespace zel::remote
