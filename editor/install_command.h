#pragma once
#include <span>

// lackora --install MODEL [--picture ID=FILE]... [--no-installer]: sets the pictures as "Aus&wählen"
// would and installs as "&Installieren" does. 0 when every picture was taken and converted, 1
// otherwise, 2 for a bad command line.
int runInstallCommand(std::span<char* const> arguments);
