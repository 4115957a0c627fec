// What Lackora's window costs while nothing changes: the share of one core the whole process uses
// (all its threads, the software renderer's included) with the window shown, and with it minimised.
// Run under a display (xvfb-run -a); each repetition measures one second of the event loop.
#include "editor/app_frame_wnd.h"
#include "editor/app_win_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

double cpuSeconds(rusage* usage) {
    getrusage(RUSAGE_SELF, usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage->ru_utime) + seconds(usage->ru_stime);
}

CAppWinApp& window() {
    static CAppWinApp* app = [] {
        auto* started = new CAppWinApp;
        const QString sample = QApplication::applicationDirPath() + "/../samples/Haus/Haus.body";
        if (!started->InitInstance({"lackora", sample}))
            std::abort();
        return started;
    }();
    return *app;
}

// The application's own event loop, as a person's run has it.
void spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void measureIdle(benchmark::State& state, bool minimised) {
    CAppWinApp& app = window();
    if (minimised)
        app.mainWindow()->showMinimized();
    else
        app.mainWindow()->showNormal();
    spin(300); // settle
    for (auto _ : state) {
        rusage before{}, after{};
        const double cpuBefore = cpuSeconds(&before);
        const int framesBefore = app.framesRendered();
        QElapsedTimer wall;
        wall.start();
        spin(1000);
        const double seconds = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
        state.counters["core_share"] = (cpuSeconds(&after) - cpuBefore) / seconds;
        state.counters["frames_per_s"] = (app.framesRendered() - framesBefore) / seconds;
        state.counters["peak_rss_MB"] = static_cast<double>(after.ru_maxrss) / 1024.0;
    }
}

BENCHMARK_CAPTURE(measureIdle, shown, false)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(measureIdle, minimised, true)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
