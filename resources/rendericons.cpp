// Writes the program icon at the sizes a desktop's hicolor theme asks for,
// from the same drawings the windows use: rendericons OUTPUT_DIR
#include "foundations/ui.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QIcon icon = Gui::programIcon();
    for (int size : {16, 24, 32, 48, 64}) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        out.mkpath(folder);
        if (!icon.pixmap(size, size).save(out.filePath(folder + QStringLiteral("/org.tolvane.Tolvane.png"))))
            return 1;
    }
    return 0;
}
