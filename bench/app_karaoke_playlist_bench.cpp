// From a karaoke playlist row to the first note of its song: the file read and loaded, the lyrics built and laid
// out, the channels chased and sent, and the play started, until the engine sends the song's first note-on.
//
//   app_karaoke_playlist_bench [benchmark flags]
//
// The row is the largest karaoke file (".kar") of the shared test data. BM_PlaylistRowToFirstNote times
// SeqKaraoke::StartPlaylistFile on the karaoke player window in its playlist layout, then waits (spinning) for
// the first note-on on the engine's capture port; the engine is stopped between iterations, outside the timing.

#include "core/CSeqChannel.h"
#include "core/GlobalStuff.h"
#include "core/SingleWindow.h"
#include "engine/tqseq.h"
#include "engine/tqseq_testing.h"
#include "karaoke/SeqKaraoke.h"

#include "BenchConditions.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::filesystem::path largestKaraokeFile()
{
    std::filesystem::path best;
    std::uintmax_t bestSize = 0;
    const std::filesystem::path root(ZEL_TESTDATA_DIR);
    if (!std::filesystem::exists(root)) return best;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".kar") continue;
        if (entry.file_size() > bestSize) {
            bestSize = entry.file_size();
            best = entry.path();
        }
    }
    return best;
}

bool noteOnSince(int32_t from)
{
    const int32_t n = TestCaptureCount();
    for (int32_t i = from; i < n; ++i) {
        uint8_t b[8] = {};
        int32_t len = 0;
        int64_t due = 0, sent = 0;
        TestCaptureGet(i, b, sizeof b, &len, &due, &sent);
        if (len == 3 && (b[0] & 0xF0) == 0x90 && b[2] > 0) return true;
    }
    return false;
}

void BM_PlaylistRowToFirstNote(benchmark::State& state)
{
    const std::filesystem::path song = largestKaraokeFile();
    if (song.empty()) {
        state.SkipWithError("no karaoke file in the test data");
        return;
    }
    SeqKaraoke& window = SeqKaraoke::instance();
    window.bPlayList = true;
    window.Show();
    window.PlayList.DeleteAllRowsNoAction();
    window.PlayList.AddRowNoAction(song.filename().string());
    window.PlayList.RowTag(0, song.parent_path().string() + "/");
    window.PlayList.AddRowNoAction(SeqKaraoke::PlaylistEndRow);
    TestCaptureOpen();
    for (auto _ : state) {
        StopPlaying();
        while (IsPlaying() == 1) {
        }
        SmfInit(0);
        window.PlayList.SetListIndexNoAction(0);
        const int32_t before = TestCaptureCount();
        const auto start = std::chrono::steady_clock::now();
        window.StartPlaylistFile();
        while (!noteOnSince(before)) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
                state.SkipWithError("the song's first note never came");
                break;
            }
        }
        const auto took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
    StopPlaying();
    TestCaptureClose();
    state.counters["lyric items"] = double(window.Karaoke.TextCount);
    state.counters["file bytes"] = double(std::filesystem::file_size(song));
}
BENCHMARK(BM_PlaylistRowToFirstNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ObjectsInit(3);
    SmfInit(0);
    GlobalStuff::ProductCode = 3;
    GlobalStuff::CurrentSeqId = 0;
    for (int i = 0; i < 16; ++i)
        GlobalStuff::SeqChannel.at(size_t(i)) = std::make_shared<CSeqChannel>();
    GlobalStuff::SaveFontName = "DejaVu Sans";
    GlobalStuff::SaveFontSize = 20;
    GlobalStuff::KaraokeWallpaper = 0;
    benchconditions::print({"MIDI output: every channel to the engine's capture port (no sound)"});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zel::destroyAllWindows();
    ObjectsClose();
    return 0;
}
