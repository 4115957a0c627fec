#pragma once
#include <QIcon>

// Icon 128, drawn rather than shipped as a file: a box with an arrow going into it.
QIcon ApplicationIcon();
