/*
 * Builds a Delaunay triangulation by inserting points one at a time into an enclosing rectangle,
 * then finds the triangle around a query point. generate() copies the points, appends the four
 * corners and, for each point, replaces the faces whose circumcircle holds it with a fan around
 * that point; checkEdge() finds the outline of the hole. selectFace() clamps the query and scans
 * the faces with insideTriangle(), which leaves the weights in the face. Since add() discards the
 * faces, generate() must run again before the next query.
 */
#include "Shared/Geometry/Triangulation.h"

#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <utility>

namespace Velmora {

namespace {
const char* const kSource = "Shared/triangulation";
const char* const kCircleError = "errb > errmax || errc > errmax";
} // namespace

// Indices are sorted, so (7, 3) and (3, 7) both store lo 3 and hi 7. Both must be valid in points,
// as they are not checked.
Triangulation_Edge::Triangulation_Edge(int i, int j, const std::vector<std::shared_ptr<Triangulation_Point>>& points)
    : m_lo(std::min(i, j))
    , m_hi(std::max(i, j))
{
    m_xLo = points[m_lo]->m_x;
    m_yLo = points[m_lo]->m_y;
    m_xHi = points[m_hi]->m_x;
    m_yHi = points[m_hi]->m_y;
}

bool Triangulation_Edge::same(int i, int j) const
{
    return (i == m_lo && j == m_hi) || (i == m_hi && j == m_lo);
}

// Works relative to vertex a. For a (0,0), b (4,0), c (0,2): bb = 16, cc = 4, d = 16, so the
// centre is (2,1) and the radius about 2.236. Either winding works, because d changes sign
// together with the numerators.
Triangulation_Face::Triangulation_Face(int a, int b, int c,
                                       const std::vector<std::shared_ptr<Triangulation_Point>>& points, bool report)
    : m_a(a)
    , m_b(b)
    , m_c(c)
{
    m_xA = points[a]->m_x, m_yA = points[a]->m_y, m_idA = points[a]->m_id;
    m_xB = points[b]->m_x, m_yB = points[b]->m_y, m_idB = points[b]->m_id;
    m_xC = points[c]->m_x, m_yC = points[c]->m_y, m_idC = points[c]->m_id;
    const double xMin = std::min({m_xA, m_xB, m_xC}), xMax = std::max({m_xA, m_xB, m_xC});
    const double yMin = std::min({m_yA, m_yB, m_yC}), yMax = std::max({m_yA, m_yB, m_yC});
    m_xExtent = xMax - xMin;
    m_yExtent = yMax - yMin;
    m_size = std::max(m_xExtent, m_yExtent);
    // Scales with the triangle: a size of 1000 gives 0.01. It both widens the box and sets how
    // close a query must be to count as on a vertex.
    m_tolerance = m_size * 1e-5;
    m_boxXMin = xMin - m_tolerance;
    m_boxXMax = xMax + m_tolerance;
    m_boxYMin = yMin - m_tolerance;
    m_boxYMax = yMax + m_tolerance;

    const double bx = m_xB - m_xA, by = m_yB - m_yA, cx = m_xC - m_xA, cy = m_yC - m_yA;
    const double bb = bx * bx + by * by, cc = cx * cx + cy * cy;
    const double d = 2 * (bx * cy - by * cx);
    m_centreX = m_xA + (cy * bb - by * cc) / d;
    m_centreY = m_yA + (bx * cc - cx * bb) / d;
    m_radius = std::hypot(m_centreX - m_xA, m_centreY - m_yA);
    // Tested after the divisions: a zero d yields infinity or NaN there, and isfinite also catches
    // a radius that overflowed.
    m_degenerate = d == 0 || !std::isfinite(m_radius);
    if (m_degenerate)
        return;
    const double errB = std::fabs(std::hypot(m_centreX - m_xB, m_centreY - m_yB) - m_radius);
    const double errC = std::fabs(std::hypot(m_centreX - m_xC, m_centreY - m_yC) - m_radius);
    const double errMax = 1e-5 * m_radius;
    m_circleError = errB > errMax || errC > errMax;
    if (m_circleError && report)
        Errors::handle(kCircleError, __LINE__, kSource);
}

bool Triangulation_Face::nearPoint(double x, double y, double px, double py, double tolerance)
{
    return std::sqrt((px - x) * (px - x) + (py - y) * (py - y) + 1e-50) < tolerance;
}

bool Triangulation_Face::insideCircumcircle(double x, double y) const
{
    return std::hypot(x - m_centreX, y - m_centreY) <= m_radius;
}

// The weights are meaningful only when this returns true: a miss on the box leaves all three at
// 1e-6, and a later miss leaves those of an outside point.
bool Triangulation_Face::insideTriangle(double x, double y)
{
    m_wA = m_wB = m_wC = 1e-6;
    if (x < m_boxXMin || x > m_boxXMax || y < m_boxYMin || y > m_boxYMax)
        return false;
    // Vertices are tested before the solve because at b or c the sum u + v is 1, which the final
    // strict comparison rejects.
    if (nearPoint(x, y, m_xA, m_yA, m_tolerance)) {
        m_wA = 0.999999;
        return true;
    }
    if (nearPoint(x, y, m_xB, m_yB, m_tolerance)) {
        m_wB = 0.999999;
        return true;
    }
    if (nearPoint(x, y, m_xC, m_yC, m_tolerance)) {
        m_wC = 0.999999;
        return true;
    }
    // Solves p = a + u·(c − a) + v·(b − a) through dot products. With a (0,0), b (4,0), c (0,2)
    // and p (1,0.5), u and v are both 0.25, so the weights are a 0.5, b 0.25, c 0.25.
    const double acx = m_xC - m_xA, acy = m_yC - m_yA;
    const double abx = m_xB - m_xA, aby = m_yB - m_yA;
    const double apx = x - m_xA, apy = y - m_yA;
    const double acac = acx * acx + acy * acy;
    const double abab = abx * abx + aby * aby;
    const double acab = acx * abx + acy * aby;
    const double acap = acx * apx + acy * apy;
    const double abap = abx * apx + aby * apy;
    const double inv = 1 / (acac * abab - acab * acab);
    const double u = (abab * acap - acab * abap) * inv;
    const double v = (acac * abap - acab * acap) * inv;
    m_wC = u;
    m_wB = v;
    m_wA = 1 - u - v;
    return u >= 0 && v >= 0 && u + v < 1;
}

Triangulation::Triangulation()
    : m_xBounds(Bounds::instance())
    , m_yBounds(Bounds::instance())
{
}

Triangulation::~Triangulation()
{
    Errors::printLine("Triangulation::~Triangulation()");
}

// Existing faces no longer cover the new point set, so they are dropped. The bounds only grow
// here; clear() starts them afresh.
void Triangulation::add(double x, double y, int id)
{
    m_faces.clear();
    m_points.push_back(std::make_shared<Triangulation_Point>(x, y, id));
    m_xBounds->expand(x);
    m_yBounds->expand(y);
    Errors::printLine("Triangulation::add");
}

// The outer and search limits keep their old values, but selectFace() returns before using them
// while there are no faces.
void Triangulation::clear()
{
    m_xBounds = Bounds::instance();
    m_yBounds = Bounds::instance();
    m_points.clear();
    m_workingPoints.clear();
    m_faces.clear();
    m_edges.clear();
    m_count = 0;
}

// Toggles an edge: the first sighting adds it, the second removes it. For removed faces 1-2-3 and
// 2-3-4 the shared edge 2-3 cancels, leaving the outline 1-2, 1-3, 3-4, 2-4.
void Triangulation::checkEdge(int i, int j)
{
    for (size_t e = m_edges.size(); e-- > 0;) {
        if (m_edges[e]->same(i, j)) {
            m_edges.erase(m_edges.begin() + static_cast<std::ptrdiff_t>(e));
            return;
        }
    }
    m_edges.push_back(std::make_shared<Triangulation_Edge>(i, j, m_workingPoints));
}

void Triangulation::generate()
{
    // Inverted limits lose every min and max against ordinary coordinates, so the points' own
    // bounds decide.
    generate(1e50, -1e50, 1e50, -1e50);
}

// The given limits can widen the rectangle but never shrink it below the bounds of the points.
void Triangulation::generate(double xmin, double xmax, double ymin, double ymax)
{
    m_faces.clear();
    m_edges.clear();
    m_count = static_cast<int>(m_points.size());
    if (m_count == 0)
        return;
    const double extent = std::max(m_xBounds->m_max - m_xBounds->m_min, m_yBounds->m_max - m_yBounds->m_min);
    // An extent of 50 gets a margin of 20, one of 1000 gets 200; both rules meet at 100. The fixed
    // part gives even a single point a rectangle with area.
    const double margin = extent < 100 ? 20 : 0.2 * extent;
    m_outerXMin = std::min(m_xBounds->m_min, xmin) - margin;
    m_outerXMax = std::max(m_xBounds->m_max, xmax) + margin;
    m_outerYMin = std::min(m_yBounds->m_min, ymin) - margin;
    m_outerYMax = std::max(m_yBounds->m_max, ymax) + margin;
    std::ostringstream line;
    line << "Triangulation::generate " << m_outerXMin << " " << m_outerXMax << " " << m_outerYMin << " "
         << m_outerYMax;
    Errors::printLine(line.str());

    // The corners go after the points, at n to n + 3, so an index below n means the same point in
    // both lists. Faces and edges index this list.
    m_workingPoints = m_points;
    m_workingPoints.push_back(std::make_shared<Triangulation_Point>(m_outerXMin, m_outerYMin, -999));
    m_workingPoints.push_back(std::make_shared<Triangulation_Point>(m_outerXMax, m_outerYMin, -999));
    m_workingPoints.push_back(std::make_shared<Triangulation_Point>(m_outerXMax, m_outerYMax, -999));
    m_workingPoints.push_back(std::make_shared<Triangulation_Point>(m_outerXMin, m_outerYMax, -999));
    const int n = m_count;
    bool circleError = false;
    // Faces are built silently and their circle errors collected, giving one report per run
    // instead of one per face.
    auto makeFace = [&](int a, int b, int c) {
        auto f = std::make_shared<Triangulation_Face>(a, b, c, m_workingPoints, false);
        circleError = circleError || f->m_circleError;
        return f;
    };
    // The two starting faces share the diagonal from corner n to corner n + 2.
    m_faces.push_back(makeFace(n, n + 1, n + 2));
    m_faces.push_back(makeFace(n, n + 3, n + 2));
    const double dx = (m_outerXMax - m_outerXMin) * 1e-6;
    const double dy = (m_outerYMax - m_outerYMin) * 1e-6;
    // Queries are held slightly inside the rectangle, since an outer side can be the b-c edge of a
    // face, which insideTriangle() excludes.
    m_searchXMin = m_outerXMin + dx;
    m_searchXMax = m_outerXMax - dx;
    m_searchYMin = m_outerYMin + dy;
    m_searchYMax = m_outerYMax - dy;

    std::set<std::pair<double, double>> inserted;
    std::vector<size_t> bad;
    std::vector<std::shared_ptr<Triangulation_Face>> fresh;
    for (int k = 0; k < n; ++k) {
        const double x = m_workingPoints[k]->m_x;
        const double y = m_workingPoints[k]->m_y;
        // A second point at the same position would only make flat faces.
        if (!inserted.insert({x, y}).second)
            continue;
        m_edges.clear();
        bad.clear();
        // Scanning downwards leaves bad in descending order, which the compaction below relies on.
        for (size_t f = m_faces.size(); f-- > 0;)
            if (m_faces[f]->insideCircumcircle(x, y))
                bad.push_back(f);
        for (size_t f : bad) {
            const auto& face = *m_faces[f];
            checkEdge(face.m_a, face.m_b);
            checkEdge(face.m_b, face.m_c);
            checkEdge(face.m_a, face.m_c);
        }
        fresh.clear();
        // No face to replace also counts as flat, which keeps bad.back() from being called on an
        // empty list.
        bool flat = bad.empty();
        for (const auto& edge : m_edges) {
            // New faces wait in fresh until all are known to be usable; m_faces is still untouched
            // if one is degenerate.
            auto f = std::make_shared<Triangulation_Face>(k, edge->m_lo, edge->m_hi, m_workingPoints, false);
            if (f->m_degenerate) {
                flat = true;
                break;
            }
            fresh.push_back(f);
        }
        // An insertion that would leave a face without a finite circumcircle is not made: the
        // faces around the point already answer for it.
        if (flat)
            continue;
        // One compaction pass keeps the order of the remaining faces; bad is descending.
        size_t write = bad.back();
        // Walks bad from its smallest entry up. With six faces and bad = {4, 1}, faces 2, 3 and 5
        // move to slots 1, 2 and 3, and the list shrinks to 4.
        size_t next = bad.size() - 1;
        for (size_t f = bad.back(); f < m_faces.size(); ++f) {
            if (f == bad[next]) {
                if (next > 0)
                    --next;
                continue;
            }
            m_faces[write++] = std::move(m_faces[f]);
        }
        m_faces.resize(write);
        for (const auto& f : fresh) {
            circleError = circleError || f->m_circleError;
            m_faces.push_back(f);
        }
    }
    m_edges.clear();
    if (circleError)
        Errors::handle(kCircleError, __LINE__, kSource);
}

// Returns the first face that accepts the point, by linear search. A query outside the search
// limits is moved to them, and the weights belong to the moved position. The face is shared with
// m_faces, so a later query can overwrite its weights; copy them if they must last.
std::shared_ptr<Triangulation_Face> Triangulation::selectFace(double x, double y)
{
    if (m_faces.empty()) {
        Errors::handle("Generate faces first!!!", __LINE__, kSource);
        return nullptr;
    }
    // NaN compares false both ways: it goes to the lower edge.
    x = !(x > m_searchXMin) ? m_searchXMin : (x > m_searchXMax ? m_searchXMax : x);
    y = !(y > m_searchYMin) ? m_searchYMin : (y > m_searchYMax ? m_searchYMax : y);
    for (const auto& f : m_faces)
        if (f->insideTriangle(x, y))
            return f;
    Errors::handle("Should never get here", __LINE__, kSource);
    return nullptr;
}

// An index holds only until the next add(), clear() or generate(), as generate() reorders and
// replaces faces.
std::shared_ptr<Triangulation_Face> Triangulation::face(int index)
{
    if (index < 0 || index >= static_cast<int>(m_faces.size())) {
        Errors::handle("", __LINE__, kSource);
        return nullptr;
    }
    return m_faces[static_cast<size_t>(index)];
}

} // namespace Velmora
