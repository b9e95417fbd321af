/*
 * Logs a request for the next chord, then refuses it with NotAvailableException.
 */
#include "songsheet/Zel.h"

#include "core/Errors.h"
#include "core/GlobalStuff.h"

std::string Zel::NextChord()
{
    GlobalStuff::LogLine(1, "Zel.NextChord: the chord finder is not available yet");
    throw zel::NotAvailableException("Zel.NextChord is not available");
}
