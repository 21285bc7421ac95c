#pragma once

// The main of the benchmark programs that need a QApplication (offscreen platform).

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace QuandorBench {

// prepare runs once the application exists, before the benchmarks (names, settings, singletons).
inline int runWithQApplication(int argc, char** argv, const std::function<void()>& prepare = {})
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (prepare)
        prepare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace QuandorBench
