#pragma once

// Shared set-up of the document tests: a temporary HOME with a data folder, the engine initialised for an
// edition, the chord keys made, scripted dialogs reset and checked.

#include "core/core_test_support.h"
#include "support/TestData.h"

#include "core/CKeyChord.h"
#include "documents/Documents.h"

#include "engine/tqseq.h"
#include "platform/Dialogs.h"
#include "platform/MemoryBlock.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>
#include <string>

namespace doctest {

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string testdata(const std::string& relative)
{
    return zeltest::testDataPath(relative);
}

class DocumentsTest : public coretest::CoreTest
{
  protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        startEdition(4);
    }

    void TearDown() override
    {
        EXPECT_TRUE(plat::DialogScript::unexpected().empty()) << "a dialog came without an answer";
        CoreTest::TearDown();
    }

    // The engine and the program-wide state as the start-up leaves them for an edition.
    void startEdition(int32_t edition)
    {
        ObjectsClose();
        GlobalStuff::ProductCode = edition;
        ObjectsInit(edition);
        GlobalStuff::SaveInfo = std::make_shared<plat::MemoryBlock>(4000);
        GlobalStuff::InitKeyChords();
        SmfInit(0);
        SmfInit(99);
        data_ = useDataFolder();
    }

    std::string path(const std::string& relative) const { return homePath_ + "/" + relative; }
    plat::FolderItem item(const std::string& absolutePath) const { return *plat::FolderItem::FromPath(absolutePath); }

    std::string data_; // the data folder, with a trailing "/"
};

} // namespace doctest
