// The centred convolution layer at the sizes of its timing run (a 500 × 200 image, a 63 × 83
// filter) on 2, 3, 4, 6 and 12 threads, against scipy.signal.correlate2d(mode='same',
// boundary='fill') on the same arrays (bench/conv2d_peer.py). Target: with 4 threads at least as
// fast as scipy (ratio ≤ 1).

#include "Neural/Conv2D_Centered.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/KeyNames.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// A and B are half widths: the filter has 2·31 + 1 = 63 rows and 2·41 + 1 = 83 columns, so it has
// a middle element.
constexpr int Rows = 500, Columns = 200, A = 31, B = 41;

// Holds the layer, its image and the peer's time. The constructor fills the arrays, writes the
// same numbers to two files and runs the scipy script on them once.
struct Input {
    Input()
        : layer(A, B)
    {
        image = Array_Double_2D::instance(Rows, Columns);
        const auto values = randomValues(size_t(Rows) * Columns, 3);
        const auto weights = randomValues(size_t(2 * A + 1) * (2 * B + 1), 4);
        std::vector<double> imageBytes, filterBytes;
        // The chained assignment stores each value in the layer's image and in a flat row-by-row
        // copy, so both programs compute on identical doubles.
        for (int i = 0; i < Rows; ++i)
            for (int j = 0; j < Columns; ++j)
                imageBytes.push_back(image->m_data[i][j] = values[size_t(i) * Columns + size_t(j)]);
        auto filter = layer.array_filterSize(NeuralNet::Filter);
        for (int i = 0; i < 2 * A + 1; ++i)
            for (int j = 0; j < 2 * B + 1; ++j)
                filterBytes.push_back(filter->m_data[i][j] = weights[size_t(i) * (2 * B + 1) + size_t(j)]);
        imagePath = folder().file("image.f8");
        filterPath = folder().file("filter.f8");
        // The length is in bytes, 8 per double: 500 · 200 · 8 = 800000 for the image.
        posixWrite(imagePath, reinterpret_cast<const unsigned char*>(imageBytes.data()), imageBytes.size() * 8);
        posixWrite(filterPath, reinterpret_cast<const unsigned char*>(filterBytes.data()), filterBytes.size() * 8);
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript("conv2d_peer.py"), imagePath, std::to_string(Rows),
                      std::to_string(Columns), filterPath, std::to_string(2 * A + 1), std::to_string(2 * B + 1)},
                     "Conv2D", out);
        const auto peer = peerValues(out);
        // When the peer did not start or printed no "seconds", this stays 0 and the ratio is
        // reported as 0 instead of being divided.
        scipySeconds = peer.count("seconds") ? peer.at("seconds") : 0;
    }
    Conv2D_Centered layer;
    std::shared_ptr<Array_Double_2D> image;
    std::string imagePath, filterPath;
    double scipySeconds = 0;
};

void BM_Conv2D(benchmark::State& state)
{
    // Being static, the input is built on the first call, ahead of the timed loop, and shared by
    // all thread counts. Every ratio is thus taken against the same scipy run.
    static Input in;
    const int threads = int(state.range(0));
    for (auto _ : state) {
        // Each iteration makes three forward passes. bestOfThree sets the smallest time as the
        // iteration's time and returns it for the ratio: 0.30, 0.28 and 0.29 s give 0.28.
        const double seconds = bestOfThree(state, [&] { return secondsOf([&] { in.layer.forward_threaded(in.image, threads); }); });
        state.counters["scipy_s"] = in.scipySeconds;
        state.counters["ratio"] = in.scipySeconds > 0 ? seconds / in.scipySeconds : 0;
        state.counters["load1"] = load1();
    }
}

} // namespace

BENCHMARK(BM_Conv2D)->Arg(2)->Arg(3)->Arg(4)->Arg(6)->Arg(12)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
