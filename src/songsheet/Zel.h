#pragma once

#include "core/CWindowWithItems.h"
#include "core/GlobalStuff.h"
#include "core/MenuBarItems.h"
#include "core/NoActionControls.h"
#include "core/RectControlCanvas.h"
#include "core/SingleWindow.h"
#include "core/ViewRegistry.h"
#include "karaoke/Karaoke.h"

#include "platform/ControlArray.h"
#include "platform/EditField.h"
#include "platform/FolderItem.h"
#include "platform/PopupMenu.h"
#include "platform/PushButton.h"
#include "platform/StaticText.h"

#include <cstdint>
#include <string>

namespace plat {
class MenuItem;
}
namespace zel::sheet {
struct ChordScan;
}

// The chord-sheet song player (window code 11): a song sheet of chord lines and lyric lines, its style and
// tempo, structured play with the sheet coloured as it sounds, and the chord-by-chord (unstructured) mode.
class Zel : public CWindowWithItems, public zel::SingleWindow<Zel>, public zel::View, public zel::MenuBarItems
{
  public:
    zel::WindowCode Code() const override { return zel::WindowCode::SongSheet; }
    plat::Window& ViewWindow() override { return *this; }
    void Selected() override;
    void StoppedInFront() override;
    void CompileForExport() override;
    std::optional<int32_t> TakeStyleTempo(int32_t tempo) override;
    // The cover canvas class of the window's control array rc (element 0 only; this platform makes no covers).
    class RcCanvas : public RectControlCanvas
    {
      public:
        RcCanvas(plat::Window* window, std::string name) : RectControlCanvas(window, std::move(name)) {}
    };

    Zel();
    ~Zel() override;

    // --- Properties ---
    std::string songStyleName;
    // The style file the window loaded for chord-by-chord play (empty: none yet).
    std::string loadedStyleName;
    std::string chordLine;
    std::string lyricLine;
    int32_t chordLinePos = 0;
    int32_t lyricLinePos = 0;
    int32_t seqDivision = 0;
    int32_t seqNominator = 0;
    int32_t seqDenominator = 0;
    int32_t seqTicks = 0;
    std::string chordLineBar;
    int32_t selStart = 0;
    int32_t selLength = 0;
    int32_t seqBar = 0;
    std::string chordLineNext;
    int32_t lineStartNext = 0;
    int32_t lyricSpacePos = 0;
    std::string level;
    std::string prevPart;
    int32_t LyricsPrevTicks = 0;
    bool bRemoteHelp = false;
    int32_t RemoteList = 0;
    bool bPlayList = false;
    std::string saveTitle;
    int32_t ticksFrom = 0;
    int32_t textPos = 0;
    int32_t textLen = 0;
    int32_t textLineStart = 0;
    bool textChordLine = false;
    bool bNoStart = false;
    int32_t prevBar = 0;
    int32_t prevBeat = 0;
    bool bSongIsDirty = false;

    // --- Controls, in creation (tab) order ---
    plat::PushButton btnStyle;
    plat::PushButton btnPlay;
    plat::StaticText lblStyle;
    plat::EditField txtSong;
    plat::StaticText StaticText5;
    plat::StaticText StaticText6;
    plat::EditField txtTempo;
    plat::PushButton btnTransposeUp;
    plat::PushButton btnTransposeDown;
    plat::StaticText StaticText7;
    plat::StaticText StaticText8;
    plat::StaticText lblChord;
    plat::StaticText lblPart;
    ::Karaoke Karaoke;
    CListBox ListFiles;
    CListBox ListFiles1;
    CListBox ListFiles2;
    PopUpMenuTq PopType;
    plat::PushButton btnNextChord;
    plat::PushButton btnFill;
    plat::PushButton btnVarUp;
    plat::PushButton btnVarDown;
    plat::PushButton btnIntroEnding;
    CCheckBox chkCursorKeys;
    plat::ControlArray<RcCanvas> rc;
    CCheckBox chkAutoStart;
    plat::PushButton btnRepeatChord;
    plat::PushButton btnSilence;
    CCheckBox chkInsertTiming;

    // --- Building ---
    void Layout();
    void CreateControls();
    void _CreateControls0();

    // --- Handlers ---
    void btnStyle_Action();
    void btnPlay_Action();
    bool txtTempo_KeyDown(const std::string& key);
    void txtTempo_LostFocus();
    void txtSong_TextChange();
    void txtTempo_TextChange();
    void PopType_Change();
    void btnNextChord_Action();
    void btnFill_Action();
    void btnVarUp_Action();
    void btnVarDown_Action();
    void btnIntroEnding_Action();
    void btnRepeatChord_Action();

    // --- Play, tempo and layout ---
    // Changes the tempo by change beats per minute, within 10 to 250, and applies it.
    void SetTempo(int32_t change);
    // Lays the controls out for the window size and the mode.
    void Resize();
    // Shows the buttons that fit the mode and the Auto Start setting, then redraws the window.
    void ShowButtons();
    // Shows the live arranger's part and chord in lblPart and lblChord.
    void SetDashboard();
    // Ends a structured follower that still runs (also one between two songs of a list), waiting a bounded
    // time; the engine is stopped first.
    void StopFollower();
    // Structured play from the selection: from the text-range highlight events of sequence 95, the bar of the
    // last highlight that begins at or before selStart (its tick becomes ticksFrom) and, for a selection, the
    // bar of the first highlight that ends at or after its end (0: to the end of the song).
    void FindPlayRange(int32_t& fromBar, int32_t& toBar);
    // Opens the next song of the song list, or clears bPlayList after the last one.
    void GetNextOnList();
    // The close question: false when the user chose to save and then cancelled the save (the window stays).
    bool AskToSaveChangedSong();

    bool Event_CancelClose(bool appQuitting) override;
    void Event_SessionEnd() override;
    void Event_Resized() override;

    // Used by the menu commands
    void BarsAndBeats();
    void Extract();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Paint(plat::Graphics& g) override;

    // Sheet compiler and song file
    // Compiles the sheet into the sequence GlobalStuff::CurrentSeqId, loads its style and generates the
    // accompaniment (GlobalStuff::bStyleMissing tells whether the style was found).
    void CreateSeq();
    // Moves every chord of the sheet by delta semitones. Transpositions one after another are made from the sheet
    // as it stood before the first of them, so that one and its inverse give that sheet back column for column.
    void Transpose(int32_t delta);
    void btnTransposeUp_Action();
    void btnTransposeDown_Action();
    // Song files.
    // Reads the song into the window; false when the file was not opened (nothing then changed).
    bool OpenSongFile(const GlobalStuff::FileRef& file);
    // Writes the song; false when nothing was written (the old file then stays as it was).
    bool SaveSongFile(const GlobalStuff::FileRef& file);
    // Save dialog, then the song file; true when the file was written.
    bool SaveSongFileAs();

    // Remote pages
    // Writes the remote form to the remote link: the eight buttons, the status line and the empty list.
    void RemoteShowForm();
    // Carries out one line from the remote app (its line end removed).
    void RemoteMessage(const std::string& line);

    // Import, chord finder, timing and transposition
    // True when the word is a chord name.
    bool NextChordCheck(const std::string& word);
    // The next word of the sheet at or after textPos (textPos, textLen: its place); "" at the end of the text.
    std::string NextChordWord();
    // The next chord name of a chord-name line from textPos on; sets it in the live arranger (or sounds it
    // without rhythm) unless bNoStart is set; "" at the end of the text.
    std::string NextChord();
    // Writes the bar and beat marks of the chord at textPos, as far as the live accompaniment has come.
    void InsertTiming();
    // Moves the root of every chord name that the chord finder visits by delta semitones.
    void TransposeUnstructured(int32_t delta);
    // The chord finder's scan state, read from and written to the window's properties.
    zel::sheet::ChordScan chordScan() const;
    void chordScan(const zel::sheet::ChordScan& scan);

    // Lists, live actions and remote pages
    // Rebuilds ListFiles from the folder of the page in RemoteList (1 songs, 2 styles); with no folder, the
    // places a user browses (file-system root, home, mounted media).
    void DisplayListFiles();
    // Moves the page's folder when a folder row of ListFiles is selected.
    void ListFiles_Change();
    // Whether the row of ListFiles is an existing song file (list play moves only to those).
    bool IsSongListFile(int row) const;
    // One live action of an unstructured song: 30 next chord, 31 fill in / repeat chord, 29 variation up /
    // silence, 28 variation down, 1 intro or ending.
    void DoAction(int32_t code);
    bool btnNextChord_MouseDown(int x, int y);
    bool btnFill_MouseDown(int x, int y);
    bool btnVarUp_MouseDown(int x, int y);
    bool btnVarDown_MouseDown(int x, int y);
    bool btnIntroEnding_MouseDown(int x, int y);
    bool btnRepeatChord_MouseDown(int x, int y);
    bool btnSilence_MouseDown(int x, int y);
    // With Cursor Keys on in unstructured mode the arrows and Home act and are used up.
    bool txtSong_KeyDown(const std::string& key);
    void chkAutoStart_Action();
    void chkInsertTiming_Action();
    void ConnectListAndLiveHandlers();
    // The remote song page and style page.
    void RemoteShowSonglist();
    void RemoteShowStyleList();
    // The row number of a remote "li" line, read in full ("li123" is row 123); 0 when no number follows.
    static int32_t RemoteRowNumber(const std::string& line);
    void RemoteTouchRow(int32_t row);
    void RemoteShowPage(int32_t page);
    // Stops the song before a remote choice and waits until the play button reads "Play".
    void RemoteStopForNewChoice();

    // The sheet before the transpositions that made the sheet shown, by how many semitones (0 to 11) and the
    // text they made; a sheet changed since then starts again from itself.
    std::string untransposedSheet_;
    int32_t transposedBy_ = 0;
    std::string transposedSheet_;
};

namespace zel {
// Registers the window's kind with the view registry (the program's assembly, app/Views.cpp).
void registerSongSheetView();
} // namespace zel
