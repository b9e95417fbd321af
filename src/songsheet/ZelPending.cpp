#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"

void Zel::GetNextOnList()
{
    GlobalStuff::LogLine(1, "Zel.GetNextOnList: playing through the song list is not available yet");
    bPlayList = false;
    throw zel::NotAvailableException("Zel.GetNextOnList is not available");
}
