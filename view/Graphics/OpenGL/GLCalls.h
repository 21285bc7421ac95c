#pragma once

// The OpenGL calls the interface library makes, reached through one table so that tests can
// record them without a context. The table holds the system's functions until replaced.

namespace Velmora {

struct GLCalls {
    void (*color4f)(float red, float green, float blue, float alpha);

    // The table in use.
    static GLCalls& current();
    // Puts the system's functions back.
    static void reset();
};

} // namespace Velmora
