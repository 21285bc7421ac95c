#pragma once

// The OpenGL and GLU calls the interface library makes, reached through one table so that tests
// can record them without a context. The table holds the system's functions until replaced.

namespace Velmora {

struct GLCalls {
    // ---- colour, normals and vertices
    void (*color4f)(float red, float green, float blue, float alpha);
    void (*normal3f)(float x, float y, float z);
    void (*vertex3d)(double x, double y, double z);
    void (*begin)(unsigned int mode);
    void (*end)();
    void (*lineWidth)(float width);
    void (*pointSize)(float size);

    // ---- state
    void (*enable)(unsigned int capability);
    void (*disable)(unsigned int capability);
    void (*blendFunc)(unsigned int source, unsigned int destination);
    void (*shadeModel)(unsigned int mode);
    void (*lightfv)(unsigned int light, unsigned int name, const float* values);
    void (*colorMaterial)(unsigned int face, unsigned int mode);

    // ---- matrices
    void (*matrixMode)(unsigned int mode);
    void (*loadIdentity)();
    void (*scaled)(double x, double y, double z);
    void (*getDoublev)(unsigned int name, double* values);
    void (*getIntegerv)(unsigned int name, int* values);

    // ---- GLU
    void (*perspective)(double fovy, double aspect, double zNear, double zFar);
    void (*lookAt)(double eyeX, double eyeY, double eyeZ, double centerX, double centerY, double centerZ,
                   double upX, double upY, double upZ);
    int (*project)(double x, double y, double z, const double* model, const double* projection,
                   const int* viewport, double* winX, double* winY, double* winZ);

    // The system's functions.
    static GLCalls system();
    // The table in use.
    static GLCalls& current();
    // Puts the system's functions back.
    static void reset();
};

} // namespace Velmora
