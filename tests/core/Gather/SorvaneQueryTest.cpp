// The model and worker queries of the neural picking client against the stand-in service: how
// reply frames become lines, models and workers, and the failures the windows report.
#include "Gather/sorvane.h"

#include "SorvaneFixture.h"

#include <gtest/gtest.h>

#include <zmq.hpp>

#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::string queryError(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Sorvane::error& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(SorvaneQuery, FramesBecomeLinesAsReadLineByLine)
{
    SorvaneSettingsGuard guard;
    RunningStandIn standIn(answering({"m\nTrue\n", "m\nTrue", "", "a\r\nb"}, {}));
    Sorvane::Config config(standIn->brokerAddress());
    const std::vector<std::vector<std::string>> frames = config.reqRep("models");
    const std::vector<std::vector<std::string>> expected = {{"m", "True", ""}, {"m", "True"}, {""}, {"a\r", "b"}};
    EXPECT_EQ(frames, expected);
    // The request is the bare command, one frame.
    EXPECT_EQ(standIn->brokerRequests(), (std::vector<std::vector<std::string>>{{"models"}}));
}

TEST(SorvaneQuery, ModelsNeedMoveoutOnlyOnExactTrue)
{
    SorvaneSettingsGuard guard;
    RunningStandIn standIn(answering({"a\nTrue", "b\nFalse\n", "c\ntrue", "d\nTrue ", "e\nTrue\nextra"}, {}));
    Sorvane::Config config(standIn->brokerAddress());
    const std::vector<Sorvane::Model> models = config.getModels();
    ASSERT_EQ(models.size(), 5u);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"a", true}, {"b", false}, {"c", false}, {"d", false}, {"e", true}};
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(models[k].name, expected[k].first);
        EXPECT_EQ(models[k].moveOut, expected[k].second) << models[k].name;
    }
}

TEST(SorvaneQuery, ShortFramesFailTheWholeQuery)
{
    struct Row {
        std::vector<std::string> models, gpus;
        bool askModels;
        std::string message;
    };
    const std::vector<Row> rows = {
        {{""}, {}, true, "Sorvane::Config::getModels strs.size()<2"},
        {{"a"}, {}, true, "Sorvane::Config::getModels strs.size()<2"},
        {{"a\nTrue", "b"}, {}, true, "Sorvane::Config::getModels strs.size()<2"},
        {{}, {"n\nh\na"}, false, "Sorvane::Config::getGPUs strs.size()<3"},
        {{}, {"n\nh\na\nx\n", "m\nh"}, false, "Sorvane::Config::getGPUs strs.size()<3"},
    };
    for (const Row& row : rows) {
        SorvaneSettingsGuard guard;
        RunningStandIn standIn(answering(row.models, row.gpus));
        Sorvane::Config config(standIn->brokerAddress());
        EXPECT_EQ(queryError([&] {
                      if (row.askModels)
                          config.getModels();
                      else
                          config.getGPUs();
                  }),
                  row.message);
    }
}

TEST(SorvaneQuery, WorkersKeepFourTextsInOrder)
{
    SorvaneSettingsGuard guard;
    RunningStandIn standIn(answering({"a\nTrue"}, {"n\nh\na\nx\n", "n2\nh2\na2\nx2\nmore"}));
    Sorvane::Config config(standIn->brokerAddress());
    // Models first, then workers, over the same connection.
    ASSERT_EQ(config.getModels().size(), 1u);
    const std::vector<Sorvane::GPU> gpus = config.getGPUs();
    ASSERT_EQ(gpus.size(), 2u);
    EXPECT_EQ(gpus[0].name, "n");
    EXPECT_EQ(gpus[0].host, "h");
    EXPECT_EQ(gpus[0].address, "a");
    EXPECT_EQ(gpus[0].extra, "x");
    EXPECT_EQ(gpus[1].extra, "x2");
    EXPECT_EQ(standIn->brokerRequests(), (std::vector<std::vector<std::string>>{{"models"}, {"gpus"}}));
}

TEST(SorvaneQuery, RejectedEndpointFailsBeforeAnyRequest)
{
    SorvaneSettingsGuard guard;
    RunningStandIn standIn(answering({"a\nTrue"}, {}));
    EXPECT_THROW(Sorvane::Config config(""), zmq::error_t);
    EXPECT_TRUE(standIn->brokerRequests().empty());
}

TEST(SorvaneQuery, SilentServiceTimesOutAndTheNextConnectionWorks)
{
    SorvaneSettingsGuard guard;
    Sorvane::settings().queryReplyTimeoutMs = 150;
    SorvaneStandIn::Options options = answering({"a\nTrue"}, {});
    options.silentBrokerReplies = 1;
    RunningStandIn standIn(options);
    {
        Sorvane::Config config(standIn->brokerAddress());
        EXPECT_EQ(queryError([&] { config.getModels(); }), "Sorvane::Config::reqRep timeout recv cmd: models");
        // The stuck socket is replaced, so the same connection object asks again.
        ASSERT_EQ(config.getModels().size(), 1u);
    }
    Sorvane::Config fresh(standIn->brokerAddress());
    const std::vector<Sorvane::Model> models = fresh.getModels();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].name, "a");
}
