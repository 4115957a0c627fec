#pragma once
#include <span>

// The window and "--render" need Qt's GUI and OpenGL, which take most of a start-up to load and
// link; the other commands need neither. So lackora's program holds the commands, and the window
// with the preview lives in a module beside it, loaded only when asked for: lib/lackora/ next to
// the program's bin/ folder, found from the program's own path, never from the current folder or
// the environment.

// Opens the window as "lackora [MODEL]" asks; 1 with a message when the module cannot be loaded.
int openWindowInGraphicsPart(int argc, char** argv);

// "lackora --render" (the arguments after the command's name) in the module.
int runRenderInGraphicsPart(std::span<char* const> arguments);
