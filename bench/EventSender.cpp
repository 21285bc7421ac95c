// Job-update events of a 1 kB status store, sent to a loopback port whose receiver never reads
// (the datagrams are dropped there): the cost of building, serialising and sending one event.
// Bytes per second show that the cost follows the record's length.

#include "Job/QtUDP_Sender.h"
#include "Shared/Base/DataStore.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

using namespace Velmora;

namespace {

// A bound, never-read socket on 127.0.0.1; the event destination points at it.
int bindSink()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    const std::string destination = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    setenv("QUANDOR_EVENT_DESTINATION", destination.c_str(), 1);
    return fd;
}

std::shared_ptr<DataStore> statusStore(size_t bytes)
{
    auto store = DataStore::instance();
    const char* keys[] = {"Status", "StartDate", "Percent", "ElapsedTime", "PID", "Type", "Merge_Name", "Current"};
    for (const char* key : keys)
        store->value_put(key, "value of " + std::string(key));
    store->value_put("JobName", std::string(bytes > 200 ? bytes - 200 : 0, 'j'));
    store->list_put("Comments", {"one comment"});
    return store;
}

void BM_JobUpdateEvents(benchmark::State& state)
{
    const int sink = bindSink();
    IPC_Sender& sender = QtUDP_Sender::singleton();
    const size_t bytes = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        // A fresh status store per event, as the job base sends it.
        sender.send_jobupdate(statusStore(bytes));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    ::close(sink);
}

} // namespace

BENCHMARK(BM_JobUpdateEvents)->Arg(1024)->Arg(8192)->Iterations(100000)->Unit(benchmark::kMicrosecond);
