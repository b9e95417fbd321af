// Every bundled song sheet compiled with its bundled style and accompanied, and the bundled karaoke song loaded
// and saved again, compared with checked-in fingerprints (event count, FNV-1a hashes of the events and of the
// saved MIDI file): the accompaniment and the file bytes stay exactly as they were. Set ZEL_UPDATE_GOLDEN=1 to
// write the fingerprints again after an intended change.

#include "BundleFolder.h"

#include "songsheet/songsheet_test_support.h"
#include "support/Golden.h"

#include "core/GlobalStuff.h"
#include "documents/InstallList.h"
#include "songsheet/SheetCompiler.h"
#include "songsheet/SongFile.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QDir>
#include <QSaveFile>

namespace {

using zeltest::Fnv;

class BundleSongsGolden : public sheettest::SheetTest
{
};

std::string fingerprint(const std::string& name, int32_t seq)
{
    Fnv events;
    const std::vector<sheettest::Ev> all = sheettest::events(seq);
    for (const sheettest::Ev& e : all) {
        events.value(e.tick);
        events.value(e.status);
        events.value(e.d1);
        events.value(e.d2);
        events.bytes(e.text.data(), e.text.size() + 1);
    }
    const int32_t size = SmfSavePrepare(seq, "song.mid");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
    if (size > 0) SmfSaveGetBuffer(seq, bytes.data());
    Fnv file;
    file.bytes(bytes.data(), bytes.size());
    std::ostringstream out;
    out << name << " events " << all.size() << " " << events.hex() << " file " << bytes.size() << ":" << file.hex()
        << "\n";
    return out.str();
}

QByteArray bundleBytes(const std::string& relative)
{
    QFile f(bundletest::contentsPath(QString::fromStdString(relative)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the bundle's style at a path that is the same on every machine.
std::string fixedStylePath(const std::string& name)
{
    const QString folder = QStringLiteral("/tmp/zelmora-golden-styles");
    QDir().mkpath(folder);
    const QString target = folder + "/" + QString::fromStdString(name);
    const QByteArray bytes = bundleBytes("Styles/" + name);
    QSaveFile out(target);
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return {};
    return target.toStdString();
}

} // namespace

TEST_F(BundleSongsGolden, SongsAccompanyAndLoadAsBefore)
{
    std::string got;
    for (const std::string& name : zel::docs::installedSongSheets()) {
        const QByteArray bytes = bundleBytes("Songs/" + name);
        ASSERT_FALSE(bytes.isEmpty()) << name << " is missing from the bundle";
        const auto song = zel::songfile::decodeSongFile(std::string_view(bytes.constData(), bytes.size()));
        ASSERT_TRUE(song.isSongFile && song.styleName && song.sheet && song.tempo) << name;
        // The style's path is part of the song: a fixed folder keeps it the same in every checkout.
        const std::string style = fixedStylePath(*song.styleName);
        ASSERT_FALSE(style.empty()) << *song.styleName;
        const int32_t seq = 95;
        zel::sheet::SheetCompiler compiler(seq);
        compiler.Compile(*song.sheet, *song.tempo, style);
        GlobalStuff::LoadSequenceStyles(seq);
        ASSERT_FALSE(GlobalStuff::bStyleMissing) << style;
        ASSERT_EQ(AccompCreateSequence(seq), 0) << name;
        got += fingerprint(name, seq);
    }

    const QByteArray karaoke = bundleBytes("Songs/Greensleeves.mid");
    ASSERT_FALSE(karaoke.isEmpty()) << "Songs/Greensleeves.mid is missing from the bundle";
    ASSERT_EQ(SmfLoad(96, karaoke.constData(), static_cast<int32_t>(karaoke.size())), 0);
    got += fingerprint("Greensleeves.mid", 96);

    zeltest::expectGolden(got, std::string(ZEL_TEST_SOURCE_DIR) + "/bundle/golden/songs.ref");
}
