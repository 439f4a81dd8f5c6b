#include <QApplication>
#include <QIcon>

#include "MessageBoxes.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The application title; set as the name, not the display name, because Qt appends a
    // display name to every window caption.
    QApplication::setApplicationName(salesman::ui::ApplicationTitle());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    TForm1 form;
    form.show();
    return QApplication::exec();
}
