// Fuzzes what the remote link does with received bytes: cut into lines over reads of the sizes the input
// chooses, each line made fit for the log, read as a peer address and as a song player message's row number.
// Lines stay within their limit and hold no line end; log texts are printable and bounded.

#include "FuzzSupport.h"

#include "remote/RemoteAddress.h"
#include "remote/RemoteLineSplitter.h"
#include "remote/RemoteLogText.h"
#include "songsheet/Zel.h"

namespace {
constexpr const char* kName = "remote_fuzz";
using zel::remote::RemoteLineSplitter;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte gives the size of the reads (1..256 bytes).
    const std::size_t chunk = std::size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    RemoteLineSplitter splitter;
    std::vector<RemoteLineSplitter::Piece> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        auto got = splitter.Feed(bytes.substr(at, chunk));
        pieces.insert(pieces.end(), got.begin(), got.end());
    }
    std::size_t ends = 0;
    for (char c : bytes)
        ends += c == '\n';
    if (pieces.size() != ends)
        fuzz::failWith(kName, "lines and line feeds differ in number");
    std::string previous;
    for (const auto& p : pieces) {
        if (p.line.size() > RemoteLineSplitter::MaxLineLength)
            fuzz::failWith(kName, "a line beyond the limit was kept");
        if (p.line.find('\n') != std::string::npos)
            fuzz::failWith(kName, "a line holds a line feed");
        if (p.dropped > 0 && (!p.line.empty() || p.dropped <= RemoteLineSplitter::MaxLineLength))
            fuzz::failWith(kName, "a dropped line is not reported as such");
        const std::string shown = zel::remote::logText(p.line, 64);
        if (shown.size() > 64 * 4 + 3)
            fuzz::failWith(kName, "a log text beyond its bound");
        for (unsigned char c : shown)
            if (c < 32 || c > 126)
                fuzz::failWith(kName, "a log text with an unprintable byte");
        zel::remote::isLocalNetworkAddress(p.line);
        zel::remote::sameAddress(p.line, previous);
        Zel::RemoteRowNumber(p.line);
        previous = p.line;
    }
    zel::remote::logText(bytes);
    splitter.Reset();
    if (!splitter.Feed("x\n").empty() && splitter.Feed("\n").size() != 1)
        fuzz::failWith(kName, "a reset splitter cuts wrongly");
    return 0;
}
