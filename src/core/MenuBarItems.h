/*
 * Gives window classes a named accessor for each listed item of the shared menu bar, so that code
 * writes FilePrint() where it would otherwise pass a string. One list macro drives both halves:
 * the class below expands it into declarations, and MenuBarItems.cpp expands it again into
 * definitions that look the name up. A name in the list must therefore match an item that
 * MenuBar1.cpp puts into the bar; a mismatch still compiles and shows up as an exception when the
 * accessor is called. The order of the list has no effect on the menu, whose order comes from the
 * tables and build().
 */
#pragma once

#include "platform/Menu.h"

#include <cstdint>

// Every item of the shared menu bar (core/MenuBar1) as X(name), the four `WindowVst` items aside.
#define ZEL_MENU_BAR_ITEMS(X)                                                                                          \
    X(HelpMenu)                                                                                                        \
    X(HelpWebsite)                                                                                                     \
    X(HelpManual)                                                                                                      \
    X(WindowMenu)                                                                                                      \
    X(WindowVSTASIO)                                                                                                   \
    X(WindowAsio)                                                                                                      \
    X(WindowMultiVoices)                                                                                               \
    X(WindowStyle)                                                                                                     \
    X(WindowSequencerSubMenu)                                                                                          \
    X(WindowSeqKaraoke)                                                                                                \
    X(WindowSeqStaff)                                                                                                  \
    X(WindowSeqRoll)                                                                                                   \
    X(WindowSeqEventlist)                                                                                              \
    X(WindowSeqArranger)                                                                                               \
    X(WindowSequencer)                                                                                                 \
    X(WindowVortelan)                                                                                                  \
    X(WindowZel)                                                                                                       \
    X(WindowLive)                                                                                                      \
    X(WindowPlaylist)                                                                                                  \
    X(WindowEditor)                                                                                                    \
    X(EditMenu)                                                                                                        \
    X(EditPaste)                                                                                                       \
    X(EditCopy)                                                                                                        \
    X(EditCut)                                                                                                         \
    X(EditTweak)                                                                                                       \
    X(EditHumanize)                                                                                                    \
    X(EditImportPart)                                                                                                  \
    X(EditProcessBarTriggers)                                                                                          \
    X(EditImportTrack)                                                                                                 \
    X(EditImport)                                                                                                      \
    X(EditChannels)                                                                                                    \
    X(EditSlide)                                                                                                       \
    X(EditAdjust)                                                                                                      \
    X(EditTranspose)                                                                                                   \
    X(EditQuantize)                                                                                                    \
    X(EditDelete)                                                                                                      \
    X(EditInsert)                                                                                                      \
    X(EditClear)                                                                                                       \
    X(EditPasteEvents)                                                                                                 \
    X(EditCopyEvents)                                                                                                  \
    X(EditCutEvents)                                                                                                   \
    X(EditRemoveChordsLyrics)                                                                                          \
    X(EditRemoveChords)                                                                                                \
    X(EditRemoveLyrics)                                                                                                \
    X(EditExtractChordsLyrics)                                                                                         \
    X(EditExtractChords)                                                                                               \
    X(EditExtractLyrics)                                                                                               \
    X(EditClearEditor)                                                                                                 \
    X(EditSimplifyStyle)                                                                                               \
    X(TrackPasteEvents)                                                                                                \
    X(TrackCopyEvents)                                                                                                 \
    X(TrackCutEvents)                                                                                                  \
    X(TrackDrumNotes)                                                                                                  \
    X(TrackImport)                                                                                                     \
    X(TrackQuantize)                                                                                                   \
    X(TrackVelocity)                                                                                                   \
    X(TrackClear)                                                                                                      \
    X(TrackInit)                                                                                                       \
    X(VariationMultiCopy)                                                                                              \
    X(VariationImport)                                                                                                 \
    X(VariationVelocity)                                                                                               \
    X(VariationDelete)                                                                                                 \
    X(VariationAdd)                                                                                                    \
    X(UntitledMenu1)                                                                                                   \
    X(EditUndo)                                                                                                        \
    X(FileMenu)                                                                                                        \
    X(FileQuit)                                                                                                        \
    X(About)                                                                                                           \
    X(FilePreference)                                                                                                  \
    X(FilePrint)                                                                                                       \
    X(FileSaveRecording)                                                                                               \
    X(FileImportMidiFile)                                                                                              \
    X(FileExportMidiFile)                                                                                              \
    X(FileSaveSongAs)                                                                                                  \
    X(FileSaveSong)                                                                                                    \
    X(FileOpenSong)                                                                                                    \
    X(FileNewSong)                                                                                                     \
    X(FileSavePlaylistAs)                                                                                              \
    X(FileSavePlaylist)                                                                                                \
    X(FileOpenPlaylist)                                                                                                \
    X(FileNewPlaylist)                                                                                                 \
    X(FileSaveStyleFileAs)                                                                                             \
    X(FileSaveStyleFile)                                                                                               \
    X(FileOpenStyleFile)                                                                                               \
    X(FileNewStyleFile)                                                                                                \
    X(FileSaveMidiFileAs)                                                                                              \
    X(FileSaveMidiFile)                                                                                                \
    X(FileOpenMidiFile)                                                                                                \
    X(FileNewMidiFile)

namespace zel {

// The item accessors a window offers for the shared menu bar: one per item, named after it, each looking the name
// up in the bar; `WindowVst(index)` finds the item of that name and index. A window inherits them.
class MenuBarItems
{
  public:
// Turns one list entry into one member declaration: X(FilePrint) becomes a function FilePrint()
// that returns plat::MenuItem&. The semicolon is part of the macro because the list puts nothing
// between its entries. Each entry must be a valid C++ identifier, since it serves here as a
// function name as well as a lookup string. The helper is undefined right after its use to keep it
// out of the including files, whereas ZEL_MENU_BAR_ITEMS stays defined for the second expansion in
// MenuBarItems.cpp.
#define ZEL_MENU_BAR_ITEM_DECLARATION(name) plat::MenuItem& name();
    // The accessors keep no pointer to an item: each call searches the bar afresh, and builds it
    // first if it does not exist, so they go on working after the bar has been destroyed and made
    // again. A reference kept by the caller does not have that property. Because all windows reach
    // the same items, hiding or changing one through one window shows in the others too. A member
    // of the same name in a derived window hides the inherited accessor.
    ZEL_MENU_BAR_ITEMS(ZEL_MENU_BAR_ITEM_DECLARATION)
#undef ZEL_MENU_BAR_ITEM_DECLARATION
    plat::MenuItem& WindowVst(int32_t index);

  protected:
    // Protected, so a window can destroy its base part but nobody can delete a window through a
    // MenuBarItems pointer, which would be undefined behaviour without a virtual destructor. It
    // also rules out a plain local object of this class; it is there to be inherited.
    ~MenuBarItems() = default;
};

} // namespace zel
