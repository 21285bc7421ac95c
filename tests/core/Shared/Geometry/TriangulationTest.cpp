/*
 * Checks a Delaunay triangulation built inside an outer rectangle whose corners serve as extra
 * vertices. Points are added first, generate then builds the faces, and selectFace finds the face
 * for a position and leaves the interpolation weights in it. Adding a point afterwards makes the
 * faces stale until generate runs again. The tests cover small hand-computed cases, a comparison
 * with SciPy on random points, and input with repeated and collinear points.
 */
#include "Shared/Geometry/Triangulation.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The area of the outer rectangle covered by the faces (each face once).
double coveredArea(const Triangulation& t)
{
    // Sums half the absolute cross product of edges A-B and A-C, so the winding of a face does not
    // matter. Gaps between faces make the total smaller than the rectangle, overlaps make it
    // larger.
    double area = 0;
    for (const auto& f : t.m_faces)
        area += std::fabs((f->m_xB - f->m_xA) * (f->m_yC - f->m_yA) - (f->m_xC - f->m_xA) * (f->m_yB - f->m_yA)) / 2;
    return area;
}

} // namespace

TEST(Triangulation, ThreePoints)
{
    Triangulation t;
    Captured c = capture([&] { t.selectFace(0, 0); });
    EXPECT_EQ(c.messages(), std::vector<std::string>{"Generate faces first!!!"});
    c = capture([&] {
        t.add(0, 0, 1);
        t.add(50, 10, 2);
        t.add(20, 40, 3);
        t.generate();
    });
    EXPECT_EQ(c.linesStartingWith("Triangulation::add"), 3);
    // Extent 50 < 100: margin 20.
    EXPECT_TRUE(c.printed("Triangulation::generate -20 70 -20 60")) << c.out;
    EXPECT_EQ(c.reports, 0);
    // The rectangle runs from -20 to 70 and from -20 to 60, so faces that tile it add up to 7200.
    EXPECT_NEAR(coveredArea(t), 90.0 * 80.0, 1e-6);

    // Exactly on the point with id 2, whichever face is returned. Its weight is 0.999999 and the
    // others are 1e-6, not a clean 1 and 0. The loop matches by id because the point may be A, B
    // or C of that face.
    auto f = t.selectFace(50, 10);
    ASSERT_TRUE(f);
    const double weights[3] = {f->m_wA, f->m_wB, f->m_wC};
    const int ids[3] = {f->m_idA, f->m_idB, f->m_idC};
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(weights[k], ids[k] == 2 ? 0.999999 : 1e-6);

    // Far away: clamped into the search rectangle, answered by a face with a corner.
    f = t.selectFace(1e6, -1e6);
    ASSERT_TRUE(f);
    // Rectangle corners carry the id -999, unlike the ids passed to add.
    EXPECT_TRUE(f->m_idA == -999 || f->m_idB == -999 || f->m_idC == -999);
    EXPECT_NEAR(f->m_wA + f->m_wB + f->m_wC, 1, 1e-3);

    // The first index below the range and the first above it: each is reported and gives no face.
    c = capture([&] { EXPECT_FALSE(t.face(-1)); EXPECT_FALSE(t.face(static_cast<int>(t.m_faces.size()))); });
    EXPECT_EQ(c.reports, 2);
    EXPECT_TRUE(t.face(0));

    c = capture([&] {
        t.add(10, 10, 4);
        t.selectFace(10, 10);
    });
    EXPECT_TRUE(c.has("Generate faces first!!!"));

    // Extent 1000: margin 200, and the given extent widens the rectangle.
    Triangulation wide;
    c = capture([&] {
        wide.add(0, 0, 1);
        wide.add(1000, 500, 2);
        wide.add(400, 900, 3);
        wide.generate(-100, 100, 0, 0);
    });
    // The points span 0 to 1000 and 0 to 900. The given -100 lowers the x minimum, while the given
    // maximum of 100 does not shrink the 1000. The margin of 200 then goes on each side.
    EXPECT_TRUE(c.printed("Triangulation::generate -300 1200 -200 1100")) << c.out;

    // A point on a circumcircle is inside it.
    std::vector<std::shared_ptr<Triangulation_Point>> p = {std::make_shared<Triangulation_Point>(0, 0, 0),
                                                           std::make_shared<Triangulation_Point>(2, 0, 1),
                                                           std::make_shared<Triangulation_Point>(0, 2, 2)};
    // The circle through these corners has its centre at (1, 1) and radius sqrt(2), so (2, 2) lies
    // exactly on it.
    Triangulation_Face face(0, 1, 2, p);
    EXPECT_TRUE(face.insideCircumcircle(2, 2));
    EXPECT_FALSE(face.insideCircumcircle(2.001, 2));
    // On the edges a-b and a-c inside, on b-c not.
    EXPECT_TRUE(face.insideTriangle(1, 0));
    EXPECT_TRUE(face.insideTriangle(0, 1));
    EXPECT_FALSE(face.insideTriangle(1, 1));
}

TEST(Triangulation, AgreesWithScipyDelaunay)
{
    // A fixed seed repeats the same points on each run with the same library.
    std::mt19937 generator(2024);
    std::uniform_real_distribution<double> u(0, 1000);
    Triangulation t;
    TempDir dir;
    std::ofstream out(dir / "points.txt");
    // 17 significant digits let the script read back the exact doubles, so both sides triangulate
    // identical points.
    out.precision(17);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 200; ++i) {
        const double x = u(generator), y = u(generator);
        t.add(x, y, i);
        out << x << " " << y << "\n";
    }
    t.generate();
    testing::internal::GetCapturedStdout();
    // The last row is the outer rectangle, which the script splits off from the points.
    out << t.m_outerXMin << " " << t.m_outerXMax << " " << t.m_outerYMin << " " << t.m_outerYMax << "\n";
    out.close();

    std::set<std::array<int, 3>> ours;
    for (const auto& f : t.m_faces) {
        // Vertex indices follow the order of adding, so 0 to 199 are the input points and higher
        // ones are rectangle corners, which SciPy is not given.
        if (f->m_a >= 200 || f->m_b >= 200 || f->m_c >= 200)
            continue;
        std::array<int, 3> tri = {f->m_a, f->m_b, f->m_c};
        // Sorted indices make a triangle compare equal whatever its winding or first vertex.
        std::sort(tri.begin(), tri.end());
        ours.insert(tri);
    }

    // The rectangle corners take part in our triangulation but not in SciPy's. A SciPy triangle
    // therefore survives here only if no corner lies within its circumcircle, and the script
    // prints just those. Without this filter, triangles near the hull could differ although both
    // results are right.
    const std::string script = R"(
import sys
import numpy as np
from scipy.spatial import Delaunay
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
pts = np.array(rows[:-1])
x0, x1, y0, y1 = rows[-1]
corners = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
for s in Delaunay(pts).simplices:
    a, b, c = pts[s]
    bx, by = b - a
    cx, cy = c - a
    d = 2 * (bx * cy - by * cx)
    ux = a[0] + (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d
    uy = a[1] + (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d
    r = np.hypot(ux - a[0], uy - a[1])
    if all(np.hypot(px - ux, py - uy) > r for px, py in corners):
        print(*sorted(int(v) for v in s))
)";
    int status = -1;
    // Needs Python with NumPy and SciPy; if an import fails, the test fails and shows the text.
    const std::string text = runProgram({"/usr/bin/python3", "-c", script, (dir / "points.txt").string()}, &status);
    ASSERT_EQ(status, 0) << text;
    std::set<std::array<int, 3>> reference;
    std::istringstream lines(text);
    std::array<int, 3> tri;
    while (lines >> tri[0] >> tri[1] >> tri[2])
        reference.insert(tri);
    // Keeps the comparison from passing on two empty or nearly empty sets. 200 points allow at
    // most 395 triangles.
    ASSERT_GT(reference.size(), 250u);
    EXPECT_EQ(ours, reference);
}

TEST(Triangulation, DuplicateAndCollinearPoints)
{
    Triangulation t;
    std::mt19937 generator(4);
    std::uniform_real_distribution<double> u(0, 100);
    Captured c = capture([&] {
        for (int i = 0; i < 50; ++i)
            t.add(u(generator), u(generator), i);
        t.add(10, 10, 100);
        t.add(10, 10, 101); // duplicate
        t.add(20, 20, 102);
        t.add(30, 30, 103); // three on a line
        // Repeats the sixth point's exact coordinates under a new id, a duplicate among the random
        // points.
        t.add(t.m_points[5]->m_x, t.m_points[5]->m_y, 104);
        t.generate();
    });
    EXPECT_LE(c.count("errb > errmax || errc > errmax"), 1);
    for (const auto& f : t.m_faces) {
        // Three points on a line have no circumcircle, so a face made of them would show up as
        // degenerate or with a radius that is not finite.
        EXPECT_FALSE(f->m_degenerate);
        EXPECT_TRUE(std::isfinite(f->m_radius));
    }
    c = capture([&] {
        for (const auto& p : t.m_points)
            EXPECT_TRUE(t.selectFace(p->m_x, p->m_y));
        // Maps 0..100 to -50..150, so many queries fall outside the points' extent and must still
        // find a face.
        for (int i = 0; i < 200; ++i)
            EXPECT_TRUE(t.selectFace(u(generator) * 2 - 50, u(generator) * 2 - 50));
    });
    EXPECT_EQ(c.reports, 0);
}
