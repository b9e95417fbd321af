// Painting with Qt's global thread pool as Qt sets it (a thread per processor) beside one helper thread
// (plat::paintWithOneHelperThread, what the programs run with), in the same process.
//
//   app_paint_pool_bench [benchmark flags]
//
// The toolkit's painter splits a fill of more than a few dozen spans over that pool and waits for it.
// BM_ScrollBarPaint paints the sequencer window's bar grid scroll bar (its groove and handle draw
// semi-transparent lines across it); BM_TranslucentLine draws such a line, 342 pixels long, on an image. Both report
// the process's processor time (all threads) per paint. Argument 0: the pool as Qt sets it; 1: one helper thread.

#include "AppBenchMain.h"
#include "platform/Application.h"
#include "sequencer/Sequencer.h"

#include <QImage>
#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

void usePool(const benchmark::State& state)
{
    if (state.range(0) == 1)
        plat::paintWithOneHelperThread();
    else
        QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}

void BM_ScrollBarPaint(benchmark::State& state)
{
    usePool(state);
    Sequencer& window = Sequencer::instance();
    window.Show();
    QWidget* bar = window.BarViewScrollBar.widget();
    QImage image(bar->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        bar->render(&image); // its paint event, as a repaint of the shown window sends
    state.counters["width"] = bar->width();
    state.counters["threads"] = QThreadPool::globalInstance()->maxThreadCount();
}
BENCHMARK(BM_ScrollBarPaint)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_TranslucentLine(benchmark::State& state)
{
    usePool(state);
    QImage image(400, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter p(&image);
        p.setPen(QColor(0, 0, 0, 100));
        p.drawLine(0, 20, 341, 20);
    }
    state.counters["threads"] = QThreadPool::globalInstance()->maxThreadCount();
}
BENCHMARK(BM_TranslucentLine)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return benchapp::runWindowBenchmarks(argc, argv);
}
