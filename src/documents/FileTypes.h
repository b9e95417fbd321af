#pragma once

// The program's 14 file types, made once and shared by every open and save dialog.

#include "platform/FileType.h"

namespace FileTypes {

// Makes the 14 types; the start-up calls it once before anything uses a type (an accessor used earlier makes
// them itself).
void _Initialize();
// Drops them at program end.
void _Release();

const plat::FileType& AllFiles();
const plat::FileType& StyleFiles();
const plat::FileType& CfgFiles();
const plat::FileType& TweakerScheme();
const plat::FileType& NoteConversionTable();
const plat::FileType& CtrlConversionTable();
const plat::FileType& InsFiles();
const plat::FileType& PictureFiles();
const plat::FileType& DllFiles();
const plat::FileType& MidifilesAndStyles();
const plat::FileType& Playlists();
const plat::FileType& SongFiles();
const plat::FileType& MidiAndKarFiles();
const plat::FileType& Template();

} // namespace FileTypes
