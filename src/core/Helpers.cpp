/*
 * Shared routines for path and file-name text, engine event values, single bits, centred text and
 * bevelled cells. Most text and bit routines run their body through helper, so an exception comes
 * back as an ordinary empty string, false or 0, which callers can't tell from a real answer. They
 * build on one another: IsCorrectFolder on PathWithSeparator, GetEventValue1 on MultiVoiceName,
 * SetBit on GetBit. The only state kept here is DrawRect's cache of cell pictures.
 */
#include "core/Errors.h"
#include "core/GlobalStuff.h"

#include "engine/tqseq.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <tuple>

namespace {

std::string trim(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    // A blank string must leave here: substr would throw on npos.
    if (first == std::string::npos) return "";
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string lower(std::string s)
{
    // Through unsigned char because tolower is undefined for negative values, which bytes above
    // 127 are where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Runs f for a helper: an error is reported under the place and the helper's empty result is returned.
template <class T, class F> T helper(const char* place, F&& f)
{
    T result{};
    // guard rethrows plat::ThreadKilled, so that one exception still leaves the helper.
    if (!zel::guard(place, [&] { result = f(); })) return T{};
    return result;
}

} // namespace

namespace GlobalStuff {

std::string PathSeparator()
{
    return "/";
}

std::string PathWithSeparator(const std::string& path)
{
    return helper<std::string>("Global.PathWithSeparator", [&] {
        std::string p = trim(path);
        // A blank path stays empty; adding the separator would turn it into the root folder "/".
        if (p.empty()) return p;
        if (p.back() != '/') p += PathSeparator();
        return p;
    });
}

std::string FolderPath(const std::string& path)
{
    return helper<std::string>("Global.FolderPath", [&] {
        const auto pos = path.rfind('/');
        // The slash is kept: "/a/b.mid" gives "/a/", and a name without a slash gives "".
        return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
    });
}

std::string CleanFileName(const std::string& path)
{
    return helper<std::string>("Global.CleanFileName", [&] {
        std::string name = path;
        // Each pass cuts what the one before left, so the text after the last separator of any
        // kind remains. A path that ends in a separator gives "".
        for (char sep : {':', '\\', '/'}) {
            const auto pos = name.rfind(sep);
            if (pos != std::string::npos) name = name.substr(pos + 1);
        }
        return name;
    });
}

std::string StripFileType(const std::string& name)
{
    // Only the last dot counts: "song.abc.mid" gives "song.abc". Pass a bare name, since a dot in
    // a folder name counts too.
    const auto pos = name.rfind('.');
    return pos == std::string::npos ? name : name.substr(0, pos);
}

std::string FileExtension(const std::string& name)
{
    return helper<std::string>("Global.FileExtension", [&] {
        if (name.size() < 5) return std::string();
        // Looking at five characters finds extensions of up to four: "song.mid" has the tail
        // "g.mid" and gives "mid".
        const std::string tail = name.substr(name.size() - 5);
        const auto dot = tail.find('.');
        if (dot == std::string::npos) return std::string();
        return lower(tail.substr(dot + 1));
    });
}

std::string FileNameCorrectedExtension(const std::string& name, const std::string& ext)
{
    return helper<std::string>("Global.FileNameCorrectedExtension", [&] {
        std::string n = trim(name);
        // Two three-letter extensions ("song.abc.def"): the last one is replaced by ext, so the file gets
        // the extension of its type ("song.abc.mid"; "song.mid.mid" stays as it is).
        if (n.size() > 8 && n[n.size() - 4] == '.' && n[n.size() - 8] == '.') return n.substr(0, n.size() - 4) + ext;
        // Must come before the next test, where size() - 4 would wrap around for a short name. ext
        // brings its own dot.
        if (n.size() <= 3) return n + ext;
        if (n[n.size() - 4] != '.') return n + ext;
        return n;
    });
}

bool FileExists(const FileRef& item)
{
    return helper<bool>("Global.FileExists", [&] { return item.has_value() && item->Exists(); });
}

bool IsCorrectFolder(const std::string& rootPath, const FileRef& folder)
{
    return helper<bool>("Global.IsCorrectFolder", [&] {
        // Thrown inside helper on purpose: a missing folder is reported and the answer is false.
        if (!folder) throw zel::NilObjectException("folder");
        std::string p = PathWithSeparator(folder->AbsolutePath());
        if (p.find(rootPath) == std::string::npos) return false;
        p = trim(p);
        if (p.size() <= 1) return false;
        // Without its last slash, a direct child of the root has none left in rest. With root
        // "/data/", "/data/songs" leaves "songs" and passes, while "/data/songs/old" leaves
        // "songs/old" and fails. rootPath must end in a slash, or rest would begin with one.
        p.pop_back();
        if (p.size() >= 5 && lower(p.substr(p.size() - 4)) == ".app") return false;
        const std::string rest = rootPath.size() < p.size() ? p.substr(rootPath.size()) : std::string();
        return rest.find('/') == std::string::npos;
    });
}

std::string PlusMinString(int32_t n)
{
    return helper<std::string>("Global.PlusMinString", [&] {
        std::string text = std::to_string(n);
        // Zero counts as positive: 0 gives "+0", 5 gives "+5", and -5 keeps its own sign.
        if (n >= 0) text.insert(text.begin(), '+');
        return text;
    });
}

std::string DoubleAmpersand(const std::string& text)
{
    return helper<std::string>("Global.DoubleAmpersand", [&] {
        std::string out;
        for (char c : text) {
            out += c;
            // "R&B" becomes "R&&B". Apply it once only, as a second pass would double the pairs
            // again.
            if (c == '&') out += '&';
        }
        return out;
    });
}

plat::EncodedString GetEventValue1(int32_t seqId, int32_t& eventId)
{
    return helper<plat::EncodedString>("Global.GetEventValue1", [&] {
        char buffer[1024] = {};
        // Read before the calls that take eventId by address, so the status belongs to the id the
        // caller passed in.
        const int32_t status = SmfGetEventStatus(seqId, eventId);
        SmfGetEventValue1(seqId, &eventId, buffer);
        buffer[sizeof buffer - 1] = 0;
        if (status == -3 || status == -10) return plat::DefineEncoding(buffer, plat::Encoding::Unknown);
        // Here the text in buffer is dropped, and the name is looked up from the first value
        // SmfGetEventDB fills in.
        if (status == -5) {
            int32_t a = 0, b = 0, c = 0;
            SmfGetEventDB(seqId, &eventId, &a, &b, &c);
            if (eventId == -1) LogLine(1, "Invalid eventId in GlobalStuff.GetEventValue1");
            return plat::DefineEncoding(MultiVoiceName(a), plat::Encoding::UTF8);
        }
        return Encode(buffer);
    });
}

std::string CleanValue1(const std::string& text, int32_t status)
{
    return helper<std::string>("Global.CleanValue1", [&] {
        // The two ranges adjoin, covering 176 to 207. Only there is the text cut at its first
        // dash: "7-abc" gives "7". For other statuses a dash is left alone.
        if ((status >= 176 && status <= 191) || (status >= 192 && status <= 207)) {
            const auto dash = text.find('-');
            if (dash != std::string::npos) return text.substr(0, dash);
        }
        return text;
    });
}

int32_t GetBit(uint8_t value, int32_t bit)
{
    return helper<int32_t>("Global.GetBit", [&] {
        if (bit < 0 || bit > 7) return 0;
        // Bits count from the left: bit 0 weighs 128 and bit 7 weighs 1. For value 5 and bit 5,
        // the shift gives 160, the mask keeps 160, and the last shift gives 1.
        return int32_t(((unsigned(value) << bit) & 255u) >> 7);
    });
}

uint8_t SetBit(uint8_t value, int32_t bit, int32_t state)
{
    return helper<uint8_t>("Global.SetBit", [&] {
        if (bit < 0 || bit > 7) return value;
        // Adding or subtracting the weight is right only when the bit really changes; otherwise it
        // would carry into its neighbours. state must be 0 or 1. Setting bit 6 of 5 adds 2 and
        // gives 7.
        if (state == GetBit(value, bit)) return value;
        const int weight = 1 << (7 - bit);
        return uint8_t(state == 1 ? value + weight : value - weight);
    });
}

void DrawStringCentered(const std::string& text, plat::Graphics& g, int32_t x, int32_t y, int32_t width)
{
    int offset = int((width - g.StringWidth(text)) / 2);
    // Text wider than the space starts at x instead of to the left of it.
    if (offset < 0) offset = 0;
    g.DrawString(text, x + offset, y, width, true);
}

namespace {

// A raised cell: its fill, then two lines of shade on each edge.
void drawBevel(plat::Graphics& g, int32_t x, int32_t y, int32_t w, int32_t h, plat::Color colour)
{
    g.ForeColor(colour);
    g.FillRect(x, y, w, h);
    struct Line
    {
        uint32_t rgb;
        int x1, y1, x2, y2;
    };
    // Order matters at the corners: where lines cross, the later one shows.
    const Line lines[] = {
        {0x999999, x + 1, y, x + 1, y + h - 1},
        {0x999999, x, y + 1, x + w - 1, y + 1},
        {0xBBBBBB, x, y + h - 2, x + w - 1, y + h - 2},
        {0xBBBBBB, x + w - 2, y, x + w - 2, y + h - 1},
        {0xDDDDDD, x, y, x, y + h - 1},
        {0xDDDDDD, x, y, x + w - 1, y},
        {0xFFFFFF, x, y + h - 1, x + w - 1, y + h - 1},
        {0xFFFFFF, x + w - 1, y, x + w - 1, y + h - 1},
    };
    for (const Line& l : lines) {
        g.ForeColor(plat::Color::fromRgb(l.rgb));
        g.DrawLine(l.x1, l.y1, l.x2, l.y2);
    }
}

} // namespace

void DrawRect(plat::Graphics& g, int32_t x, int32_t y, int32_t w, int32_t h, plat::Color colour)
{
    zel::guard("DrawRect", [&] {
        // A grid draws the same cells at every paint: a cell's size and colour is drawn once, as a picture
        // (nine drawing operations become one). Large rectangles are drawn as they are.
        constexpr int64_t kKeptArea = 128 * 64;
        constexpr std::size_t kKeptCells = 64;
        // Widened before multiplying so that large sizes can't overflow. 128 by 64 is still kept,
        // 129 by 64 is drawn directly, and so are empty or negative sizes, for which no picture is
        // made.
        if (w > 0 && h > 0 && int64_t(w) * h <= kKeptArea) {
            // One cache per thread, so it needs no lock.
            thread_local std::map<std::tuple<int32_t, int32_t, uint32_t>, std::shared_ptr<plat::Picture>> kept;
            const auto key = std::make_tuple(w, h, colour.rgb());
            auto found = kept.find(key);
            if (found == kept.end()) {
                // The whole cache is emptied when a 65th kind of cell arrives, which bounds its
                // memory without tracking use.
                if (kept.size() >= kKeptCells) kept.clear();
                auto cell = std::make_shared<plat::Picture>(w, h);
                // Drawn at the origin, since position is not part of the key and the picture is
                // placed at x, y afterwards.
                drawBevel(cell->Graphics(), 0, 0, w, h, colour);
                found = kept.emplace(key, std::move(cell)).first;
            }
            g.DrawPicture(found->second, x, y);
        } else {
            drawBevel(g, x, y, w, h, colour);
        }
        // Both branches leave the drawing colour white for whatever is drawn next.
        g.ForeColor(plat::Color(255, 255, 255));
    });
}

// Hooks of an audio plug-in host; there is none on this platform.
void VstAsioStart() {}
void VstAsioEnd() {}
void VstAsioMenuCaption() {}

std::string MultiVoiceName(int32_t index)
{
    std::string name;
    zel::guard("Global.MultivoiceName", [&] {
        // Tested before the range check, which would otherwise give -1 an empty name.
        if (index == -1) {
            name = "none";
            return;
        }
        if (index < 0 || index >= 500) // the engine holds voices 0 to 499
            return;
        char buffer[80] = {};
        GetVoiceName(index, buffer);
        buffer[sizeof buffer - 1] = 0;
        name = buffer;
    });
    return name;
}

} // namespace GlobalStuff
