#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Loomcut"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Loomcut"));
    window.setMinimumSize(1080, 680);
    window.show();
    return QApplication::exec();
}
