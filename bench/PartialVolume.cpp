// Sparse-column volumes: the smoothings against SciPy's separable correlation, the record
// against numpy.save / numpy.load through memory, the export folder against plain writes of
// the same bytes, and the folder reader against plain reads. The peer script runs once, inside
// this program, so that the ratios compare timings taken side by side on the same machine.

#include "BenchFiles.h"
#include "BenchSupport.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Times smoothing, gap filling, serializing, exporting and reading back of volumes built from
// fixed-seed random columns, some of which may be absent. Benchmarks with a script timing go
// through timeAgainstPeer, which prepares an input off the clock, times the call and then looks
// the peer's seconds up by name and number. The export and plane benchmarks hand both contenders
// to sideBySide instead. Volumes and disk folders are built on first use and shared from then on,
// so a benchmark that changes its volume has to work on a clone. The sizes below also go to the
// peer script, so a change here reaches both sides.
constexpr int kN1 = 200, kN2 = 200, kN3 = 100;
constexpr double kFraction = 0.7;
constexpr int kR1 = 300, kR2 = 300, kR3 = 200;

// One generator decides both presence and values, and an absent column draws no values, so
// changing the fraction or a size shifts all that follows. With 200 × 200 cells and a fraction of
// 0.7, about 28000 columns are inserted; a fraction of 1.0 fills every cell.
std::shared_ptr<Partial3D_Float> randomVolume(int n1, int n2, int n3, double fraction, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(1, 5);
    std::bernoulli_distribution present(fraction);
    auto v = Partial3D_Float::instance(n1, n2, n3);
    std::vector<float> c(static_cast<size_t>(n3));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            if (!present(gen))
                continue;
            for (auto& x : c)
                x = u(gen);
            v->insert(i, j, c.data());
        }
    return v;
}

// Runs the peer script without a shell and reads its "<name> <a> <seconds>" lines.
std::map<std::pair<std::string, int>, double> runPeer()
{
    // The arguments are positional: smoothing sizes, fraction, record sizes, then 2, 10 and 30,
    // the same numbers the smoothing benchmarks are registered with. Keep the two lists in step,
    // since timings are looked up by name and number.
    std::map<std::pair<std::string, int>, double> seconds;
    const std::string script = QuandorBench::peerScript("partial_volume_peer.py");
    std::vector<std::string> args = {"/usr/bin/python3", script, std::to_string(kN1), std::to_string(kN2),
                                     std::to_string(kN3), std::to_string(kFraction), std::to_string(kR1),
                                     std::to_string(kR2), std::to_string(kR3), "2", "10", "30"};
    std::string out;
    if (!QuandorBench::runForOutput(args, "PartialVolume", out))
        return seconds;
    std::istringstream lines(out);
    std::string name;
    int a;
    double s;
    // Parsing ends at the first line that doesn't fit the pattern, keeping what was read before
    // it; a repeated key keeps its last value.
    while (lines >> name >> a >> s)
        seconds[{name, a}] = s;
    if (seconds.empty())
        std::fprintf(stderr, "PartialVolume: the peer script gave no timings\n");
    return seconds;
}

// The static map runs the script on the first call and keeps the result, even an empty one after a
// failure. A timing that isn't there comes back as 0, which callers take as no peer.
double peerSeconds(const std::string& name, int a)
{
    static const auto seconds = runPeer();
    const auto it = seconds.find({name, a});
    return it == seconds.end() ? 0 : it->second;
}

// Times one call per iteration, after an untimed prepare() whose result it gets, and adds the
// peer's time under its label and the ratio of the two.
template <class Prepare, class Call>
void timeAgainstPeer(benchmark::State& state, Prepare prepare, Call call, const char* label, const std::string& peer,
                     int a)
{
    double total = 0;
    int64_t count = 0;
    for (auto _ : state) {
        // Preparing stays off the clock, and the prepared object is destroyed only at the end of
        // the loop body, after the time is taken. Whatever call creates and frees itself does
        // count.
        auto prepared = prepare();
        const auto start = std::chrono::steady_clock::now();
        call(prepared);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        total += elapsed;
        ++count;
    }
    // The lookup comes after the loop, so a first run of the script can't overlap the timed calls.
    // The ratio is the mean time over the peer's: 0.6 s in 2 iterations against 0.1 s gives 3, so
    // above 1 means slower than the peer. Without a peer time both counters are left out.
    const double p = peerSeconds(peer, a);
    if (p > 0 && count > 0) {
        state.counters[label] = p;
        state.counters["ratio"] = total / static_cast<double>(count) / p;
    }
}

// Times one call per iteration on a fresh copy of the source against the SciPy peer.
template <class Call>
void timeCalls(benchmark::State& state, const std::shared_ptr<Partial3D_Float>& source, Call call,
               const std::string& peer, int a)
{
    // The calls alter the volume in place, so each iteration gets its own clone; otherwise the
    // second pass would smooth values that are already smoothed.
    timeAgainstPeer(
        state, [&source] { return source->clone(); }, [&call](const std::shared_ptr<Partial3D_Float>& v) { call(*v); },
        "scipy_s", peer, a);
}

const std::shared_ptr<Partial3D_Float>& smoothingVolume()
{
    static const auto v = randomVolume(kN1, kN2, kN3, kFraction, 1);
    return v;
}

std::shared_ptr<Array_Float_2D> weightGrid()
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(0, 2);
    auto w = Array_Float_2D::instance(kN1, kN2);
    for (int i = 0; i < kN1; ++i)
        for (int j = 0; j < kN2; ++j)
            w->m_data[i][j] = u(gen);
    // The weights were written straight into m_data, so the flag is raised by hand.
    w->m_rangeStale = true;
    return w;
}

void BM_Smooth(benchmark::State& state)
{
    const int a = static_cast<int>(state.range(0));
    timeCalls(state, smoothingVolume(), [a](Partial3D_Float& v) { v.smooth(a, 0); }, "smooth", a);
}

void BM_SmoothHz(benchmark::State& state)
{
    const int a = static_cast<int>(state.range(0));
    timeCalls(state, smoothingVolume(), [a](Partial3D_Float& v) { v.smooth_hz(a, 3); }, "smooth_hz", a);
}

void BM_SmoothWeighted(benchmark::State& state)
{
    const int a = static_cast<int>(state.range(0));
    // Built once before timing and shared by all iterations, so its cost stays out of the figures.
    const auto w = weightGrid();
    timeCalls(state, smoothingVolume(), [a, &w](Partial3D_Float& v) { v.smooth(a, 0, w, false); }, "weighted", a);
}

// The one-in-a-hundred columns that gap filling keeps, the same on every run.
std::shared_ptr<Array_Bool_2D> knownMask()
{
    // About 400 of the 40000 cells come out true. The draw is independent of the volume's own, so
    // only some 280 of them fall on columns that are present.
    std::mt19937 gen(4);
    std::bernoulli_distribution known(0.01);
    auto mask = Array_Bool_2D::instance(kN1, kN2);
    for (int i = 0; i < kN1; ++i)
        for (int j = 0; j < kN2; ++j)
            mask->m_data[i][j] = known(gen);
    return mask;
}

void BM_Interpolate(benchmark::State& state)
{
    const auto mask = knownMask();
    timeCalls(
        state, smoothingVolume(),
        [&mask](Partial3D_Float& v) {
            // A copy per call lets every iteration start from the same mask. The copy is made
            // inside the timed call here, unlike in BM_InterpolateOneSlice.
            auto m = mask->clone();
            QuietStdout quiet;
            v.interpolate(m);
        },
        "", 0);
}

// One gap filling of a plane of the same grid, mask and fill: the volume's costs its column
// length times this.
void BM_InterpolateOneSlice(benchmark::State& state)
{
    const auto mask = knownMask();
    const auto& v = smoothingVolume();
    auto plane = Array_Float_2D::instance(kN1, kN2);
    for (auto _ : state) {
        auto m = mask->clone();
        // The plane is refilled before each pass because the filling works in place. valid() is
        // tested before the sample is read, so m_pData is followed only for columns that are
        // present; all other cells start at 0.
        for (int i = 0; i < kN1; ++i)
            for (int j = 0; j < kN2; ++j)
                plane->m_data[i][j] = m->m_data[i][j] && v->valid(i, j) ? v->m_pData[i][j][0] : 0.0f;
        const auto start = std::chrono::steady_clock::now();
        plane->interpolate(m);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// With a fraction of 1.0 every column is present: 300 × 300 × 200 floats, 72 million bytes of
// samples.
const std::shared_ptr<Partial3D_Float>& recordVolume()
{
    static const auto v = randomVolume(kR1, kR2, kR3, 1.0, 5);
    return v;
}

void BM_Serialize(benchmark::State& state)
{
    timeAgainstPeer(
        state, [] { return recordVolume(); },
        [](const std::shared_ptr<Partial3D_Float>& v) {
            // A new buffer for each call, so its creation, growth and release are all part of the
            // measured time.
            auto buffer = Buffer::instance(0);
            v->serialize(buffer);
            benchmark::DoNotOptimize(buffer->m_array);
        },
        "numpy_s", "npsave", 0);
}

void BM_Read(benchmark::State& state)
{
    auto buffer = Buffer::instance(0);
    recordVolume()->serialize(buffer);
    timeAgainstPeer(
        state,
        [&buffer] {
            // One serialized record serves all iterations, so the position must go back to its
            // start before each read.
            buffer->m_position = 0;
            return buffer;
        },
        [](const std::shared_ptr<Buffer>& b) {
            auto v = Partial3D_Float::instance(b);
            benchmark::DoNotOptimize(v->m_pData);
        },
        "numpy_s", "npload", 0);
}

// The export against writing the same files' bytes with plain write calls.
void BM_Export(benchmark::State& state)
{
    const auto& v = recordVolume();
    const std::string folder = QuandorBench::folder().file("export");
    {
        QuietStdout quiet;
        v->export_to_disk(folder, 50);
    }
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
    uint64_t bytes = 0;
    // The first, untimed export supplies the list of files and their exact bytes. The plain copies
    // go beside the export folder under a "plain_" prefix, so neither side overwrites the other's
    // files. The local variable hides the function folder(), hence the qualified calls.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        std::unique_ptr<unsigned char[]> data;
        const uint64_t n = QuandorBench::posixRead(e.path().string(), data);
        files.emplace_back(QuandorBench::folder().file("plain_" + e.path().filename().string()),
                           std::vector<unsigned char>(data.get(), data.get() + n));
        bytes += n;
    }
    state.counters["files"] = static_cast<double>(files.size());
    // The export replaces files that are there already (the one above): so do the plain writes,
    // in every timed pass, not only after the first.
    for (const auto& [path, data] : files)
        QuandorBench::posixWrite(path, data.data(), data.size());
    QuandorBench::sideBySide(
        state, bytes,
        [&] {
            QuietStdout quiet;
            v->export_to_disk(folder, 50);
        },
        [&] {
            for (const auto& [path, data] : files)
                QuandorBench::posixWrite(path, data.data(), data.size());
        });
}

// Exports one volume per size on first request and returns the cached path afterwards. The
// reference stays valid when other sizes are added, because std::map doesn't move its elements.
const std::string& diskFolder(int n)
{
    static std::map<int, std::string> folders;
    auto it = folders.find(n);
    if (it != folders.end())
        return it->second;
    const std::string folder = QuandorBench::folder().file("disk" + std::to_string(n));
    QuietStdout quiet;
    randomVolume(n, n, 100, 0.7, 6)->export_to_disk(folder, 50);
    return folders[n] = folder;
}

void BM_DiskChunk(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Partial3D_Disk disk(diskFolder(n));
    for (auto _ : state) {
        // Opening the disk object is left out of the time. For n = 200 the window is 100 to 199
        // and for n = 400 it is 200 to 299; both start on a multiple of 50, the number given to
        // the export, and so span two chunks each way.
        const auto start = std::chrono::steady_clock::now();
        // A window of 100 x 100 columns from the middle: four chunk files whatever the sizes.
        auto block = disk.chunk(n / 2, n / 2 + 99, n / 2, n / 2 + 99);
        benchmark::DoNotOptimize(block.get());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_DiskPlane3(benchmark::State& state)
{
    const std::string folder = diskFolder(400);
    Partial3D_Disk disk(folder);
    auto flags = Array_Bool_2D::instance(400, 400);
    // The file name and the index passed to plane_3 must name the same plane, 50. The byte count
    // is one four-byte value for each of the 400 × 400 columns, 640000 in all.
    const std::string file = folder + "/index3_50";
    QuandorBench::sideBySide(
        state, 400 * 400 * 4, [&] { benchmark::DoNotOptimize(disk.plane_3(50, flags).get()); },
        [&] { QuandorBench::posixRead(file); });
}

} // namespace

// Manual time is needed because the loops report their own measurements through SetIterationTime;
// without it the untimed preparation would be counted too.
BENCHMARK(BM_Smooth)->Arg(2)->Arg(10)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SmoothHz)->Arg(2)->Arg(10)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SmoothWeighted)->Arg(2)->Arg(10)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Interpolate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InterpolateOneSlice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Serialize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Export)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiskChunk)->Arg(200)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DiskPlane3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
