#include "songsheet/Zel.h"

#include "core/Errors.h"

// The sheet conversion of an imported file arrives with the import; until then each says so.

void Zel::BarsAndBeats()
{
    throw zel::NotAvailableException("Zel.BarsAndBeats is not available");
}

void Zel::Extract()
{
    throw zel::NotAvailableException("Zel.Extract is not available");
}
