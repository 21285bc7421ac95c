// The neural picking client against the stand-in service on 127.0.0.1: broker waits, the frames
// and archive a worker sees, sort keys, missing headers, saving, and recovery after failures.
#include "Gather/sorvane.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/numpy.h"

#include "Capture.h"
#include "SorvaneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// numpy::npz_load takes a vector of char, while the requests arrive as strings.
std::vector<char> bytesOf(const std::string& s)
{
    return std::vector<char>(s.begin(), s.end());
}

// Entry names of an archive in stored order.
std::vector<std::string> entryNames(const std::vector<char>& b)
{
    std::vector<std::string> names;
    // Walks the ZIP local file headers: 30 fixed bytes, the name, the extra field, then the data.
    // The compressed size is at byte 18, the name length at 26 and the extra length at 28.
    size_t at = 0;
    // The casts to uint8_t stop a signed char above 127 from sign-extending into the higher bits.
    auto u16 = [&](size_t p) { return size_t(uint8_t(b[p]) | (uint8_t(b[p + 1]) << 8)); };
    auto u32 = [&](size_t p) { return u16(p) | (u16(p + 2) << 16); };
    // The loop ends at the central directory, whose signature differs. The length is tested first,
    // so u32 never reads past the end.
    while (at + 30 <= b.size() && u32(at) == 0x04034b50) {
        names.emplace_back(b.data() + at + 30, u16(at + 26));
        at += 30 + u16(at + 26) + u16(at + 28) + u32(at + 18);
    }
    return names;
}

// data<int64_t>() only reinterprets the stored bytes, so the entry must really hold 64-bit
// integers.
std::vector<int64_t> ints(const numpy::npz_t& a, const std::string& name)
{
    const numpy::NpyArray& x = a.at(name);
    return std::vector<int64_t>(x.data<int64_t>(), x.data<int64_t>() + x.num_vals);
}

std::vector<float> floats(const numpy::npz_t& a, const std::string& name)
{
    const numpy::NpyArray& x = a.at(name);
    return std::vector<float>(x.data<float>(), x.data<float>() + x.num_vals);
}

// The message of the Sorvane::error the step throws ("" when it throws none).
std::string errorOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Sorvane::error& e) {
        return e.what();
    }
    return "";
}

// Spreads the peaks as 11, 48, 85 and so on, wrapping at the sample count. For 48 traces of 1000
// samples no two positions are equal, so a reply in the wrong trace order would show.
std::vector<int> peaks(int n, int samples)
{
    std::vector<int> p;
    for (int i = 0; i < n; ++i)
        p.push_back((i * 37 + 11) % samples);
    return p;
}

} // namespace

// Follows one prediction from start to end: the broker is asked until a worker is free, the
// archive goes to that worker, and its reply is loaded.
TEST(SorvaneClient, BrokerWaitsThenWorkerPredictsWithTheFramesTheServiceReads)
{
    SorvaneSettingsGuard guard;
    SorvaneStandIn::Options options;
    // Two empty replies mean three broker requests with two waits between them, 100 ms and then
    // 180 ms. Waits this short print nothing, so the captured output stays empty.
    options.emptyReplies = 2;
    RunningStandIn service(options);
    const std::vector<int> expected = peaks(48, 1000);
    auto gather = peakGather(expected, 1000, 2.0f);

    Sorvane::Predict predict(service->brokerAddress(), "modelA", service.gpus(), false);
    numpy::npz_t reply;
    const Captured c = capture([&] { reply = predict.predict(gather, "Pick_User", false); });
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(guard.sleeps, std::vector<int>({100, 180}));

    const auto broker = service->brokerRequests();
    ASSERT_EQ(broker.size(), 3u);
    // The second frame is the model name followed by one line per GPU with its host and address.
    EXPECT_EQ(broker[0], std::vector<std::string>({"free", "modelA\n127.0.0.1," + service->workerAddress() + "\n"}));

    const auto worker = service->workerRequests();
    ASSERT_EQ(worker.size(), 1u);
    ASSERT_EQ(worker[0].size(), 4u);
    EXPECT_EQ(worker[0][0], "predict");
    EXPECT_EQ(worker[0][1], "modelA");
    // A flag travels as the text False, not as a binary value.
    EXPECT_EQ(worker[0][2], "False");
    const std::vector<char> archive = bytesOf(worker[0][3]);
    // Nine entries in a fixed order, with the spelling "reciever" as part of the names. No pick
    // entry is present because the last argument of predict was false.
    EXPECT_EQ(
        entryNames(archive),
        std::vector<std::string>({"trace.npy", "offset.npy", "counter.npy", "shotLine.npy", "shotPoint.npy",
                                  "shotIndex.npy", "recieverLine.npy", "recieverPoint.npy", "recieverIndex.npy"}));
    const numpy::npz_t sent = numpy::npz_load(archive);
    EXPECT_EQ(sent.at("trace").shape, std::vector<size_t>({48, 1000}));
    // Offsets grow by 25 per trace, so trace 3 has 75. The 48 traces share shot point 100 and have
    // receiver points from 200 up.
    EXPECT_EQ(floats(sent, "offset")[3], 75.0f);
    EXPECT_EQ(ints(sent, "shotPoint"), std::vector<int64_t>(48, 100));
    EXPECT_EQ(ints(sent, "recieverPoint")[5], 205);

    // The gather's own traces were normalised, and the samples sent are those (polarity applied).
    auto t7 = gather->getTrace(7, false);
    double mean = 0, square = 0;
    for (uint64_t s = 0; s < t7->m_samples->m_length; ++s) {
        mean += t7->m_samples->m_data[s];
        square += double(t7->m_samples->m_data[s]) * t7->m_samples->m_data[s];
    }
    EXPECT_NEAR(mean / 1000, 0.0, 1e-5);
    EXPECT_NEAR(square / 1000, 1.0, 1e-3);
    // Trace 7 starts 7 * 1000 floats into the array, and 4000 bytes cover its 1000 samples. A
    // bitwise match means that predict changes the caller's gather, not a private copy.
    EXPECT_EQ(std::memcmp(sent.at("trace").data<float>() + 7 * 1000, t7->m_samples->m_data, 4000), 0);

    ASSERT_EQ(ints(reply, "counters").size(), 48u);
    const std::vector<float> predictions = floats(reply, "predictions");
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(predictions[size_t(i)], float(expected[size_t(i)])) << i;
}

// Covers a broker list with more than one GPU and a reply whose archive entries are compressed.
TEST(SorvaneClient, TwoGpusMakeThreeLinesAndADeflatedReplyLoads)
{
    SorvaneSettingsGuard guard;
    SorvaneStandIn::Options options;
    options.workerMode = SorvaneStandIn::WorkerMode::Deflated;
    RunningStandIn service(options);
    std::vector<Sorvane::GPU> gpus = {{"a", "127.0.0.1", "address1", ""}, {"b", "host2", "address2", ""}};
    Sorvane::Predict predict(service->brokerAddress(), "m", gpus, true);
    const numpy::npz_t reply = predict.predict(peakGather({3, 9}, 20, 1.0f), "Pick_User", false);
    EXPECT_EQ(floats(reply, "predictions"), std::vector<float>({3, 9}));
    // The model name takes the first line; each GPU adds a line with its second and third fields.
    EXPECT_EQ(service->brokerRequests().at(0).at(1), "m\n127.0.0.1,address1\nhost2,address2\n");
}

// The limit is counted over the waits. After three they add up to 100 + 180 + 324 = 604, under
// 700; the fourth, 583, brings 1187 and ends the attempt after four requests.
TEST(SorvaneClient, ABrokerNeverFreeGivesUpAfterItsTimeOut)
{
    SorvaneSettingsGuard guard;
    SorvaneStandIn::Options options;
    options.emptyReplies = -1;
    RunningStandIn service(options);
    {
        Sorvane::Config config(service->brokerAddress());
        EXPECT_EQ(errorOf([&] { config.getFreeWorkerBlocking({"m", false}, service.gpus(), 700); }),
                  "Sorvane::Config::getFreeWorkerBlocking timeout");
        EXPECT_EQ(service->brokerRequests().size(), 4u);
    }
    // The first part left its waits in the list. The service's own request count is not reset,
    // hence the 4 + 54 below.
    guard.sleeps.clear();
    Sorvane::Config config(service->brokerAddress());
    const Captured c = capture([&] {
        EXPECT_THROW(config.getFreeWorkerBlocking({"m", false}, service.gpus(), 900000), Sorvane::error);
    });
    EXPECT_EQ(service->brokerRequests().size(), 4u + 54u);
    ASSERT_EQ(guard.sleeps.size(), 54u);
    // Each wait is 1.8 times the last with the fraction dropped, as in 583 to 1049, and stops
    // growing at 19814. After 53 waits the total is 896462 ms, and the 54th takes it past 900000.
    EXPECT_EQ(std::vector<int>(guard.sleeps.begin(), guard.sleeps.begin() + 11),
              std::vector<int>({100, 180, 324, 583, 1049, 1888, 3398, 6116, 11008, 19814, 19814}));
    // The five waits up to 1049 ms are silent and 1888 is the first one printed, which leaves 54 -
    // 5 = 49 lines.
    EXPECT_EQ(c.out.rfind("waiting 1888ms for free worker\n", 0), 0u) << c.out;
    EXPECT_EQ(c.linesStartingWith("waiting "), 49);
}

// The service is sent shot and receiver keys whatever the gather holds, so the kind decides which
// headers fill them.
TEST(SorvaneClient, SortKeysFollowTheGatherKind)
{
    SorvaneSettingsGuard guard;
    RunningStandIn service;
    Sorvane::Predict predict(service->brokerAddress(), "m", service.gpus(), false);

    predict.predict(peakGather({1, 2, 3}, 10, 1.0f, GatherKind::Station), "Pick_User", false);
    predict.predict(peakGather({1, 2, 3}, 10, 1.0f, GatherKind::Mixed), "Pick_User", false);
    const auto worker = service->workerRequests();
    ASSERT_EQ(worker.size(), 2u);
    const numpy::npz_t station = numpy::npz_load(bytesOf(worker[0][3]));
    // In a station gather the roles swap: the shared station, 200, is sent as the shot point and
    // the varying shots as the receiver points.
    EXPECT_EQ(ints(station, "shotPoint"), std::vector<int64_t>({200, 200, 200}));
    EXPECT_EQ(ints(station, "recieverPoint"), std::vector<int64_t>({100, 101, 102}));
    const numpy::npz_t mixed = numpy::npz_load(bytesOf(worker[1][3]));
    // A mixed gather has no shared shot, so the keys are the constant 1000, and only the receiver
    // point counts up to keep the traces apart and in order.
    for (const char* name : {"shotLine", "shotPoint", "shotIndex", "recieverLine", "recieverIndex"})
        EXPECT_EQ(ints(mixed, name), std::vector<int64_t>(3, 1000)) << name;
    EXPECT_EQ(ints(mixed, "recieverPoint"), std::vector<int64_t>({1000, 1001, 1002}));

    // Picks go along, scaled by 0.25, only when asked for and present.
    auto picked = peakGather({1, 2}, 10, 1.0f);
    const int32_t slot = picked->m_dictionary->index("Trace", "Pick_X", DataType::Float64);
    picked->getTrace(0, false)->putHeader_Double(slot, 40);
    picked->getTrace(1, false)->putHeader_Double(slot, 8);
    // gatherToNpz is called directly here, without predict, so the sort keys are prepared in a
    // step of their own first.
    predict.sortOrderPrep_Shot(picked);
    const std::vector<char> npz = predict.gatherToNpz(picked, "Pick_X", true);
    EXPECT_EQ(entryNames(npz).back(), "pick.npy");
    // 40 * 0.25 = 10 and 8 * 0.25 = 2. The pick entry comes after the nine usual ones.
    EXPECT_EQ(floats(numpy::npz_load(npz), "pick"), std::vector<float>({10, 2}));
}

// Input that cannot be sent has to fail before the broker is asked, so no worker is claimed for a
// request that will not follow.
TEST(SorvaneClient, MissingHeadersAndGpusAreRefusedBeforeAnythingIsSent)
{
    SorvaneSettingsGuard guard;
    RunningStandIn service;
    Sorvane::Predict predict(service->brokerAddress(), "m", service.gpus(), false);
    EXPECT_EQ(errorOf([&] {
                  predict.predict(peakGather({1, 2}, 10, 1.0f, GatherKind::Shot, false), "Pick_User", false);
              }),
              "Sorvane::gatherToNPZ no offset hdr");
    EXPECT_TRUE(service->brokerRequests().empty());
    EXPECT_TRUE(service->workerRequests().empty());

    // An empty GPU list already throws in the constructor, so no Predict without a possible worker
    // can exist.
    EXPECT_EQ(errorOf([&] { Sorvane::Predict none(service->brokerAddress(), "m", {}, false); }),
              "Sorvane::Predict not passed any gpus");

    // The object is still usable after the refused prediction. The save request has two frames,
    // the command and the new name, and the worker's text is returned as it came.
    EXPECT_EQ(predict.save("m2"), "saved m2");
    EXPECT_EQ(service->workerRequests().back(), std::vector<std::string>({"save", "m2"}));
}

// Both halves use one Predict object for a failing and then a succeeding request, so a timeout
// must not leave it stuck waiting for the old reply.
TEST(SorvaneClient, FailedExchangesAreRecoveredByTheNextRequest)
{
    SorvaneSettingsGuard guard;
    // Short time-outs keep the silent cases to about 300 ms each.
    Sorvane::settings().workerReplyTimeoutMs = 300;
    Sorvane::settings().brokerReplyTimeoutMs = 300;
    {
        SorvaneStandIn::Options options;
        options.workerMode = SorvaneStandIn::WorkerMode::Silent;
        // Only the first worker reply is withheld; the second request is answered normally.
        options.faultyReplies = 1;
        RunningStandIn service(options);
        Sorvane::Predict predict(service->brokerAddress(), "m", service.gpus(), false);
        // The message names the worker's address, so the user can tell which machine did not
        // answer.
        EXPECT_EQ(errorOf([&] { predict.predict(peakGather({4}, 10, 1.0f), "Pick_User", false); }),
                  "Sorvane::Predict recv npz timeout from " + service->workerAddress() +
                      " is that port open? Check Sorvane logs.");
        // The result must be 6, from the second gather; a late or repeated answer to the first
        // would give 4.
        EXPECT_EQ(floats(predict.predict(peakGather({6}, 10, 1.0f), "Pick_User", false), "predictions"),
                  std::vector<float>({6}));
    }
    {
        SorvaneStandIn::Options options;
        // Here the broker is the silent one, so the failure comes before any worker is known and
        // has its own message.
        options.silentBrokerReplies = 1;
        RunningStandIn service(options);
        Sorvane::Predict predict(service->brokerAddress(), "m", service.gpus(), false);
        EXPECT_EQ(errorOf([&] { predict.predict(peakGather({4}, 10, 1.0f), "Pick_User", false); }),
                  "Sorvane::Config::getFreeWorker recv timeout");
        EXPECT_EQ(floats(predict.predict(peakGather({6}, 10, 1.0f), "Pick_User", false), "predictions"),
                  std::vector<float>({6}));
    }
}

TEST(SorvaneClient, OversizedRepliesAndUnofferedWorkersAreRefused)
{
    SorvaneSettingsGuard guard;
    Sorvane::settings().workerReplyTimeoutMs = 300;
    // The limit is far below the 100000 bytes of padding in the first case, yet leaves room for
    // the small replies of the broker.
    Sorvane::settings().maxMessageBytes = 4096;
    {
        SorvaneStandIn::Options options;
        options.paddingBytes = 100000;
        RunningStandIn service(options);
        Sorvane::Predict predict(service->brokerAddress(), "m", service.gpus(), false);
        // Only the error type is checked, not its message.
        EXPECT_THROW(predict.predict(peakGather({4}, 10, 1.0f), "Pick_User", false), Sorvane::error);
    }
    {
        SorvaneStandIn::Options options;
        // The broker answers with an address that was not in the GPU list sent to it.
        options.workerAddressOverride = "10.9.8.7:5555";
        RunningStandIn service(options);
        Sorvane::Predict predict(service->brokerAddress(), "m", service.gpus(), false);
        EXPECT_EQ(errorOf([&] { predict.predict(peakGather({4}, 10, 1.0f), "Pick_User", false); }),
                  "Sorvane::Config::getFreeWorker unexpected worker address 10.9.8.7:5555");
        // The address is compared with the offered ones before connecting, so no gather data is
        // sent out.
        EXPECT_TRUE(service->workerRequests().empty());
    }
}
