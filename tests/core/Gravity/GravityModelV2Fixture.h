#pragma once

// A gravity project with one layered model "M" in a temporary data root, for the layered model
// and its forward computation tests.

#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityProject.h"

#include "Capture.h"
#include "GravityFixture.h"
#include "TestSupport.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace GravityTest {

struct LayeredSetup {
    int numX = 40;
    int numY = 24;
    int numZ = 12;
    int index2 = 3;
    int index4 = 6;
    int numBuffer = 80;
    double bottom = 0;
    double ratio = 3;
    bool flat = false;
    // The surface at node (i, j); a plane by default.
    double (*surface)(int, int) = [](int i, int j) { return 600.0 + 3 * i + 2 * j; };
};

// The surface as table rows at the nodes (spacing 100 from the origin 0, 0).
inline std::shared_ptr<Table> surfaceTable(const LayeredSetup& s)
{
    std::vector<std::array<double, 3>> rows;
    for (int i = 0; i < s.numX; ++i)
        for (int j = 0; j < s.numY; ++j)
            rows.push_back({i * 100.0, j * 100.0, s.surface(i, j)});
    return points(rows);
}

struct LayeredFixture {
    QuandorTest::TempDir dir;
    std::shared_ptr<GravityProject> project;
    std::shared_ptr<GravityModelV2> model;
    std::string path;
    QuandorTest::Captured created;

    explicit LayeredFixture(const LayeredSetup& s = LayeredSetup())
    {
        created = QuandorTest::capture([&] {
            project = std::make_shared<GravityProject>(dir.str(), "P");
            path = project->modelv2_path("M");
            model = std::make_shared<GravityModelV2>("M", path, 0, 0, 100, s.numX, s.numY, s.numBuffer, s.bottom,
                                                     s.ratio, s.numZ, s.index2, s.index4, surfaceTable(s), 1.0, s.flat);
        });
    }

    std::shared_ptr<GravityModelV2> reopen(QuandorTest::Captured* c = nullptr)
    {
        std::shared_ptr<GravityModelV2> m;
        const auto captured = QuandorTest::capture([&] { m = std::make_shared<GravityModelV2>("M", path); });
        if (c)
            *c = captured;
        return m;
    }
};

} // namespace GravityTest
