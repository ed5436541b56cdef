// The program's entry: for now the settings start-up and an empty main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("Albumora"));
  w.resize(1024, 720);
  w.show();
  return app.exec();
}
