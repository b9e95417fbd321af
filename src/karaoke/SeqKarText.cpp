// The lyric and chord item dialog of the karaoke display: OK writes the text into the item's event (an empty
// text, or a chord the engine does not know, removes it); Cancel and the close box drop a chord just attached.
#include "karaoke/SeqKarText.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "engine/tqseq.h"
#include "karaoke/CKaraokeText.h"

#include <cctype>

SeqKarText::SeqKarText() : EditField1(this, "EditField1"), btnOK(this, "btnOK"), btnCancel(this, "btnCancel")
{
    Title("Untitled");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    SetBounds(Left(), Top(), 277, 101);
    EditField1.SetBounds(20, 14, 237, 22);
    btnOK.SetBounds(20, 59, 80, 22);
    btnOK.Caption("OK");
    btnCancel.SetBounds(177, 59, 80, 22);
    btnCancel.Caption("Cancel");
    btnOK.Action = [this] { btnOK_Action(); };
    btnCancel.Action = [this] { btnCancel_Action(); };
}

void SeqKarText::EditItem(int32_t index, const CKaraokeText& item)
{
    PointedKaraokeText = index;
    textEventId_ = item.TextEventId;
    chordEventId_ = item.ChordEventId;
    chord_ = item.Chord;
    answered_ = false;
    fill();
}

void SeqKarText::fill()
{
    using namespace GlobalStuff;
    if (InChordArea) {
        Title("Chord");
        EditField1.Text(chord_);
        return;
    }
    Title("Lyric");
    int32_t id = textEventId_;
    EditField1.Text(GetEventValue1(CurrentSeqId, id).toUtf8());
    if (id == -1) LogLine(1, "Invalid eventId in SeqKarText.Activate");
}

void SeqKarText::Event_Activate()
{
    zel::guard("SeqKarText.Activate", [this] { fill(); });
}

void SeqKarText::btnOK_Action()
{
    zel::guard("SeqKarText.btnOk.Action", [this] {
        using namespace GlobalStuff;
        int32_t id = InChordArea ? chordEventId_ : textEventId_;
        SmfSetEventValue1(CurrentSeqId, id, EditField1.Text().c_str());
        std::string text = GetEventValue1(CurrentSeqId, id).toUtf8();
        if (id == -1) LogLine(1, "Invalid eventId in SeqKarText.btnOk.Action");
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (id > 0 && (text.empty() || (InChordArea && text == "none"))) SmfDeleteEvent(CurrentSeqId, &id);
        answered_ = true;
        Close();
    });
}

void SeqKarText::btnCancel_Action()
{
    zel::guard("SeqKarText.btnCancel.Action", [this] {
        if (DeleteChordIfCanceled && chordEventId_ > 0) {
            int32_t id = chordEventId_;
            SmfDeleteEvent(GlobalStuff::CurrentSeqId, &id);
        }
        answered_ = true;
        Close();
    });
}

void SeqKarText::Event_Close()
{
    // The close box cancels: a chord attached for this dialog does not stay behind empty.
    if (answered_) return;
    answered_ = true;
    zel::guard("SeqKarText.Close", [this] {
        if (DeleteChordIfCanceled && chordEventId_ > 0) {
            int32_t id = chordEventId_;
            SmfDeleteEvent(GlobalStuff::CurrentSeqId, &id);
        }
    });
}
