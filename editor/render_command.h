#pragma once
#include <span>

// lackora --render MODEL --out FILE.png [--size WxH] [--pose RX,RY,X,Y,Z] [--texture NAME]
//         [--find-texture] [--picture ID=FILE]...
// Draws one frame of the preview without any window or display server and writes it as PNG:
// 0 written, 1 could not draw or write, 2 bad command line.
int runRenderCommand(std::span<char* const> arguments);
