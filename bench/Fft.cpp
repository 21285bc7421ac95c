// FFT_1D against FFTW3 (single precision, in place, complex input with zero imaginary part,
// planned with FFTW_MEASURE outside the timed loop) on the same data in the same process,
// for N = 256 ... 65536. Compare the FFT_1D and FFTW lines of one N for the ratio.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/FFT_1D.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#ifdef QUANDOR_HAVE_FFTW3F
#include <fftw3.h>
#endif

using namespace Velmora;
using QuandorBench::randomValues;

namespace {

std::shared_ptr<Array_Float_1D> traceOf(const std::vector<float>& v)
{
    auto a = Array_Float_1D::instance(v.size());
    a->insertArray(v.size(), v.data(), true);
    return a;
}

// Doubles from 256 to 65536, nine lengths. The registrations share it so that each FFT_1D line has
// an FFTW line of the same N.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int n = 256; n <= 65536; n *= 2)
        b->Arg(n);
}

void BM_FFT1D_Forward(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    // The same length and seed as in the FFTW benchmarks, which is what gives both sides the same
    // samples.
    auto trace = traceOf(randomValues(n, 1));
    FFT_1D fft;
    fft.forward(trace, -1); // sizes the arrays and the twiddle table
    float* spectrum = fft.array("Real")->m_data; // the same array on every call of one length
    for (auto _ : state) {
        fft.forward(trace, -1);
        benchmark::DoNotOptimize(spectrum);
        // Makes the compiler treat the spectrum as read, so the stores into it cannot be dropped.
        benchmark::ClobberMemory();
    }
    // One item per transform, so the reported rate is transforms per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_FFT1D_ForwardInverse(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(0));
    auto trace = traceOf(randomValues(n, 1));
    auto out = Array_Float_1D::instance(n);
    FFT_1D fft;
    // One untimed round trip, so that first-call setup in either direction stays out of the loop.
    fft.forward(trace, -1);
    fft.inverse(out);
    for (auto _ : state) {
        fft.forward(trace, -1);
        fft.inverse(out);
        benchmark::DoNotOptimize(out->m_data);
    }
    state.SetItemsProcessed(state.iterations());
}

#ifdef QUANDOR_HAVE_FFTW3F
void BM_FFTW_Forward(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto x = randomValues(static_cast<size_t>(n), 1);
    fftwf_complex* buffer = fftwf_alloc_complex(static_cast<size_t>(n));
    // FFTW_MEASURE tries out transforms on the buffer and overwrites it, so the input may only be
    // written after planning.
    fftwf_plan plan = fftwf_plan_dft_1d(n, buffer, buffer, FFTW_FORWARD, FFTW_MEASURE);
    for (auto _ : state) {
        // The transform is in place and leaves the spectrum in the buffer, so the input has to be
        // copied in again each time. The copy is part of the measured time.
        for (int i = 0; i < n; ++i) {
            buffer[i][0] = x[static_cast<size_t>(i)];
            buffer[i][1] = 0.0f;
        }
        fftwf_execute(plan);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(plan);
    fftwf_free(buffer);
}

void BM_FFTW_ForwardInverse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto x = randomValues(static_cast<size_t>(n), 1);
    std::vector<float> out(static_cast<size_t>(n));
    fftwf_complex* buffer = fftwf_alloc_complex(static_cast<size_t>(n));
    fftwf_plan forward = fftwf_plan_dft_1d(n, buffer, buffer, FFTW_FORWARD, FFTW_MEASURE);
    // Both plans are made before any data goes in, as planning this one would also destroy the
    // buffer's contents.
    fftwf_plan backward = fftwf_plan_dft_1d(n, buffer, buffer, FFTW_BACKWARD, FFTW_MEASURE);
    const float scale = 1.0f / static_cast<float>(n); // FFTW leaves the 1/N to the caller
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            buffer[i][0] = x[static_cast<size_t>(i)];
            buffer[i][1] = 0.0f;
        }
        fftwf_execute(forward);
        fftwf_execute(backward);
        // Forward and backward together return N times the input: at N = 256 a sample of 0.5 comes
        // back as 128, and the scale restores it. Only the real part is kept.
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>(i)] = buffer[i][0] * scale;
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(backward);
    fftwf_free(buffer);
}
#endif

} // namespace

BENCHMARK(BM_FFT1D_Forward)->Apply(sizes)->Unit(benchmark::kMicrosecond);
#ifdef QUANDOR_HAVE_FFTW3F
BENCHMARK(BM_FFTW_Forward)->Apply(sizes)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_FFT1D_ForwardInverse)->Apply(sizes)->Unit(benchmark::kMicrosecond);
#ifdef QUANDOR_HAVE_FFTW3F
BENCHMARK(BM_FFTW_ForwardInverse)->Apply(sizes)->Unit(benchmark::kMicrosecond);
#endif
