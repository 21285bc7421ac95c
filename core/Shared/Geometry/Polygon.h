#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Buffer;

// A closed outline of (x, y) vertices in drawing order; the last vertex joins the first. Points
// are tested against it to select shots, stations, traces and model cells. contains() keeps its
// test point, ray and vertex arrays in the object, so one polygon serves one thread at a time.
class Polygon {
public:
    Polygon();
    // Reads a polygon record at the cursor; a bad record leaves the polygon empty.
    explicit Polygon(const std::shared_ptr<Buffer>& buffer);
    ~Polygon();

    void serialize(const std::shared_ptr<Buffer>& buffer);

    void add(double x, double y);
    // No vertices and no cached arrays.
    void clear();
    int32_t size() const { return static_cast<int32_t>(m_vertices.size()); }
    double x(int32_t n);
    double y(int32_t n);

    // Fewer than 3 vertices contain nothing; a point within 1e-6 of the extent from a vertex is
    // inside; a point on the extent's edge is outside.
    bool contains(double x, double y);
    // Whether the current test ray crosses the edge (x1, y1)–(x2, y2), end points excluded.
    bool edgeCut(double x1, double y1, double x2, double y2);

    // One "x,y" line per vertex; files of fewer than 3 lines give an empty polygon.
    void readCSV(const std::string& path);
    // False when the file could not be written.
    bool saveCSV(const std::string& path);
    // The binary polygon file of Brenlow projects, in either byte order.
    void read_brenlow_file(const std::string& path);

    static constexpr int32_t Magic = 3453455;
    static constexpr int32_t Version = 1000;
    static constexpr int32_t BrenlowMagic = 941854;

private:
    void dropCache();

    std::vector<std::pair<double, double>> m_vertices;
    std::shared_ptr<Array_Double_1D> m_vertexX;
    std::shared_ptr<Array_Double_1D> m_vertexY;
    double m_rayCos = 1.0;
    double m_raySin = 0.0;
    double m_testX = 0.0;
    double m_testY = 0.0;
};

} // namespace Velmora
