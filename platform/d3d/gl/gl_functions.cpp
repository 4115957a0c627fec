/*
 * Fills the table by asking the caller's resolver for each listed name, carrying on past a missing
 * one so that the rest are still set.
 */
#include "platform/d3d/gl/gl_functions.h"

namespace d3d {

bool GlFunctions::load(Resolver resolve, void* context) {
    bool complete = true;
#define LK_GL_RESOLVE(type, name)                                                                            \
    name = reinterpret_cast<type>(resolve(#name, context));                                                  \
    complete = complete && name != nullptr;
    LK_GL_FUNCTIONS(LK_GL_RESOLVE)
#undef LK_GL_RESOLVE
    return complete;
}

} // namespace d3d
