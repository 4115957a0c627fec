#pragma once
#include <string>

// The journals of the simulator's installs, oldest first, one a line: number, time, model folder and
// what it changed; for "ruvinda --installed".
std::string FormatInstalled(const std::string& simulatorDirectory);
