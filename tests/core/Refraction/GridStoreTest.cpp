/*
 * Checks how a model keeps its named grids: the size a grid gets on first request, the node a
 * position reads, what storing ignores, and what a listing does to grids that were not saved.
 * Models given just a model grid stay in memory, while the one from newModel has a folder to save
 * to and read from. The last test releases several threads together on a name that does not exist
 * yet.
 */
#include "ModelFixture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <condition_variable>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

TEST(GridStore, CoarseGridSizesFollowTheClampedFactor)
{
    Model_Base model;
    model.m_modelGrid = makeGrid(10, 101, 40);
    struct Case {
        int factor;
        int n1;
        int n2;
    };
    // The sizes fit n / factor + 1 in whole numbers: factor 10 gives 101 / 10 + 1 = 11 and 40 / 10
    // + 1 = 5. Factor 1 gives the sizes of factor 2, and 80 gives 3 where 101 / 80 + 1 would be 2,
    // so both ends are clamped.
    for (const Case& c : {Case{10, 11, 5}, Case{20, 6, 3}, Case{1, 51, 21}, Case{80, 3, 1}}) {
        auto g = model.coarseGrid_get("c", c.factor);
        EXPECT_EQ(g->m_length1, c.n1) << c.factor;
        EXPECT_EQ(g->m_length2, c.n2) << c.factor;
    }
    auto first = model.coarseGrid_get("d", 10);
    first->m_data[1][1] = 5;
    EXPECT_EQ(model.coarseGrid_get("d", 10), first);
    // The same name with another factor needs another size, so a new zeroed array takes the old
    // one's place and the 5 is gone.
    auto replaced = model.coarseGrid_get("d", 20);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(replaced->m_length1, 6);
    EXPECT_EQ(replaced->m_data[1][1], 0);
}

TEST(GridStore, NearestNodeValuesAndStoreRules)
{
    Model_Base model;
    model.m_modelGrid = makeGrid();
    auto g = model.grid_get("G");
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            g->m_data[i][j] = static_cast<float>(i * 100 + j);
    // Positions beyond the grid read the nearest edge node: (9, 9) holds 909 and (0, 0) holds 0.
    EXPECT_EQ(model.grid_value("G", 1e6, 1e6), 909);
    EXPECT_EQ(model.grid_value("G", -1e6, -1e6), 0);
    // 34 / 10 = 3.4 goes to node 3 and 46 / 10 = 4.6 to node 5, hence 305; 35.1 and 44.9 both go
    // to node 4.
    EXPECT_EQ(model.grid_value("G", 34, 46), 305);
    EXPECT_EQ(model.grid_value("G", 35.1, 44.9), 404);

    // Rotated by 30°: 0.4 spacings along the first axis and 0.6 along the second from (3, 4).
    Model_Base rotated;
    const double a = M_PI / 6;
    rotated.m_modelGrid = makeGrid(10, 10, 10, a);
    auto r = rotated.grid_get("R");
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            r->m_data[i][j] = static_cast<float>(i * 100 + j);
    const double u = 3.4 * 10;
    const double v = 4.6 * 10;
    // The point is turned by the grid's angle to about (6.4, 56.8). A lookup that ignored the
    // angle would read node (1, 6), which is 106.
    EXPECT_EQ(rotated.grid_value("R", u * std::cos(a) - v * std::sin(a), u * std::sin(a) + v * std::cos(a)), 305);

    const auto count = model.m_grids.size();
    model.grid_put("", Array_Float_2D::instance(2, 2));
    model.grid_put("x", nullptr);
    EXPECT_EQ(model.m_grids.size(), count);
    EXPECT_FALSE(model.grid_exists("x"));
    model.grid_remove("G");
    EXPECT_FALSE(model.grid_exists("G"));
    model.grid_remove("absent");
}

TEST(GridStore, NewGridIsSavedAndListingReadsWhatWasSaved)
{
    TempDir dir;
    auto model = newModel(dir);
    auto fresh = model->grid_get("Fresh");
    EXPECT_TRUE(model->grid_exists("Fresh"));
    EXPECT_EQ(fresh->get(9, 9), 0);
    model->grid_save();
    model->grid_put("Unsaved", Array_Float_2D::instance(10, 10));
    std::vector<std::string> names;
    // Listing replaces the grids in memory with those in the file, so "Unsaved" is lost. The model
    // without a folder has no file and ends with no grids at all.
    capture([&] { names = model->grid_list(); });
    EXPECT_THAT(names, testing::Contains("Fresh"));
    EXPECT_THAT(names, testing::Not(testing::Contains("Unsaved")));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    auto memory = memoryModel();
    ASSERT_FALSE(memory->m_grids.empty());
    EXPECT_TRUE(memory->grid_list().empty());
    EXPECT_TRUE(memory->m_grids.empty());
}

TEST(GridStore, ThreadsAskingForOneNewNameShareOneObject)
{
    Model_Base model;
    model.m_modelGrid = makeGrid();
    using Getter = std::function<std::shared_ptr<Array_Float_2D>()>;
    const std::vector<std::pair<std::string, Getter>> getters = {
        {"grid", [&] { return model.grid_get("T"); }},
        {"temp", [&] { return model.tempGrid_get("T"); }},
        {"coarse", [&] { return model.coarseGrid_get("T", 3); }},
    };
    for (const auto& [label, get] : getters) {
        constexpr int kThreads = 8;
        std::vector<std::shared_ptr<Array_Float_2D>> got(kThreads);
        std::mutex mutex;
        std::condition_variable ready;
        int waiting = 0;
        bool go = false;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    ++waiting;
                    // Workers and the main thread wait on one condition variable, so every change
                    // wakes all of them; waking just one could pick another worker and leave the
                    // main thread asleep.
                    ready.notify_all();
                    ready.wait(lock, [&] { return go; });
                }
                // Each thread writes its own element of a vector sized beforehand, so the results
                // need no lock.
                got[t] = get();
                model.grid_exists("T");
            });
        {
            std::unique_lock<std::mutex> lock(mutex);
            ready.wait(lock, [&] { return waiting == kThreads; });
            go = true;
        }
        ready.notify_all();
        for (auto& t : threads)
            t.join();
        for (const auto& g : got)
            EXPECT_EQ(g, got[0]) << label;
        EXPECT_EQ(get(), got[0]) << label;
    }
}
