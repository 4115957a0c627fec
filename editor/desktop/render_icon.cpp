// render_icon SVG OUTDIR SIZE...: renders the program icon into OUTDIR/SIZExSIZE/apps/lackora.png,
// the icon theme's layout, at build time.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// Each size is drawn afresh from the SVG, so small icons are not scaled down from large ones. The
// first failure ends the run with 1, and icons already saved stay.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon SVG OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int side = std::atoi(argv[i]);
        // One arg(side) fills both %2 places: 48 gives OUTDIR/48x48/apps.
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(side);
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // The painter has to let go of the image before it is saved.
        painter.end();
        // atoi gives 0 for text that is not a number, so such a size stops here before a folder is
        // made.
        if (side <= 0 || !QDir().mkpath(folder) || !image.save(folder + "/lackora.png")) {
            std::fprintf(stderr, "render_icon: cannot write the %s pixel icon\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
