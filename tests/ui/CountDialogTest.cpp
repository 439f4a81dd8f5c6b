// The town count dialog driven for real: typed keys, its buttons, Enter, Esc and its frame.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "MessageBoxes.h"
#include "ModalDriver.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowManager.h"

namespace {

// Written to TownCount before each dialog opens. It differs from the opening 3 and from the counts
// typed below (5, 10, 1000), so reading 42 afterwards shows that the dialog stored nothing.
constexpr std::int32_t kUntouched = 42;

}  // namespace

// Each test gets a fresh main window from init() and runs one dialog through RunDialog(). The
// lambda it passes acts while exec() is blocking and copies what it sees into locals. Once exec()
// has returned, the test compares those locals, the window's TownCount and Cancelled, and the
// recorded messages.
class CountDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form_;
    // Message boxes shown since init(), in order, each stored as "kind:text", for example
    // "error:'12a' is not a valid integer value."
    QStringList messages_;

    // Runs one dialog owned by the main window; `drive` acts inside its modal loop and must
    // leave it closed. Returns whether the dialog was still open when `drive` had finished
    // its clicks (checked by `drive` itself through the returned flag).
    void RunDialog(const std::function<void(TForm2&)>& drive) {
        // Both results are reset here, after init() has left TownCount at 3, so whatever the test
        // reads later comes from this dialog.
        form_->Cancelled = false;
        form_->TownCount = kUntouched;
        // Must be registered before exec(), which does not return until the dialog is closed.
        OnNextModal([drive](QWidget* modal) {
            auto* dialog = qobject_cast<TForm2*>(modal);
            // Some other modal window is closed without running `drive`; left open, it would block
            // the test.
            if (dialog == nullptr) {
                modal->close();
                return;
            }
            drive(*dialog);
            // A refused Ok leaves the dialog open, and so does a failed check, which returns only
            // from `drive`. Closing it here lets exec() return in both cases.
            if (dialog->isVisible()) dialog->close();
        });
        TForm2 dialog(form_.get());
        // Form2 points to a local object, so it is cleared again before the dialog goes out of
        // scope.
        salesman::ui::Form2 = &dialog;
        dialog.exec();
        salesman::ui::Form2 = nullptr;
    }

private slots:
    void initTestCase() { WAIT_FOR_WINDOW_MANAGER(); }

    // Runs before each test. Program state is reset before the window is built, and the
    // interceptor is installed last, answering every box with Cancel so that none waits for a
    // user.
    void init() {
        salesman::ui::ResetProgramState();
        form_ = MakeMainWindow(QStringLiteral("3"));
        QCOMPARE(form_->TownCount, 3);
        messages_.clear();
        salesman::ui::SetMessageInterceptor([this](const QString& kind, const QString& text) {
            messages_ << kind + QLatin1Char(':') + text;
            return salesman::ui::Answer::Cancel;
        });
    }

    // Runs after a failed test too. The interceptor captures `this`, so it is removed before the
    // window is destroyed and before the test object can go away.
    void cleanup() {
        salesman::ui::SetMessageInterceptor({});
        form_.reset();
    }

    void settings() {
        RunDialog([](TForm2& dialog) {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Новый расчет..."));
            QCOMPARE(dialog.frameGeometry(), QRect(445, 193, 307, 145));
            QCOMPARE(dialog.Label1->text(),
                     QStringLiteral("Введите колличество населенных пунктов:"));
            QCOMPARE(dialog.Label1->geometry(), QRect(8, 12, 289, 21));
            QCOMPARE(dialog.Edit1->geometry(), QRect(192, 44, 100, 21));
            QCOMPARE(dialog.Button1->geometry(), QRect(192, 77, 100, 25));
            QCOMPARE(dialog.Button2->geometry(), QRect(79, 77, 100, 25));
            QCOMPARE(dialog.Button1->text(), QStringLiteral("Ok"));
            QCOMPARE(dialog.Button2->text(), QStringLiteral("Отмена"));
            // The field shows 3 although RunDialog() has just set TownCount to 42, so the opening
            // text does not follow that member.
            QCOMPARE(dialog.Edit1->text(), QStringLiteral("3"));
            QCOMPARE(dialog.Edit1->maxLength(), 32767);  // Qt's largest: no limit of its own
            QCOMPARE(Focused(), dialog.Edit1);
            // Focus goes from the field to Ok and then to Cancel, which is right to left on
            // screen: Ok starts at x 192, Cancel at x 79.
            QTest::keyClick(Focused(), Qt::Key_Tab);
            QCOMPARE(Focused(), dialog.Button1);
            QTest::keyClick(Focused(), Qt::Key_Tab);
            QCOMPARE(Focused(), dialog.Button2);
            // QDialog clicks a default or auto-default button on Enter, so both properties must be
            // off for enterAndEscPressNothing() to hold.
            for (const QPushButton* button : {dialog.Button1, dialog.Button2}) {
                QVERIFY(!button->isDefault());
                QVERIFY(!button->autoDefault());
            }
            QVERIFY(dialog.windowFlags() & Qt::WindowMinMaxButtonsHint);
        });
    }

    // Counts from 3 to 1000 are accepted. For refused rows the count column is a filler that is
    // never compared. 2147483647 still fits a 32-bit int, so it is refused by range and without a
    // message; one more gives the conversion error tested below.
    void okButton_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("count");
        QTest::newRow("3 as it opens") << "3" << true << 3;
        QTest::newRow("1000") << "1000" << true << 1000;
        // Leading zeros do not matter: the field keeps "0005" and TownCount becomes 5.
        QTest::newRow("0005") << "0005" << true << 5;
        QTest::newRow("1001") << "1001" << false << 0;
        QTest::newRow("2") << "2" << false << 0;
        QTest::newRow("0") << "0" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("2147483647") << "2147483647" << false << 0;
    }

    void okButton() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, count);
        bool openAfterOk = false;
        RunDialog([&](TForm2& dialog) {
            // The first row leaves the field alone, so it covers pressing Ok on the text the
            // dialog opens with.
            if (text != QLatin1String("3")) RetypeCount(dialog, text);
            QCOMPARE(dialog.Edit1->text(), text);
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
            // Has to be read inside the lambda, because RunDialog() closes a refused dialog right
            // after it.
            openAfterOk = dialog.isVisible();
            QCOMPARE(dialog.Edit1->text(), text);
        });
        QCOMPARE(openAfterOk, !accepted);
        QCOMPARE(form_->TownCount, accepted ? count : kUntouched);
        // Holds for refused rows as well: they end through close(), which leaves Cancelled false.
        QVERIFY(!form_->Cancelled);
        QVERIFY(messages_.isEmpty());
    }

    // The first row is 2^31, the smallest positive value that no longer fits a 32-bit int.
    void numberTooLargeShowsConversionError_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("2147483648") << "2147483648";
        QTest::newRow("eleven nines") << "99999999999";
    }

    void numberTooLargeShowsConversionError() {
        QFETCH(QString, text);
        bool openAfterOk = false;
        RunDialog([&](TForm2& dialog) {
            RetypeCount(dialog, text);
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
            openAfterOk = dialog.isVisible();
            QCOMPARE(dialog.Edit1->text(), text);
        });
        QVERIFY(openAfterOk);
        // Comparing the whole list also proves that the error is shown exactly once.
        QCOMPARE(messages_,
                 QStringList{QStringLiteral("error:'%1' is not a valid integer value.").arg(text)});
        QCOMPARE(form_->TownCount, kUntouched);
    }

    // The expected text includes the 3 already in the field, so typing "12" gives "312". Of the
    // two backspaces, the first removes that 3 and the second meets an empty field.
    void keyFilter_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits") << "12"
                                << "312";
        QTest::newRow("letters") << "ab"
                                 << "3";
        QTest::newRow("minus, plus, space") << "-+ 7"
                                            << "37";
        QTest::newRow("backspace") << "\b\b"
                                   << "";
        QTest::newRow("Enter") << "\r"
                               << "3";
        QTest::newRow("Esc") << "\x1b"
                             << "3";
    }

    void keyFilter() {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QString typed;
        bool open = false;
        RunDialog([&](TForm2& dialog) {
            // Puts the caret after the 3 and drops any selection, so typed keys append instead of
            // replacing the text.
            dialog.Edit1->end(false);
            for (const QChar c : keys) {
                // Qt's letter key codes equal the upper-case characters, so 'a' becomes Key_A;
                // digits, signs and space map directly. The three control characters have codes of
                // their own, set below.
                Qt::Key key = Qt::Key(c.toUpper().unicode());
                if (c == QLatin1Char('\b')) key = Qt::Key_Backspace;
                if (c == QLatin1Char('\r')) key = Qt::Key_Return;
                if (c == QLatin1Char('\x1b')) key = Qt::Key_Escape;
                // The character is sent along with the key code because a line edit inserts the
                // event's text.
                QTest::sendKeyEvent(QTest::Click, Focused(), key, QString(c), Qt::NoModifier);
            }
            typed = dialog.Edit1->text();
            open = dialog.isVisible();
        });
        QCOMPARE(typed, expected);
        QVERIFY(open);
        QCOMPARE(form_->TownCount, kUntouched);
    }

    void enterAndEscPressNothing_data() {
        QTest::addColumn<int>("focus");  // 0: the field, 1: Ok, 2: Cancel
        QTest::addColumn<int>("key");
        const char* const places[] = {"field", "Ok", "Cancel"};
        const std::pair<Qt::Key, const char*> keys[] = {
            {Qt::Key_Return, "Return"}, {Qt::Key_Enter, "keypad Enter"}, {Qt::Key_Escape, "Esc"}};
        for (int focus = 0; focus < 3; ++focus) {
            // Three places times three keys make nine rows, named like "Esc on Ok".
            for (const auto& [key, name] : keys) {
                QTest::addRow("%s on %s", name, places[focus]) << focus << int(key);
            }
        }
    }

    void enterAndEscPressNothing() {
        QFETCH(int, focus);
        QFETCH(int, key);
        bool open = false;
        RunDialog([&](TForm2& dialog) {
            QWidget* target = focus == 0   ? static_cast<QWidget*>(dialog.Edit1)
                              : focus == 1 ? static_cast<QWidget*>(dialog.Button1)
                                           : static_cast<QWidget*>(dialog.Button2);
            target->setFocus();
            QCOMPARE(Focused(), target);
            // A plain QDialog would reject itself on Esc; here the dialog must stay open whichever
            // widget has the focus.
            QTest::keyClick(Focused(), Qt::Key(key));
            open = dialog.isVisible();
        });
        QVERIFY(open);
        QCOMPARE(form_->TownCount, kUntouched);
        QVERIFY(!form_->Cancelled);
    }

    // The typed 10 is dropped: TownCount stays 42 and only Cancelled changes.
    void cancelButton() {
        RunDialog([](TForm2& dialog) {
            RetypeCount(dialog, QStringLiteral("10"));
            QTest::mouseClick(dialog.Button2, Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
        });
        QVERIFY(form_->Cancelled);
        QCOMPARE(form_->TownCount, kUntouched);
    }

    // Unlike the Cancel button, closing by the frame leaves Cancelled false, so the two exits can
    // be told apart.
    void frameCloseChangesNothing() {
        RunDialog([](TForm2& dialog) {
            RetypeCount(dialog, QStringLiteral("10"));
            QVERIFY(dialog.close());
        });
        QVERIFY(!form_->Cancelled);
        QCOMPARE(form_->TownCount, kUntouched);
    }

    void pastedTextMeetsOk() {
        // Text that does not come from typing is not filtered; OK converts it as it is.
        RunDialog([](TForm2& dialog) {
            dialog.Edit1->selectAll();
            // insert() replaces the selected 3 and sends no key events, so the letter that
            // keyFilter() shows being dropped gets into the field.
            dialog.Edit1->insert(QStringLiteral("12a"));
            QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        });
        QCOMPARE(messages_,
                 QStringList{QStringLiteral("error:'12a' is not a valid integer value.")});
        QCOMPARE(form_->TownCount, kUntouched);
    }
};

QTEST_MAIN(CountDialogTest)
#include "CountDialogTest.moc"
