#pragma once

#include <string>
#include <vector>

namespace plat {

// A kind of file that open and save dialogs filter by: a name and its extensions as a ";"-separated list, each
// with its leading "." (".sty;.prs"). No extensions means every file. MacType and MacCreator are kept as the
// program sets them; nothing on this platform reads them.
struct FileType
{
    std::string Name;
    std::string Extensions;
    std::string MacType;
    std::string MacCreator;

    // The extensions without their dots, in order; empty texts dropped.
    std::vector<std::string> extensionList() const
    {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start <= Extensions.size()) {
            std::size_t end = Extensions.find(';', start);
            if (end == std::string::npos) end = Extensions.size();
            std::string e = Extensions.substr(start, end - start);
            while (!e.empty() && (e.front() == ' ' || e.front() == '.' || e.front() == '*'))
                e.erase(0, 1);
            while (!e.empty() && e.back() == ' ')
                e.pop_back();
            if (!e.empty()) out.push_back(e);
            start = end + 1;
        }
        return out;
    }

    // The filter text a file dialog shows: "StyleFiles (*.sty *.prs)"; "Name (*)" for every file.
    std::string filterText() const
    {
        const std::vector<std::string> exts = extensionList();
        std::string patterns;
        for (const std::string& e : exts)
            patterns += (patterns.empty() ? "*." : " *.") + e;
        return (Name.empty() ? std::string("Files") : Name) + " (" + (patterns.empty() ? "*" : patterns) + ")";
    }
};

} // namespace plat
