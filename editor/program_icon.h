#pragma once
#include <QIcon>

// Icon 101, the program icon, in every size the build renders from editor/desktop/lackora.svg.
QIcon ProgramIcon();
