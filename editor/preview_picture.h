#pragma once
#include <QImage>

#include <string>

// Writes the preview's picture as a PNG file (Windows-style path). An existing file is replaced only
// by a complete picture; false when nothing was written.
bool writePreviewPng(const QImage& picture, const std::string& path);
