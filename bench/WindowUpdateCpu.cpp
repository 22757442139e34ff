// The window face's processor use while it follows a whole update: the
// window on Qt's offscreen platform, the camera emulated at its real pace
// (CORVA_TIME_SCALE speeds it up). Counters are processor seconds per
// wall-clock second: of the main thread, which runs the window, and of the
// whole process (window, progress reads, update worker and the emulated
// camera).
#include "Frontends/common/CorvaWindow.h"
#include "Frontends/common/CorvaWindowController.h"
#include "Frontends/common/Models/RunLoopEventPump.h"
#include "emulation/EmulatedEnvironment.h"
#include "platform/usb/UsbHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

using corvane::frontend::CorvaWindowController;

double CpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One application for the process, kept to the end like the window's.
void EnsureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "corva_bench_WindowUpdateCpu";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Runs the event loop, looking every tenth of a second whether it is done.
void RunEventsUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(100);
    loop.exec();
}

void BM_WindowDuringWholeUpdate(benchmark::State& state)
{
    const QTemporaryDir dir;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("CORVA_USB_BACKEND", "emulated", 1);
    setenv("CORVA_EMULATED_CAMERA", "camera-outdated", 0);
    setenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit().constData(), 1);
    setenv("CORVA_POWER_SUPPLY_DIR", dir.filePath(QStringLiteral("no-power-supplies")).toLocal8Bit().constData(), 1);
    EnsureApplication();
    const corvane::frontend::RunLoopEventPump pump;

    for (auto _ : state) {
        state.PauseTiming();
        // A fresh camera, still on its old firmware.
        const QString cameraState = dir.filePath(QStringLiteral("camera-%1.json").arg(state.iterations()));
        setenv("CORVA_EMULATED_STATE", cameraState.toLocal8Bit().constData(), 1);
        corvane::platform::usb::SetHost(corvane::emulation::CreateHostFromEnvironment());
        CorvaWindowController controller;
        controller.window().show();
        QApplication::processEvents();
        auto* now = controller.window().findChild<QPushButton*>(QStringLiteral("nowButton"));
        auto* agree = controller.window().findChild<QPushButton*>(QStringLiteral("alertOkButton"));
        now->click();
        state.ResumeTiming();

        QElapsedTimer wall;
        wall.start();
        const double threadStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        agree->click();
        RunEventsUntil([&] { return controller.currentView() != CorvaWindowController::UpdateInProgress; });
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        state.counters["update_s"] = seconds;
        state.counters["window_thread_cpu_per_s"] = (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) / seconds;
        state.counters["process_cpu_per_s"] = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) / seconds;
        state.counters["succeeded"] = controller.currentView() == CorvaWindowController::UpdateCompleted ? 1 : 0;
    }
    corvane::platform::usb::SetHost(nullptr);
}

BENCHMARK(BM_WindowDuringWholeUpdate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
