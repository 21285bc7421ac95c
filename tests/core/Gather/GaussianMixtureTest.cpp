/*
 * Checks the mixture of weighted Gaussian components that a trace carries for its picks. The first
 * tests integrate the mixture over time windows, the next ones cover the list operations, and the
 * last ones write, damage and read back the binary record. A component with a bad sigma or version
 * stays in the list, so the count and the positions of the others hold, but it has no share in the
 * probability. Bad components are reported once per list, or once per gather when a whole gather
 * is read, and the tests compare the exact list of reports.
 */
#include "Gather/GaussianMixture.h"
#include "Gather/GaussianMixtureList.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    return std::make_shared<Buffer>(bytes);
}

// One component at 1213.5 ms, sigma 10, weight 1.
std::shared_ptr<GaussianMixtureList> oneComponent()
{
    auto list = std::make_shared<GaussianMixtureList>();
    list->add(1213.5f, 10.0f, 1.0f, 0.0f);
    return list;
}

} // namespace

TEST(GaussianMixtureProbability, WindowsAroundOneComponent)
{
    // The peak of a normal density with sigma 10, 1 / (10 * sqrt(2 * pi)), about 0.0399. A window
    // of width 1 around the mean should hold nearly this probability.
    const float density = 1.0f / (10.0f * 2.5066282532517663f);
    struct Case {
        float time;
        float width;
        float expected;
        float tolerance;
    };
    // In the last case the window runs from 1203.5 to 1223.5 and is sampled at both ends and the
    // middle, 10 ms apart: 10 * (0.0242 / 2 + 0.0399 + 0.0242 / 2) is about 0.641. The exact
    // integral would be about 0.683, so the value pins down the integration rule. The first window
    // lies 5 sigma from the mean and must give exactly 0, as its tolerance is 0.
    const std::vector<Case> cases = {
        {1263.5f, 1.0f, 0.0f, 0.0f},         // 50 ms away: missed
        {1213.5f, 100.0f, 1.0f, 1e-6f},      // covers mean +- 3 sigma
        {1213.5f, 1.0f, density, 1e-4f},     // about the density times the width
        {1213.5f, 20.0f, 0.64092f, 1e-4f},   // +- 1 sigma by the three-point trapezoid rule
    };
    auto list = oneComponent();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " width " << c.width);
        EXPECT_NEAR(list->probability(c.time, c.width), c.expected, c.tolerance);
    }
    EXPECT_NEAR(density, 0.0399f, 1e-4f);
    EXPECT_EQ(GaussianMixtureList().probability(1213.5f, 100.0f), 0.0f);
}

TEST(GaussianMixtureProbability, WeightsThatDoNotSumAboveZeroGiveZero)
{
    GaussianMixtureList cancelling;
    // Pushed straight into m_list, because add() would replace the weight 0 by 1e-7. The weights
    // sum to 1 - 1 = 0 here, and dividing by that sum would give NaN or infinity.
    cancelling.m_list.push_back(std::make_shared<GaussianMixture>(100.0f, 5.0f, 1.0f, 0.0f));
    cancelling.m_list.push_back(std::make_shared<GaussianMixture>(100.0f, 5.0f, -1.0f, 0.0f));
    GaussianMixtureList weightless;
    weightless.m_list.push_back(std::make_shared<GaussianMixture>(100.0f, 5.0f, 0.0f, 0.0f));
    for (auto* list : {&cancelling, &weightless}) {
        const float p = list->probability(100.0f, 4.0f);
        EXPECT_FALSE(std::isnan(p));
        EXPECT_EQ(p, 0.0f);
    }
}

TEST(GaussianMixtureProbability, ComponentWithoutSpreadIsReportedOnceAndIgnored)
{
    auto list = oneComponent();
    const auto c = capture([&] {
        list->add(1213.5f, 0.0f, 5.0f, 0.0f);
        list->add(1213.5f, -3.0f, 5.0f, 0.0f);
    });
    EXPECT_EQ(c.fileMessages(), (std::vector<std::string>{"Gather/probabilitypicks: bad sigma"}));
    // The two bad components stay in the list and are counted. If their weights of 5 entered the
    // sum, the window below would give 1 / 11 instead of 1.
    EXPECT_EQ(list->count(), 3);
    // Only the good component counts, in the window and in the weights.
    EXPECT_NEAR(list->probability(1213.5f, 100.0f), 1.0f, 1e-6f);
}

TEST(GaussianMixtureProbability, CurveHasOneWindowPerSample)
{
    auto list = oneComponent();
    auto out = Array_Float_1D::instance(40);
    list->calculate_probability_distribution(out, 1200.0f, 1.0f);
    // Sample i has its window centred on 1200 + i ms, with the sample interval as the width.
    // Sample 13, at 1213 ms, is next to the mean of 1213.5, hence larger than sample 0.
    for (uint64_t i = 0; i < out->m_length; ++i)
        EXPECT_FLOAT_EQ(out->m_data[i], list->probability(1200.0f + static_cast<float>(i), 1.0f)) << i;
    EXPECT_GT(out->m_data[13], out->m_data[0]);
    list->calculate_probability_distribution(nullptr, 0.0f, 1.0f); // left alone
}

TEST(GaussianMixtureList, AddIndexCopyAndSort)
{
    GaussianMixtureList list;
    list.add(10.0f, 1.0f, 0.0f, 7.0f);
    list.add(20.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    list.add(30.0f, 3.0f, 0.5f, 0.0f);
    // add() raises a weight of 0 or NaN to 1e-7, so a component added this way keeps a small
    // positive weight.
    EXPECT_EQ(list.mixture(0)->m_weight, 1e-7f);
    EXPECT_EQ(list.mixture(1)->m_weight, 1e-7f);

    const auto c = capture([&] {
        EXPECT_EQ(list.mixture(-1), nullptr);
        EXPECT_EQ(list.mixture(3), nullptr);
    });
    EXPECT_EQ(c.fileMessages().size(), 2u);
    EXPECT_EQ(c.fileMessages()[0], "Gather/probabilitypicks: bad index");

    auto copy = std::make_shared<GaussianMixtureList>();
    copy->copy_from_other_list(std::make_shared<GaussianMixtureList>(list));
    ASSERT_EQ(copy->count(), 3);
    // A list copy takes m_fourth along, whereas the binary record does not store it.
    EXPECT_EQ(copy->mixture(0)->m_fourth, 7.0f);
    EXPECT_NE(copy->mixture(0), list.mixture(0)); // new components, not shared ones

    // Copying a list onto itself must not clear it before reading from it. A null source, in
    // contrast, empties the list.
    copy->copy_from_other_list(copy); // onto itself: kept
    EXPECT_EQ(copy->count(), 3);
    copy->copy_from_other_list(nullptr);
    EXPECT_EQ(copy->count(), 0);

    GaussianMixtureList sorted;
    // The NaN has to bypass add() to reach the sort. Comparing with NaN is always false, so a
    // plain descending comparison would not be a valid ordering; the sort puts NaN last instead.
    for (float w : {0.2f, std::numeric_limits<float>::quiet_NaN(), 0.9f, 0.5f})
        sorted.m_list.push_back(std::make_shared<GaussianMixture>(w, 1.0f, w, 0.0f));
    sorted.sort_descend();
    EXPECT_EQ(sorted.m_list[0]->m_weight, 0.9f);
    EXPECT_EQ(sorted.m_list[1]->m_weight, 0.5f);
    EXPECT_EQ(sorted.m_list[2]->m_weight, 0.2f);
    EXPECT_TRUE(std::isnan(sorted.m_list[3]->m_weight));
}

TEST(GaussianMixtureRecord, BytesAndRoundTrip)
{
    GaussianMixtureList list;
    list.add(1213.5f, 10.0f, 0.75f, 4.0f);
    list.add(900.0f, 2.0f, 0.25f, 5.0f);
    auto buffer = Buffer::instance(4);
    list.serialize(buffer);

    // The record is the list version and the count, then 16 bytes per component: its version,
    // mean, sigma and weight. Two components make 8 + 2 * 16 = 40 bytes, far more than the 4 the
    // buffer was created with.
    Bytes expected;
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 2);
    for (auto [m, s, w] : {std::tuple{1213.5f, 10.0f, 0.75f}, std::tuple{900.0f, 2.0f, 0.25f}}) {
        put<int32_t>(expected, 1000);
        put<float>(expected, m);
        put<float>(expected, s);
        put<float>(expected, w);
    }
    EXPECT_EQ(written(buffer), expected);
    EXPECT_EQ(expected[0], 0xe8);

    buffer->m_position = 0;
    GaussianMixtureList back(buffer);
    EXPECT_EQ(buffer->m_position, expected.size());
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.mixture(0)->m_mean, 1213.5f);
    EXPECT_EQ(back.mixture(0)->m_sigma, 10.0f);
    EXPECT_EQ(back.mixture(1)->m_weight, 0.25f);
    EXPECT_EQ(back.mixture(0)->m_fourth, 0.0f); // not stored
    // The lists differ in m_fourth, 4 against 0 for the first component, so equal results also
    // show that it plays no part in the probability.
    EXPECT_EQ(back.probability(1213.5f, 3.0f), list.probability(1213.5f, 3.0f));

    Bytes empty;
    put<int32_t>(empty, 1000);
    put<int32_t>(empty, 0);
    EXPECT_EQ(GaussianMixtureList(bufferOf(empty)).count(), 0);
}

TEST(GaussianMixtureRecord, DamagedRecords)
{
    Bytes badComponent;
    // Only the version is wrong; mean, sigma and weight are valid. If they were taken over, the
    // checks on the weight and on the window around 1213.5 would notice.
    put<int32_t>(badComponent, 999);
    put<float>(badComponent, 1213.5f);
    put<float>(badComponent, 10.0f);
    put<float>(badComponent, 1.0f);

    // A component of another version: reported, present, without effect.
    const auto single = capture([&] {
        GaussianMixture c(bufferOf(badComponent));
        // Weight 0 takes the component out of the sum, and sigma 1 keeps it from being reported a
        // second time for a bad sigma.
        EXPECT_EQ(c.m_weight, 0.0f);
        EXPECT_EQ(c.m_sigma, 1.0f);
    });
    EXPECT_EQ(single.fileMessages(), (std::vector<std::string>{"Gather/probabilitypicks: Bad version"}));

    // Two bad components in a list: one report; the good component after them is still read.
    Bytes list;
    put<int32_t>(list, 1000);
    put<int32_t>(list, 3);
    // The reader has to consume all 16 bytes of a component even when its version is wrong.
    // Otherwise the good component after the two bad ones would be read from the wrong position.
    list.insert(list.end(), badComponent.begin(), badComponent.end());
    list.insert(list.end(), badComponent.begin(), badComponent.end());
    put<int32_t>(list, 1000);
    put<float>(list, 500.0f);
    put<float>(list, 5.0f);
    put<float>(list, 2.0f);
    const auto inList = capture([&] {
        GaussianMixtureList l(bufferOf(list));
        ASSERT_EQ(l.count(), 3);
        EXPECT_EQ(l.mixture(2)->m_mean, 500.0f);
        EXPECT_NEAR(l.probability(500.0f, 100.0f), 1.0f, 1e-6f);
        EXPECT_EQ(l.probability(1213.5f, 100.0f), 0.0f);
    });
    EXPECT_EQ(inList.fileMessages(), (std::vector<std::string>{"Gather/probabilitypicks: Bad version"}));

    struct Case {
        const char* name;
        Bytes record;
        const char* report;
    };
    Bytes wrongVersion;
    put<int32_t>(wrongVersion, 1001);
    put<int32_t>(wrongVersion, 0);
    Bytes hugeCount;
    put<int32_t>(hugeCount, 1000);
    // The record ends right after this count, so the reader must check the count against the bytes
    // left before it makes any components.
    put<int32_t>(hugeCount, std::numeric_limits<int32_t>::max());
    Bytes negativeCount;
    put<int32_t>(negativeCount, 1000);
    put<int32_t>(negativeCount, -4);
    Bytes zeroSigma;
    put<int32_t>(zeroSigma, 1000);
    put<int32_t>(zeroSigma, 1);
    put<int32_t>(zeroSigma, 1000);
    put<float>(zeroSigma, 100.0f);
    put<float>(zeroSigma, 0.0f);
    put<float>(zeroSigma, 1.0f);
    const std::vector<Case> cases = {
        {"list version", wrongVersion, "Gather/probabilitypicks: bad version"},
        {"count beyond the bytes", hugeCount, "Gather/probabilitypicks: bad count"},
        {"negative count", negativeCount, "Gather/probabilitypicks: bad count"},
        {"zero sigma", zeroSigma, "Gather/probabilitypicks: bad sigma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = capture([&] {
            GaussianMixtureList l(bufferOf(c.record));
            EXPECT_EQ(l.probability(100.0f, 10.0f), 0.0f);
        });
        EXPECT_EQ(got.fileMessages(), (std::vector<std::string>{c.report}));
    }
}

TEST(GaussianMixtureRecord, DamagedPicksOfManyTracesReportOncePerGather)
{
    // 150 traces, each with a component of another version and one without a spread: reported
    // per trace, the 101st report would end the process.
    auto gather = Gather::instance();
    for (int i = 0; i < 150; ++i) {
        auto trace = gather->appendTrace();
        // Pushed directly into the list, since add() would already report the sigma of 0 while the
        // gather is being built.
        trace->m_mixtureList->m_list.push_back(std::make_shared<GaussianMixture>(1234.5f, 10.0f, 1.0f, 0.0f));
        trace->m_mixtureList->m_list.push_back(std::make_shared<GaussianMixture>(700.0f, 0.0f, 1.0f, 0.0f));
    }
    auto buffer = Buffer::instance(1000);
    gather->serialize(buffer);
    const uint64_t end = buffer->m_position;
    int patched = 0;
    // The components lie at no fixed distance, so each byte position is tried. A version followed
    // by the mean 1234.5 marks the first component of a trace, and p + 8 <= end keeps both 4-byte
    // reads within the record.
    for (uint64_t p = 0; p + 8 <= end; ++p) {
        if (buffer->getInt32(p) == GaussianMixture::Version && buffer->getFloatIEEE(p + 4) == 1234.5f) {
            poke(*buffer, p, 999);
            ++patched;
        }
    }
    // Exactly one match per trace: fewer would leave traces undamaged, more would mean that
    // unrelated bytes were overwritten.
    ASSERT_EQ(patched, 150);

    std::shared_ptr<Gather> read;
    buffer->m_position = 0;
    const auto got = capture([&] { read = Gather::instance(buffer); });
    EXPECT_EQ(got.fileMessages(), (std::vector<std::string>{"Gather/probabilitypicks: Bad version",
                                                            "Gather/probabilitypicks: bad sigma"}));
    ASSERT_EQ(read->traceCount(), 150);
    EXPECT_EQ(read->getTrace(149, false)->m_mixtureList->count(), 2);
    // The first component lost its weight because of its version and the second has no spread, so
    // nothing is left to give a probability.
    EXPECT_EQ(read->getTrace(149, false)->m_mixtureList->probability(1234.5f, 100.0f), 0.0f);

    // Copies of picks already reported stay quiet.
    EXPECT_TRUE(capture([&] {
                    read->clone();
                    read->getTrace(0, false)->clone();
                }).fileMessages().empty());
    // Outside a gather read, a list still gives its own report.
    EXPECT_EQ(capture([&] {
                  GaussianMixtureList l;
                  l.add(1.0f, -1.0f, 1.0f, 0.0f);
              }).fileMessages(),
              (std::vector<std::string>{"Gather/probabilitypicks: bad sigma"}));
}
