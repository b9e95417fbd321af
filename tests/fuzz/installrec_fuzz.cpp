// Fuzzes the reading of the data folder's installation record: whatever the text, reading never fails, every
// sum read is one the program writes, and the record written from what was read reads back the same.

#include "FuzzSupport.h"

#include "documents/InstalledRecord.h"

#include <string>

namespace {
constexpr const char* kName = "installrec_fuzz";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const zel::docs::InstalledRecord record = zel::docs::readInstalledRecord(text);
    if (record.version.find_first_of("\r\n") != std::string::npos) fuzz::failWith(kName, "a version with a line end");
    for (const auto& [name, sum] : record.sums) {
        if (sum.size() != 16) fuzz::failWith(kName, "a sum that is not 16 digits");
        if (name.empty() || name.size() > zel::docs::kMaxRecordedName) fuzz::failWith(kName, "a name out of bounds");
    }
    // A record taken for one is written as one.
    if (zel::docs::isInstalledRecordText(text) &&
        !zel::docs::isInstalledRecordText(zel::docs::installedRecordText(record)))
        fuzz::failWith(kName, "a record read is written as no record");
    const zel::docs::InstalledRecord again = zel::docs::readInstalledRecord(zel::docs::installedRecordText(record));
    if (again.sums != record.sums) fuzz::failWith(kName, "the sums do not read back");
    // The version reads back as far as blanks at its ends allow.
    if (zel::docs::installedRecordText(again) != zel::docs::installedRecordText(record))
        fuzz::failWith(kName, "the record does not read back");
    return 0;
}
