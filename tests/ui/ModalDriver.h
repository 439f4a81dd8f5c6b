#pragma once

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "Unit1.h"
#include "Unit2.h"

// Drives modal windows for real: the action runs inside the modal loop as soon as a modal
// window is shown and active (focus and keys reach only an active window; on a busy machine
// activation can come a little after showing), and gets that window.
inline void OnNextModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, ticks = 0, action = std::move(action)]() mutable {
                         QWidget* modal = QApplication::activeModalWidget();
                         if (modal == nullptr || !modal->isVisible()) return;
                         // Give activation up to about two seconds, then drive the window anyway.
                         if (!modal->isActiveWindow() && ++ticks < 400) return;
                         timer->stop();
                         timer->deleteLater();
                         const QPointer<QWidget> shown = modal;
                         action(modal);
                         // A check that failed inside the action returned before the window
                         // was closed: close it, or its modal loop would hang the test.
                         if (QTest::currentTestFailed() && !shown.isNull() && shown->isVisible()) {
                             if (auto* dialog = qobject_cast<QDialog*>(shown.data())) {
                                 dialog->reject();
                             } else {
                                 shown->close();
                             }
                         }
                     });
    timer->start();
}

// The widget that has the keyboard focus: key events go there, as typing does.
inline QWidget* Focused() {
    QWidget* widget = QApplication::focusWidget();
    return widget;
}

// Types text into the count field as the user does: empty it, then press the keys.
inline void RetypeCount(TForm2& dialog, const QString& text) {
    dialog.Edit1->setFocus();
    dialog.Edit1->selectAll();
    QTest::keyClick(dialog.Edit1, Qt::Key_Backspace);
    QTest::keyClicks(dialog.Edit1, text);
}

// Creates the main window and answers its count dialog: OK with the text, or, for an empty
// optional, with the given button (nullptr: the window frame).
inline std::unique_ptr<TForm1> MakeMainWindow(const QString& count) {
    OnNextModal([count](QWidget* modal) {
        auto* dialog = qobject_cast<TForm2*>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        if (count != QLatin1String("3")) RetypeCount(*dialog, count);
        QTest::mouseClick(dialog->Button1, Qt::LeftButton);
        // A refused count must not hang the test.
        if (dialog->isVisible()) dialog->close();
    });
    return std::make_unique<TForm1>();
}
