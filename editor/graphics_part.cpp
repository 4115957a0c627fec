/*
 * Starts the window or the render command in a shared module that is loaded on first use. Both
 * calls look up their entry point by name, cast it to the matching function type and pass the
 * arguments on.
 */
#include "editor/graphics_part.h"

#include "platform/base/terminal_text.h"
#include "platform/win/module_path.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

// The module's entry points, by these names (graphics_part_entry.cpp).
using WindowEntry = int (*)(int argc, char** argv);
using RenderEntry = int (*)(int count, char* const* arguments);

// For a program at /opt/x/bin/lackora this gives /opt/x/bin/../lib/lackora/lackora-graphics.so. A
// program path without a slash counts as lying in the current folder.
std::string modulePath() {
    const std::string program = win::nativeModuleFileName();
    const std::size_t slash = program.rfind('/');
    const std::string bin = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
    return bin + "/../lib/lackora/lackora-graphics.so";
}

void* entryNamed(const char* name) {
    const std::string path = modulePath();
    // Loaded once and kept: Qt's threads may run code of it until the process ends.
    static void* const module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = module ? ::dlsym(module, name) : nullptr;
    if (!entry) {
        // dlerror forgets its message once read, so a further call after a failed load gets null
        // and prints "no entry".
        const char* why = ::dlerror();
        std::fprintf(stderr, "lackora: the window's part cannot be loaded (%s): %s\n",
                     escapeForTerminal(path).c_str(), escapeForTerminal(why ? why : "no entry").c_str());
    }
    return entry;
}

} // namespace

int openWindowInGraphicsPart(int argc, char** argv) {
    const auto entry = reinterpret_cast<WindowEntry>(entryNamed("lackoraOpenWindow"));
    return entry ? entry(argc, argv) : 1;
}

int runRenderInGraphicsPart(std::span<char* const> arguments) {
    const auto entry = reinterpret_cast<RenderEntry>(entryNamed("lackoraRender"));
    return entry ? entry(static_cast<int>(arguments.size()), arguments.data()) : 1;
}
