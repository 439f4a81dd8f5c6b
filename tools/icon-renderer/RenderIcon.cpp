// Renders an SVG picture into a square PNG of a fixed size: the icon theme's menu sizes, for
// desktops whose menus do not draw SVG icons themselves.
// Usage: salesman-render-icon SOURCE.svg SIZE TARGET.png
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Rendering needs no screen; the build may run without one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("Usage: salesman-render-icon SOURCE.svg SIZE TARGET.png\n", stderr);
        return 2;
    }
    bool sizeRead = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeRead);
    if (!sizeRead || size < 1 || size > 1024) {
        std::fprintf(stderr, "salesman-render-icon: bad size %s\n", argv[2]);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "salesman-render-icon: %s: %s\n", argv[1],
                     qPrintable(reader.errorString()));
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "salesman-render-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
