// The three boxes shown for real and read back, the full-stop rule and the command guard.
#include <QAbstractButton>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <stdexcept>

#include "MessageBoxes.h"
#include "ModalDriver.h"
#include "Unit1.h"
#include "WindowManager.h"

using salesman::ui::Answer;

namespace {

QAbstractButton* ButtonWithRole(QMessageBox& box, QMessageBox::ButtonRole role) {
    for (QAbstractButton* button : box.buttons()) {
        if (box.buttonRole(button) == role) return button;
    }
    return nullptr;
}

// Shows the box of one kind (0 plain, 1 error, 2 confirmation) with text, modally.
void ShowBoxOfKind(int kind, const QString& text) {
    switch (kind) {
        case 0:
            salesman::ui::ShowPlainMessage(text);
            break;
        case 1:
            salesman::ui::ShowErrorMessage(text);
            break;
        default:
            static_cast<void>(salesman::ui::AskConfirmation(text));
    }
}

}  // namespace

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WAIT_FOR_WINDOW_MANAGER(); }
    void init() { salesman::ui::ResetProgramState(); }
    void cleanup() { salesman::ui::SetMessageInterceptor({}); }

    void fullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "bad value"
                                << "bad value.";
        QTest::newRow("Cyrillic") << "Ошибка"
                                  << "Ошибка.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("slash sorts after the full stop") << "a/"
                                                         << "a/.";
        QTest::newRow("full stop already") << "done."
                                           << "done.";
        QTest::newRow("minus sorts before it") << "x-"
                                               << "x-";
        QTest::newRow("exclamation mark") << "stop!"
                                          << "stop!";
        QTest::newRow("empty") << ""
                               << "";
    }

    void fullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(salesman::ui::WithFullStop(message), shown);
    }

    void guard_data() {
        QTest::addColumn<int>("failure");  // 0 none, 1 std::exception, 2 anything else
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("no failure") << 0 << QStringList{};
        QTest::newRow("std::exception, UTF-8 message")
            << 1 << QStringList{QStringLiteral("error:Файл не найден.")};
        QTest::newRow("not a std::exception")
            << 2 << QStringList{QStringLiteral("error:Unknown error.")};
    }

    void guard() {
        QFETCH(int, failure);
        QFETCH(QStringList, boxes);
        QStringList shown;
        salesman::ui::SetMessageInterceptor([&](const QString& kind, const QString& text) {
            shown << kind + QLatin1Char(':') + text;
            return Answer::Cancel;
        });
        int runs = 0;
        salesman::ui::RunGuarded([&] {
            ++runs;
            if (failure == 1) throw std::runtime_error("Файл не найден");
            if (failure == 2) throw 17;
        });
        QCOMPARE(runs, 1);
        QCOMPARE(shown, boxes);
    }

    void plainAndErrorBoxes_data() {
        QTest::addColumn<bool>("error");
        QTest::newRow("plain") << false;
        QTest::newRow("error") << true;
    }

    void plainAndErrorBoxes() {
        QFETCH(bool, error);
        bool seen = false;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QVERIFY(QTest::qWaitForWindowActive(box));
            seen = true;
            QCOMPARE(box->windowTitle(), QStringLiteral("Задача коммивояжора"));
            QCOMPARE(box->icon(), error ? QMessageBox::Critical : QMessageBox::NoIcon);
            QCOMPARE(box->text(), error ? QStringLiteral("Сбой.") : QStringLiteral("Сбой"));
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->standardButton(box->buttons().front()), QMessageBox::Ok);
            // Centred on the screen: it has no parent window.
            QVERIFY(box->parentWidget() == nullptr);
            QTest::keyClick(Focused(), Qt::Key_Return);
        });
        if (error) {
            salesman::ui::ShowErrorMessage(QStringLiteral("Сбой"));
        } else {
            salesman::ui::ShowPlainMessage(QStringLiteral("Сбой"));
        }
        QVERIFY(seen);
    }

    void textsStayPlain_data() {
        QTest::addColumn<int>("kind");  // 0 plain, 1 error, 2 confirmation
        QTest::addColumn<QString>("text");
        QTest::newRow("result starting with a town name")
            << 0 << "<b>x</b>\r\n<img src=\"no-such-picture.png\">\r\n__________\r\n2";
        QTest::newRow("error quoting a cell")
            << 1 << "<img src=\"no-such-picture.png\"> is not a number.";
        QTest::newRow("confirmation") << 2 << "<b>x</b>";
    }

    // A town name or a cell read from a file is shown as it stands: a tag in it is text, not
    // markup that could make Qt load a file.
    void textsStayPlain() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        bool seen = false;
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        OnNextModal([&](QWidget* modal) {
            // Read first, then close, so that a failed check cannot leave the box open.
            if (auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                seen = true;
                format = label->textFormat();
                shown = label->text();
            }
            modal->close();
        });
        ShowBoxOfKind(kind, text);
        QVERIFY2(seen, "no message box was shown");
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
    }

    void captionFits_data() {
        QTest::addColumn<int>("kind");  // 0 plain, 1 error, 2 confirmation
        QTest::addColumn<QString>("text");
        QTest::newRow("plain, short") << 0 << "File not found.";
        QTest::newRow("plain, a small result") << 0 << "Город №1\r\nГород №2\r\n__________\r\n2";
        QTest::newRow("error, short") << 1 << "Ошибка";
        QTest::newRow("confirmation") << 2 << "Хотели бы Вы сохранить данные ?";
    }

    // A box with a short text is still wide enough for its whole caption beside the title
    // bar's buttons, and the text of a box without an icon stands in its middle.
    void captionFits() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        // Title bars draw their captions bold (openbox: sans, 8 points, bold) beside a window
        // menu button and up to three buttons of about 16 pixels each.
        QFont titleFont(QStringLiteral("Sans"));
        titleFont.setPointSize(8);
        titleFont.setBold(true);
        int frameWidth = 0;
        int need = 0;
        int offCentre = 0;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            // On a busy machine the box can be exposed a moment before it has its size.
            QTRY_VERIFY(box->width() > 1);
            // The title bar spans at least the window inside the frame. The box's width is
            // taken, not Qt's frame geometry: Qt keeps the frame's margins from when it last
            // read them, and a frame read while the window manager was still resizing it
            // can stay narrower than the window.
            frameWidth = box->width();
            need = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle()) + 4 * 16;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label != nullptr);
            if (box->icon() == QMessageBox::NoIcon) {
                offCentre = std::abs(label->geometry().center().x() - box->rect().center().x());
            }
            box->close();
        });
        ShowBoxOfKind(kind, text);
        QVERIFY2(frameWidth > 0, "no box was shown");
        QVERIFY2(
            frameWidth >= need,
            qPrintable(
                QStringLiteral("%1 pixels for a caption that needs %2").arg(frameWidth).arg(need)));
        QVERIFY2(offCentre <= 2,
                 qPrintable(QStringLiteral("text %1 pixels off the middle").arg(offCentre)));
    }

    // A result for hundreds of towns stays within the screen, scrolls, and keeps every line.
    void longPlainTextScrolls() {
        QStringList lines;
        for (int k = 1; k <= 1000; ++k) lines << QStringLiteral("Город №%1").arg(k);
        const QString text =
            lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n__________\r\n7");
        bool seen = false;
        OnNextModal([&](QWidget* modal) {
            QVERIFY(qobject_cast<QMessageBox*>(modal) == nullptr);
            seen = true;
            QCOMPARE(modal->windowTitle(), QStringLiteral("Задача коммивояжора"));
            QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(
                modal->frameGeometry()));
            auto* view = modal->findChild<QPlainTextEdit*>();
            QVERIFY(view != nullptr);
            QVERIFY(view->isReadOnly());
            QCOMPARE(view->toPlainText().count(QLatin1Char('\n')), 1001);
            QVERIFY(view->toPlainText().endsWith(QStringLiteral("__________\n7")));
            QTest::keyClick(Focused(), Qt::Key_Return);
        });
        salesman::ui::ShowPlainMessage(text);
        QVERIFY(seen);
    }

    void confirmation_data() {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter takes the default") << 0 << int(Answer::Yes);
        QTest::newRow("click No") << 1 << int(Answer::No);
        QTest::newRow("click Cancel") << 2 << int(Answer::Cancel);
        QTest::newRow("Esc") << 3 << int(Answer::Cancel);
        QTest::newRow("frame close") << 4 << int(Answer::Cancel);
    }

    void confirmation() {
        QFETCH(int, how);
        QFETCH(int, answer);
        OnNextModal([how](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QVERIFY(QTest::qWaitForWindowActive(box));
            QCOMPARE(box->windowTitle(), QStringLiteral("Confirm"));
            QCOMPARE(box->icon(), QMessageBox::Question);
            QCOMPARE(box->text(), QStringLiteral("Сохранить?"));
            QAbstractButton* yes = ButtonWithRole(*box, QMessageBox::YesRole);
            QAbstractButton* no = ButtonWithRole(*box, QMessageBox::NoRole);
            QAbstractButton* cancel = ButtonWithRole(*box, QMessageBox::RejectRole);
            QVERIFY(yes && no && cancel);
            QCOMPARE(box->buttons().size(), 3);
            QCOMPARE(yes->text(), QStringLiteral("&Yes"));
            QCOMPARE(no->text(), QStringLiteral("&No"));
            QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
            QCOMPARE(box->defaultButton(), yes);
            switch (how) {
                case 0:
                    QTest::keyClick(Focused(), Qt::Key_Return);
                    break;
                case 1:
                    QTest::mouseClick(no, Qt::LeftButton);
                    break;
                case 2:
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    break;
                case 3:
                    QTest::keyClick(Focused(), Qt::Key_Escape);
                    break;
                default:
                    box->close();
            }
        });
        QCOMPARE(int(salesman::ui::AskConfirmation(QStringLiteral("Сохранить?"))), answer);
    }

    void interceptorAnswersConfirmation() {
        QString asked;
        salesman::ui::SetMessageInterceptor([&](const QString& kind, const QString& text) {
            asked = kind + QLatin1Char(':') + text;
            return Answer::No;
        });
        QCOMPARE(salesman::ui::AskConfirmation(QStringLiteral("Q")), Answer::No);
        QCOMPARE(asked, QStringLiteral("confirm:Q"));
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"
