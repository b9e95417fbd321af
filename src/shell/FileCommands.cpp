/*
 * Runs the New, Open, Save and Print commands for MIDI and style files. New and Open stop
 * playback, ask about saving and go on only if the answer allows it; the current window decides
 * whether the MIDI ones act on the style or on the song. Save writes to the remembered file, or
 * turns to SaveFileAs when there is none. A new style is built in sequence CurrentStyleId + 100,
 * while SaveStyleFile takes the plain id.
 */
#include "core/ViewRegistry.h"
#include "shell/AppCommands.h"
#include "shell/SaveQuestions.h"
#include "staff/SeqStaff.h"

#include "core/EnginePlayer.h"
#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/Documents.h"
#include "playback/Playback.h"
#include "style_editor/StyleEditor.h"
#include "style_tools/StyleNewPart.h"

#include "engine/tqseq.h"

namespace zel::shell {
// The extern declaration in the header gives this const external linkage, which a const at
// namespace scope would otherwise lack.
const char* const skeletonCopyright = "www.zelmora.example";
}

namespace {

void unmuteAllChannels()
{
    for (int32_t channel = 0; channel < 16; ++channel)
        zel::player::setChannelMute(channel, 0);
}

// The opening events of a new style, all at tick 0.
void addStyleSkeleton(int32_t seqId)
{
    struct Event
    {
        int32_t status;
        const char* text;
    };
    const Event skeleton[] = {
        {2, zel::shell::skeletonCopyright},  {6, "SFF1"}, {6, "SInt"}, {-1, "F0 7E 7F 09 01 F7 "},
        {-1, "F0 43 10 4C 00 00 7E 00 F7 "},
    };
    // A negative result stops at the refused event; those added before it stay in the sequence.
    for (const Event& e : skeleton)
        if (SmfAddEventNoPointer(seqId, 0, e.status, 0, 0, 0, e.text) < 0)
            throw zel::RuntimeError(zel::ErrorKind::Other, std::string("skeleton event refused: ") + e.text);
}

} // namespace

namespace AppCommands {

bool _FileNewMidiFile_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.FileNewMidiFile", [] {
        StopPlayingAndWait();
        // This comes before the question, so a cancelled New still leaves playback stopped and all
        // 16 channels unmuted.
        unmuteAllChannels();
        if (zel::isCurrentWindow(zel::WindowCode::StyleEditor)) {
            if (!zel::shell::askSaveStyle(true)) return;
            InitStyle();
        } else {
            if (!zel::shell::askSaveSong()) return;
            InitSequence();
        }
    });
}

bool _FileOpenMidiFile_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.OpenMidiFile", [] {
        StopPlayingAndWait();
        // The live window counts as a style window here, whereas _FileNewMidiFile_Action goes by
        // the style editor alone.
        if (zel::isCurrentWindow(zel::WindowCode::StyleEditor) || zel::isCurrentWindow(zel::WindowCode::Live)) {
            if (!zel::shell::askSaveStyle(true)) return;
            OpenStyleFile();
        } else {
            if (!zel::shell::askSaveSong()) return;
            OpenMidiFile();
        }
    });
}

bool _FileSaveMidiFile_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.FileSaveMidiFile", [] {
        if (OpenedMidiFile)
            SaveMidiFile(OpenedMidiFile, CurrentSeqId);
        else
            SaveFileAs(1);
    });
}

bool _FileSaveMidiFileAs_Action()
{
    return zel::guard("App.FileSaveMidiFileAs", [] { GlobalStuff::SaveFileAs(1); });
}

// Opening or renewing the style replaces a sequence the live window may be playing: playback stops first,
// whatever the live window holds.
bool _FileOpenStyleFile_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.OpenStyleFile", [] {
        StopPlayingAndWait();
        if (!zel::shell::askSaveStyle(false)) return;
        OpenStyle();
        if (zel::isCurrentWindow(zel::WindowCode::StyleEditor)) StyleEditor::instance().ShowStyle();
        // A cancelled question returns earlier, so liveFileType then keeps its value.
        liveFileType = 0;
    });
}

bool _FileSaveStyleFile_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.FileSaveStyleFile", [] {
        if (OpenedStyleFile)
            SaveStyleFile(OpenedStyleFile, CurrentStyleId);
        else
            SaveFileAs(2);
    });
}

bool _FileSaveStyleFileAs_Action()
{
    return zel::guard("App.FileStyleFileAs", [] { GlobalStuff::SaveFileAs(2); });
}

bool _FileNewStyleFile_Action()
{
    using namespace GlobalStuff;
    return zel::guard("App.NewStyleFile", [] {
        StopPlayingAndWait();
        if (!zel::shell::askSaveStyle(false)) return;
        // The sequence is initialised before the skeleton goes in; the other order would lose the
        // opening events.
        SmfInit(CurrentStyleId + 100);
        addStyleSkeleton(CurrentStyleId + 100);
        // A style editor made later starts untitled by itself.
        if (StyleEditor* editor = StyleEditor::existing()) editor->Title("Style Editor - Untitled");
        // Forgetting the file makes the next Save ask for a name instead of writing over the style
        // opened before.
        OpenedStyleFile.reset();
        StyleNewPart::instance().ShowModal();
        if (zel::isCurrentWindow(zel::WindowCode::StyleEditor)) {
            StyleEditor& editor = StyleEditor::instance();
            // Setting the track it already has, once the modal dialog has closed, brings the
            // editor in line with the new sequence.
            editor.SetTrack(editor.TrackNr);
        }
        liveFileType = 0;
    });
}

bool _FilePrint_Action()
{
    return zel::staff::printStaff();
}

} // namespace AppCommands
