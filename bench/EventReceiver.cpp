// The event receiver under load, on loopback:
// - BM_JobUpdatesAtTenThousandPerSecond: 10^5 job-update events of about 1 kB sent from a thread
//   at 10,000 per second to the receiver with one empty slot; counters "sent", "received" and
//   "lost" (target: none lost).
// - BM_DecodeAgainstStore: the receiver's handling of one datagram (sender and record checks,
//   decoding, dispatch into an empty slot) against decoding the same bytes as a DataStore, in the
//   same run; counters "receiver_ns", "store_ns" and "ratio" (target: within 1.2).
// - BM_DispatchStall: 10^4 events sent as fast as the sender goes while the interface thread runs
//   its loop; counter "largest_stall_ms" (target: below 200) and "received".
// - BM_StartToProjectWindow: the built program, offscreen, on a data root holding the fixture
//   merge "line": the time from its start to the project window's construction line.

#include "BenchQtMain.h"

#include "Job/QtUDP_Sender.h"
#include "Project/IPC_Controller.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include "SyntheticMergeFixture.h"
#include "TestMain.h"
#include "ViewTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Velmora;

namespace {

// The receiver on a free loopback port of this run (set before it is first made).
IPC_Controller& receiver()
{
    static IPC_Controller& ipc = [] () -> IPC_Controller& {
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        const std::string destination = "127.0.0.1:" + std::to_string(probe.localPort());
        probe.close();
        setenv("QUANDOR_EVENT_DESTINATION", destination.c_str(), 1);
        return IPC_Controller::singleton();
    }();
    return ipc;
}

// A job's status store of about 1 kB inside a job-update event.
std::shared_ptr<DataStore> jobUpdate(int n)
{
    auto event = DataStore::instance();
    event->value_put(IPC::Event_Type, IPC::Event_JobUpdate);
    event->value_putInt32(IPC::PID, 4242);
    auto status = event->tree_get(IPC::JobData);
    status->value_put("Status", "Running");
    status->value_putInt32("Percent", n % 100);
    status->value_put("Comment", std::string(900, 'c'));
    return event;
}

std::shared_ptr<Buffer> bytesOf(const std::shared_ptr<DataStore>& store)
{
    auto buffer = Buffer::instance(2000);
    store->serialize(buffer);
    return buffer;
}

// Runs the interface loop until done() holds or the bound passes.
void runLoopUntil(const std::function<bool()>& done, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_JobUpdatesAtTenThousandPerSecond(benchmark::State& state)
{
    IPC_Controller& ipc = receiver();
    std::atomic<int64_t> received{0};
    QObject slot;
    QObject::connect(&ipc, &IPC_Controller::ipc_jobupdate, &slot, [&](std::shared_ptr<DataStore>) { ++received; });
    const int count = static_cast<int>(state.range(0));
    const auto datagram = bytesOf(jobUpdate(1));
    for (auto _ : state) {
        received = 0;
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) {
                // 10,000 per second: each datagram at its own moment.
                std::this_thread::sleep_until(start + std::chrono::microseconds(100 * i));
                QtUDP_Sender::singleton().send(datagram);
            }
            sent = true;
        });
        runLoopUntil([&] { return sent && received == count; }, std::chrono::seconds(60));
        // What is still on its way.
        runLoopUntil([&] { return received == count; }, std::chrono::seconds(2));
        sender.join();
    }
    state.counters["sent"] = count;
    state.counters["received"] = static_cast<double>(received);
    state.counters["lost"] = static_cast<double>(count - received);
}
BENCHMARK(BM_JobUpdatesAtTenThousandPerSecond)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeAgainstStore(benchmark::State& state)
{
    IPC_Controller& ipc = receiver();
    QObject slot;
    QObject::connect(&ipc, &IPC_Controller::ipc_jobupdate, &slot, [](std::shared_ptr<DataStore>) {});
    const auto buffer = bytesOf(jobUpdate(1));
    const QByteArray datagram(reinterpret_cast<const char*>(buffer->m_array), static_cast<int>(buffer->m_position));
    const QHostAddress loopback(QHostAddress::LocalHost);
    constexpr int Rounds = 2000;
    double receiverNs = 0;
    double storeNs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Rounds; ++i)
            ipc.handleDatagram(datagram, loopback);
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < Rounds; ++i) {
            auto copy = std::make_shared<Buffer>(buffer->m_array, buffer->m_position);
            benchmark::DoNotOptimize(DataStore::instance(copy, true));
        }
        auto t2 = std::chrono::steady_clock::now();
        receiverNs += std::chrono::duration<double, std::nano>(t1 - t0).count() / Rounds;
        storeNs += std::chrono::duration<double, std::nano>(t2 - t1).count() / Rounds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["receiver_ns"] = receiverNs / n;
    state.counters["store_ns"] = storeNs / n;
    state.counters["ratio"] = storeNs > 0 ? receiverNs / storeNs : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Rounds * datagram.size());
}
BENCHMARK(BM_DecodeAgainstStore)->Unit(benchmark::kMillisecond);

void BM_DispatchStall(benchmark::State& state)
{
    IPC_Controller& ipc = receiver();
    std::atomic<int64_t> received{0};
    QObject slot;
    QObject::connect(&ipc, &IPC_Controller::ipc_ping, &slot, [&](int64_t) { ++received; });
    auto ping = DataStore::instance();
    ping->value_put(IPC::Event_Type, IPC::Event_Ping);
    const auto datagram = bytesOf(ping);
    const int count = static_cast<int>(state.range(0));
    qint64 largest = 0;
    for (auto _ : state) {
        received = 0;
        QuandorTest::StallMeter meter;
        largest = meter.measure([&] {
            std::atomic<bool> sent{false};
            std::thread sender([&] {
                for (int i = 0; i < count; ++i)
                    QtUDP_Sender::singleton().send(datagram);
                sent = true;
            });
            runLoopUntil([&] { return sent.load(); }, std::chrono::seconds(60));
            runLoopUntil([&] { return received == count; }, std::chrono::seconds(1));
            sender.join();
        });
    }
    state.counters["largest_stall_ms"] = static_cast<double>(largest);
    state.counters["received"] = static_cast<double>(received);
}
BENCHMARK(BM_DispatchStall)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartToProjectWindow(benchmark::State& state)
{
    QuandorTest::SyntheticMergeFixture fixture(false);
    if (!fixture.ok()) {
        state.SkipWithError("fixture merge not built");
        return;
    }
    QuandorTest::TempDir home;
    for (auto _ : state) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.str()));
        env.insert("QUANDOR_HOME", QString::fromStdString(fixture.root));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        program.start(QUANDOR_PROGRAM, QStringList());
        std::string out;
        while (out.find("BasicQuandorAppWidget::create_merge_widgets()") == std::string::npos && clock.elapsed() < 60000) {
            program.waitForReadyRead(100);
            out += program.readAllStandardOutput().toStdString();
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        program.terminate();
        program.waitForFinished(60000);
    }
}
BENCHMARK(BM_StartToProjectWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QuandorTest::preparePrivateFolder();
    return QuandorBench::runWithQApplication(argc, argv);
}
