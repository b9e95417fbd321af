/*
 * Draws a grid with a heading row and sixteen channel rows of eleven cells, for the sequencer
 * window or the style editor, and describes the cell under the mouse. CreateElements must run
 * first: it fills the flat array elements_, where a cell's position is 11 * (row + 1) + column.
 * Event_Paint takes the lock once, refreshes the captions row by row and draws with locking turned
 * off, while GetElement and GetInfo can take it themselves. Knob and program values come from the
 * shared channel records, which count only while they were chased from the sequence on show.
 */
#include "channel_view/SeqView.h"

#include "core/CSeqChannel.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/ScopeGuard.h"
#include "engine/tqseq.h"
#include "instruments/Instruments.h"
#include "platform/Graphics.h"
#include "platform/Picture.h"
#include "platform/Thread.h"
#include "playback/Playback.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Column widths in multiples of the row height, in the same order as the captions below. They add
// up to 24 units, so with rows 18 high the grid is 432 wide.
constexpr std::array<int32_t, 11> kSeqViewColumnUnits = {1, 9, 2, 2, 2, 3, 1, 1, 1, 1, 1};
constexpr std::array<const char*, 11> kSeqViewCaptions = {"m", "instrument", "pat", "msb", "lsb", "events",
                                                          "m", "v",          "p",   "r",   "c"};
// Degrees to radians as the grid has always turned its knobs (3.14 / 180).
constexpr double kSeqViewDegree = 3.14 / 180;

// Gives null when the resource is missing, so a caller that draws the result must allow for that.
std::shared_ptr<plat::Picture> seqViewPicture(const char* file)
{
    auto p = plat::Picture::Resource(file);
    if (p) p->Transparent(true);
    return p;
}

// The General MIDI name of a program, as the editions without instrument files show it.
std::string patchCaption(int32_t patch)
{
    char buffer[512] = {};
    GetPatchName(patch, buffer);
    const std::string name = buffer;
    // Keeps what follows the first dash, so "1-Piano" becomes "Piano"; a name without a dash is
    // kept whole.
    const auto dash = name.find('-');
    return dash != std::string::npos ? name.substr(dash + 1) : name;
}

// A song channel's instrument caption for its program (-1: none) and bank.
std::string songChannelCaption(int32_t row, int32_t msb, int32_t lsb, int32_t patch)
{
    // Product codes other than 3 and 4 look up the instrument's own name. Those two use the
    // General MIDI name instead, except for the case in the next test.
    if (GlobalStuff::ProductCode != 3 && GlobalStuff::ProductCode != 4)
        return GlobalStuff::ChannelInstrumentName(row, msb, lsb, patch);
    // The drum row 9 and bank 127 still need the instrument lookup, because a melodic General MIDI
    // name would be wrong for drums. Without a program, patch -1, even these rows fall through to
    // patchCaption.
    if ((row == 9 || msb == 127) && patch >= 0) return GlobalStuff::ChannelInstrumentName(row, msb, lsb, patch);
    return patchCaption(patch);
}

// The at call checks the index, so a heading cell's channel of -1 raises an error here and does
// not read outside the list.
CSeqChannel& seqViewChannel(int32_t channel)
{
    return zel::deref(GlobalStuff::SeqChannel.at(size_t(channel)).get());
}

// A knob's event id, recorded value and default, by element type 8..12.
struct SeqViewKnob
{
    int32_t eventId;
    int32_t recorded;
    int32_t fallback;
    const char* valueText;
    const char* noValueText;
    const char* logText;
};

// Picks the fields for one knob column. Type 12 is served by the default branch, as any unexpected
// type would be, so callers must make sure the type is 8 to 12 first.
SeqViewKnob seqViewKnob(int32_t type, const CSeqChannel& r)
{
    switch (type) {
    case 8:
        return {r.ModEventId,
                r.ModRecordingValue,
                GlobalStuff::ctrlDefault1,
                " modulation=",
                " modulation (no value), drag up and down to change value",
                "Invalid eventId in SeqView.GetInfo Mod"};
    case 9:
        return {r.VolEventId,
                r.VolRecordingValue,
                GlobalStuff::ctrlDefault7,
                " volume=",
                " volume (no value), drag up and down to change value",
                "Invalid eventId in SeqView.GetInfo Vol"};
    case 10:
        return {r.PanEventId,
                r.PanRecordingValue,
                GlobalStuff::ctrlDefault10,
                " pan=",
                " pan (no value), drag up and down to change value",
                "Invalid eventId in SeqView.GetInfo Pan"};
    case 11:
        return {r.ReverbEventId,
                r.ReverbRecordingValue,
                GlobalStuff::ctrlDefault91,
                " reverb=",
                " reverb (no value), drag up and down to change value",
                "Invalid eventId in SeqView.GetInfo Reverb"};
    default:
        return {r.ChorusEventId,
                r.ChorusRecordingValue,
                GlobalStuff::ctrlDefault93,
                " chorus=",
                " chorus (no value), drag up and down to change value",
                "Invalid eventId in SeqView.GetInfo Chorus"};
    }
}

} // namespace

// The grid loops call this between cells or rows so that other cooperative threads get a turn.
// Outside such a thread it does nothing. Because control can leave here, a second paint may arrive
// in the middle of the first; see bPainting in Event_Paint.
void SeqView::YieldToThreads()
{
    if (plat::isInCooperativeThread()) plat::Thread::YieldToNext();
}

// Throws for a position outside the array, but can return null for a slot CreateElements has not
// filled yet, so callers test the result.
std::shared_ptr<CSeqElement> SeqView::Element(int32_t position) const
{
    if (position < 0 || position >= kElements) throw zel::OutOfBoundsException();
    return elements_[size_t(position)];
}

// The style editor can show only the channels 8 to 15. Both the window and the callback are
// checked, so an unset callback means the full view.
bool SeqView::simpleView() const
{
    return ContainingWindow == zel::WindowCode::StyleEditor && styleSimple && styleSimple();
}

// Styles share the engine's sequence numbers with songs, shifted by 100: style 3 is sequence 103.
int32_t SeqView::knobSequence() const
{
    return ContainingWindow == zel::WindowCode::StyleEditor ? GlobalStuff::CurrentStyleId + 100
                                                            : GlobalStuff::CurrentSeqId;
}

void SeqView::CreateElements(bool lock)
{
    zel::guard("CreateElements", [&] {
        // The guard exists only when asked for and lasts to the end of the lambda. Callers that
        // already hold the lock pass false.
        std::optional<Guard> held;
        if (lock) held.emplace(*this);
        const int32_t h = ChannelElementHeight;
        const auto knob = seqViewPicture("knob.bmp");
        // What a song's cells show besides: read ahead, not at the first paint of a song.
        for (const char* picture : {"knobActive.bmp", "muteYes.bmp"})
            plat::Picture::preloadResource(picture);
        // And the glyphs of the cells' texts, plain and bold, once the window is up.
        PrepareText(plat::Graphics::PrintableAscii(), {false, true});
        // And the captions a song's cells show most: programs and banks, and the instruments of bank 0.
        if (ContainingWindow != zel::WindowCode::StyleEditor) PrepareCaptions(PreparedCaptions, {true});
        // Row -1 is the heading row. It fills the positions 0 to 10, channel 0 starts at 11 and
        // channel 15 at 176.
        for (int32_t r = -1; r <= 15; ++r) {
            const int32_t p = 11 * (r + 1);
            for (int32_t k = 0; k <= 10; ++k) {
                auto e = std::make_shared<CSeqElement>();
                elements_[size_t(p + k)] = e;
                if (r < 0) {
                    e->type = 1;
                    // The heading over the first column appears only in the sequencer window,
                    // where that column shows muting; in the style editor it shows the selected
                    // track.
                    if (k > 0 || ContainingWindow == zel::WindowCode::Sequencer)
                        e->caption = kSeqViewCaptions[size_t(k)];
                } else {
                    // The type encodes the column, 2 to 12, and headings are type 1. Drawing and
                    // help texts go by these numbers: 2 is mute or selection, 3 to 7 are text
                    // cells and 8 to 12 are knobs.
                    e->type = k + 2;
                    if (k >= 6) e->picture = knob;
                }
                e->channel = r;
                // Channel 0 starts at 25 and the heading row one row above it. With rows 18 high
                // the headings are at 7 and channel 15 at 295.
                e->top = r * h + 25;
                e->height = h;
                e->width = kSeqViewColumnUnits[size_t(k)] * h;
                // Each cell starts where its left neighbour ends, so the columns must be made from
                // left to right. With rows 18 high, column 1 starts at 5 + 18 = 23 and column 2 at
                // 23 + 162 = 185.
                e->left = k == 0 ? 5 : elements_[size_t(p + k - 1)]->left + elements_[size_t(p + k - 1)]->width;
            }
            YieldToThreads();
        }
        // The last cell is the bottom right one, so its far corner gives the size of the whole
        // view.
        const CSeqElement& last = *elements_[kCells - 1];
        Width(last.left + last.width);
        Height(last.top + last.height);
    });
}

std::shared_ptr<CSeqElement> SeqView::GetElement(int32_t x, int32_t y, bool lock)
{
    std::shared_ptr<CSeqElement> found;
    zel::guard("SeqView.GetElement", [&] {
        std::optional<Guard> held;
        if (lock) held.emplace(*this);
        const bool simple = simpleView();
        // In the simple view the rows 8 to 15 are drawn eight rows higher than their stored place,
        // so y is moved down by 144, eight rows of 18, before it is compared.
        if (simple) y += 144;
        for (int32_t i = 0; i < kElements && elements_[size_t(i)]; ++i) {
            const auto& e = elements_[size_t(i)];
            // The left and top edges belong to a cell and the right and bottom edges do not, so a
            // point on a shared border matches one cell only. In the simple view the hidden
            // channels are passed over, and so are the headings, whose channel is -1.
            if (e->left <= x && x < e->left + e->width && e->top <= y && y < e->top + e->height &&
                !(simple && e->channel < 8)) {
                // Records the position in the cell itself, so that whoever gets the cell can name
                // it by position to DrawElement or GetInfo.
                e->index = i;
                found = e;
                return;
            }
            YieldToThreads();
        }
    });
    return found;
}

std::vector<std::string> SeqView::PreparedCaptions()
{
    std::vector<std::string> captions;
    for (int32_t n = -1; n <= 127; ++n) // -1: a bank not selected
        captions.push_back(std::to_string(n));
    // Two rows are enough: 0 stands for the ordinary channels, and 9 is the one row that
    // songChannelCaption treats differently.
    for (const int32_t row : {0, 9})
        for (int32_t n = 0; n <= 127; ++n) {
            std::string name = songChannelCaption(row, 0, 0, n);
            // Many programs can share one name, so each caption is kept once.
            if (std::find(captions.begin(), captions.end(), name) == captions.end())
                captions.push_back(std::move(name));
        }
    return captions;
}

void SeqView::KnobDot(int32_t value, int32_t left, int32_t top, int32_t width, int32_t height, double& x, double& y)
{
    // The knob turns through 300 degrees. With y growing downward, value 0 points to the lower
    // left at 120 degrees, 64 nearly straight up at about 271, and 127 to the lower right at 420,
    // the same as 60.
    const double degrees = double(value * 300) / 127 + 120;
    const double r = degrees * kSeqViewDegree;
    // The dot lies on a circle of 5 pixels around the middle of the cell.
    x = left + width / 2.0 + 5 * std::cos(r);
    y = top + height / 2.0 + 5 * std::sin(r);
}

// Paints one cell in layers: background, caption, picture, then the knob's dot or the mute
// picture. A negative position is ignored, and one past the array raises an error in Element.
void SeqView::DrawElement(int32_t position, bool full, bool lock)
{
    zel::guard("SeqView.DrawElement", [&] {
        if (position < 0) return;
        const auto e = Element(position);
        const int32_t sequence = knobSequence();
        const bool simple = simpleView();
        // Headings have channel -1 but are still wanted in the simple view, hence the extra test
        // on the type.
        if (!e || (simple && e->channel < 8 && e->type != 1)) return;
        std::optional<Guard> held;
        if (lock) held.emplace(*this);
        plat::Graphics& g = Graphics();
        const int32_t left = e->left, width = e->width, height = e->height;
        // Moves the rows 8 to 15 up into the place of the hidden ones; headings keep their place.
        const int32_t top = simple && e->type != 1 ? e->top - 8 * height : e->top;
        // The text cells get a white ground first, which also wipes the old caption. Bold has to
        // be set either way, because the graphics object keeps it from the cell before.
        if (e->type >= 3 && e->type <= 7) {
            GlobalStuff::DrawRect(g, left, top, width, height, plat::Color(0xFF, 0xFF, 0xFF));
            g.Bold(true);
        } else {
            g.Bold(false);
        }
        g.ForeColor(plat::Color(0, 0, 0));
        // Heading texts are drawn only on a full paint; a partial redraw leaves them alone.
        if (e->type != 1 || full)
            GlobalStuff::DrawStringCentered(e->caption, g, left, top + ChannelElementHeight - 5, width);
        if (e->picture) g.DrawPicture(e->picture, left, top);
        if (e->type >= 8) {
            SeqViewKnob knob = seqViewKnob(e->type, seqViewChannel(e->channel));
            // The channel records are shared and may belong to another song or style. An event id
            // from there would name a wrong event in this sequence, so it is dropped and the
            // default is shown.
            if (zel::chase::sequence() != sequence) knob.eventId = 0; // chased from another sequence
            int32_t value = -1;
            // While recording, the value turned during the recording counts and not the stored
            // event; -1 means the knob has not been touched yet.
            if (GlobalStuff::SequencerRecording) {
                if (knob.recorded > -1) {
                    value = knob.recorded;
                    g.DrawPicture(seqViewPicture("knobActive.bmp"), left, top);
                } else {
                    value = knob.fallback;
                }
            } else if (knob.eventId > 0) {
                int32_t v1 = 0, v2 = 0, v3 = 0;
                SmfGetEventDB(sequence, &knob.eventId, &v1, &v2, &v3);
                // The id is passed by address, and the engine sets it to -1 when it does not know
                // the event, so it is tested after the call.
                if (knob.eventId == -1) GlobalStuff::LogLine(1, "Invalid eventId in SeqView.DrawElement");
                value = v2;
                g.DrawPicture(seqViewPicture("knobActive.bmp"), left, top);
            } else {
                value = knob.fallback;
            }
            // A default of -1 means there is nothing to show, and the knob stays without a dot.
            if (value > -1) {
                // The dot is white when the channel has an event or a value recorded now, and grey
                // blue otherwise.
                const bool active = knob.eventId > 0 || (GlobalStuff::SequencerRecording && knob.recorded > -1);
                g.ForeColor(active ? plat::Color(0xFF, 0xFF, 0xFF) : plat::Color(0xAA, 0xBB, 0xCC));
                double x = 0, y = 0;
                KnobDot(value, left, top, width, height, x, y);
                g.FillRect(int(x), int(y), 2, 2);
            }
        }
        if (e->type == 2) {
            bool muted;
            // In the style editor this column marks the selected track: that one gets the picture
            // for not muted and the others the muted one. Without the callback no track counts as
            // selected.
            if (ContainingWindow == zel::WindowCode::StyleEditor)
                muted = !(styleTrackNr && e->channel == styleTrackNr());
            else
                muted = GetChannelMute(e->channel) == 1;
            g.DrawPicture(seqViewPicture(muted ? "muteYes.bmp" : "muteNo.bmp"), left, top);
        }
    });
}

// Redraws one column. It takes no lock of its own and tells DrawElement to take none.
void SeqView::DrawType(int32_t type)
{
    zel::guard("SeqView.DrawType", [&] {
        for (int32_t i = 0; i < kElements && elements_[size_t(i)]; ++i) {
            if (elements_[size_t(i)]->type == type) DrawElement(i, false, false);
            YieldToThreads();
        }
    });
}

// Refreshes and draws the instrument, program, msb and lsb cells of one channel. The captions are
// written back into the cells, so a later DrawElement of the same cell shows the same text.
void SeqView::DrawInstrument(int32_t row, bool lock)
{
    zel::guard("SeqView.DrawInstrument", [&] {
        const int32_t sequence = knobSequence();
        const int32_t base = 11 * (row + 1);
        std::optional<Guard> held;
        if (lock) held.emplace(*this);
        auto cell = [&](int32_t k) { return Element(base + k); };
        // Cleared first, so that a channel without a program shows empty number cells and not
        // those of the previous bar.
        for (int32_t k = 1; k <= 4; ++k)
            if (auto e = cell(k)) e->caption.clear();
        // An id of 0 stands for no program, and is also used when the records were chased from
        // another sequence.
        int32_t id = zel::chase::sequence() == sequence ? seqViewChannel(row).PatchEventId : 0;
        // A patch of -1 tells the caption code that no program was found; it changes to 0 only
        // when there is an event to read.
        int32_t patch = -1, msb = 0, lsb = 0;
        if (id > 0) {
            patch = 0;
            SmfGetPatchMsbLsb(sequence, id, &patch, &msb, &lsb);
            if (auto e = cell(2)) e->caption = std::to_string(patch);
            if (auto e = cell(3)) e->caption = std::to_string(msb);
            if (auto e = cell(4)) e->caption = std::to_string(lsb);
        }
        if (auto e = cell(1)) {
            const bool songChannel = ContainingWindow != zel::WindowCode::StyleEditor;
            if (songChannel) {
                e->caption = songChannelCaption(row, msb, lsb, patch);
            } else if (GlobalStuff::ProductCode == 3 || GlobalStuff::ProductCode == 4) {
                e->caption = patchCaption(patch);
            } else {
                e->caption = GlobalStuff::InstrumentName(msb, lsb, patch);
                if (ContainingWindow == zel::WindowCode::StyleEditor) {
                    int32_t midiOut = 0, compatibility = 0, gmMsb = 0, gmLsb = 0, syncMaster = 0, masterIn = 0;
                    GetPrefMidiDevices(&midiOut, &compatibility, &gmMsb, &gmLsb, &syncMaster, &masterIn);
                    // The simple view's channels map to tracks by a table; a negative answer means
                    // that the row number itself is the track.
                    const int32_t track = GlobalStuff::SimpleChanToTrack(0, row);
                    if (!styleTrack) throw zel::NilObjectException("NilObject");
                    const StyleTrack t = styleTrack(track > -1 ? track : row);
                    // The order of these three tests matters, as a later one overrules an earlier
                    // one: "<undefined>" gives way to "Drums", and a track without a destination
                    // channel ends up with all four captions empty.
                    if (patch == -1) e->caption = "<undefined>";
                    if (compatibility == 0 && (t.drumTrack || t.destChan == 9)) e->caption = "Drums";
                    if (t.destChan < 0)
                        for (int32_t k = 1; k <= 4; ++k)
                            zel::deref(cell(k).get()).caption.clear();
                    // Stored in all eleven cells of the row, because GetInfo looks only at the
                    // cell under the mouse when it decides whether the track still has to be
                    // initialized.
                    for (int32_t k = 0; k <= 10; ++k) {
                        zel::deref(cell(k).get()).destchan = t.destChan;
                        YieldToThreads();
                    }
                }
            }
        }
        for (int32_t k = 1; k <= 4; ++k)
            if (cell(k)) DrawElement(base + k, false, false);
    });
}

void SeqView::Event_Paint(plat::Graphics& g)
{
    // The loops below yield to other threads, so a second paint can start before this one ends. It
    // is logged and dropped.
    if (bPainting) {
        GlobalStuff::LogLine(1, "Dubbele Paint in Seqview");
        return;
    }
    bPainting = true;
    // Clears the flag on every way out, including the early return below and an exception;
    // otherwise no later paint would draw anything.
    zel::ScopeExit done([this] { bPainting = false; });
    // Held for the whole paint, which is why the drawing calls below pass false for their own
    // lock.
    Guard lock(*this);
    CCanvasWithLock::Event_Paint(g);
    zel::guard("vrn", [this] {
        plat::Graphics::Hold hold(Graphics());
        if (!GlobalStuff::SeqChannel.at(0)) return; // before the start-up made the channel records
        // While nothing plays, the sequencer window uses its start bar and any other window uses
        // 0.
        int32_t bar = GlobalStuff::playbar;
        if (bar < 1) bar = ContainingWindow == zel::WindowCode::Sequencer && startBar ? startBar() : 0;
        // Set before the loop, because the rows below read the channel records for this bar.
        GlobalStuff::SequencerSetBar(bar);
        for (int32_t row = 0; row <= 15; ++row) {
            // Column 5 holds the event count, or "alt" for an alternate channel. Only the caption
            // is set here; the cell is drawn by the second loop.
            if (auto e = elements_[size_t(11 * (row + 1) + 5)])
                e->caption =
                    GlobalStuff::IsAlternate(row) ? std::string("alt") : std::to_string(seqViewChannel(row).Events);
            DrawInstrument(row, false);
            YieldToThreads();
        }
        // The instrument, pat, msb and lsb cells were drawn with their captions above.
        for (int32_t i = 0; i < kElements && elements_[size_t(i)]; ++i) {
            // Passing true for full makes the headings draw their texts, which the partial redraws
            // leave out.
            const int32_t type = elements_[size_t(i)]->type;
            if (type < 3 || type > 6) DrawElement(i, true, false);
            YieldToThreads();
        }
    });
}

// Builds the help text for one cell, such as "Channel 1 volume=100, drag up and down to change
// value". A negative position, an empty slot or a heading gives an empty text.
std::string SeqView::GetInfo(int32_t position, bool recording, bool lock)
{
    std::string text;
    const bool ok = zel::guard("SeqView.Info", [&] {
        const int32_t sequence = knobSequence();
        if (position < 0) return;
        const auto e = Element(position);
        if (!e) return;
        std::optional<Guard> held;
        if (lock) held.emplace(*this);
        if (e->channel > -1) {
            const std::string number = std::to_string(e->channel + 1);
            // The style editor speaks of tracks, except in its simple view, where the rows are
            // channels as in the sequencer window.
            text = (ContainingWindow == zel::WindowCode::Sequencer || simpleView() ? "Channel " : "Track ") + number;
            switch (e->type) {
            case 2:
                if (ContainingWindow == zel::WindowCode::StyleEditor)
                    text += styleTrackNr && e->channel == styleTrackNr() ? " selected" : ", click to select";
                else if (GetChannelMute(e->channel) == 1)
                    text += " muted, leftclick to mute/unmute, rightclick to solo/unsolo";
                else
                    text += " not muted, leftclick to mute/unmute, rightclick to solo/unsolo";
                break;
            case 3:
                text += " instrument, leftclick to edit, rightclick to clear";
                break;
            case 4:
                text += " patchnumber, leftclick to edit, rightclick to clear";
                break;
            case 5:
                text += " msb part of banknumber, leftclick to edit, rightclick to clear";
                break;
            case 6:
                text += " lsb part of banknumber, leftclick to edit, rightclick to clear";
                break;
            case 7:
                text += " events, rightclick to edit in list, roll or staff window";
                break;
            case 8:
            case 9:
            case 10:
            case 11:
            case 12: {
                SeqViewKnob knob = seqViewKnob(e->type, seqViewChannel(e->channel));
                // The same rule as in DrawElement: an event id chased from another sequence does
                // not count, so the text says there is no value.
                if (zel::chase::sequence() != sequence) knob.eventId = 0;
                // Here the caller says whether a recording runs, while DrawElement reads the
                // global flag; the two should agree for the text to match the dot.
                if (recording) {
                    if (knob.recorded > -1)
                        text += knob.valueText + std::to_string(knob.recorded) + ", drag up and down to change value";
                    else
                        text += knob.noValueText;
                } else if (knob.eventId < 1) {
                    text += knob.noValueText;
                } else {
                    int32_t v1 = 0, v2 = 0, v3 = 0;
                    SmfGetEventDB(sequence, &knob.eventId, &v1, &v2, &v3);
                    if (knob.eventId == -1) GlobalStuff::LogLine(1, knob.logText);
                    text += knob.valueText + std::to_string(v2) + ", drag up and down to change value";
                }
                break;
            }
            default:
                break;
            }
            // A track without a destination channel replaces the whole text built so far, as none
            // of those actions applies before it is initialized.
            if (ContainingWindow == zel::WindowCode::StyleEditor && e->destchan < 0)
                text = simpleView() ? "Initialize this channel in the Edit menu before starting to use it"
                                    : "Initialize this track in the Edit menu before starting to use it";
        }
        return;
    });
    // An error may strike with the text half built, so it is emptied and the caller never gets a
    // fragment.
    if (!ok) text.clear();
    return text;
}
