#include "songsheet/Zel.h"

#include "core/Errors.h"

// The song files and the sheet conversion arrive with the song player; until then each says so.

void Zel::OpenSongFile(const plat::FolderItem& file)
{
    (void)file;
    throw zel::NotAvailableException("Zel.OpenSongFile is not available");
}

bool Zel::SaveSongFile(const plat::FolderItem& file)
{
    (void)file;
    throw zel::NotAvailableException("Zel.SaveSongFile is not available");
}

bool Zel::SaveSongFileAs()
{
    throw zel::NotAvailableException("Zel.SaveSongFileAs is not available");
}

void Zel::BarsAndBeats()
{
    throw zel::NotAvailableException("Zel.BarsAndBeats is not available");
}

void Zel::Extract()
{
    throw zel::NotAvailableException("Zel.Extract is not available");
}
