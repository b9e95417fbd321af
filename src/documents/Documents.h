#pragma once

// The program's documents: the configuration file, stored file references, MIDI files, style files and the
// first-run installation. Every routine reports its errors through GlobalStuff::er and returns normally.

#include "core/GlobalStuff.h"
#include "platform/FolderItem.h"

#include <cstdint>
#include <functional>
#include <string>

namespace GlobalStuff {

// --- Configuration file ---
// Writes the settings to file (the old file stays whole until the new one is complete). Changes no setting.
// A save that the user asked for (a backup) tells a failure in a message box; the quit's save logs it only.
// True when the file was written.
bool SaveConfiguration(const plat::FolderItem& file, bool askedByUser = false);
// The bytes SaveConfiguration writes for the settings as they are now; "" when the engine prepared none (the
// failure is told as SaveConfiguration's). Changes no setting: the same settings give the same bytes.
std::string ConfigurationImage();
// Reads the settings from file; values the file lacks keep their values or take their substitutes. A file
// the engine refuses changes no setting, and a message box tells the user why. With keepRefusedCopy (the start's
// read) the refused bytes are copied beside the file ("<name> (refused).cfg"), *copyKept tells whether they are,
// and the message says what becomes of the settings: with the copy, the quit writes the session's settings in
// the file's place; without, the file stays as it is. False when the file was refused.
bool LoadConfiguration(const plat::FolderItem& file, bool keepRefusedCopy = false, bool* copyKept = nullptr);

// --- Stored file references ---
// Brings a path and its save information into agreement: the path wins while it leads to an existing item,
// else the save information finds the item (and the path becomes its present path). Either may change.
// The result may be unset or name a missing item.
FileRef GetFolderItemWithSaveInfo(std::string& path, std::string& saveInfo);

// --- MIDI file documents ---
// Loads a Standard MIDI File into sequence seqId; false (silently) when the file is missing or is not a
// MIDI file (no "MThd" at its start), false with a message box giving the engine's reason when the engine
// refuses it; the sequence is then unchanged. A file cut short loads with what it holds, and a notice (which
// holds nothing up) names the file and tells where it was cut and what was kept.
bool LoadMidiFile(const FileRef& file, int32_t seqId);
// As LoadMidiFile, for a file the user chose through a menu: a file that is not a MIDI file is also told in a
// message naming it.
bool LoadChosenMidiFile(const FileRef& file, int32_t seqId);
// Asks the user for a replacement of the multivoice `name` that event eventId of sequence seqId names but the
// voice list lacks; a MIDI load in edition 1 calls it for each such event. Without one, the load logs a line.
using UndefinedVoiceAsker = std::function<void(int32_t seqId, int32_t eventId, const std::string& name)>;
// Sets the asker (the event list's dialog registers itself); returns true, for use as a static initialiser.
bool SetUndefinedVoiceAsker(UndefinedVoiceAsker asker);
// Writes sequence seqId as a MIDI file; false when nothing was written (the old file is then untouched).
bool SaveMidiFile(const FileRef& file, int32_t seqId);
// The messages the engine has left, oldest first, joined by line breaks; "" when none. They are taken.
std::string TakeEngineMessages();
// Empties the event clipboard when emptying or reloading seqId makes it invalid.
void ClearClipboard(int32_t seqId);
// A new, untitled song in CurrentSeqId.
void InitSequence();
// Open dialog for a MIDI file, loaded into CurrentSeqId with its styles.
void OpenMidiFile();
// Shows the save dialog for the song (1), the current style (2) or the song sheet as a MIDI file (3) and
// saves; true when the document was written, false when the user cancelled or nothing could be written.
bool SaveFileAs(int32_t kind);
// The name that the export of the song sheet suggests: the song file's name up to its first "." with ".mid".
std::string ExportDefaultName();

// --- Style documents ---
// True for an existing regular file whose extension is one of the style files' (sty, prs, pst, sst, bcs).
bool IsStyleFile(const FileRef& file);
// Loads a style file; styleId in: the slot asked for, out: the slot used (negative: not loaded).
void LoadStyle(const FileRef& file, int32_t& styleId, int32_t seqId, int32_t eventId, const std::string& path);
// Reloads every style that sequence seqId refers to (editions 1 and 4); the id of the first one loaded, -1 when none.
int32_t LoadSequenceStyles(int32_t seqId);
// Open dialog for a style file; its absolute path, "" when cancelled.
std::string PickStyleName();
// Writes the style as a file; false when nothing was written (the old file is then untouched).
bool SaveStyleFile(const FileRef& file, int32_t styleId);
// A new, empty, untitled current style.
void InitStyle();
// Open dialogs that load a style file as the current style (asking for slot 0, or the live slot -2).
void OpenStyleFile();
void OpenStyle();

// --- First-run installation ---
// Copies the edition's data from the application bundle into the data folder; the bundle keeps its files.
// In a data folder installed from an older bundle the files of the same names are replaced (an update); in
// one without a record of its installation the files already there stay. A record that cannot be read counts
// as one without sums: the files that differ from the bundle's are kept with the new versions beside them.
// When every file is in place the data folder's record names the bundle's version.
void FirstSessionInstall();
// True when the bundle holds the edition's data and the data folder has not been installed from this bundle
// or a newer one.
bool FirstSessionInstallPending();
// Records the configuration file's present bytes (CfgFileName in the data folder) in the data folder's record as
// the bytes the installation wrote, for a file the program wrote of itself (no setting of the user's in it): an
// update replaces it while it keeps them. Nothing when the folder has no record that can be read.
void RecordConfigurationAsInstalled();
// Removes from the folders the installation installs into the new files that saves ended by a kill left
// (plat::removeStaleTemporaryFiles: only that name form, only old ones). The start calls it each time: a folder
// that no save writes into would keep them.
void RemoveStaleTemporaries();
// Copies the file name from sourceFolder into the folder at targetFolderPath (made when missing), replacing a
// file of that name only once the copy is complete; the source stays. False when the copy failed.
bool MoveFile(const std::string& name, const FileRef& sourceFolder, const std::string& targetFolderPath);
// Compares two version texts such as "3.1" and "3.1.2" part by part as numbers: -1, 0 or 1.
int CompareVersions(const std::string& a, const std::string& b);

} // namespace GlobalStuff
