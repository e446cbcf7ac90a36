#include "App/AppModel.h"
#include "Views/FileDialogChooser.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QUrl>

#include <clocale>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomcut"));
    // Qt took the locale from the environment; libmpv refuses to start unless numbers are C.
    std::setlocale(LC_NUMERIC, "C");

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Loomcut"));
    window.setMinimumSize(1080, 680);

    AppModel model;
    FileDialogChooser chooser(&window);
    model.setFileChooser(&chooser);

    // Files named on the command line arrive as if they had been dropped on the window.
    QList<QUrl> dropped;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        dropped << QUrl::fromLocalFile(QDir::current().absoluteFilePath(arguments.at(i)));
    }
    model.addURLs(dropped);

    window.show();
    return QApplication::exec();
}
