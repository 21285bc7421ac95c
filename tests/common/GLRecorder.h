#pragma once

// A recording OpenGL call table: while it lives, every call the interface library makes through
// GLCalls is appended to calls() as a name and its numbers; no context is needed. The matrix and
// viewport queries answer with identity matrices and a 400 × 300 viewport (or what the test set),
// and gluProject is the real one (pure arithmetic). Header-only, for tests and benchmarks.

#include "Graphics/OpenGL/GLCalls.h"

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace QuandorTest {

struct GLCall {
    std::string name;
    std::vector<double> v;
};

class GLRecorder {
public:
    GLRecorder()
    {
        s_self = this;
        Velmora::GLCalls& t = Velmora::GLCalls::current();
        t.color4f = [](float r, float g, float b, float a) { add("color4f", {r, g, b, a}); };
        t.normal3f = [](float x, float y, float z) { add("normal3f", {x, y, z}); };
        t.vertex3d = [](double x, double y, double z) { add("vertex3d", {x, y, z}); };
        t.begin = [](unsigned int m) { add("begin", {double(m)}); };
        t.end = [] { add("end", {}); };
        t.lineWidth = [](float w) { add("lineWidth", {w}); };
        t.pointSize = [](float s) { add("pointSize", {s}); };
        t.enable = [](unsigned int c) { add("enable", {double(c)}); };
        t.disable = [](unsigned int c) { add("disable", {double(c)}); };
        t.blendFunc = [](unsigned int s, unsigned int d) { add("blendFunc", {double(s), double(d)}); };
        t.shadeModel = [](unsigned int m) { add("shadeModel", {double(m)}); };
        t.lightfv = [](unsigned int l, unsigned int n, const float* p) {
            add("lightfv", {double(l), double(n), p[0], p[1], p[2], p[3]});
        };
        t.colorMaterial = [](unsigned int f, unsigned int m) { add("colorMaterial", {double(f), double(m)}); };
        t.matrixMode = [](unsigned int m) { add("matrixMode", {double(m)}); };
        t.loadIdentity = [] { add("loadIdentity", {}); };
        t.scaled = [](double x, double y, double z) { add("scaled", {x, y, z}); };
        t.getDoublev = [](unsigned int n, double* p) {
            add("getDoublev", {double(n)});
            const double* m = n == GL_PROJECTION_MATRIX ? s_self->projection : s_self->modelView;
            std::memcpy(p, m, 16 * sizeof(double));
        };
        t.getIntegerv = [](unsigned int n, int* p) {
            add("getIntegerv", {double(n)});
            std::memcpy(p, s_self->viewport, 4 * sizeof(int));
        };
        t.perspective = [](double f, double a, double n, double z) { add("perspective", {f, a, n, z}); };
        t.lookAt = [](double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy,
                      double uz) { add("lookAt", {ex, ey, ez, cx, cy, cz, ux, uy, uz}); };
    }
    ~GLRecorder()
    {
        Velmora::GLCalls::reset();
        s_self = nullptr;
    }
    GLRecorder(const GLRecorder&) = delete;
    GLRecorder& operator=(const GLRecorder&) = delete;

    std::vector<GLCall>& calls() { return m_calls; }
    void clear() { m_calls.clear(); }
    // Calls of one name, in order.
    std::vector<GLCall> named(const std::string& name) const
    {
        std::vector<GLCall> out;
        for (const auto& c : m_calls)
            if (c.name == name)
                out.push_back(c);
        return out;
    }
    size_t count(const std::string& name) const { return named(name).size(); }

    // When counting only (benchmarks): calls are counted, not kept.
    bool countOnly = false;
    size_t counted = 0;

    double modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewport[4] = {0, 0, 400, 300};

private:
    static void add(const char* name, std::vector<double> v)
    {
        if (!s_self)
            return;
        ++s_self->counted;
        if (!s_self->countOnly)
            s_self->m_calls.push_back({name, std::move(v)});
    }
    std::vector<GLCall> m_calls;
    static inline GLRecorder* s_self = nullptr;
};

} // namespace QuandorTest
