#pragma once

// The main of the benchmark programs that need a QApplication (offscreen platform).

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace QuandorBench {

inline int runWithQApplication(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace QuandorBench
