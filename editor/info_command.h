#pragma once
#include <ostream>
#include <span>
#include <string_view>

// lackora --info PATH: opens PATH as File > Open would, without a GUI, and prints one JSON document
// of what the open produced (paths, texture table, combo box, meshes, messages, diagnostics).
int runInfoCommand(std::span<char* const> arguments);

// The same for a path already held Windows-style; writes the JSON to out.
void writeModelInfo(std::string_view openedPath, std::ostream& out);
