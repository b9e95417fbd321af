#pragma once

// Reading a document whole and writing one safely: every document the program writes goes through
// saveDocument, which writes the new bytes beside the old file and replaces it only when they are complete.

#include "platform/FolderItem.h"

#include <string>
#include <string_view>

namespace zel::docs {

// The whole file as bytes. Throws plat::IOException when it is missing, a folder, or cannot be read.
std::string readWholeFile(const plat::FolderItem& file);

// Writes bytes as the file: into a new file beside it, then renamed over the old one. On any failure the old
// file is untouched, a log line tells why, and plat::IOException is thrown.
void saveDocument(const plat::FolderItem& file, std::string_view bytes);

// Tells the user in a message box that the file was not saved and why. Every save that the user asks for
// reports its failure through this one function.
void tellNotSaved(const plat::FolderItem& file, const std::string& reason);

// saveDocument for a save that the user asked for: a failure is also told (tellNotSaved) before the
// exception goes on to the caller's error report.
void saveUserDocument(const plat::FolderItem& file, std::string_view bytes);

} // namespace zel::docs
