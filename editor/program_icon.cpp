#include "editor/program_icon.h"

QIcon ProgramIcon() {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/lackora.png").arg(side), QSize(side, side));
    return icon;
}
