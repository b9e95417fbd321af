/*
 * Loads, picks, saves and clears styles, moving their bytes between disk and the engine's style
 * slots. Both open commands run openStyle, which asks for a file and hands it to LoadStyle;
 * LoadSequenceStyles feeds the same LoadStyle from the style events of a song. The slot id travels
 * by reference, and the callers read its sign afterwards. Sequence calls address a style as its
 * slot plus 100, so slot 3 is sequence 103. InitialStyleFolder, OpenedStyleFile and CurrentStyleId
 * carry state from one command to the next.
 */
#include "core/ViewRegistry.h"
#include "documents/Documents.h"

#include "core/Errors.h"
#include "documents/FileTypes.h"
#include "documents/SafeSave.h"

#include "core/CSeqChannel.h"
#include "core/EnginePlayer.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/Streams.h"
#include "platform/Window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

namespace GlobalStuff {

namespace {

std::string lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the non-ASCII bytes of a signed char would give.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

void retitleStyleEditorIfInFront()
{
    zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor);
    if (editor && plat::Window::front() == &editor->ViewWindow()) editor->StyleFileChanged();
}

std::optional<plat::FolderItem> styleFolderAt(const std::string& path)
{
    // Without a remembered folder the dialog gets no initial folder at all, rather than one made
    // from an empty path.
    if (path.empty()) return std::nullopt;
    return plat::FolderItem::FromPath(path);
}

// The open dialogs of OpenStyleFile and OpenStyle; askFor is the style slot asked for.
void openStyle(int32_t askFor, bool unmute)
{
    plat::OpenFileDialog dialog;
    dialog.Title = "Select a style file";
    dialog.Filter = {FileTypes::StyleFiles()};
    dialog.InitialFolder = styleFolderAt(InitialStyleFolder);
    const FileRef file = dialog.ShowModal();
    // Leaving here changes nothing: the remembered folder, the opened file and the channel mutes
    // stay as they were.
    if (!FileExists(file)) return;
    if (const auto parent = file->Parent()) InitialStyleFolder = PathWithSeparator(parent->AbsolutePath());
    // The chosen file is the style's file only once the engine took it: a refused file must never be
    // overwritten by a later Save Style.
    const FileRef previous = OpenedStyleFile;
    // Set before the load because LoadStyle may notify the style editor, which should then find
    // the new file; the previous one is put back below when the id comes back negative.
    OpenedStyleFile = file;
    int32_t styleId = askFor;
    // The two -1 stand where LoadSequenceStyles passes a song and its event: this load belongs to
    // no style event.
    LoadStyle(file, styleId, -1, -1, file->AbsolutePath());
    if (styleId >= 0) {
        CurrentStyleId = styleId;
    } else {
        OpenedStyleFile = previous;
        // LoadStyle may already have notified the editor while the refused file was in place, so
        // it is told again after the restore.
        retitleStyleEditorIfInFront();
        // A file the load could not read was told there; the engine's refusal is told here, naming the file.
        const std::string reason = TakeEngineMessages();
        LogLine(1, "Global.OpenStyle: " + file->AbsolutePath() + " was not loaded" +
                       (reason.empty() ? std::string() : ": " + reason));
        if (!reason.empty())
            plat::MsgBox("The style " + file->AbsolutePath() + " cannot be loaded: " + reason +
                         "\n\nThe open style stays as it was.");
    }
    if (unmute)
        for (int32_t channel = 0; channel < 16; ++channel)
            zel::player::setChannelMute(channel, 0);
}

} // namespace

// Judges by existence, file kind and extension only; the content is not looked at. Case does not
// matter: "Groove.STY" gives "sty" and passes.
bool IsStyleFile(const FileRef& file)
{
    std::error_code ec;
    // With the error_code overload a failing query counts as "not a regular file" instead of
    // throwing.
    if (!FileExists(file) || !std::filesystem::is_regular_file(file->AbsolutePath(), ec)) return false;
    const std::string ext = lower(file->Extension());
    return ext == "sty" || ext == "prs" || ext == "pst" || ext == "sst" || ext == "bcs";
}

// styleId is both input and output: it holds the slot asked for, and StyleLoad may overwrite it
// through the pointer. A return before StyleLoad leaves it as the caller set it.
void LoadStyle(const FileRef& file, int32_t& styleId, int32_t seqId, int32_t eventId, const std::string& path)
{
    zel::guard("Global.LoadStyle", [&] {
        if (!file) return;
        if (!FileExists(*file)) {
            plat::MsgBox("Unable to load style " + file->AbsolutePath());
            return;
        }
        std::string bytes;
        try {
            // The limit is enforced while reading, so an oversized file never reaches the engine;
            // its own catch below lets the message give both sizes.
            bytes = zel::docs::readWholeFile(*file, zel::docs::kMaxStyleFileBytes);
        } catch (const zel::docs::FileTooLarge& e) {
            LogLine(1, std::string("Global.LoadStyle: ") + e.what());
            plat::MsgBox("Unable to load style " + file->AbsolutePath() +
                         ": the file is too large to be a style file (" + zel::docs::byteCountText(e.size) +
                         "; at most " + zel::docs::byteCountText(e.limit) + " are read).");
            return;
        } catch (const plat::IOException& e) {
            LogLine(1, std::string("Global.LoadStyle: ") + e.what());
            plat::MsgBox("Unable to load style " + file->AbsolutePath());
            return;
        }
        StyleLoad(&styleId, bytes.data(), seqId, eventId, path.c_str(), int32_t(bytes.size()));
        if (styleId >= 0) {
            // Done only after the engine took the style, so a refused file leaves the chase state
            // and clipboard of the sequence alone.
            zel::chase::forget(styleId + 100);
            ClearClipboard(styleId + 100);
            // A one-time request: the flag is cleared once the tempo is used, and a refused load
            // leaves it set for the next one.
            if (bUseTempoOfStyleInSong) {
                int32_t tempo = SmfGetTempo(styleId + 100);
                // The song sheet, if it exists, may answer with another tempo, which then replaces
                // the style's; without an answer the style's own tempo goes to the current song.
                if (zel::View* sheet = zel::existingView(zel::WindowCode::SongSheet))
                    if (const std::optional<int32_t> shown = sheet->TakeStyleTempo(tempo)) tempo = *shown;
                SmfSetTempo(CurrentSeqId, tempo);
                bUseTempoOfStyleInSong = false;
            }
        }
        if (styleId != 99) retitleStyleEditorIfInFront();
    });
}

// Returns the id of the first style that loaded, or -1 when none did or the edition is neither of
// the two below. If the loads give -1, 12 and 13, the result is 12.
int32_t LoadSequenceStyles(int32_t seqId)
{
    int32_t first = -1;
    zel::guard("Global.LoadSequenceStyles", [seqId, &first] {
        if (!zel::isEdition(zel::Edition::Arranger) && !zel::isEdition(zel::Edition::SongPlayer)) return;
        bStyleMissing = false;
        // Slots 10 to 50 inclusive, 41 in all, are emptied before the walk so that no style of an
        // earlier song remains in them.
        for (int32_t slot = 10; slot <= 50; ++slot)
            StyleClear(slot);
        // The engine finds the style events: the song is not walked one event at a time.
        int32_t eventId = SmfFindNextEvent(seqId, 0, -3);
        while (eventId >= 100) {
            const std::string name = GetEventValue1(seqId, eventId).bytes;
            if (eventId == -1) LogLine(1, "Invalid eventId in GlobalStuff.LoadSequenceStyles stat-3");
            if (name.empty()) {
                // A song whose style was never chosen: there is no name to report as missing.
                plat::MsgBox(zel::isEdition(zel::Edition::SongPlayer)
                                 ? "No style is chosen for this song: choose one with the Style button."
                                 : "No style is chosen for this song.");
                bStyleMissing = true;
                if (eventId < 100) break;
                eventId = SmfFindNextEvent(seqId, eventId, -3);
                continue;
            }
            // The path comes from the song: it is read only when it names a style file.
            FileRef file = plat::FolderItem::FromPath(name);
            // The stored path is tried first. If it names no style file, only the cleaned file
            // name is looked up in the Styles folder under the documents folder, which finds
            // styles of songs that carry a path from another computer.
            if (!IsStyleFile(file)) {
                const std::string fileName = CleanFileName(GetEventValue1(seqId, eventId).bytes);
                if (eventId == -1) LogLine(1, "Invalid eventId in GlobalStuff.LoadSequenceStyles");
                file = fDocuments ? plat::FolderItem::FromPath(PathWithSeparator(fDocuments->AbsolutePath()) +
                                                               "Styles" + PathSeparator() + fileName)
                                  : FileRef();
            }
            if (!IsStyleFile(file)) {
                // A path from a song is not probed: the message tells nothing of the files outside the styles.
                plat::MsgBox("Style " + name + " doesn't exist.");
                bStyleMissing = true;
            } else {
                // Starts negative so that a file that could not be read, which leaves the id
                // untouched, is not taken for the first loaded style.
                int32_t styleId = -1;
                LoadStyle(file, styleId, seqId, eventId, "");
                if (first < 0 && styleId >= 0) first = styleId;
            }
            // An event id the engine reported invalid ends the walk: there is no next event to find from it.
            if (eventId < 100) break;
            eventId = SmfFindNextEvent(seqId, eventId, -3);
        }
    });
    return first;
}

// Only picks: nothing is loaded. The choice stays in PickedStyle, and a cancelled dialog empties
// it and returns "".
std::string PickStyleName()
{
    std::string result;
    zel::guard("Global.PickStyleName", [&] {
        plat::OpenFileDialog dialog;
        dialog.Title = "Select a Style file";
        dialog.Filter = {FileTypes::StyleFiles()};
        dialog.InitialFolder = styleFolderAt(InitialStyleFolder);
        PickedStyle = dialog.ShowModal();
        if (!PickedStyle) return;
        if (const auto parent = PickedStyle->Parent()) InitialStyleFolder = PathWithSeparator(parent->AbsolutePath());
        result = PickedStyle->AbsolutePath();
    });
    return result;
}

// The result becomes true only after the document is written, so an exception at any earlier step
// leaves it false.
bool SaveStyleFile(const FileRef& file, int32_t styleId)
{
    bool saved = false;
    zel::guard("Global.SaveStyleFile", [&] {
        if (!file) throw zel::NilObjectException("file");
        const int32_t size = StyleSavePrepare(styleId, file->Name().c_str());
        // Checked before the buffer is made: a negative size cast to size_t would ask for an
        // enormous string.
        if (size <= 0)
            throw zel::OutOfBoundsException("the engine prepared no style file for style " + std::to_string(styleId));
        std::string bytes(std::size_t(size), '\0');
        StyleSaveGetBuffer(styleId, bytes.data());
        try {
            zel::docs::saveUserDocument(*file, bytes);
        } catch (...) {
            // The engine took the style as saved; it is not.
            SmfSetDirty(styleId + 100);
            throw;
        }
        saved = true;
    });
    return saved;
}

void InitStyle()
{
    zel::guard("Global.InitStyle", [] {
        SmfInit(CurrentStyleId + 100);
        ClearClipboard(CurrentStyleId + 100);
        // Guarded so that a second call in a row, with no file open, keeps the file remembered by
        // the first.
        if (OpenedStyleFile) PrevStyleFile = OpenedStyleFile;
        OpenedStyleFile.reset();
    });
}

void OpenStyleFile()
{
    zel::guard("Global.OpenStyleFile", [] { openStyle(0, true); });
}

// Differs from OpenStyleFile in the slot it asks for, and in leaving the channel mutes alone while
// the style editor is the current window.
void OpenStyle()
{
    zel::guard("Global.OpenStyle", [] { openStyle(-2, !zel::isCurrentWindow(zel::WindowCode::StyleEditor)); });
}

} // namespace GlobalStuff
