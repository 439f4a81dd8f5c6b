#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QStringList>

#include <iostream>

#include "CommandLine.h"
#include "InstalledData.h"
#include "MessageBoxes.h"
#include "Unit1.h"

namespace {

QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
    using salesman::ui::StartArguments;
    // Help and version are answered before the window system is reached, so that they work
    // without a display.
    const StartArguments early = salesman::ui::ParseStartArguments(ArgumentsOf(argc, argv));
    if (early.request == StartArguments::Request::Help ||
        early.request == StartArguments::Request::Version) {
        const QCoreApplication core(argc, argv);
        const QString text = early.request == StartArguments::Request::Help
                                 ? salesman::ui::StartUsageText(salesman::ui::InstalledDataFolder())
                                 : salesman::ui::VersionText();
        std::cout << text.toStdString();
        return 0;
    }

    QApplication app(argc, argv);
    // Qt has taken its own options (such as -platform) out of the arguments by now.
    const StartArguments start =
        salesman::ui::ParseStartArguments(QCoreApplication::arguments().mid(1));
    if (start.request == StartArguments::Request::Wrong) {
        std::cerr
            << "salesman: " << start.error.toStdString() << '\n'
            << salesman::ui::StartUsageText(salesman::ui::InstalledDataFolder()).toStdString();
        return 2;
    }
    // The application title; set as the name, not the display name, because Qt appends a
    // display name to every window caption.
    QApplication::setApplicationName(salesman::ui::ApplicationTitle());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    // Lets the desktop match the window with the installed menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.salesman.Salesman"));
    TForm1 form(nullptr, start.taskFile);
    form.show();
    return QApplication::exec();
}
