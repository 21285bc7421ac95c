// The start window's figures: reload() over 3 data roots of 1,000 merges each (one description
// read per merge, merges per second), and the job monitor under 50 jobs each reporting 5 times a
// second to loopback for 10 s: the largest gap between the ticks of a 10 ms timer on the interface
// thread (target: under 200 ms) and how many updates did not arrive (target: none).
// Its own main: the widgets need a QApplication (offscreen platform).

#include "Project/BasicQuandorAppWidget.h"
#include "Project/IPC_Controller.h"
#include "Project/JobMonitorWidget.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "BenchWindowHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kRoots = 3;
constexpr int kMerges = 1000;

uint16_t setUp() { return windowHome(); }

// kRoots data roots of kMerges picks-only merges each, made once.
const std::vector<std::string>& roots()
{
    static const std::vector<std::string> made = mergeRoots("root", kRoots, kMerges);
    return made;
}

void BM_ProjectWindow_reload(benchmark::State& state)
{
    setUp();
    const std::vector<std::string> list = roots();
    QuandorAppData::singleton().path_SetQuandorData(list[0]);
    QuandorAppData::singleton().quandorPathList_set(list);
    QuietStdout quiet;
    BasicQuandorAppWidget window;
    for (auto _ : state) {
        window.reload();
        benchmark::DoNotOptimize(window.mergeTable()->row_count());
    }
    if (window.mergeTable()->row_count() != static_cast<uint64_t>(kRoots * kMerges))
        state.SkipWithError("not every merge was listed");
    state.SetItemsProcessed(state.iterations() * kRoots * kMerges);
    state.counters["merges_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRoots * kMerges, benchmark::Counter::kIsRate);
    state.counters["load1"] = load1();
}
BENCHMARK(BM_ProjectWindow_reload)->Unit(benchmark::kMillisecond)->UseRealTime();

// One job-update datagram of the job with this PID, as a job sends it.
std::vector<char> jobUpdate(int pid, int percent)
{
    auto status = DataStore::instance();
    status->value_put(Job_Strings::JobName, "BenchJob");
    status->value_put(Job_Strings::PID, std::to_string(pid));
    status->value_put(Job_Strings::Type, "Local");
    status->value_put(Job_Strings::Status, Job_Strings::Running);
    status->value_put(Job_Strings::Current, "Shot " + std::to_string(percent));
    status->value_put(Job_Strings::Percent, std::to_string(percent));
    auto event = DataStore::instance();
    event->value_put(IPC::Event_Type, IPC::Event_JobUpdate);
    event->value_putInt32(IPC::PID, pid);
    event->tree_put(IPC::JobData, status);
    auto buffer = Buffer::instance(100);
    event->serialize(buffer);
    return std::vector<char>(buffer->m_array, buffer->m_array + buffer->m_position);
}

void BM_JobMonitor_50JobsAt5PerSecond(benchmark::State& state)
{
    const uint16_t port = setUp();
    constexpr int jobs = 50, perSecond = 5, seconds = 10;
    constexpr int total = jobs * perSecond * seconds;
    int64_t worstStall = 0, worstMissing = 0;
    for (auto _ : state) {
        JobMonitorWidget monitor;
        int received = 0;
        QObject guard;
        QObject::connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_jobupdate, &guard,
                         [&](std::shared_ptr<DataStore>) { ++received; });

        // The jobs: one sender thread keeping the schedule of 50 × 5 datagrams a second.
        std::atomic<bool> done{false};
        std::thread sender([&] {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const auto start = std::chrono::steady_clock::now();
            const auto interval = std::chrono::microseconds(1000000 / (jobs * perSecond));
            for (int k = 0; k < total; ++k) {
                std::this_thread::sleep_until(start + k * interval);
                const std::vector<char> bytes = jobUpdate(100000 + k % jobs, k / jobs);
                ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
            }
            ::close(fd);
            done = true;
        });

        // The interface thread: its event loop with a 10 ms heartbeat until the last datagram
        // was sent and the queue has drained (at most 2 s more).
        QTimer heartbeat;
        QElapsedTimer clock;
        int64_t last = 0, largest = 0;
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const int64_t now = clock.elapsed();
            largest = std::max<int64_t>(largest, now - last);
            last = now;
        });
        clock.start();
        heartbeat.start(10);
        {
            QuietStdout quiet;
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QElapsedTimer drain;
            drain.start();
            while (received < total && drain.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        sender.join();
        worstStall = std::max(worstStall, largest);
        worstMissing = std::max<int64_t>(worstMissing, total - received);
        if (monitor.m_table->row_count() != static_cast<uint64_t>(jobs))
            state.SkipWithError("not every job has a row");
    }
    state.counters["largest_stall_ms"] = static_cast<double>(worstStall);
    state.counters["updates_missing"] = static_cast<double>(worstMissing);
    state.counters["updates_sent"] = total;
    state.counters["load1"] = load1();
}
BENCHMARK(BM_JobMonitor_50JobsAt5PerSecond)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
