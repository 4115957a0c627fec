// lackora: a command chosen by the first argument; each command lives in a file of its own.
#include "editor/command_line.h"

int main(int argc, char** argv) {
    return runCommandLine(argc, argv);
}
