#pragma once

#include <memory>
#include <vector>

namespace Velmora {

class Bounds;

class Triangulation_Point {
public:
    Triangulation_Point(double x, double y, int id) : m_x(x), m_y(y), m_id(id) {}
    double m_x = 0;
    double m_y = 0;
    int m_id = 0; // the caller's identifier; -999 for the corners of the enclosing rectangle
};

// An edge between two working points, lower index first.
class Triangulation_Edge {
public:
    Triangulation_Edge(int i, int j, const std::vector<std::shared_ptr<Triangulation_Point>>& points);
    bool same(int i, int j) const;

    int m_lo = 0;
    int m_hi = 0;
    double m_xLo = 0;
    double m_yLo = 0;
    double m_xHi = 0;
    double m_yHi = 0;
};

// A triangle of working points with its circumcircle and a widened bounding box.
class Triangulation_Face {
public:
    // A circumcircle that does not pass through b and c within 1e-5 of its radius is reported
    // when report is set; otherwise only m_circleError tells.
    Triangulation_Face(int a, int b, int c, const std::vector<std::shared_ptr<Triangulation_Point>>& points,
                       bool report = true);

    // Sets the barycentric weights; a point on the edges a-b or a-c is inside, on b-c not.
    bool insideTriangle(double x, double y);
    // A point on the circle is inside.
    bool insideCircumcircle(double x, double y) const;
    static bool nearPoint(double x, double y, double px, double py, double tolerance);

    int m_a = 0, m_b = 0, m_c = 0;
    int m_idA = 0, m_idB = 0, m_idC = 0;
    double m_xA = 0, m_xB = 0, m_xC = 0, m_yA = 0, m_yB = 0, m_yC = 0;
    double m_centreX = 0, m_centreY = 0, m_radius = 0;
    double m_boxXMin = 0, m_boxXMax = 0, m_boxYMin = 0, m_boxYMax = 0;
    double m_xExtent = 0, m_yExtent = 0, m_size = 0;
    double m_tolerance = 0;
    double m_wA = 0, m_wB = 0, m_wC = 0;
    // D = 0 (collinear vertices): no finite circumcircle.
    bool m_degenerate = false;
    bool m_circleError = false;
};

// Delaunay triangulation of scattered points by incremental insertion inside an enclosing
// rectangle split into two triangles; finds the triangle holding a query point with its
// barycentric weights. A point at the position of an earlier one, or one whose insertion
// would make a face without a finite circumcircle, is skipped: the faces around it answer.
class Triangulation {
public:
    Triangulation();
    ~Triangulation();

    void add(double x, double y, int id);
    void clear();
    void generate(double xmin, double xmax, double ymin, double ymax);
    void generate();
    std::shared_ptr<Triangulation_Face> selectFace(double x, double y);
    std::shared_ptr<Triangulation_Face> face(int index);
    void checkEdge(int i, int j);

    std::vector<std::shared_ptr<Triangulation_Point>> m_points;
    std::vector<std::shared_ptr<Triangulation_Point>> m_workingPoints;
    int m_count = 0;
    std::shared_ptr<Bounds> m_xBounds;
    std::shared_ptr<Bounds> m_yBounds;
    double m_outerXMin = 0, m_outerXMax = 0, m_outerYMin = 0, m_outerYMax = 0;
    double m_searchXMin = 0, m_searchXMax = 0, m_searchYMin = 0, m_searchYMax = 0;
    std::vector<std::shared_ptr<Triangulation_Face>> m_faces;
    std::vector<std::shared_ptr<Triangulation_Edge>> m_edges;
};

} // namespace Velmora
