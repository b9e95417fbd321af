/*
 * Turns the controller and program events of a style's first bar into short MIDI messages, reading
 * the events in tick order and rerouting each from its track to the channel the control table
 * names.
 */
#include "engine/style/ControlData.h"

namespace tq::style {

std::vector<ShortMessage> controlMessages(const Style& style, const SequenceData& events)
{
    std::vector<ShortMessage> out;
    const Ticks bar = events.timeMap().meterAt(0).barTicks;
    for (const Event& e : events.events()) {
        if (e.tick >= bar) break;
        if (!isChannelStatus(e.status)) continue;
        const int kind = tq::kindOf(e.status);
        if (kind != status::Controller && kind != status::Program) continue;
        const int track = tq::channelOf(e.status);
        const std::int32_t dest = style.control[static_cast<std::size_t>(track)].destChan;
        // A destination of 3 sends track 9's event on channel 3, while -1 or -2 leaves it on
        // channel 9.
        const int channel = dest >= 0 && dest <= 15 ? dest : track;
        ShortMessage m;
        m.bytes[0] = static_cast<std::uint8_t>(kind | channel);
        m.bytes[1] = static_cast<std::uint8_t>(e.d1 & 0x7F);
        m.bytes[2] = static_cast<std::uint8_t>(e.d2 & 0x7F);
        // A program change has one data byte, so its third byte does not count.
        m.length = kind == status::Program ? 2 : 3;
        out.push_back(m);
    }
    return out;
}

} // namespace tq::style
