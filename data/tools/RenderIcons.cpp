// Renders the scalable application icon into the PNG sizes of the hicolor theme, for desktops and docks
// that do not read SVG icons: render-icons SVG OUTPUT_FOLDER SIZE...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Built and run during the build: there is no display to speak of.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 4) {
        std::fputs("usage: render-icons SVG OUTPUT_FOLDER SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(arguments.at(1));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icons: %s is not a readable SVG\n", qPrintable(arguments.at(1)));
        return 1;
    }
    const QString name = QFileInfo(arguments.at(1)).completeBaseName() + QStringLiteral(".png");
    for (const QString& size : arguments.mid(3)) {
        const int pixels = size.toInt();
        if (pixels <= 0) {
            std::fprintf(stderr, "render-icons: %s is not a size\n", qPrintable(size));
            return 2;
        }
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            renderer.render(&painter);
        }
        const QString folder = QDir(arguments.at(2)).filePath(QStringLiteral("%1x%1/apps").arg(pixels));
        if (!QDir().mkpath(folder) || !image.save(QDir(folder).filePath(name))) {
            std::fprintf(stderr, "render-icons: cannot write into %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
