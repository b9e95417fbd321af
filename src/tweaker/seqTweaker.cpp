// The tweaker window: the scheme's rules, tables, filters and comment as the engine holds them, the scheme and
// table files, and the conversion of the song, the style or a folder of files.

#include "tweaker/seqTweaker.h"

#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/PlayStop.h"
#include "core/ViewRegistry.h"
#include "documents/Documents.h"
#include "documents/FileTypes.h"
#include "documents/SafeSave.h"
#include "instruments/KeyName.h"
#include "settings/Progress.h"

#include "engine/tqseq.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/System.h"
#include "platform/Thread.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Page numbers for AddToPage. They follow the order in which placeControls appends the tabs, so
// moving a tab means renumbering them.
constexpr int kTweakRulePage = 0;
constexpr int kTweakNotePage = 1;
constexpr int kTweakCtrlPage = 2;

void tweakLabel(plat::StaticText& label, const char* text, int left, int top, int width)
{
    label.SetBounds(left, top, width, 20);
    label.Text(text);
}

// The default width leaves a gap of 5 between buttons placed 75 apart, such as Import at 255,
// Export at 330 and Reset at 405.
void tweakButton(plat::PushButton& button, const char* caption, int left, int top, int width = 70)
{
    button.SetBounds(left, top, width, 22);
    button.Caption(caption);
}

// The field's number as a 32-bit integer limited to -99..99; 0 for a text that is no number.
int32_t tweakPercentField(const plat::EditField& field)
{
    return zel::num::wholeOf(field.Text(), -99, 99);
}

// Copies up to the first zero byte. The callers fill the buffer with zeros before an engine call,
// so a call that writes nothing gives an empty text instead of the previous one.
std::string tweakBufferText(const std::array<char, 512>& buffer)
{
    return std::string(buffer.data());
}

// True when the item is a MIDI file by its extension (".mid", ".kar").
bool tweakIsMidiFile(const plat::FolderItem& item)
{
    std::string ext = item.Extension();
    // Lower case makes ".MID" match too. The lambda takes an unsigned char because std::tolower is
    // undefined for negative values, which a plain char above 127 can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == "mid" || ext == "kar";
}

// Reads a whole file for an engine loader; nothing (with a message) when it cannot be read.
std::optional<std::string> tweakReadFile(const plat::FolderItem& file)
{
    try {
        // A read error ends as a message and an empty result, so the callers just test the
        // optional and stop.
        return zel::docs::readWholeFile(file, 64 << 20);
    } catch (const std::exception& e) {
        plat::MsgBox("Unable to read " + file.AbsolutePath() + ": " + e.what());
        return std::nullopt;
    }
}

// Shows what the engine said about a file it refused.
void tweakTellRefused(int32_t result)
{
    // Zero and positive results count as accepted. The engine's messages are taken after a refusal
    // alone, with a general text in case there are none.
    if (result >= 0) return;
    const std::string why = GlobalStuff::TakeEngineMessages();
    plat::MsgBox(why.empty() ? std::string("The file could not be read.") : why);
}

// Asks for the export's file and writes the prepared image there (a new file renamed over an old one).
void tweakExport(const char* title, const plat::FileType& type, const char* ext,
                 const std::function<int32_t()>& prepare)
{
    // The image is prepared as the last step, so cancelling the dialog costs no work and leaves
    // the engine alone. The callers' lambdas therefore run after the dialog has closed.
    plat::SaveFileDialog dialog;
    dialog.Title = title;
    dialog.Filter = {type};
    const auto chosen = dialog.ShowModal();
    if (!chosen) return;
    // Correcting the extension can change the path, so the file item is made again from the
    // corrected one and the dialog's own item is not used further.
    const std::string path = GlobalStuff::FileNameCorrectedExtension(chosen->AbsolutePath(), ext);
    const auto file = plat::FolderItem::FromPath(path);
    if (!file) return;
    zel::docs::savePreparedImage(*file, prepare());
}

// A cancelled dialog and a chosen file that does not exist give the same empty result, and the
// import handlers then leave without a message.
std::optional<plat::FolderItem> tweakImportChoice(const char* title, const plat::FileType& type)
{
    plat::OpenFileDialog dialog;
    dialog.Title = title;
    dialog.Filter = {type};
    auto chosen = dialog.ShowModal();
    if (!chosen || !chosen->Exists()) return std::nullopt;
    return chosen;
}

} // namespace

seqTweaker::seqTweaker()
    : StaticText1(this, "StaticText1"), lstRules(this, "lstRules"), btnAddRule(this, "btnAddRule"),
      btnDeleteRule(this, "btnDeleteRule"), btnResetRule(this, "btnResetRule"), TabPanel1(this, "TabPanel1"),
      optChannel(this, "optChannel"), optInstrument(this, "optInstrument"), popSelectChannel(this, "popSelectChannel"),
      popSelectPatch(this, "popSelectPatch"), popSelectCtrl0(this, "popSelectCtrl0"),
      popSelectCtrl32(this, "popSelectCtrl32"), popNewChannel(this, "popNewChannel"), popNewPatch(this, "popNewPatch"),
      popNewCtrl0(this, "popNewCtrl0"), popNewCtrl32(this, "popNewCtrl32"),
      popPreferedLowKey(this, "popPreferedLowKey"), popPreferedHighKey(this, "popPreferedHighKey"),
      popOutsideRangeAction(this, "popOutsideRangeAction"), StaticText16(this, "StaticText16"),
      StaticText15(this, "StaticText15"), StaticText14(this, "StaticText14"), StaticText13(this, "StaticText13"),
      StaticText19(this, "StaticText19"), StaticText18(this, "StaticText18"), StaticText12(this, "StaticText12"),
      StaticText11(this, "StaticText11"), lstNotes(this, "lstNotes"), optNoteDelete(this, "optNoteDelete"),
      StaticText6(this, "StaticText6"), StaticText5(this, "StaticText5"), popNewPitch(this, "popNewPitch"),
      txtVelocityIncrease(this, "txtVelocityIncrease"), btnImportNotesTable(this, "btnImportNotesTable"),
      btnExportNotesTable(this, "btnExportNotesTable"), btnResetNotesTable(this, "btnResetNotesTable"),
      lstControllers(this, "lstControllers"), optControllerDelete(this, "optControllerDelete"),
      StaticText8(this, "StaticText8"), txtValueIncrease(this, "txtValueIncrease"),
      btnImportControllersTable(this, "btnImportControllersTable"),
      btnExportControllersTable(this, "btnExportControllersTable"),
      btnResetControllersTable(this, "btnResetControllersTable"), StaticText2(this, "StaticText2"),
      SysexFilter(this, "SysexFilter"), StaticText3(this, "StaticText3"), txtComment(this, "txtComment", true),
      popSingleMultiFile(this, "popSingleMultiFile"), btnImportScheme(this, "btnImportScheme"),
      btnExportScheme(this, "btnExportScheme"), btnResetScheme(this, "btnResetScheme"),
      btnFromFolder(this, "btnFromFolder"), txtFromFolder(this, "txtFromFolder"), btnToFolder(this, "btnToFolder"),
      txtToFolder(this, "txtToFolder"), btnStart(this, "btnStart"), btnCancel(this, "btnCancel")
{
    Title("Tweak");
    Frame(FrameKind::MovableModal);
    Resizable(false);
    Width(805);
    Height(447);
    // Placing comes before binding, so that setting captions or choosing the first tab cannot
    // reach a handler of this window. The menus and lists are still empty here; Event_Open fills
    // them.
    placeControls();
    bindEvents();
}

// Lays out the window with fixed positions for its size of 805 by 447. Controls on the three tab
// pages use the same coordinate system as the rest and overlap on purpose: lstNotes and
// lstControllers have identical bounds, and their page decides which one is seen. A new control on
// a page needs both its bounds and an entry in that page's list.
void seqTweaker::placeControls()
{
    tweakLabel(StaticText1, "Channel conversion rules", 10, 10, 220);
    lstRules.SetBounds(10, 32, 220, 180);
    lstRules.HelpTag("Each line line in this table represents a conversion rule to be applied on a file. The "
                     "definition of the selection and conversion for the selected rule is shown on the right and "
                     "below.");
    tweakButton(btnAddRule, "Add", 10, 218);
    btnAddRule.HelpTag("Add a conversion rule.");
    tweakButton(btnDeleteRule, "Delete", 85, 218);
    tweakButton(btnResetRule, "Reset", 160, 218);
    btnResetRule.HelpTag("Reset the selected rule to default values.");

    for (const char* tab : {"Selection for this rule", "Note conversion", "Controller conversion"})
        TabPanel1.AppendTab(tab);
    TabPanel1.SetBounds(240, 8, 555, 236); // after the tabs: the bar takes its height from them

    // Selection for this rule.
    optChannel.SetBounds(255, 42, 100, 20);
    optChannel.Caption("Channel:");
    popSelectChannel.SetBounds(360, 40, 80, 22);
    popSelectChannel.HelpTag("All events in this channel will be selected for this conversion rule.");
    optInstrument.SetBounds(255, 74, 100, 20);
    optInstrument.Caption("Instrument:");
    popSelectPatch.SetBounds(360, 72, 180, 22);
    popSelectPatch.HelpTag("Patch of the instrument to select. All events in a channel will be selected from the "
                           "moment this instrument is detected on a channel until the next patch is detected on the "
                           "channel.");
    // Begins with a space because it is appended to a finished sentence in the four bank help
    // texts.
    const char* bankHelp = " GM synths like TqSynth do not have instrument banks and in that case you should not "
                           "specify this value.";
    tweakLabel(StaticText16, "Ctrl-0", 548, 74, 42);
    popSelectCtrl0.SetBounds(590, 72, 66, 22);
    popSelectCtrl0.HelpTag(std::string("Instrumentbank ctrl-0 value of the instrument to select.") + bankHelp);
    tweakLabel(StaticText15, "Ctrl-32", 662, 74, 48);
    popSelectCtrl32.SetBounds(712, 72, 66, 22);
    popSelectCtrl32.HelpTag(std::string("Instrumentbank ctrl-32 value of the instrument to select.") + bankHelp);
    tweakLabel(StaticText14, "New channel:", 255, 106, 100);
    popNewChannel.SetBounds(360, 104, 80, 22);
    popNewChannel.HelpTag("New channel for each event in the selection.");
    tweakLabel(StaticText13, "New instrument:", 255, 138, 100);
    popNewPatch.SetBounds(360, 136, 180, 22);
    popNewPatch.HelpTag("New patchnumber for each patch event in the selection.");
    tweakLabel(StaticText19, "Ctrl-0", 548, 138, 42);
    popNewCtrl0.SetBounds(590, 136, 66, 22);
    popNewCtrl0.HelpTag(std::string("New instrumentbank ctrl-0 value for each ctrl-0 event in de selection.") +
                        bankHelp);
    tweakLabel(StaticText18, "Ctrl-32", 662, 138, 48);
    popNewCtrl32.SetBounds(712, 136, 66, 22);
    popNewCtrl32.HelpTag(std::string("New instrumentbank ctrl-32 value for each ctrl-32 event in the selection.") +
                         bankHelp);
    tweakLabel(StaticText12, "Prefered range:", 255, 170, 100);
    popPreferedLowKey.SetBounds(360, 168, 70, 22);
    popPreferedLowKey.HelpTag("Lowest pitch that is allowed for notes in this rule.");
    tweakLabel(StaticText11, "thru", 436, 170, 32);
    popPreferedHighKey.SetBounds(470, 168, 70, 22);
    popPreferedHighKey.HelpTag("Highest pitch that is allowed for notes in this rule.");
    popOutsideRangeAction.SetBounds(590, 168, 188, 22);
    popOutsideRangeAction.HelpTag("Action to be taken upon notes that are outside the prefered range.");
    // The list type is spelled out because the controls have different classes and a bare braced
    // list could not settle on one pointer type. Labels are listed as well, since they have to
    // change with the page like the fields they describe.
    for (plat::Control* c : std::initializer_list<plat::Control*>{
             &optChannel,           &popSelectChannel, &optInstrument,     &popSelectPatch, &StaticText16,
             &popSelectCtrl0,       &StaticText15,     &popSelectCtrl32,   &StaticText14,   &popNewChannel,
             &StaticText13,         &popNewPatch,      &StaticText19,      &popNewCtrl0,    &StaticText18,
             &popNewCtrl32,         &StaticText12,     &popPreferedLowKey, &StaticText11,   &popPreferedHighKey,
             &popOutsideRangeAction})
        TabPanel1.AddToPage(*c, kTweakRulePage);

    // Note conversion.
    lstNotes.SetBounds(255, 40, 250, 164);
    lstNotes.HelpTag("Conversion definition for notes of specified pitch. The conversion definition of the "
                     "selected note can be specified on the right.  Use it for drum instruments.");
    optNoteDelete.SetBounds(520, 42, 260, 20);
    optNoteDelete.Caption("Delete notes with this pitch");
    optNoteDelete.HelpTag("Notes of this pitch will be removed in this rule.");
    tweakLabel(StaticText6, "New pitch:", 520, 74, 150);
    popNewPitch.SetBounds(680, 72, 90, 22);
    popNewPitch.HelpTag("Notes with selected pitch will get this new pitch in this rule.");
    tweakLabel(StaticText5, "Velocity increase perc.", 520, 106, 150);
    txtVelocityIncrease.SetBounds(680, 104, 60, 22);
    txtVelocityIncrease.HelpTag("Specify a velocity increase of -99 thru 99. The resulting value will be between 1 "
                                "and 127.");
    tweakButton(btnImportNotesTable, "Import", 255, 210);
    btnImportNotesTable.HelpTag("Import a note conversion table that you previously exported.");
    tweakButton(btnExportNotesTable, "Export", 330, 210);
    btnExportNotesTable.HelpTag("Export this note conversion table to a file on disk so that you can import it in "
                                "another channel conversion rule.");
    tweakButton(btnResetNotesTable, "Reset", 405, 210);
    btnResetNotesTable.HelpTag("Reset the note conversion table to default values. ");
    for (plat::Control* c : std::initializer_list<plat::Control*>{
             &lstNotes, &optNoteDelete, &StaticText6, &popNewPitch, &StaticText5, &txtVelocityIncrease,
             &btnImportNotesTable, &btnExportNotesTable, &btnResetNotesTable})
        TabPanel1.AddToPage(*c, kTweakNotePage);

    // Controller conversion.
    lstControllers.SetBounds(255, 40, 250, 164);
    lstControllers.HelpTag("Conversion definition for controllers of specified type. The conversion definition of "
                           "the selected controller type can be specified on the right.  ");
    optControllerDelete.SetBounds(520, 42, 260, 20);
    optControllerDelete.Caption("Delete controllers with this type");
    optControllerDelete.HelpTag("Controllers of this type will be removed in this rule.");
    tweakLabel(StaticText8, "Value increase perc.", 520, 74, 150);
    txtValueIncrease.SetBounds(680, 72, 60, 22);
    txtValueIncrease.HelpTag("Specify a value increase of -99 thru 99. The resulting value will be between 0 and "
                             "127.");
    tweakButton(btnImportControllersTable, "Import", 255, 210);
    btnImportControllersTable.HelpTag("Import a controller conversion table that you previously exported.");
    tweakButton(btnExportControllersTable, "Export", 330, 210);
    btnExportControllersTable.HelpTag("Export this controller conversion table to a file on disk so that you can "
                                      "import it in another channel conversion rule");
    tweakButton(btnResetControllersTable, "Reset", 405, 210);
    btnResetControllersTable.HelpTag("Reset the controller conversion table to default values. ");
    for (plat::Control* c : std::initializer_list<plat::Control*>{
             &lstControllers, &optControllerDelete, &StaticText8, &txtValueIncrease, &btnImportControllersTable,
             &btnExportControllersTable, &btnResetControllersTable})
        TabPanel1.AddToPage(*c, kTweakCtrlPage);
    TabPanel1.Value(0);

    // Filters, comment, scheme and conversion.
    tweakLabel(StaticText2, "Sysex filter:", 10, 256, 80);
    // The first field exists already and takes index 0; the loop below adds 1 to 4. TweakerDisplay
    // and TweakerSetSysex rely on these five indexes.
    SysexFilter.first().SetBounds(92, 254, 92, 22);
    SysexFilter.first().HelpTag("Specify the first positions (hexadecimal) of Sysex messages that should be "
                                "filtered out. E.g. F0 43 10 will remove all the Sysex messages that start with "
                                "this 3 bytes. Specifying F0 will remove all Sysex messages because they all start "
                                "with F0.");
    // Fields of width 92 at steps of 96 leave a gap of 4. The last one starts at 92 + 4 * 96 = 476
    // and ends at 568, just left of the comment at 590.
    for (int i = 1; i < 5; ++i) {
        plat::EditField& field = SysexFilter.Add(i);
        field.SetBounds(92 + i * 96, 254, 92, 22);
    }
    tweakLabel(StaticText3, "Comment:", 590, 256, 70);
    txtComment.SetBounds(590, 278, 205, 120);
    popSingleMultiFile.SetBounds(10, 290, 220, 22);
    popSingleMultiFile.HelpTag("Type of conversion to start.");
    tweakButton(btnImportScheme, "Import", 240, 290);
    btnImportScheme.HelpTag("Import a complete conversion scheme that you previously exported.");
    tweakButton(btnExportScheme, "Export", 315, 290);
    btnExportScheme.HelpTag("Export a complete conversion scheme for later use.");
    tweakButton(btnResetScheme, "Reset", 390, 290);
    btnResetScheme.HelpTag("Reset the complete conversion scheme to default values.");
    tweakButton(btnFromFolder, "From folder", 10, 326, 100);
    btnFromFolder.HelpTag("Specify the folder where the files are that will be processed in a multifile "
                          "conversion.");
    txtFromFolder.SetBounds(118, 328, 460, 20);
    tweakButton(btnToFolder, "To folder", 10, 358, 100);
    btnToFolder.HelpTag("Specify the folder where the files will be placed after processing in a multifile "
                        "conversion. This folder should be empty, when a processed file already exists then "
                        "further processing will be stopped.");
    txtToFolder.SetBounds(118, 360, 460, 20);
    tweakButton(btnStart, "Start", 620, 410, 80);
    btnStart.HelpTag("Start the conversion of the file(s).");
    tweakButton(btnCancel, "Cancel", 712, 410, 80);
}

// Connects the controls to the methods. Edits go straight to the engine: a changed menu or button
// stores the whole rule, note or controller it belongs to, while text fields are stored when they
// lose the focus. The NoAction tests keep changes made by the display methods from being taken for
// edits and written back.
void seqTweaker::bindEvents()
{
    lstRules.Change = [this] { lstRules_Change(); };
    btnAddRule.Action = [this] { btnAddRule_Action(); };
    btnDeleteRule.Action = [this] { btnDeleteRule_Action(); };
    btnResetRule.Action = [this] { btnResetRule_Action(); };
    // The inner lambda keeps a reference to the menu, not a copy. That holds because the menus are
    // members of this window, as are the handlers' other targets.
    auto ruleField = [this](PopUpMenuTq& menu) {
        menu.Change = [this, &menu] {
            if (menu.NoAction <= 0) TweakerUpdateRule();
        };
    };
    for (PopUpMenuTq* m :
         {&popSelectChannel, &popSelectPatch, &popSelectCtrl0, &popSelectCtrl32, &popNewChannel, &popNewPatch,
          &popNewCtrl0, &popNewCtrl32, &popPreferedLowKey, &popPreferedHighKey, &popOutsideRangeAction})
        ruleField(*m);
    // The pointer r is captured by value, since the loop variable is gone when the button is
    // pressed.
    for (RadioButtonTq* r : {&optChannel, &optInstrument})
        r->Action = [this, r] {
            if (r->NoAction == 0) TweakerUpdateRule();
        };
    // Selecting a row just loads its values into the fields on the right; nothing is stored. The
    // same goes for lstControllers.
    lstNotes.Change = [this] {
        if (!lstNotes.NoAction) TweakerDisplayNote();
    };
    optNoteDelete.Action = [this] {
        if (optNoteDelete.NoAction <= 0) TweakerUpdateNote();
    };
    popNewPitch.Change = [this] {
        if (popNewPitch.NoAction <= 0) TweakerUpdateNote();
    };
    txtVelocityIncrease.LostFocus = [this] { TweakerUpdateNote(); };
    lstControllers.Change = [this] {
        if (!lstControllers.NoAction) TweakerDisplayController();
    };
    optControllerDelete.Action = [this] {
        if (optControllerDelete.NoAction <= 0) TweakerUpdateController();
    };
    txtValueIncrease.LostFocus = [this] { TweakerUpdateController(); };
    btnImportNotesTable.Action = [this] { btnImportNotesTable_Action(); };
    btnExportNotesTable.Action = [this] { btnExportNotesTable_Action(); };
    btnResetNotesTable.Action = [this] { btnResetNotesTable_Action(); };
    btnImportControllersTable.Action = [this] { btnImportControllersTable_Action(); };
    btnExportControllersTable.Action = [this] { btnExportControllersTable_Action(); };
    btnResetControllersTable.Action = [this] { btnResetControllersTable_Action(); };
    txtComment.LostFocus = [this] { txtComment_LostFocus(); };
    btnResetScheme.Action = [this] { btnResetScheme_Action(); };
    btnExportScheme.Action = [this] { btnExportScheme_Action(); };
    btnImportScheme.Action = [this] { btnImportScheme_Action(); };
    btnFromFolder.Action = [this] { btnFromFolder_Action(); };
    btnToFolder.Action = [this] { btnToFolder_Action(); };
    btnStart.Action = [this] { btnStart_Action(); };
    btnCancel.Action = [this] { btnCancel_Action(); };
}

void seqTweaker::ShowForType()
{
    ShowModal();
}

// Fills the menus, then shows the scheme. The row order made here is the basis of the index
// arithmetic in TweakerDisplayRule and TweakerUpdateRule, so adding or moving a row means changing
// both. TweakerDisplay has to come last, because the texts in the lists are built from the menus'
// rows.
void seqTweaker::Event_Open()
{
    zel::guard("seqTweaker.Open", [this] {
        // This menu has no leading row for "no choice": row 0 is channel 1, and the engine gets
        // the row number unchanged.
        for (int c = 1; c <= 16; ++c)
            popSelectChannel.AddRow(std::to_string(c));
        std::array<char, 512> buffer{};
        // The first row stands for "no choice" and is stored as -1, which moves patch 0 to row 1
        // and patch 127 to row 128. The controller value menus below work the same way.
        auto patches = [&buffer](PopUpMenuTq& menu, const char* first) {
            menu.AddRow(first);
            for (int32_t p = 0; p < 128; ++p) {
                buffer.fill(0);
                GetPatchName(p, buffer.data());
                menu.AddRow(tweakBufferText(buffer));
            }
        };
        auto values = [](PopUpMenuTq& menu, const char* first) {
            menu.AddRow(first);
            for (int v = 0; v < 128; ++v)
                menu.AddRow(std::to_string(v));
        };
        patches(popSelectPatch, "Any");
        values(popSelectCtrl0, "Any");
        values(popSelectCtrl32, "Any");
        popNewChannel.AddRow("-");
        for (int c = 1; c <= 16; ++c)
            popNewChannel.AddRow(std::to_string(c));
        patches(popNewPatch, "-");
        values(popNewCtrl0, "-");
        values(popNewCtrl32, "-");
        // Row number and pitch are equal in these three menus. popNewPitch also serves as the name
        // table for the texts in lstNotes.
        for (int32_t n = 0; n < 128; ++n) {
            const std::string name = GlobalStuff::NoteName(n);
            popPreferedLowKey.AddRow(name);
            popPreferedHighKey.AddRow(name);
            popNewPitch.AddRow(name);
        }
        // Rows 0 and 1 are stored in the rule as 1 and 2.
        popOutsideRangeAction.AddRow("Delete outside range");
        popOutsideRangeAction.AddRow("Transpose into range");
        popSingleMultiFile.AddRow("Single file conversion");
        popSingleMultiFile.AddRow("Multi file conversion");
        // Row 0 is the single conversion; btnStart_Action tests for that index and treats another
        // one as a folder run.
        popSingleMultiFile.ListIndex(0);
        TweakerDisplay();
    });
}

// Returns the engine's id of the selected rule, or -1 when no row is selected or the row has no
// id. The id comes from the row's tag because row numbers and ids drift apart once a rule is
// skipped: with rules 0 and 2 listed, row 1 means id 2.
int32_t seqTweaker::SelectedRuleId() const
{
    const int row = lstRules.ListIndex();
    if (row < 0) return -1;
    const std::any tag = lstRules.CellTag(row, 0);
    // The pointer form of any_cast gives null instead of throwing when the tag is empty or holds
    // another type. The type must match exactly, so tags have to be stored as int32_t.
    const int32_t* id = std::any_cast<int32_t>(&tag);
    return id ? *id : -1;
}

// Loads the complete scheme from the engine into the window: filters, comment, rule list, then the
// first rule with its tables. Anything typed into the filter fields and not yet stored is
// replaced. It runs at opening and whenever the scheme as a whole has been reset or imported.
void seqTweaker::TweakerDisplay()
{
    zel::guard("seqTweaker.TweakerDisplay", [this] {
        std::array<char, 512> buffer{};
        for (int i = 0; i < 5; ++i) {
            buffer.fill(0);
            TweakerGetSysexFilter(i, buffer.data());
            SysexFilter(i)->Text(tweakBufferText(buffer));
        }
        buffer.fill(0);
        TweakerGetComment(buffer.data());
        txtComment.Text(tweakBufferText(buffer));
        lstRules.DeleteAllRowsNoAction();
        // The number of rules is not asked for. The id goes in through v[0], and the loop ends
        // when the engine hands back a negative one.
        for (int32_t id = 0; id >= 0; ++id) {
            std::array<int32_t, 14> v{};
            v[0] = id;
            TweakerGetRule(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                           &v[13]);
            if (v[0] < 0) break;
            // A rule with a nonzero second value gets no row, but the scan goes on because listed
            // rules may follow. If that holds for rule 1 of 0 to 2, the list shows two rows tagged
            // 0 and 2.
            if (v[1] == 0) {
                lstRules.AddRowNoAction(TweakerRuleRowDisplay(id));
                lstRules.CellTag(lstRules.ListCount() - 1, 0, id);
            }
        }
        // The row is selected without its event and the rule is then shown by a direct call, so
        // the tables are built once.
        if (lstRules.ListCount() > 0) lstRules.SetListIndexNoAction(0);
        TweakerDisplayRule();
    });
}

// Builds the text of a rule's row from the menus' own rows, so it shows the same names as the
// fields. The stored -1 becomes row 0: an instrument rule with patch -1, ctrl-0 value 0 and
// ctrl-32 value -1 reads "instrument Any/0/Any". A kind other than 1 or 2 gives an empty text.
std::string seqTweaker::TweakerRuleRowDisplay(int32_t id)
{
    std::string text;
    zel::guard("seqTweaker.TweakerRuleRowDisplay", [&] {
        std::array<int32_t, 14> v{};
        v[0] = id;
        TweakerGetRule(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                       &v[13]);
        // This leaves just the lambda; the method then returns the empty text.
        if (v[0] == -1 || v[1] == 1) return;
        if (v[2] == 1)
            text = "channel " + popSelectChannel.List(v[3]);
        else if (v[2] == 2)
            text = "instrument " + popSelectPatch.List(v[4] + 1) + "/" + popSelectCtrl0.List(v[5] + 1) + "/" +
                   popSelectCtrl32.List(v[6] + 1);
    });
    return text;
}

// Shows the selected rule in the fields and rebuilds both tables, since notes and controllers are
// stored per rule. The setters used here raise no event. Otherwise the first one could start
// TweakerUpdateRule and store a mixture of the new rule and fields still showing the old one.
// Without a selected rule the fields stay as they are.
void seqTweaker::TweakerDisplayRule()
{
    zel::guard("seqTweaker.TweakerDisplayRule", [this] {
        const int32_t id = SelectedRuleId();
        if (id < 0) return;
        std::array<int32_t, 14> v{};
        v[0] = id;
        TweakerGetRule(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                       &v[13]);
        // The kind is 1 for a channel and 2 for an instrument. Another value leaves both buttons
        // untouched.
        if (v[2] == 1)
            optChannel.SetValueWithoutAction(true);
        else if (v[2] == 2)
            optInstrument.SetValueWithoutAction(true);
        // Menus with a leading "Any" or "-" row are shifted by one, the others are not. A new
        // channel stored as 9 selects row 10, which reads "10", while a new ctrl-0 value of 9
        // selects row 10 and reads "9", because that menu counts from 0. The outside-range action
        // is shifted the other way, from 1 and 2 to rows 0 and 1.
        popSelectChannel.SetIndexWithoutAction(v[3]);
        popSelectPatch.SetIndexWithoutAction(v[4] + 1);
        popSelectCtrl0.SetIndexWithoutAction(v[5] + 1);
        popSelectCtrl32.SetIndexWithoutAction(v[6] + 1);
        popNewChannel.SetIndexWithoutAction(v[7] + 1);
        popNewPatch.SetIndexWithoutAction(v[8] + 1);
        popNewCtrl0.SetIndexWithoutAction(v[9] + 1);
        popNewCtrl32.SetIndexWithoutAction(v[10] + 1);
        popPreferedLowKey.SetIndexWithoutAction(v[11]);
        popPreferedHighKey.SetIndexWithoutAction(v[12]);
        popOutsideRangeAction.SetIndexWithoutAction(v[13] - 1);
        // The row's text is made again as well, because a reset may have changed what the rule
        // selects.
        lstRules.Cell(lstRules.ListIndex(), 0, TweakerRuleRowDisplay(id));
        // The filter fields keep what the user typed: they reach the scheme at a start or an export.
        TweakerDisplayNotes();
        TweakerDisplayControllers();
    });
}

// Stores the fields as the selected rule, undoing the shifts of TweakerDisplayRule. The engine
// takes a rule as a whole, so changing one menu sends the other values along; the fields must
// therefore show the selected rule completely before an edit is let through.
void seqTweaker::TweakerUpdateRule()
{
    zel::guard("seqTweaker.TweakerUpdateRule", [this] {
        const int32_t id = SelectedRuleId();
        if (id < 0) return;
        // With neither button on, the kind is stored as 0 and the row's text becomes empty.
        const int32_t kind = optChannel.Value() ? 1 : optInstrument.Value() ? 2 : 0;
        // The 0 after the id is the value that TweakerDisplay requires to list a rule; another one
        // would drop the rule from the list at the next display.
        TweakerSetRule(id, 0, kind, popSelectChannel.ListIndex(), popSelectPatch.ListIndex() - 1,
                       popSelectCtrl0.ListIndex() - 1, popSelectCtrl32.ListIndex() - 1, popNewChannel.ListIndex() - 1,
                       popNewPatch.ListIndex() - 1, popNewCtrl0.ListIndex() - 1, popNewCtrl32.ListIndex() - 1,
                       popPreferedLowKey.ListIndex(), popPreferedHighKey.ListIndex(),
                       popOutsideRangeAction.ListIndex() + 1);
        lstRules.Cell(lstRules.ListIndex(), 0, TweakerRuleRowDisplay(id));
    });
}

void seqTweaker::lstRules_Change()
{
    // Programmed changes to the list are ignored here; the code that makes them calls
    // TweakerDisplayRule itself.
    if (lstRules.NoAction) return;
    TweakerDisplayRule();
}

// The order matters: the row is appended, then selected, then tagged through the selection.
// TweakerDisplayRule comes last because it finds the rule by that tag and would return at once
// without it.
void seqTweaker::btnAddRule_Action()
{
    zel::guard("seqTweaker.btnAddRule.Action", [this] {
        const int32_t id = TweakerAddRule();
        lstRules.AddRowNoAction(TweakerRuleRowDisplay(id));
        lstRules.SetListIndexNoAction(lstRules.ListCount() - 1);
        lstRules.CellTag(lstRules.ListIndex(), 0, id);
        TweakerDisplayRule();
    });
}

void seqTweaker::btnDeleteRule_Action()
{
    zel::guard("seqTweaker.btnDeleteRule.Action", [this] {
        const int row = lstRules.ListIndex();
        if (row < 0) return;
        // The only rule is not deleted. The whole scheme is set back instead, as btnResetScheme
        // does, so the filters and the comment are read anew too.
        if (lstRules.ListCount() == 1) {
            TweakerInit();
            TweakerDisplay();
            return;
        }
        // The engine's rule goes first, while the row is still there to supply the id.
        TweakerDeleteRule(SelectedRuleId());
        lstRules.RemoveRow(row);
        // The row above the deleted one (or the new first row) becomes the current rule.
        lstRules.SetListIndexNoAction(std::max(0, row - 1));
        TweakerDisplayRule();
    });
}

void seqTweaker::btnResetRule_Action()
{
    zel::guard("seqTweaker.btnResetRule.Action", [this] {
        const int32_t id = SelectedRuleId();
        if (id < 0) return;
        TweakerInitRule(id);
        // Everything about the rule is read back, including both tables, so the window shows
        // whatever the engine's reset has changed.
        TweakerDisplayRule();
    });
}

// Describes one pitch of a rule as a row of lstNotes: the bare name when nothing is changed,
// otherwise the name with the new pitch after an arrow, the signed percentage in brackets, or
// both. Deletion takes precedence: a new pitch and a percentage stay stored beside it but are not
// shown.
std::string seqTweaker::TweakerNoteRowDisplay(int32_t rule, int32_t pitch)
{
    std::string text;
    zel::guard("seqTweaker.TweakerNoteRowDisplay", [&] {
        // These starting values mean "unchanged", so if the engine fills in nothing the row shows
        // just the pitch's name.
        int32_t del = 0, newPitch = pitch, increase = 0;
        TweakerGetNote(rule, pitch, &del, &newPitch, &increase);
        const std::string n = popNewPitch.List(pitch);
        if (del == 1)
            text = n + " delete";
        else if (newPitch == pitch && increase == 0)
            text = n;
        else if (increase == 0)
            text = n + " -> " + popNewPitch.List(newPitch);
        else if (newPitch == pitch)
            text = n + " (" + GlobalStuff::PlusMinString(increase) + ")";
        else
            text = n + " -> " + popNewPitch.List(newPitch) + " (" + GlobalStuff::PlusMinString(increase) + ")";
    });
    return text;
}

// The controller counterpart of TweakerNoteRowDisplay. Controllers appear by number, so 7 marked
// for deletion reads "7 delete"; there is no new number to show, just a percentage.
std::string seqTweaker::TweakerCtrlRowDisplay(int32_t rule, int32_t controller)
{
    std::string text;
    zel::guard("seqTweaker.TweakerCtrlRowDisplay", [&] {
        int32_t del = 0, increase = 0;
        TweakerGetCtrl(rule, controller, &del, &increase);
        const std::string c = std::to_string(controller);
        if (del == 1)
            text = c + " delete";
        else if (increase != 0)
            text = c + " (" + GlobalStuff::PlusMinString(increase) + ")";
        else
            text = c;
    });
    return text;
}

// Rebuilds the list so that row number and pitch are equal. TweakerDisplayNote and
// TweakerUpdateNote pass the row as the pitch, so sorting the list or leaving out rows would make
// them address the wrong note.
void seqTweaker::TweakerDisplayNotes()
{
    zel::guard("seqTweaker.TweakerDisplayNotes", [this] {
        lstNotes.DeleteAllRowsNoAction();
        const int32_t id = SelectedRuleId();
        for (int32_t p = 0; p < 128; ++p)
            lstNotes.AddRowNoAction(TweakerNoteRowDisplay(id, p));
        // The selection returns to the first pitch after each rebuild, and the fields on the right
        // are filled to match it.
        lstNotes.SetListIndexNoAction(0);
        TweakerDisplayNote();
    });
}

// Works like TweakerDisplayNotes, with the row number serving as the controller number from 0 to
// 127.
void seqTweaker::TweakerDisplayControllers()
{
    zel::guard("seqTweaker.TweakerDisplayControllers", [this] {
        lstControllers.DeleteAllRowsNoAction();
        const int32_t id = SelectedRuleId();
        for (int32_t c = 0; c < 128; ++c)
            lstControllers.AddRowNoAction(TweakerCtrlRowDisplay(id, c));
        lstControllers.SetListIndexNoAction(0);
        TweakerDisplayController();
    });
}

// Fills the fields beside lstNotes from the engine, or clears them when there is no rule or no
// row.
void seqTweaker::TweakerDisplayNote()
{
    zel::guard("seqTweaker.TweakerDisplayNote", [this] {
        const int32_t id = SelectedRuleId();
        const int row = lstNotes.ListIndex();
        if (id >= 0 && row >= 0) {
            int32_t del = 0, newPitch = row, increase = 0;
            TweakerGetNote(id, row, &del, &newPitch, &increase);
            // The button is set without its action. With it, TweakerUpdateNote could run while
            // popNewPitch and the percentage still belong to the previously shown note, and store
            // them under this one.
            optNoteDelete.SetValueNoAction(del == 1);
            popNewPitch.SetIndexWithoutAction(newPitch);
            txtVelocityIncrease.Text(std::to_string(increase));
        } else {
            optNoteDelete.SetValueNoAction(false);
            popNewPitch.SetIndexWithoutAction(0);
            txtVelocityIncrease.Text("");
        }
    });
}

// Same as TweakerDisplayNote for a controller, which has a delete mark and a percentage but no
// replacement number.
void seqTweaker::TweakerDisplayController()
{
    zel::guard("seqTweaker.TweakerDisplayController", [this] {
        const int32_t id = SelectedRuleId();
        const int row = lstControllers.ListIndex();
        if (id >= 0 && row >= 0) {
            int32_t del = 0, increase = 0;
            TweakerGetCtrl(id, row, &del, &increase);
            optControllerDelete.SetValueNoAction(del == 1);
            txtValueIncrease.Text(std::to_string(increase));
        } else {
            optControllerDelete.SetValueNoAction(false);
            txtValueIncrease.Text("");
        }
    });
}

// Stores the three fields beside lstNotes as the selected pitch's conversion and refreshes that
// one row. The other 127 rows are left alone, so the selection and the place in the list are kept.
void seqTweaker::TweakerUpdateNote()
{
    zel::guard("seqTweaker.TweakerUpdateNote", [this] {
        const int32_t id = SelectedRuleId();
        const int row = lstNotes.ListIndex();
        if (id < 0 || row < 0) return;
        // With nothing selected in the menu the note keeps its own pitch, instead of -1 being
        // stored.
        const int32_t newPitch = popNewPitch.ListIndex() >= 0 ? popNewPitch.ListIndex() : row;
        // A percentage outside the range is limited on its way to the engine: 150 is stored as 99,
        // and a text that is no number as 0.
        TweakerSetNote(id, row, optNoteDelete.Value() ? 1 : 0, newPitch, tweakPercentField(txtVelocityIncrease));
        lstNotes.Cell(row, 0, TweakerNoteRowDisplay(id, row));
    });
}

// Stores the delete mark and percentage of the selected controller. The percentage has the same
// limits as the one for notes, and the row's text is read back from the engine.
void seqTweaker::TweakerUpdateController()
{
    zel::guard("seqTweaker.TweakerUpdateController", [this] {
        const int32_t id = SelectedRuleId();
        const int row = lstControllers.ListIndex();
        if (id < 0 || row < 0) return;
        TweakerSetCtrl(id, row, optControllerDelete.Value() ? 1 : 0, tweakPercentField(txtValueIncrease));
        lstControllers.Cell(row, 0, TweakerCtrlRowDisplay(id, row));
    });
}

void seqTweaker::btnImportNotesTable_Action()
{
    zel::guard("seqTweaker.btnImportNotesTable.Action", [this] {
        const int32_t id = SelectedRuleId();
        // The rule is checked before the dialog opens, because a table is loaded into one
        // particular rule.
        if (id < 0) {
            plat::MsgBox("Add a rule first.");
            return;
        }
        const auto file = tweakImportChoice("Import Note Conversion Table", FileTypes::NoteConversionTable());
        if (!file) return;
        const auto bytes = tweakReadFile(*file);
        if (!bytes) return;
        // The length is passed with the data, since a binary file may contain zero bytes. The rule
        // is displayed again after a refusal too, so the window shows what the engine holds in
        // either case.
        tweakTellRefused(TweakerLoadNct(id, bytes->data(), int32_t(bytes->size())));
        TweakerDisplayRule();
    });
}

void seqTweaker::btnExportNotesTable_Action()
{
    zel::guard("seqTweaker.btnExportNotesTable.Action", [this] {
        const int32_t id = SelectedRuleId();
        if (id < 0) return;
        // The lambda copies the id, so the exported table belongs to the rule that was selected
        // when the button was pressed.
        tweakExport("Export Note Conversion Table", FileTypes::NoteConversionTable(), ".nct",
                    [id] { return TweakerSaveNctPrepare(id); });
    });
}

void seqTweaker::btnResetNotesTable_Action()
{
    zel::guard("seqTweaker.btnResetNotesTable.Action", [this] {
        const int32_t id = SelectedRuleId();
        if (id < 0) return;
        // This call names the rule's note table only; the redisplay that follows goes through the
        // whole rule and puts both lists back on their first row.
        TweakerInitNotes(id);
        TweakerDisplayRule();
    });
}

// Follows the same steps as the import of a note table: rule, file, bytes, engine, display. An
// empty result at the file or the bytes ends it with the rule unchanged.
void seqTweaker::btnImportControllersTable_Action()
{
    zel::guard("seqTweaker.btnImportControllersTable.Action", [this] {
        const int32_t id = SelectedRuleId();
        if (id < 0) {
            plat::MsgBox("Add a rule first.");
            return;
        }
        const auto file = tweakImportChoice("Import Controller Conversion Table", FileTypes::CtrlConversionTable());
        if (!file) return;
        const auto bytes = tweakReadFile(*file);
        if (!bytes) return;
        tweakTellRefused(TweakerLoadCct(id, bytes->data(), int32_t(bytes->size())));
        TweakerDisplayRule();
    });
}

void seqTweaker::btnExportControllersTable_Action()
{
    zel::guard("seqTweaker.btnExportControllersTable.Action", [this] {
        const int32_t id = SelectedRuleId();
        if (id < 0) return;
        // The table is stored with the extension ".cct", which sets it apart from a note table's
        // ".nct".
        tweakExport("Export Controller Conversion Table", FileTypes::CtrlConversionTable(), ".cct",
                    [id] { return TweakerSaveCctPrepare(id); });
    });
}

void seqTweaker::btnResetControllersTable_Action()
{
    zel::guard("seqTweaker.btnResetControllersTable.Action", [this] {
        const int32_t id = SelectedRuleId();
        if (id < 0) return;
        TweakerInitCtrls(id);
        TweakerDisplayRule();
    });
}

// Hands the five filter fields to the engine. They have no event of their own, so whatever uses
// the scheme outside this window's fields, such as a conversion or an export, has to call this
// first or it works with the old filters.
void seqTweaker::TweakerSetSysex()
{
    zel::guard("seqTweaker.TweakerSetSysex", [this] {
        for (int i = 0; i < 5; ++i)
            TweakerSetSysexFilter(i, SysexFilter(i)->Text().c_str());
    });
}

void seqTweaker::txtComment_LostFocus()
{
    zel::guard("seqTweaker.txtComment.LostFocus", [this] { TweakerSetComment(txtComment.Text().c_str()); });
}

void seqTweaker::btnResetScheme_Action()
{
    zel::guard("seqTweaker.btnResetScheme.Action", [this] {
        // The engine is reset first, because TweakerDisplay shows what it finds there.
        TweakerInit();
        TweakerDisplay();
    });
}

void seqTweaker::btnExportScheme_Action()
{
    zel::guard("seqTweaker.btnExportScheme.Action", [this] {
        // The filters are stored before the dialog opens, so they stay in the engine even when the
        // export is cancelled.
        TweakerSetSysex();
        tweakExport("Export Tweaker Scheme", FileTypes::TweakerScheme(), ".tws",
                    [] { return TweakerSaveSchemePrepare(); });
    });
}

void seqTweaker::btnImportScheme_Action()
{
    zel::guard("seqTweaker.btnImportScheme.Action", [this] {
        const auto file = tweakImportChoice("Import Tweaker Scheme", FileTypes::TweakerScheme());
        if (!file) return;
        const auto bytes = tweakReadFile(*file);
        if (!bytes) return;
        tweakTellRefused(TweakerLoadScheme(bytes->data(), int32_t(bytes->size())));
        // Displays the complete scheme after a refusal as well. Filter texts typed before the
        // import are replaced by those of the engine.
        TweakerDisplay();
    });
}

void seqTweaker::btnFromFolder_Action()
{
    zel::guard("seqTweaker.btnFromFolder.Action", [this] {
        plat::SelectFolderDialog dialog;
        // A cancelled dialog clears an earlier choice, and a folder run then asks for the folder
        // again. The text field is a display only; runFolder works with TweakerFromFolder, so
        // typing a path there has no effect on the run.
        TweakerFromFolder = dialog.ShowModal();
        txtFromFolder.Text(TweakerFromFolder ? TweakerFromFolder->AbsolutePath() : std::string());
    });
}

void seqTweaker::btnToFolder_Action()
{
    zel::guard("seqTweaker.btnToFolder.Action", [this] {
        plat::SelectFolderDialog dialog;
        // Behaves like the source folder: cancelling leaves no target, and runFolder refuses to
        // start without one.
        TweakerToFolder = dialog.ShowModal();
        txtToFolder.Text(TweakerToFolder ? TweakerToFolder->AbsolutePath() : std::string());
    });
}

void seqTweaker::btnCancel_Action()
{
    Close();
}

// Runs the conversion on the open song or style, or on a folder, and closes the window when it is
// done. The filters have to be stored first, as this is where they reach the engine. Playback is
// stopped before the contents are changed.
void seqTweaker::btnStart_Action()
{
    zel::guard("seqTweaker.btnStart.Action", [this] {
        TweakerSetSysex();
        // The style editor being the current window makes this a style conversion. It is read
        // before Close and the redisplay, which could change the current window.
        const bool styleRun = GlobalStuff::CurrentWindow == int32_t(zel::WindowCode::StyleEditor);
        if (IsPlaying() == 1) GlobalStuff::StopPlayingAndWait();
        if (popSingleMultiFile.ListIndex() == 0) {
            // The engine calls here address a style by its id plus 100, so style 3 goes in as 103,
            // while a song's id is used as it is.
            TweakerConvert(styleRun ? GlobalStuff::CurrentStyleId + 100 : GlobalStuff::CurrentSeqId);
        } else if (!runFolder()) {
            // A run that was refused, cancelled or stopped leaves the window open, so the folders
            // can be corrected and the run started again.
            return;
        }
        Close();
        GlobalStuff::DisplaySequencerWindow(nullptr);
        // The style editor shows its own view of the contents and is told separately that they
        // changed, provided its window exists.
        if (styleRun)
            if (zel::View* editor = zel::existingView(zel::WindowCode::StyleEditor)) editor->StyleContentsChanged();
    });
}

// Converts the matching files of one folder into another, one at a time, through the current song
// or style: load, convert, save under the same name. Returns true only when the loop reached the
// end. On a false result, files saved before the stop remain in the target folder.
bool seqTweaker::runFolder()
{
    if (!GlobalStuff::FileExists(TweakerFromFolder)) {
        plat::MsgBox("Specify from folder first.");
        return false;
    }
    if (!GlobalStuff::FileExists(TweakerToFolder)) {
        plat::MsgBox("Specify to folder first.");
        return false;
    }
    const bool styleRun = GlobalStuff::CurrentWindow == int32_t(zel::WindowCode::StyleEditor);
    const int32_t seq = styleRun ? GlobalStuff::CurrentStyleId + 100 : GlobalStuff::CurrentSeqId;
    // Loading the files replaces the open song or style, so unsaved changes are offered for saving
    // first. Answering No goes on without them.
    if (SmfIsDirty(seq) == 1) {
        const auto answer = styleRun ? plat::MsgBox("Style has been changed, do you want to save it?",
                                                    plat::MsgButtons::YesNoCancel, "Style changed")
                                     : plat::MsgBox("Sequence has been changed, do you want to save it?",
                                                    plat::MsgButtons::YesNoCancel, "Sequence changed");
        if (answer == plat::MsgAnswer::Cancel) return false;
        // A save dialog cancelled (or a save that failed) keeps the work: the run does not start.
        if (answer == plat::MsgAnswer::Yes && !GlobalStuff::SaveFileAs(styleRun ? 2 : 1)) return false;
    }

    plat::SetMouseCursor(plat::AppCursor::Wait);
    Progress& progress = Progress::instance();
    progress.Show();
    plat::DoEvents(0);
    progress.Refresh(true);
    // Cleared before the loop so that a cancel left over from an earlier operation does not carry
    // into this run.
    GlobalStuff::OperationCanceled = false;
    // Ends the progress display and the wait cursor. An early return from the loop has to call
    // this first, or both would stay on the screen.
    auto stop = [&progress] {
        progress.Close();
        plat::SetMouseCursor(plat::AppCursor::Arrow);
    };
    bool replacedContents = false;
    // A copy of the folder item, so the loop keeps to one folder even if the member is changed
    // meanwhile.
    const plat::FolderItem from = *TweakerFromFolder;
    // Items are numbered from 1 up to and including Count().
    for (int i = 1; i <= from.Count(); ++i) {
        const std::optional<plat::FolderItem> item = from.Item(i);
        // The existence test stands first because the others look inside the item, which may be
        // empty. Hidden items and subfolders are passed over.
        const bool qualifies = GlobalStuff::FileExists(item) && item->Visible() && !item->Directory() &&
                               (styleRun ? GlobalStuff::IsStyleFile(item) : tweakIsMidiFile(*item));
        if (qualifies) {
            // The song or style no longer holds the document it was opened from: a later Save must not
            // write converted contents over the user's file.
            if (!replacedContents) {
                replacedContents = true;
                if (styleRun)
                    GlobalStuff::OpenedStyleFile = std::nullopt;
                else
                    GlobalStuff::OpenedMidiFile = std::nullopt;
            }
            bool loaded = false;
            if (styleRun) {
                // LoadStyle reports through this variable, where a negative id means failure.
                // CurrentStyleId is changed only after a success, so a bad file does not leave the
                // editor without a valid id.
                int32_t styleId = GlobalStuff::CurrentStyleId;
                GlobalStuff::LoadStyle(item, styleId, -1, -1, item->AbsolutePath());
                loaded = styleId >= 0;
                if (loaded) GlobalStuff::CurrentStyleId = styleId;
            } else {
                loaded = GlobalStuff::LoadMidiFile(item, GlobalStuff::CurrentSeqId);
            }
            // A file that does not load is skipped: nothing is saved under its name.
            if (loaded) {
                // Worked out after loading, since a loaded style may have come back with a
                // different id.
                const int32_t target = styleRun ? GlobalStuff::CurrentStyleId + 100 : GlobalStuff::CurrentSeqId;
                TweakerConvert(target);
                const GlobalStuff::FileRef out = plat::FolderItem::FromPath(
                    GlobalStuff::PathWithSeparator(TweakerToFolder->AbsolutePath()) + item->Name());
                // An existing file is not replaced; the first one met ends the run. Choosing the
                // same folder as source and target therefore stops at the first file that loads,
                // because it finds itself there.
                if (!out || out->Exists()) {
                    stop();
                    plat::MsgBox((out ? out->AbsolutePath() : item->Name()) + " already exists. Processing canceled.");
                    return false;
                }
                if (styleRun)
                    GlobalStuff::SaveStyleFile(out, GlobalStuff::CurrentStyleId);
                else
                    GlobalStuff::SaveMidiFile(out, GlobalStuff::CurrentSeqId);
            }
        }
        // Skipped files count as steps too, so the progress runs to the full number of items. A
        // true result ends the run.
        if (progress.Step(i, from.Count())) {
            stop();
            return false;
        }
        plat::Thread::YieldToNext();
    }
    // The normal end repeats the steps of stop by hand, because the song is emptied between
    // closing the progress and restoring the cursor.
    progress.Close();
    // A MIDI run leaves an empty song; a style run leaves the song alone.
    if (!styleRun) GlobalStuff::InitSequence();
    plat::SetMouseCursor(plat::AppCursor::Arrow);
    return true;
}
