#include "editor/program_icon.h"

// Outside any namespace, as Qt's macro wants; a static library's resources register only when asked.
static void registerProgramIcon() {
    Q_INIT_RESOURCE(program_icon);
}

QIcon ProgramIcon() {
    static const bool registered = (registerProgramIcon(), true);
    (void)registered;
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/lackora.png").arg(side), QSize(side, side));
    return icon;
}
