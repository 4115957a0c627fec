// lackora: a command chosen by the first argument (each in a file of its own), or the editor window.
#include "editor/command_line.h"
#include "editor/graphics_part.h"

int main(int argc, char** argv) {
    if (readWindowCall(argc, argv))
        return openWindowInGraphicsPart(argc, argv);
    return runCommandLine(argc, argv);
}
