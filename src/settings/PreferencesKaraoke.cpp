// The Karaoke tab: fonts, colours, picture, wallpaper, outline and subtitles, and the lyric and playlist
// options. Every control stores its setting at once; the karaoke player window shows the change at once.

#include "core/ViewRegistry.h"
#include "settings/Preferences.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"
#include "documents/FileTypes.h"
#include "karaoke/SeqKaraoke.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Picture.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsText.h"

using namespace GlobalStuff;

namespace {

// Strips spaces only, not tabs. For two spaces, "Arial" and one space, first is 2 and last is 6,
// so five characters from position 2 are kept.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    // Text that is empty or all spaces ends here; substr would throw on a start of npos.
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Selects the row whose leading number equals the value, the last one if several do. Without a
// match the index is -1, so a stored size that has no row shows no selection.
void selectNumberRow(PopUpMenuTq& popup, int32_t value)
{
    int match = -1;
    for (int row = 0; row < popup.ListCount(); ++row)
        if (zel::settings::leadingNumber(popup.List(row)) == value) match = row;
    popup.SetIndexWithoutAction(match);
}

// The karaoke player window, made without being shown when it does not exist yet.
SeqKaraoke& karaokeWindow()
{
    // Has to be asked before instance(), which makes the window. A window that already existed
    // keeps its visibility; only a newly made one is hidden.
    const bool existed = SeqKaraoke::existing() != nullptr;
    SeqKaraoke& karaoke = SeqKaraoke::instance();
    if (!existed) karaoke.Hide();
    return karaoke;
}

// Builds the lyric text anew before drawing it, for settings such as font, size and outline. With
// no player window yet, the call makes a hidden one.
void rebuildKaraoke()
{
    SeqKaraoke& karaoke = karaokeWindow();
    karaoke.Karaoke.InitKaraokeText(true, karaoke.bPlayList);
    karaoke.Karaoke.Refresh(false);
}

// The flag adds the editor and playlist canvases, which the wallpaper and background colour
// handlers ask for. The lyric text is drawn again but not rebuilt.
void repaintKaraoke(bool withBackgrounds)
{
    SeqKaraoke& karaoke = karaokeWindow();
    karaoke.Karaoke.Refresh(false);
    if (withBackgrounds) {
        karaoke.CanvasEditor.Refresh(false);
        karaoke.CanvasPlayList.Refresh(false);
    }
}

} // namespace

// Copies the settings into the controls. The Change handlers return while their control's NoAction
// is above zero and leave the player window alone while KaraokeRefresh is false, so filling must
// not set off a rebuild for each row.
void Preferences::fillKaraoke()
{
    chkPauseDrumloop.SetValueNoAction(bPauseDrumloop);
    chkRightToLeft.SetValueNoAction(SaveRightToLeft);
    chkUnicode.SetValueNoAction(SaveUnicode);

    chkSubtitles.SetValueNoAction(SaveSubtitles);
    // These objects live until the method ends, so they cover the clearing, filling and selecting
    // of rows below.
    zel::settings::QuietRows quietFont(popFontName), quietSize(popFontSize), quietEditorFont(popFontNameEditor),
        quietEditorSize(popFontSizeEditor), quietOutline(popOutlineThickness), quietLyrics(popLyricsType);
    KaraokeRefresh = false;
    popFontName.RemoveAllRows();
    // Only the font in use is listed at first. buildFontList takes this single row as the sign
    // that the installed fonts still have to be loaded.
    popFontName.AddRow(trimmed(SaveFontName));
    popFontName.SetIndexWithoutAction(0);
    popFontSize.RemoveAllRows();
    for (const char* row :
         {"16", "20", "24", "28", "36", "48", "60", "72", "84", "96", "112", "128", "144", "172", "200"})
        popFontSize.AddRow(row);
    selectNumberRow(popFontSize, SaveFontSize);
    popFontNameEditor.RemoveAllRows();
    popFontNameEditor.AddRow(trimmed(KaraokeFontNameEditor));
    popFontNameEditor.SetIndexWithoutAction(0);
    popFontSizeEditor.RemoveAllRows();
    for (const char* row : {"8", "9", "10", "12", "14", "16", "18", "20"})
        popFontSizeEditor.AddRow(row);
    selectNumberRow(popFontSizeEditor, KaraokeFontSizeEditor);
    popOutlineThickness.RemoveAllRows();
    for (const char* row : {"0", "1", "2"})
        popOutlineThickness.AddRow(row);
    // The index can be the thickness itself because the rows are 0, 1 and 2 in that order; the
    // handler reads the number from the row's text.
    popOutlineThickness.SetIndexWithoutAction(KaraokeOutlineThickness);
    popWallpaper.SetIndexWithoutAction(KaraokeWallpaper);
    RectColorLyrics.FillColor(KaraokeColorLyrics);
    RectColorChords.FillColor(KaraokeColorChords);
    RectColorSung.FillColor(KaraokeColorSung);
    RectColorBackground.FillColor(KaraokeColorBackground);

    if (zel::isEdition(zel::Edition::KaraokePlayer)) {
        // A delay of -1 stands for stopping after a song, and then the delay field and its labels
        // are hidden. Any other value leaves the box unchecked.
        const bool stops = KaraokeSongDelay == -1;
        chkStopInBetween.SetValueNoAction(stops);
        lblSongDelay1.Visible(!stops);
        txtSongDelay.Visible(!stops);
        lblSongDelay2.Visible(!stops);
    }
    // Filled in every edition, since exitKaraoke reads this text back whenever the stop box is
    // unchecked.
    txtSongDelay.Text(std::to_string(KaraokeSongDelay));
    popLyricsType.RemoveAllRows();
    popLyricsType.AddRow("Lyrics (meta event type 5)");
    popLyricsType.AddRow("Text (meta event type 1)");
    popLyricsType.ListIndex(KaraokeLyricsType);
    popLinefeedType.ListIndex(KaraokeLinefeedType);
    popNewVerse.ListIndex(KaraokeNewVerseType);
    // Must be switched on again, or later font and outline changes would be stored without
    // reaching the player window.
    KaraokeRefresh = true;
}

// The name goes into two settings: KaraokeFontName, and SaveFontName, from which fillKaraoke and
// buildFontList restore the selection.
void Preferences::popFontName_Change()
{
    if (popFontName.NoAction > 0) return;
    zel::guard("Preferences.popFontName.Change", [this] {
        KaraokeFontName = popFontName.Text();
        SaveFontName = KaraokeFontName;
        if (KaraokeRefresh) rebuildKaraoke();
    });
}

void Preferences::popFontSize_Change()
{
    if (popFontSize.NoAction > 0) return;
    zel::guard("Preferences.popFontSize.Change", [this] {
        KaraokeFontSize = zel::settings::leadingNumber(popFontSize.Text());
        SaveFontSize = KaraokeFontSize;
        if (KaraokeRefresh) rebuildKaraoke();
    });
}

void Preferences::popOutlineThickness_Change()
{
    if (popOutlineThickness.NoAction > 0) return;
    zel::guard("Preferences.popOutlineThickness.Change", [this] {
        KaraokeOutlineThickness = zel::settings::leadingNumber(popOutlineThickness.Text());
        if (KaraokeRefresh) rebuildKaraoke();
    });
}

void Preferences::popWallpaper_Change()
{
    if (popWallpaper.NoAction > 0) return;
    zel::guard("Preferences.popWallpaper.Change", [this] {
        // An index of -1 means no row and must not be stored as a wallpaper number.
        if (popWallpaper.ListIndex() < 0) return;
        KaraokeWallpaper = popWallpaper.ListIndex();
        if (KaraokeRefresh) {
            // The rebuild redraws only the lyric canvas; the repaint that follows adds the editor
            // and playlist canvases.
            rebuildKaraoke();
            repaintKaraoke(true);
        }
    });
}

void Preferences::popFontNameEditor_Change()
{
    if (popFontNameEditor.NoAction > 0) return;
    zel::guard("Preferences.popFontNameEditor.Change", [this] {
        KaraokeFontNameEditor = popFontNameEditor.Text();
        if (KaraokeRefresh) {
            SeqKaraoke& karaoke = karaokeWindow();
            karaoke.Editor.TextFont(KaraokeFontNameEditor);
            // The mouse display follows the editor font, except that System stands in for Courier
            // New.
            karaoke.MouseDisplay.TextFont(KaraokeFontNameEditor == "Courier New" ? "System" : KaraokeFontNameEditor);
        }
    });
}

void Preferences::popFontSizeEditor_Change()
{
    if (popFontSizeEditor.NoAction > 0) return;
    zel::guard("Preferences.popFontSizeEditor.Change", [this] {
        KaraokeFontSizeEditor = zel::settings::leadingNumber(popFontSizeEditor.Text());
        if (KaraokeRefresh) karaokeWindow().Editor.TextSize(KaraokeFontSizeEditor);
    });
}

// KaraokeRefresh is not consulted here; NoAction alone holds the handler back, which is why
// fillKaraoke sets the box with SetValueNoAction.
void Preferences::chkSubtitles_Action()
{
    if (chkSubtitles.NoAction > 0) return;
    bSubtitles = chkSubtitles.Value();
    SaveSubtitles = bSubtitles;
    rebuildKaraoke();
}

// Updates the swatch and, through the reference, the setting itself. When no colour is chosen both
// stay as they were and the result is false.
bool Preferences::pickColor(zel::settings::ColorSwatch& swatch, plat::Color& setting)
{
    // The picker starts from the colour in use.
    if (const std::optional<plat::Color> chosen = zel::settings::SelectColor(setting, "Choose a color")) {
        swatch.FillColor(*chosen);
        setting = *chosen;
        return true;
    }
    return false;
}

bool Preferences::RectColorLyrics_MouseDown(int, int)
{
    pickColor(RectColorLyrics, KaraokeColorLyrics);
    repaintKaraoke(false);
    return false;
}

bool Preferences::RectColorChords_MouseDown(int, int)
{
    pickColor(RectColorChords, KaraokeColorChords);
    repaintKaraoke(false);
    return false;
}

bool Preferences::RectColorSung_MouseDown(int, int)
{
    pickColor(RectColorSung, KaraokeColorSung);
    repaintKaraoke(false);
    return false;
}

// The other two canvases are redrawn too, unlike for the three text colours.
bool Preferences::RectColorBackground_MouseDown(int, int)
{
    pickColor(RectColorBackground, KaraokeColorBackground);
    repaintKaraoke(true);
    return false;
}

void Preferences::btnLoadPicture_Action()
{
    zel::guard("Preferences.btnLoadPicture.Action", [] {
        plat::OpenFileDialog dialog;
        dialog.Title = "Select a picture";
        dialog.Filter = {FileTypes::PictureFiles()};
        if (const FileRef file = dialog.ShowModal()) {
            // A file that is not a readable picture changes neither the picture nor its stored name.
            std::shared_ptr<plat::Picture> picture = plat::Picture::Open(file->AbsolutePath());
            if (picture) {
                // Picture and file name change together, so the stored name keeps matching the
                // picture in memory; btnRemovePicture_Action clears both for the same reason.
                KaraokePicture = std::move(picture);
                KaraokePictureFileName = file->AbsolutePath();
            } else {
                LogLine(1, "Preferences: " + file->AbsolutePath() + " cannot be read as a picture; it is not used");
                plat::MsgBox("The file " + file->AbsolutePath() + " cannot be read as a picture.");
            }
        }
        repaintKaraoke(false);
    });
}

void Preferences::btnRemovePicture_Action()
{
    zel::guard("Preferences.btnRemovePicture.Action", [] {
        KaraokePicture = nullptr;
        KaraokePictureFileName.clear();
        repaintKaraoke(false);
    });
}

// Replaces the single row from fillKaraoke with the sorted list of installed fonts and selects the
// stored font again. It returns false whether or not the list was built.
bool Preferences::buildFontList(PopUpMenuTq& popup, const std::string& setting)
{
    // Any count but one means the list has been built, so later presses skip the slow search for
    // fonts.
    if (popup.ListCount() != 1) return false;
    KaraokeRefresh = false;
    zel::settings::QuietRows quiet(popup);
    popup.RemoveAllRows();
    // SortList is a hidden list shared by both font popups, so rows left by an earlier sort must
    // go first.
    SortList.DeleteAllRows();
    for (const std::string& font : zel::settings::InstalledFonts()) {
        SortList.AddRow(font);
        plat::DoEvents(0);
    }
    SortList.SortedColumn(0);
    SortList.SortAscending(true);
    SortList.Sort();
    for (int row = 0; row < SortList.ListCount(); ++row)
        popup.AddRow(SortList.List(row));
    const std::string wanted = trimmed(setting);
    // Both sides are compared without outer spaces. If the stored font is not installed, no row is
    // selected and the setting keeps its name.
    for (int row = 0; row < popup.ListCount(); ++row)
        if (trimmed(popup.List(row)) == wanted) popup.SetIndexWithoutAction(row);
    KaraokeRefresh = true;
    return false;
}

bool Preferences::popFontName_MouseDown(int, int)
{
    return buildFontList(popFontName, SaveFontName);
}

bool Preferences::popFontNameEditor_MouseDown(int, int)
{
    return buildFontList(popFontNameEditor, KaraokeFontNameEditor);
}

void Preferences::chkPauseDrumloop_Action()
{
    if (chkPauseDrumloop.NoAction > 0) return;
    bPauseDrumloop = chkPauseDrumloop.Value();
}

// Stores the value in use and the saved copy that fillKaraoke reads, then redraws without
// rebuilding the text.
void Preferences::chkRightToLeft_Action()
{
    if (chkRightToLeft.NoAction > 0) return;
    bRightToLeft = chkRightToLeft.Value();
    SaveRightToLeft = bRightToLeft;
    repaintKaraoke(false);
}

void Preferences::chkUnicode_Action()
{
    if (chkUnicode.NoAction > 0) return;
    Unicode = chkUnicode.Value();
    SaveUnicode = Unicode;
}

void Preferences::popLyricsType_Change()
{
    if (popLyricsType.NoAction > 0) return;
    zel::guard("Preferences.popLyricsType.Change", [this] {
        if (popLyricsType.ListIndex() >= 0)
            KaraokeLyricsType = popLyricsType.ListIndex(); // a stored value without a row stays
    });
}

void Preferences::popLinefeedType_Change()
{
    if (popLinefeedType.NoAction > 0) return;
    zel::guard("Preferences.popLinefeedType.Change", [this] {
        if (popLinefeedType.ListIndex() >= 0)
            KaraokeLinefeedType = popLinefeedType.ListIndex(); // a stored value without a row stays
    });
}

void Preferences::popNewVerse_Change()
{
    if (popNewVerse.NoAction > 0) return;
    zel::guard("Preferences.popNewVerse.Change", [this] {
        if (popNewVerse.ListIndex() >= 0)
            KaraokeNewVerseType = popNewVerse.ListIndex(); // a stored value without a row stays
    });
}

void Preferences::chkStopInBetween_Action()
{
    if (chkStopInBetween.NoAction > 0 || !zel::isEdition(zel::Edition::KaraokePlayer)) return;
    const bool stops = chkStopInBetween.Value();
    if (stops) {
        KaraokeSongDelay = -1;
    } else {
        // Leaving stop mode replaces the -1 with 0. The field gets the same value, because
        // exitKaraoke reads the delay from it.
        KaraokeSongDelay = 0;
        txtSongDelay.Text("0");
    }
    lblSongDelay1.Visible(!stops);
    txtSongDelay.Visible(!stops);
    lblSongDelay2.Visible(!stops);
}

// While the stop box is checked the text is ignored, so the -1 in KaraokeSongDelay survives.
void Preferences::exitKaraoke()
{
    if (!chkStopInBetween.Value()) KaraokeSongDelay = zel::settings::leadingNumber(txtSongDelay.Text());
}
