#pragma once
#include <string>

// One step of the sample generator: writes its files into the model folder (native path).
// Returns false after printing why on standard error.
using SampleStep = bool (*)(const std::string& modelFolder);

bool writeSampleModel(const std::string& modelFolder);    // meshes, scene, body file, install script
bool writeSampleTextures(const std::string& modelFolder); // pictures and their DDS files
