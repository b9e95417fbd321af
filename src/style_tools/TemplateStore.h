#pragma once

// The style-wizard template in memory (GlobalStuff::TemplateMidiFile, GlobalStuff::TemplatePart) and its
// ".tmp" files.

#include "style_tools/TemplateFile.h"

#include <string>

namespace zel::tmpl {

// The template in memory; missing records read as empty ones.
TemplateData currentTemplate();
void setCurrentTemplate(const TemplateData& data);

// Reads a ".tmp" file into the template in memory; false with `error` when it cannot be read or is damaged
// (the template in memory is then unchanged).
bool readTemplateFile(const std::string& path, std::string& error);

// Writes the template in memory to exactly `path` (a new file renamed over the old one); false with `error` when
// a value does not fit or the file cannot be written (the old file is then untouched).
bool saveTemplateFile(const std::string& path, std::string& error);

} // namespace zel::tmpl
