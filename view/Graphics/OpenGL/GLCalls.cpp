/*
 * Wraps the GL and GLU functions in adaptors and keeps one table of pointers to them, which
 * callers reach by reference through current(). Replacing an entry there changes every later call
 * made through the table, until reset() restores it. The system functions need a current GL
 * context when they are called, not when the table is built.
 */
#include "Graphics/OpenGL/GLCalls.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace Velmora {

namespace {
// Thin adaptors: the table's types are the plain C types, the GL headers' typedefs may differ.
void sysColor4f(float r, float g, float b, float a) { glColor4f(r, g, b, a); }
void sysNormal3f(float x, float y, float z) { glNormal3f(x, y, z); }
void sysVertex3d(double x, double y, double z) { glVertex3d(x, y, z); }
void sysBegin(unsigned int mode) { glBegin(mode); }
void sysEnd() { glEnd(); }
void sysLineWidth(float w) { glLineWidth(w); }
void sysPointSize(float s) { glPointSize(s); }
void sysEnable(unsigned int c) { glEnable(c); }
void sysDisable(unsigned int c) { glDisable(c); }
void sysBlendFunc(unsigned int s, unsigned int d) { glBlendFunc(s, d); }
void sysShadeModel(unsigned int m) { glShadeModel(m); }
void sysLightfv(unsigned int light, unsigned int name, const float* v) { glLightfv(light, name, v); }
void sysColorMaterial(unsigned int face, unsigned int mode) { glColorMaterial(face, mode); }
void sysMatrixMode(unsigned int m) { glMatrixMode(m); }
void sysLoadIdentity() { glLoadIdentity(); }
void sysScaled(double x, double y, double z) { glScaled(x, y, z); }
void sysGetDoublev(unsigned int name, double* v) { glGetDoublev(name, v); }
void sysGetIntegerv(unsigned int name, int* v) { glGetIntegerv(name, v); }
// n is the near and z the far clipping distance.
void sysPerspective(double f, double a, double n, double z) { gluPerspective(f, a, n, z); }
void sysLookAt(double ex, double ey, double ez, double cx, double cy, double cz, double ux, double uy, double uz)
{
    gluLookAt(ex, ey, ez, cx, cy, cz, ux, uy, uz);
}
int sysProject(double x, double y, double z, const double* model, const double* projection, const int* viewport,
               double* wx, double* wy, double* wz)
{
    return gluProject(x, y, z, model, projection, viewport, wx, wy, wz);
}

// Filled during static initialisation, so static initialisers in other files must not rely on it:
// their order relative to this one is unspecified.
GLCalls s_calls = GLCalls::system();
} // namespace

GLCalls GLCalls::system()
{
    // The entries are matched to the struct's members by position. Several neighbours share a
    // signature, such as enable and disable, so a swapped pair would compile and call the wrong
    // function.
    return GLCalls{&sysColor4f,    &sysNormal3f,     &sysVertex3d,    &sysBegin,        &sysEnd,
                   &sysLineWidth,  &sysPointSize,    &sysEnable,      &sysDisable,      &sysBlendFunc,
                   &sysShadeModel, &sysLightfv,      &sysColorMaterial, &sysMatrixMode, &sysLoadIdentity,
                   &sysScaled,     &sysGetDoublev,   &sysGetIntegerv, &sysPerspective,  &sysLookAt,
                   &sysProject};
}

GLCalls& GLCalls::current()
{
    return s_calls;
}

void GLCalls::reset()
{
    // Assigns into the existing table, so references obtained from current() stay valid.
    s_calls = system();
}

} // namespace Velmora
