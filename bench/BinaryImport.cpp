// The binary pick import: 10⁷ picks over 10⁴ shots and 2,000 stations, picks/s split as the job's
// log line splits it (read, make, add), beside numpy reading the same "pick.dat" with a
// <i4,<i4,<f4 dtype and grouping it by shot (numpy.unique with return_index) in the same run.
// Target: within 10× of the peer (the import also fills headers and writes the dataset).

#include "Job/Import/BinaryImportJob.h"
#include "Shared/Base/DataStore.h"

#include "BenchFiles.h"
#include "BenchSupport.h"
#include "BinaryImportBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <regex>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Standard output into a file while it lives; text() after it ended.
class StdoutToFile {
public:
    explicit StdoutToFile(const std::string& path)
        : m_path(path)
    {
        // Text still in the stdio buffer belongs to the old target, so it is flushed out before
        // the descriptor is switched. Otherwise it would land in the file.
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
    }
    ~StdoutToFile() { restore(); }
    // Ends the capture. Setting m_saved to -1 makes a second call harmless, which is needed
    // because text() restores first and the destructor then does so again.
    void restore()
    {
        // Sends what is still buffered to the file while descriptor 1 points there. After dup2 it
        // would go to the old output and be missing from text().
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
            m_saved = -1;
        }
    }
    std::string text()
    {
        restore();
        std::ifstream in(m_path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
    int m_saved = -1;
};

// 10000 shots of 1000 picks make the 10⁷ picks. kPerShot stays below kStations, so no shot is
// picked twice on one station.
constexpr int kShots = 10000;
constexpr int kStations = 2000;
constexpr int kPerShot = 1000;

// The clock starts after numpy is imported, so interpreter start and import are not in the figure.
// The seconds are printed first, because the caller's atof reads just the leading number and
// ignores the shot count after it.
const char* const kPeer = R"PY(
import sys, time, numpy
start = time.perf_counter()
d = numpy.fromfile(sys.argv[1], dtype=numpy.dtype([('s', '<i4'), ('r', '<i4'), ('t', '<f4')]))
shots, first = numpy.unique(d['s'], return_index=True)
print(time.perf_counter() - start, len(shots))
)PY";

void BM_BinaryImport_vs_numpy(benchmark::State& state)
{
    setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
    const std::string bin = folder().file("binary");
    if (bin.empty() || !writeBinaryFolder(bin, kShots, kStations, kPerShot)) {
        state.SkipWithError("binary folder not written");
        return;
    }
    double jobSeconds = 0, peerSeconds = 0, read = 0, add = 0, make = 0;
    int k = 0;
    for (auto _ : state) {
        // k keeps counting over the iterations, so each import writes into a new folder: root0,
        // then root1.
        const std::string root = folder().file("root" + std::to_string(k++));
        std::filesystem::create_directories(root);
        auto options = DataStore::instance();
        options->value_put("fsbin", bin);
        options->value_put("leMergeName", "m");
        options->value_put("cmbQuandorData", root);
        std::string log;
        const auto start = std::chrono::steady_clock::now();
        {
            StdoutToFile capture(root + ".log");
            {
                // The inner block destroys the job before text() ends the capture, so whatever its
                // destructor prints is still in the log. The measured seconds thus cover
                // construction, execute, destruction and reading the log back.
                BinaryImportJob job(true);
                job.execute(options);
            }
            log = capture.text();
        }
        const double seconds = secondsSince(start);
        jobSeconds += seconds;
        state.SetIterationTime(seconds);
        // The last chunk line holds the accumulated split.
        static const std::regex split("time_read_buffer ([0-9]+) time_add_gathers ([0-9]+) time_make_gathers ([0-9]+)");
        std::smatch m;
        // Each match overwrites the one before, leaving the last in m, or m empty when no line
        // matched. The submatches point into log, which must therefore stay alive and unchanged
        // until the split is read.
        for (auto it = std::sregex_iterator(log.begin(), log.end(), split); it != std::sregex_iterator(); ++it)
            m = *it;
        if (!m.empty()) {
            // The groups follow the order of the log line, read, add, make, which is not the order
            // in which the counters are set. Dividing by 1000 turns a logged 2500 into 2.5
            // seconds.
            read += std::atof(m[1].str().c_str()) / 1000;
            add += std::atof(m[2].str().c_str()) / 1000;
            make += std::atof(m[3].str().c_str()) / 1000;
        }
        std::string out;
        // No shell is involved, so the script's line breaks and quotes need no escaping. With -c,
        // the path after the script becomes sys.argv[1].
        if (!runForOutput({"/usr/bin/python3", "-c", kPeer, bin + "/pick.dat"}, "bench_BinaryImport", out)) {
            state.SkipWithError("numpy peer did not run");
            return;
        }
        peerSeconds += std::atof(out.c_str());
        std::filesystem::remove_all(root);
    }
    // The seconds are sums over the iterations, so the picks are multiplied by n as well: two runs
    // taking 40 s together give 2·10⁷ / 40 = 500000 picks/s.
    const double n = static_cast<double>(state.iterations());
    const double picks = double(kShots) * kPerShot;
    state.counters["job_picks/s"] = jobSeconds > 0 ? picks * n / jobSeconds : 0;
    state.counters["read_picks/s"] = read > 0 ? picks * n / read : 0;
    state.counters["make_picks/s"] = make > 0 ? picks * n / make : 0;
    state.counters["add_picks/s"] = add > 0 ? picks * n / add : 0;
    state.counters["numpy_picks/s"] = peerSeconds > 0 ? picks * n / peerSeconds : 0;
    // Both sums cover the same iterations, so n cancels out. Above 1 the job is slower than numpy,
    // and 0 stands for no peer time.
    state.counters["ratio"] = peerSeconds > 0 ? jobSeconds / peerSeconds : 0;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_BinaryImport_vs_numpy)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
