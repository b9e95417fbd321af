// The song sheet of an imported MIDI or karaoke file: bar and beat marks into the karaoke items, then the
// chord and lyric lines into txtSong.

#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "songsheet/SheetImport.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The karaoke items in use, in order (a slot never filled stays null and ends a run that reaches it).
std::vector<CKaraokeText*> itemsOf(Karaoke& k)
{
    std::vector<CKaraokeText*> items;
    const int32_t count = std::clamp(k.TextCount, 0, Karaoke::TextSlots);
    items.reserve(std::size_t(count));
    for (int32_t i = 0; i < count; ++i)
        items.push_back(k.KaraokeText[std::size_t(i)].get());
    return items;
}

} // namespace

void Zel::BarsAndBeats()
{
    zel::guard("zel.BarsAndBeats", [this] {
        const int32_t seq = GlobalStuff::CurrentSeqId;
        int32_t numerator = 0, denominator = 0, division = 0;
        SmfGetTimesig(seq, &numerator, &denominator, &division);
        std::array<char, 512> buffer{};
        zel::sheet::annotateBarsAndBeats(itemsOf(Karaoke), numerator, division, [seq, &buffer](int32_t ticks) {
            buffer.fill(0);
            SmfGetTimeA(seq, ticks, buffer.data());
            buffer.back() = '\0';
            return std::string(buffer.data());
        });
    });
}

void Zel::Extract()
{
    std::string sheet;
    txtSong.Text("");
    const bool ok = zel::guard("Zel.Extract", [this, &sheet] { zel::sheet::extractSheet(itemsOf(Karaoke), sheet); });
    // On an error the lines finished before it stay.
    if (ok || !sheet.empty()) txtSong.Text(sheet);
}
