#include "core/ViewRegistry.h"
#include "documents/Documents.h"

#include "core/Errors.h"
#include "core/ScopeGuard.h"
#include "documents/FileTypes.h"
#include "documents/SafeSave.h"

#include "core/EnginePlayer.h"
#include "playback/Playback.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"

#include <array>

namespace GlobalStuff {

namespace {

// Brings the open sequence views back to the start of the song.
void resetViews(bool karaoke)
{
    for (const zel::ViewKind& kind : zel::viewKinds())
        if (kind.openFlag && *kind.openFlag) kind.instance().DocumentLoaded(karaoke);
}

UndefinedVoiceAsker& undefinedVoiceAsker()
{
    static UndefinedVoiceAsker asker;
    return asker;
}

void askForUndefinedVoices(int32_t seqId)
{
    const UndefinedVoiceAsker& ask = undefinedVoiceAsker();
    int32_t index = 0;
    int32_t eventId = 0;
    while (eventId >= 0) {
        SmfGetUndefinedVoice(seqId, index, &eventId);
        if (eventId < 0) break;
        std::array<char, 1024> name{};
        SmfGetEventString(seqId, eventId, name.data());
        name.back() = 0;
        if (ask)
            ask(seqId, eventId, name.data());
        else
            LogLine(1, std::string("Global.LoadMidiFile: the multivoice '") + name.data() +
                           "' is not in the list of multivoices, and nothing asks for a replacement");
        ++index;
    }
}

std::optional<plat::FolderItem> folderAt(const std::string& path)
{
    if (path.empty()) return std::nullopt;
    return plat::FolderItem::FromPath(path);
}

std::string folderOf(const plat::FolderItem& file)
{
    const auto parent = file.Parent();
    return parent ? PathWithSeparator(parent->AbsolutePath()) : std::string();
}

// Why the last load took a file for no MIDI file at all (empty when it did not).
std::string& notMidiReason()
{
    static std::string reason;
    return reason;
}

// Shows at once why the engine refused a file, with the file's path.
void showRefusal(const plat::FolderItem& file)
{
    std::string reasons = TakeEngineMessages();
    if (reasons.empty()) reasons = "The MIDI file cannot be read.";
    plat::MsgBox(reasons + "\n\n" + file.AbsolutePath());
}

void retitleStyleEditor()
{
    if (zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor)) editor->StyleFileChanged();
}

} // namespace

bool SetUndefinedVoiceAsker(UndefinedVoiceAsker asker)
{
    undefinedVoiceAsker() = std::move(asker);
    return true;
}

std::string TakeEngineMessages()
{
    std::string messages;
    // The engine keeps a bounded queue; the bound here only guards against a queue that never empties.
    for (int i = 0; i < 64; ++i) {
        std::array<char, 512> message{};
        GetTqSeqMessage(message.data());
        message.back() = 0;
        if (message[0] == 0) break;
        messages += std::string(messages.empty() ? "" : "\n") + message.data();
    }
    return messages;
}

bool LoadChosenMidiFile(const FileRef& file, int32_t seqId)
{
    notMidiReason().clear();
    if (LoadMidiFile(file, seqId)) return true;
    // The engine's refusal was shown by the load; a file that is no MIDI file at all is told here.
    if (!notMidiReason().empty() && file)
        plat::MsgBox("The file " + file->AbsolutePath() + " is not a MIDI file: " + notMidiReason() +
                     ". It was not opened.");
    notMidiReason().clear();
    return false;
}

bool LoadMidiFile(const FileRef& file, int32_t seqId)
{
    bool loaded = false;
    zel::guard("Global.LoadMidiFile", [&] {
        bKaraokeBarscrolling = false;
        if (!FileExists(file) || file->Directory()) return;
        std::string bytes;
        try {
            bytes = zel::docs::readWholeFile(*file, zel::docs::kMaxMidiFileBytes);
        } catch (const zel::docs::FileTooLarge& e) {
            LogLine(1, std::string("Global.LoadMidiFile: ") + e.what());
            plat::MsgBox("The file " + file->AbsolutePath() + " is too large to be a MIDI file (" +
                         zel::docs::byteCountText(e.size) + "; at most " + zel::docs::byteCountText(e.limit) +
                         " are read). It was not opened.");
            return;
        }
        if (bytes.size() < 4 || bytes.compare(0, 4, "MThd") != 0) {
            LogLine(1, "Global.LoadMidiFile: " + file->AbsolutePath() +
                           (bytes.empty() ? " is empty" : " does not start with \"MThd\"") +
                           ": it is not a MIDI file and was not opened");
            notMidiReason() = bytes.empty() ? "it is empty" : "it does not begin as a MIDI file does";
            return;
        }
        if (SmfLoad(seqId, bytes.data(), int32_t(bytes.size())) < 0) {
            // The engine refused the file and kept the sequence as it was.
            LogLine(1, "Global.LoadMidiFile: " + file->AbsolutePath() + " was refused");
            showRefusal(*file);
            return;
        }
        // A file cut short opens with what it holds; the user hears once what was kept (without holding up a
        // play that follows the open).
        const std::string told = TakeEngineMessages();
        if (!told.empty()) {
            LogLine(1, "Global.LoadMidiFile: " + file->AbsolutePath() + ": " + told);
            plat::Notice(told + "\n\n" + file->AbsolutePath());
        }
        ClearClipboard(seqId);
        loaded = true;
        if (zel::isEdition(zel::Edition::Arranger) && seqId < 90) askForUndefinedVoices(seqId);
        resetViews(true);
    });
    return loaded;
}

bool SaveMidiFile(const FileRef& file, int32_t seqId)
{
    bool saved = false;
    zel::guard("Global.SaveMidiFile", [&] {
        if (!file) throw zel::NilObjectException("file");
        const int32_t size = SmfSavePrepare(seqId, file->Name().c_str());
        if (size <= 0)
            throw zel::OutOfBoundsException("the engine prepared no MIDI file for sequence " + std::to_string(seqId));
        std::string bytes(std::size_t(size), '\0');
        SmfSaveGetBuffer(seqId, bytes.data());
        try {
            zel::docs::saveUserDocument(*file, bytes);
        } catch (...) {
            // The engine took the sequence as saved; it is not.
            SmfSetDirty(seqId);
            throw;
        }
        saved = true;
    });
    return saved;
}

void ClearClipboard(int32_t seqId)
{
    zel::guard("Global.ClearClipboard", [seqId] {
        if ((seqId >= 100 && ClipBoardId >= 100) || (seqId == 0 && ClipBoardId == 0)) ClipBoardId = -1;
    });
}

void InitSequence()
{
    zel::guard("Global.InitSequence", [] {
        SmfInit(CurrentSeqId);
        ClearClipboard(CurrentSeqId);
        OpenedMidiFile.reset();
        DisplaySequencerWindow(nullptr);
    });
}

void OpenMidiFile()
{
    zel::guard("Global.OpenMidiFile", [] {
        plat::OpenFileDialog dialog;
        dialog.Title = "Select a MIDI file";
        dialog.Filter = {FileTypes::MidifilesAndStyles()};
        dialog.InitialFolder = folderAt(InitialMidiFolder);
        const FileRef file = dialog.ShowModal();
        if (FileExists(file)) {
            InitialMidiFolder = folderOf(*file);
            // Only a file that loaded becomes the song's file: a later Save must never write over a refused one.
            if (LoadChosenMidiFile(file, CurrentSeqId)) {
                OpenedMidiFile = file;
                LoadSequenceStyles(CurrentSeqId);
                for (int32_t channel = 0; channel < 16; ++channel)
                    zel::player::setChannelMute(channel, 0);
            }
        }
        resetViews(false);
        DisplaySequencerWindow(nullptr);
        SequencerSetBar(1);
        SequencerSendChannels();
    });
}

std::string ExportDefaultName()
{
    std::string name = OpenedSongFile ? OpenedSongFile->Name() : std::string();
    if (name.empty()) return "untitled.mid";
    const auto dot = name.find('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".mid";
}

bool SaveFileAs(int32_t kind)
{
    bool saved = false;
    zel::guard("Global.SaveFileAs", [&] {
        if (kind < 1 || kind > 3) throw zel::OutOfBoundsException("kind " + std::to_string(kind));
        StopPlayingAndWait();
        // The export (kind 3) writes the song sheet's sequence. Afterwards, also when cancelled or failed, the song
        // views keep the sequence they show: the song, or the loops or style track they are editing.
        const int32_t seqBefore = CurrentSeqId;
        const zel::ScopeExit backToTheViews([seqBefore] { CurrentSeqId = seqBefore; });
        const int32_t seq = kind == 3 ? kSongSheetSeq : CurrentSeqId;
        if (kind == 3) {
            CurrentSeqId = kSongSheetSeq;
            // The song sheet (made when it is not open) compiles the song into the export's sequence.
            if (const zel::ViewKind* sheet = zel::viewKind(zel::WindowCode::SongSheet))
                sheet->instance().CompileForExport();
            else
                LogLine(1, "Global.SaveFileAs: there is no song sheet to compile for the export");
        }

        plat::SaveFileDialog dialog;
        dialog.Title = kind == 2 ? "Save a Style file" : "Save a MIDI file";
        dialog.Filter = {kind == 2 ? FileTypes::StyleFiles() : FileTypes::MidifilesAndStyles()};
        const std::string extension = kind == 2 ? ".sty" : ".mid";
        const FileRef document = kind == 1 ? OpenedMidiFile : kind == 2 ? OpenedStyleFile : FileRef();
        const std::string& remembered = kind == 2 ? InitialStyleFolder : InitialMidiFolder;
        if (document && !document->Name().empty()) {
            dialog.SuggestedFileName = document->Name();
            dialog.InitialFolder = document->Parent();
        } else {
            dialog.SuggestedFileName = kind == 1 ? "untitled.mid" : kind == 2 ? "untitled.sty" : ExportDefaultName();
            dialog.InitialFolder = folderAt(remembered);
        }
        const FileRef chosen = dialog.ShowModal();
        if (!chosen) return;
        const FileRef file = plat::FolderItem::FromPath(FileNameCorrectedExtension(chosen->AbsolutePath(), extension));
        if (!file) throw zel::NilObjectException("no file at the chosen path");

        (kind == 2 ? InitialStyleFolder : InitialMidiFolder) = folderOf(*file);
        if (kind == 2) {
            if (!SaveStyleFile(file, CurrentStyleId)) return;
            OpenedStyleFile = file;
            retitleStyleEditor();
        } else {
            if (!SaveMidiFile(file, seq)) return;
            // The export is the song sheet's: the song views' song keeps its own file.
            if (kind == 1) {
                OpenedMidiFile = file;
                DisplaySequencerWindow(nullptr);
            }
        }
        saved = true;
    });
    return saved;
}

} // namespace GlobalStuff
