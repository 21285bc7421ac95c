#include "Graphics/OpenGL/GLCalls.h"

#include <GL/gl.h>

namespace Velmora {

namespace {
void systemColor4f(float red, float green, float blue, float alpha)
{
    glColor4f(red, green, blue, alpha);
}

GLCalls s_calls{&systemColor4f};
} // namespace

GLCalls& GLCalls::current()
{
    return s_calls;
}

void GLCalls::reset()
{
    s_calls = GLCalls{&systemColor4f};
}

} // namespace Velmora
