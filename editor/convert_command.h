#pragma once
#include <span>

// lackora --convert PICTURE --to OUT.dds [--format TEXT] [--transparency N] [--key RRGGBB]:
// 0 converted, 1 conversion failed (OUT.dds untouched), 2 bad command line.
int runConvertCommand(std::span<char* const> arguments);

// lackora --image-info PICTURE: prints {"width", "height", "format"} as JSON; 1 when unreadable.
int runImageInfoCommand(std::span<char* const> arguments);
