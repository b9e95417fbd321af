#include "channel_view/SeqView.h"

#include "core/CSeqChannel.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"
#include "platform/Graphics.h"
#include "playback/Playback.h"

#include <array>
#include <optional>

namespace {

constexpr std::array<int32_t, 11> kColumnWidth = {18, 100, 26, 26, 26, 36, 18, 18, 18, 18, 18};
constexpr std::array<const char*, 11> kHeader = {"M",  "Instrument", "Pat", "Msb", "Lsb", "Ev",
                                                 "Mo", "Vo",         "Pa",  "Re",  "Ch"};

int32_t columnLeft(int32_t column)
{
    int32_t x = 0;
    for (int32_t c = 0; c < column; ++c)
        x += kColumnWidth[size_t(c)];
    return x;
}

// The first or second data value of a chased event; nullopt for none.
std::optional<int32_t> eventValue(int32_t id, bool second)
{
    if (id <= 0) return std::nullopt;
    int32_t v1 = 0, v2 = 0, v3 = 0;
    SmfGetEventDB(GlobalStuff::DefinedSeqId(), &id, &v1, &v2, &v3);
    if (id == -1) return std::nullopt;
    return second ? v2 : v1;
}

} // namespace

std::string SeqView::CellText(int32_t index)
{
    const int32_t row = index / 11 - 1, column = index % 11;
    if (row < 0) return kHeader[size_t(column)];
    if (row > 15) return "";
    const CSeqChannel& r = zel::deref(GlobalStuff::SeqChannel.at(size_t(row)).get());
    auto text = [](std::optional<int32_t> v) { return v ? std::to_string(*v) : std::string(); };
    switch (column) {
    case 0:
        return std::to_string(row + 1);
    case 1:
    case 2:
        return text(eventValue(r.PatchEventId, false));
    case 3:
        return text(eventValue(r.MsbEventId, true));
    case 4:
        return text(eventValue(r.LsbEventId, true));
    case 5:
        return r.Events > 0 ? std::to_string(r.Events) : std::string();
    case 6:
        return text(eventValue(r.ModEventId, true));
    case 7:
        return text(eventValue(r.VolEventId, true));
    case 8:
        return text(eventValue(r.PanEventId, true));
    case 9:
        return text(eventValue(r.ReverbEventId, true));
    case 10:
        return text(eventValue(r.ChorusEventId, true));
    default:
        return "";
    }
}

int32_t SeqView::ElementAt(int x, int y) const
{
    if (x < 0 || y < 0 || ChannelElementHeight <= 0) return -1;
    const int32_t row = y / ChannelElementHeight - 1;
    if (row > 15) return -1;
    for (int32_t column = 0; column < 11; ++column)
        if (x < columnLeft(column + 1)) return 11 * (row + 1) + column;
    return -1;
}

void SeqView::drawCell(plat::Graphics& g, int32_t index)
{
    const int32_t row = index / 11 - 1, column = index % 11;
    const int32_t x = columnLeft(column), y = (row + 1) * ChannelElementHeight;
    const int32_t w = kColumnWidth[size_t(column)];
    g.ForeColor(row < 0 ? plat::RGB(200, 200, 200) : plat::RGB(238, 238, 238));
    g.FillRect(x, y, w, ChannelElementHeight);
    g.ForeColor(plat::RGB(150, 150, 150));
    g.DrawRect(x, y, w, ChannelElementHeight);
    g.ForeColor(plat::RGB(0, 0, 0));
    g.TextSize(10);
    g.DrawString(CellText(index), x + 2, y + ChannelElementHeight - 5, w - 3, true);
}

void SeqView::DrawElement(int32_t index, bool header, bool lock)
{
    zel::guard("SeqView.DrawElement", [&] {
        if (index < 0 || index >= 17 * 11 || (index < 11 && !header)) return;
        std::optional<Guard> held;
        if (lock) held.emplace(*this);
        drawCell(Graphics(), index);
    });
}

void SeqView::DrawInstrument(int32_t channel, bool lock)
{
    zel::guard("SeqView.DrawInstrument", [&] {
        if (channel < 0 || channel > 15) return;
        std::optional<Guard> held;
        if (lock) held.emplace(*this);
        for (int32_t column = 1; column <= 4; ++column)
            drawCell(Graphics(), 11 * (channel + 1) + column);
    });
}

void SeqView::Event_Paint(plat::Graphics& g)
{
    if (painting_) {
        GlobalStuff::LogLine(1, "Dubbele Paint in Seqview");
        return;
    }
    painting_ = true;
    zel::ScopeExit done([this] { painting_ = false; });
    Guard lock(*this);
    CCanvasWithLock::Event_Paint(g);
    zel::guard("SeqView.Paint", [&] {
        if (!GlobalStuff::SeqChannel.at(0)) return; // before the start-up made the channel records
        // The grid shows the state at the playing bar, or at the start of the range when nothing plays.
        if (ContainingWindow == 1) {
            int32_t bar = GlobalStuff::playbar;
            if (bar < 1 && startBar) bar = startBar();
            GlobalStuff::SequencerSetBar(bar);
        } else {
            GlobalStuff::SequencerSetBar(GlobalStuff::playbar >= 1 ? GlobalStuff::playbar : 0);
        }
        for (int32_t index = 0; index < 17 * 11; ++index)
            drawCell(g, index);
    });
}
