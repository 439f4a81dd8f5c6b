#include "MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace salesman::ui {

namespace {

MessageInterceptor& Interceptor() {
    static MessageInterceptor interceptor;
    return interceptor;
}

// Boxes have no parent, so Qt centres them on the screen and makes them application modal.
void ShowOkBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

QString ApplicationTitle() {
    return QStringLiteral("Задача коммивояжора");
}

void ShowPlainMessage(const QString& text) {
    if (Interceptor()) {
        Interceptor()(QStringLiteral("plain"), text);
        return;
    }
    ShowOkBox(QMessageBox::NoIcon, text);
}

Answer AskConfirmation(const QString& question) {
    if (Interceptor()) {
        return Interceptor()(QStringLiteral("confirm"), question);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // The escape button is also what closing the box by its frame reports.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) {
        return Answer::Yes;
    }
    if (box.clickedButton() == no) {
        return Answer::No;
    }
    return Answer::Cancel;
}

QString WithFullStop(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void ShowErrorMessage(const QString& message) {
    const QString text = WithFullStop(message);
    if (Interceptor()) {
        Interceptor()(QStringLiteral("error"), text);
        return;
    }
    ShowOkBox(QMessageBox::Critical, text);
}

void RunGuarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Unknown error"));
    }
}

void SetMessageInterceptor(MessageInterceptor interceptor) {
    Interceptor() = std::move(interceptor);
}

}  // namespace salesman::ui
