// The live keys: press and release from the mouse, the computer keyboard, the MIDI keyboard and the remote app;
// the record switch; the assignment menu; the key labels and the lyrics.
#include "live_view/Live.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "core/PlayStop.h"
#include "documents/Documents.h"
#include "engine/tqseq.h"
#include "instruments/KeyName.h"
#include "platform/Dialogs.h"
#include "platform/Keyboard.h"
#include "platform/MemoryBlock.h"
#include "platform/Menu.h"
#include "playback/Playback.h"

#include <array>
#include <optional>
#include <vector>

namespace {

// Strips spaces, tabs and line ends from both sides. The callers use it to ask whether a text is
// blank, so a text of nothing but white space must come back empty.
std::string liveTrimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    // Both positions are inclusive, hence the + 1: for " ab " b is 1 and e is 2, which gives a
    // length of 2.
    return s.substr(b, e - b + 1);
}

// Tells whether a place on the screen and a key number differ, so that an index into KeyShape must
// go through BtnToKey first. With LiveUIbuttons at 3 the touch layout uses the index itself as the
// key.
bool liveTouchGrid()
{
    return GlobalStuff::LiveUItype == 2 && GlobalStuff::LiveUIbuttons != 3;
}

} // namespace

// The function-local static starts empty and is returned by reference, so other code can install
// an editor by assigning to it. KeyMenuChosen tests it before the call, as calling an empty
// std::function throws.
std::function<void(int32_t)>& Live::ActionEditor()
{
    static std::function<void(int32_t)> editor;
    return editor;
}

bool Live::KeyTarget::IsFrontmost()
{
    return plat::Window::front() == &live_;
}

// Turns "down" into the opposite sense of ProcessKey's last argument, where 0 is a press and 1 a
// release. Source 2 is the one whose keys are tracked in LiveControlKeyDown.
void Live::KeyTarget::ProcessKey(int32_t keyCode, bool down)
{
    live_.ProcessKey(2, keyCode, down ? 0 : 1);
}

// Mouse clicks, the keyboard target and the action thread's MIDI notes all end up here. The engine
// carries out the key's action and, on a press, may hand back the name of a file, which is then
// loaded before the labels, the panels and the dashboard are brought up to date.
void Live::ProcessKey(int32_t source, int32_t key, int32_t released)
{
    using namespace GlobalStuff;
    zel::guard("Live.ProcessKey", [&] {
        std::array<char, 512> file{};
        int32_t length = 0;
        uint8_t* info = SaveInfo ? SaveInfo->data() : nullptr;
        int32_t result = 0;
        // A release passes no file buffer, so file stays empty and the steps below that depend on
        // a returned file are skipped.
        if (released != 0) {
            result = LiveDoKeyAction(source, key, released, &liveFileType, nullptr, info, &length);
            // The range check keeps at() from being called with a negative or too large key; keys
            // from other sources leave the table alone.
            if (source == 2 && key >= 0 && key < 128) LiveControlKeyDown.at(size_t(key)) = false;
        } else {
            result = LiveDoKeyAction(source, key, 0, &liveFileType, file.data(), info, &length);
            // Ends the text inside the buffer even if all 512 bytes were filled.
            file.back() = '\0';
            if (file[0] != '\0') {
                bool cancelled = false;
                loadReturnedFile(file.data(), length, cancelled);
                // Leaves the whole lambda: after a cancelled load the key is not marked as down,
                // the action thread is not woken and no panel changes.
                if (cancelled) return;
            }
            if (source == 2 && key >= 0 && key < 128) LiveControlKeyDown.at(size_t(key)) = true;
        }
        // The action thread follows what the key started without waiting for the end of its rest.
        if (LiveAction) LiveAction->Wake();
        // Comes before the choice of panel below, because DisplayKeyLabels also fetches the lyrics
        // text that the choice looks at.
        if (result == 1) DisplayKeyLabels();
        // With no karaoke display showing, a loaded file brings up the lyrics if there are any,
        // else the style browser.
        if (file[0] != '\0' && !Karaoke.Visible()) {
            if (!liveTrimmed(Lyrics.Text()).empty()) {
                optLyricsViewer.Value(true);
                optLyricsViewer_Action();
            } else {
                optStyleBrowser.Value(true);
                optStyleBrowser_Action();
            }
        }
        // The dashboard names the file the key loaded ("Style:", "Mid:" or "Kar:").
        if (file[0] != '\0') DisplayLiveWindow();
    });
}

// Expects liveFileType as LiveDoKeyAction has just set it: 0 is a style, 2 a karaoke song, and
// what is not 0 takes the song path. It only ever sets cancelled to true, so the caller must start
// it at false.
void Live::loadReturnedFile(const std::string& returned, int32_t length, bool& cancelled)
{
    using namespace GlobalStuff;
    if (liveFileType != 2 && Karaoke.Visible()) {
        Karaoke.Visible(false);
        Lyrics.Visible(true);
    }
    const bool style = liveFileType == 0;
    // SmfIsDirty is asked about a style under its id plus 100, so style 3 is asked for as 103,
    // while a song is asked for under its own id.
    const int32_t dirtySeq = style ? CurrentStyleId + 100 : CurrentSeqId;
    if (SmfIsDirty(dirtySeq) == 1) {
        const plat::MsgAnswer a = style ? plat::MsgBox("Style has been changed, do you want to save it?",
                                                       plat::MsgButtons::YesNoCancel, "Style changed")
                                        : plat::MsgBox("Sequence has been changed, do you want to save it?",
                                                       plat::MsgButtons::YesNoCancel, "Sequence changed");
        if (a == plat::MsgAnswer::Cancel) {
            cancelled = true;
            return;
        }
        // A save dialog that is cancelled after Yes cancels the load too.
        if (a == plat::MsgAnswer::Yes && !SaveFileAs(style ? 2 : 1)) {
            cancelled = true;
            return;
        }
    }
    std::string saveInfo;
    // The length comes from the engine, so it is checked against the block before the bytes are
    // copied. The copy goes by length, so zero bytes within the data are kept; any other length
    // leaves saveInfo empty.
    if (SaveInfo && length > 0 && size_t(length) <= SaveInfo->Size())
        saveInfo.assign(reinterpret_cast<const char*>(SaveInfo->data()), size_t(length));
    std::string path = returned;
    const FileRef item = GetFolderItemWithSaveInfo(path, saveInfo);
    if (item) {
        if (style) {
            // The id starts negative and counts as loaded only from 0 up. A load that yields no id
            // leaves the current style and its file as they were.
            int32_t id = -2;
            LoadStyle(item, id, -1, -1, item->AbsolutePath());
            if (id >= 0) {
                CurrentStyleId = id;
                OpenedStyleFile = item;
            }
        } else if (!FileExists(item)) {
            // The key's file is gone: the current song stays as it is.
            LogLine(1, "Live.ProcessKey: the file " + item->AbsolutePath() + " of the key does not exist");
        } else {
            if (const auto parent = item->Parent()) InitialMidiFolder = PathWithSeparator(parent->AbsolutePath());
            OpenedMidiFile = item;
            LoadMidiFile(item, 0);
            LoadSequenceStyles(CurrentSeqId);
            if (liveFileType == 2) {
                Karaoke.InitKaraokeText(true, true);
                // The karaoke text has just been laid out, so the layout that LyricsFullSize may
                // have put off is no longer due.
                karaokeDue_ = false;
                optLyricsViewer.Value(true);
                Karaoke.Offset = 0;
                Karaoke.CurrentText = -1;
                Karaoke.CurrentPicture = -1;
                Lyrics.Visible(false);
                ListStyles.Visible(false);
                Karaoke.Visible(true);
            }
            // The old playback must have ended before the position goes back to bar 1 and the
            // channels are sent; only then does the new song start, and the display thread is
            // woken to follow it.
            StopPlayingAndWait();
            SequencerSetBar(1);
            SequencerSendChannels();
            SmfPlay(CurrentSeqId, 0, 0, 0, 0, 0, 0);
            zel::playback::wakeSequencerPlay();
        }
    }
    // Also reached when no file item was found or a style was loaded: an empty lyrics field is
    // hidden, unless the karaoke display is already in its place.
    if (!Karaoke.Visible()) Lyrics.Visible(!liveTrimmed(Lyrics.Text()).empty());
}

// A click that hits no key still returns true; the result is false only when guard reports that
// the body failed.
bool Live::Event_MouseDown(int x, int y)
{
    bool ok = true;
    const bool handled = zel::guard("Live.MouseDown", [&] {
        // The first key hit is pressed; the release goes to the same key.
        MouseDownKey = -1;
        for (int i = 0; i < kKeys; ++i) {
            // The edges count as part of the key: with Left 20 and Width 126, x from 20 to 146
            // hits. The test of MouseDownKey lets the first hit win where shapes touch.
            const CShape& s = KeyShape[size_t(i)];
            if (MouseDownKey < 0 && s.IsAvailable && s.Left <= x && x <= s.Left + s.Width && s.Top <= y &&
                y <= s.Top + s.Height) {
                MouseDownKey = liveTouchGrid() ? BtnToKey(i) : i;
                if (plat::IsContextualClick()) {
                    // The menu click never presses the key, so the mouse-up that follows must not
                    // send a release for it.
                    skipMouseUp = true;
                    SelectedKey = MouseDownKey;
                    MouseDownContextual();
                } else {
                    ProcessKey(0, MouseDownKey, 0);
                }
            }
        }
    });
    if (!handled) ok = false;
    return ok;
}

void Live::Event_MouseUp(int x, int y)
{
    (void)x;
    (void)y;
    zel::guard("Live.MouseUp", [&] {
        // The release goes to the key remembered at mouse-down, wherever the pointer is by now.
        if (MouseDownKey >= 0 && !skipMouseUp) ProcessKey(0, MouseDownKey, 1);
    });
    // Reset outside the guarded block, so that a failing release does not leave a key or the skip
    // flag behind for the next click.
    MouseDownKey = -1;
    skipMouseUp = false;
}

void Live::chkRecord_Action()
{
    if (chkRecord.NoAction != 0) return; // the box shows the engine's state
    zel::guard("Live.chkRecord.Action", [&] {
        // The wanted state is read before the wait, since other threads run while this loop
        // yields. Recording is switched only after IsPlaying no longer reports 1.
        const int32_t value = chkRecord.Value() ? 1 : 0;
        StopPlaying();
        while (IsPlaying() == 1)
            plat::Thread::YieldToNext();
        LiveSetRecording(value);
        RefreshCheckButtons();
    });
}

// Reads type1, KeyLabel and paste, so LoadSelectedKeyAction must have run for the selected key
// first.
void Live::BuildKeyMenu(plat::MenuItem& base)
{
    struct Item
    {
        const char* text;
        int kind;
    };
    static constexpr Item items[] = {{"Assign to Function...", 1},     {"Assign to Voice...", 2},
                                     {"Assign to Preset...", 6},       {"Assign to Menu...", 7},
                                     {"Assign to Chord...", 3},        {"Assign to Note...", 4},
                                     {"Assign to MIDI-messages...", 5}};
    for (const Item& it : items) {
        plat::MenuItem& m = base.Append(it.text);
        // The name carries the kind to KeyMenuChosen, which reads the number back from it. The
        // menu order is not the order of the numbers: "Assign to Preset..." is third but has kind
        // 6.
        m.Name("LiveKind" + std::to_string(it.kind));
        m.Checked(!KeyLabel.empty() && type1 == it.kind);
    }
    plat::MenuItem& cut = base.Append("Cut Action");
    cut.Name("LiveCut");
    cut.Enabled(type1 != 0);
    plat::MenuItem& pasteItem = base.Append("Paste Action");
    pasteItem.Name("LivePaste");
    pasteItem.Enabled(paste != 0);
}

// Does nothing for a null choice. Cut and paste act on SelectedKey in the engine, after which the
// labels are read anew; the other entries go to the installed editor.
void Live::KeyMenuChosen(const plat::MenuItem* chosen)
{
    if (!chosen) return;
    const std::string& name = chosen->Name();
    if (name == "LiveCut") {
        LiveCutKey(SelectedKey);
        DisplayKeyLabels();
    } else if (name == "LivePaste") {
        LivePasteKey(SelectedKey);
        DisplayKeyLabels();
    } else if (name.rfind("LiveKind", 0) == 0) {
        // "LiveKind" is 8 characters long, so "LiveKind6" leaves "6". The prefix test above must
        // therefore match the names given in BuildKeyMenu.
        const int32_t kind = std::stoi(name.substr(8));
        if (ActionEditor())
            ActionEditor()(kind);
        else
            GlobalStuff::LogLine(1,
                                 "Live.MouseDownContextual: no editor for key actions of kind " + std::to_string(kind));
    }
}

void Live::MouseDownContextual()
{
    zel::guard("Live.MouseDownContextual", [&] {
        // The order matters: the action fields are filled first, the menu's check marks and
        // enabled entries are derived from them, and the choice is handled while base still
        // exists.
        LoadSelectedKeyAction();
        plat::MenuItem base;
        BuildKeyMenu(base);
        KeyMenuChosen(base.PopUp());
    });
    // Outside the guard, so the window asks for the focus even when the menu's work failed.
    SetFocus();
}

// Brings the action fields into step with SelectedKey. DisplayKeyLabels calls it last, because its
// loop uses the same fields as scratch space.
void Live::LoadSelectedKeyAction()
{
    std::array<char, 512> down{}, up{}, label{}, text{};
    std::array<char, 1024> description{};
    int32_t unused = 0;
    LiveGetKeyAction(SelectedKey, &type1, &func, &voice, &note, &chordNote, &chordType, &chordBass, down.data(),
                     up.data(), &unused, &menu, &autoReturn, label.data(), text.data(), description.data(), &paste);
    down.back() = up.back() = label.back() = '\0';
    description.back() = '\0';
    KeyLabel = label.data();
    KeyDescription = description.data();
    MidiDataDown = down.data();
    MidiDataUp = up.data();
}

// Goes through the places on the screen, asks the engine for the action of each one's key and sets
// label, colour and help tag from it, then refreshes the lyrics field.
void Live::DisplayKeyLabels()
{
    zel::guard("Live.DisplayKeyLabels", [&] {
        std::array<char, 512> down{}, up{}, label{}, text{};
        std::array<char, 1024> description{};
        int32_t unused = 0;
        for (int i = 0; i < kKeys; ++i) {
            // From here on i is the place on the screen, which picks the shape and the labels, and
            // k is the key the engine knows.
            int32_t k = i;
            if (liveTouchGrid()) {
                k = BtnToKey(i);
                if (k > 77) break;
            }
            LiveGetKeyAction(k, &type1, &func, &voice, &note, &chordNote, &chordType, &chordBass, down.data(),
                             up.data(), &unused, &menu, &autoReturn, label.data(), text.data(), description.data(),
                             &paste);
            label.back() = '\0';
            description.back() = '\0';
            const std::string lab = label.data();
            // Labels and help tags show "&" as typed.
            const std::string desc = description.data();
            const bool blank = liveTrimmed(desc).empty();
            const bool black = KeyShape[size_t(i)].IsBlack;
            plat::StaticText& t = zel::deref(KeyText(i), "KeyText");
            plat::StaticText& c = zel::deref(KeyChar(i), "KeyChar");
            struct Look
            {
                uint32_t dark, light;
                std::string tag;
            };
            // Stays empty for a kind not listed and for a function key without a label. Such a key
            // gets the help tag that invites an assignment, and its text colour is left alone.
            std::optional<Look> look;
            switch (type1) {
            case 1:
                if (!lab.empty()) look = Look{0x000001, 0x888888, desc};
                break;
            case 2:
                look = Look{0x006600, 0x44AA44, "Multivoice"};
                break;
            case 3:
                look = Look{0xCC0033, 0xFF3366, "Chord"};
                break;
            case 4:
                look = Look{0x669999, 0x99CCCC, "Note"};
                break;
            case 5:
                look = Look{0xFF6633, 0xFF9966, blank ? "MIDI messages" : desc};
                break;
            case 6:
                look = Look{0x990066, 0xCC3399, blank ? "Preset" : desc};
                break;
            case 7:
                look = Look{0x660000, 0x993333, blank ? "Submenu" : desc};
                break;
            default:
                break;
            }
            if (look) {
                // Black keys take the lighter shade so that the text stands out. The value is then
                // split into bytes: 0xCC0033 gives red 0xCC, green 0 and blue 0x33.
                const uint32_t rgb = black ? look->light : look->dark;
                t.TextColor(plat::RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
                t.HelpTag(look->tag);
                c.HelpTag(look->tag);
            } else {
                t.HelpTag("Right click to assign an action to a key.");
                c.HelpTag("Right click to assign an action to a key.");
            }
            t.Text(lab);
        }
        std::array<char, 80> unusedText{};
        std::vector<char> lyrics(10000, '\0');
        int32_t u1 = 0, u3 = 0, u4 = 0;
        LiveGetLyrics(&u1, unusedText.data(), &u3, &u4, lyrics.data());
        lyrics.back() = '\0';
        const std::string text1 = lyrics.data();
        // The field keeps its line breaks as 13.
        std::string asField;
        for (size_t i = 0; i < text1.size(); ++i) {
            // Drops the 13 of a 13-10 pair and lets the 10 become the line break, so a pair gives
            // one break and not two. A lone 10 turns into 13 and a lone 13 stays.
            if (text1[i] == '\r' && i + 1 < text1.size() && text1[i + 1] == '\n') continue;
            asField += text1[i] == '\n' ? '\r' : text1[i];
        }
        // Compared in the field's own form, so that unchanged lyrics are not written again and the
        // reader's scroll position is kept.
        if (asField != Lyrics.Text()) {
            Lyrics.ScrollPosition(0);
            Lyrics.Text(text1);
        }
        if (bRemoteShowForm) RemoteShowForm();
    });
    // The loop read every key's action into the action fields: they show the selected key's again.
    zel::guard("Live.DisplayKeyLabels", [&] { LoadSelectedKeyAction(); });
}
