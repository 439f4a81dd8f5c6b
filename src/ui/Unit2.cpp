/*
 * Asks for a town count in a small dialog and leaves the answer in the main window. Typed and
 * composed text passes an event filter that drops everything but digits and backspace, and the OK
 * handler then parses and range-checks the whole field. OK stores the number in TownCount and
 * Cancel sets Cancelled, both through the global Form1, before the dialog closes. The caller
 * therefore reads the outcome from those two fields, not from a dialog result code.
 */
#include "Unit2.h"

#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <cstdint>

#include "DistanceGrid.h"
#include "EditingRules.h"
#include "MessageBoxes.h"
#include "StrToInt.h"
#include "Unit1.h"
#include "WindowPlacement.h"

namespace salesman::ui {
TForm2* Form2 = nullptr;
}  // namespace salesman::ui

namespace {

const QRect kOuterGeometry(445, 193, 307, 145);
// Both bounds are inclusive: 3 and 1000 are accepted, 2 and 1001 are not.
constexpr int kMinTowns = 3;
constexpr int kMaxTowns = 1000;

QFont FormFont(int pointSize) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(pointSize);
    return font;
}

// The prompt fits one line of its label in the designed font. Where a wider font stands in
// for it, take a condensed face or a smaller size rather than wrap the text out of sight.
QFont FittingFont(QFont font, const QString& text, int width) {
    const auto fits = [&](const QFont& f) {
        return QFontMetrics(f).horizontalAdvance(text) <= width;
    };
    if (fits(font)) {
        return font;
    }
    font.setStretch(QFont::Condensed);
    // Shrinks in half-point steps and stops at 6 points even if the text is still too wide, so a
    // 10-point font takes at most eight steps. The label's word wrap handles what does not fit
    // then.
    while (!fits(font) && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    return font;
}

// Push buttons in a QDialog start as auto-default, and a focused one would act on Enter before
// TForm2::keyPressEvent sees the key, so both flags are cleared.
QPushButton* MakeButton(const QString& caption, const QRect& place, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(place);
    // Enter must press no button.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

TForm2::TForm2(QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Новый расчет..."));
    setFont(FormFont(8));

    Edit1 = new QLineEdit(QStringLiteral("3"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(192, 44, 100, 21);
    Edit1->installEventFilter(this);

    Button1 = MakeButton(QStringLiteral("Ok"), QRect(192, 77, 100, 25), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    Label1 = new QLabel(QStringLiteral("Введите колличество населенных пунктов:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 12, 289, 21);
    // The label's geometry must be set before this, because the fitting reads its width.
    Label1->setFont(FittingFont(FormFont(10), Label1->text(), Label1->width()));
    Label1->setWordWrap(true);

    Button2 = MakeButton(QStringLiteral("Отмена"), QRect(79, 77, 100, 25), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    setTabOrder(Edit1, Button1);
    setTabOrder(Button1, Button2);
    Edit1->setFocus();

    // StrToInt can throw inside Button1Click, and Qt does not support exceptions leaving a slot,
    // hence the RunGuarded wrapper.
    connect(Button1, &QPushButton::clicked, this,
            [this] { salesman::ui::RunGuarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { salesman::ui::RunGuarded([this] { Button2Click(); }); });

    salesman::ui::PlaceWindow(*this, kOuterGeometry);
}

void TForm2::Edit1KeyPress(char32_t& Key) {
    if (Key != salesman::kBackspace && (Key < U'0' || Key > U'9')) {
        Key = 0;
    }
}

void TForm2::Button1Click() {
    const QString text = Edit1->text();
    // Text can also arrive without a key press, for instance by the context menu's paste, so the
    // filter alone does not guarantee digits. An empty field or a number out of range leaves the
    // dialog open and TownCount unchanged.
    if (text.isEmpty()) {
        return;
    }
    // Throws the conversion error for a text that is no 32-bit integer; the dialog stays.
    const std::int32_t value = salesman::StrToInt(text.toStdString());
    if (value < kMinTowns || value > kMaxTowns) {
        return;
    }
    if (salesman::ui::Form1 != nullptr) {
        salesman::ui::Form1->TownCount = value;
    }
    close();
}

void TForm2::Button2Click() {
    if (salesman::ui::Form1 != nullptr) {
        salesman::ui::Form1->Cancelled = true;
    }
    close();
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        char32_t key = salesman::ui::TypedCharacter(*static_cast<QKeyEvent*>(event));
        if (key == 0) {
            return false;  // arrows, Delete, Home, End
        }
        Edit1KeyPress(key);
        // A key that Edit1KeyPress zeroed is reported as handled, so the field never receives it.
        return key == 0;
    }
    if (watched == Edit1 && event->type() == QEvent::InputMethod) {
        // Composed text counts as typed.
        auto* inputEvent = static_cast<QInputMethodEvent*>(event);
        QString kept;
        for (const char32_t c : inputEvent->commitString().toUcs4()) {
            char32_t key = c;
            Edit1KeyPress(key);
            if (key != 0) {
                kept.append(QString::fromUcs4(&key, 1));
            }
        }
        // The event is rewritten only if something was dropped: "1a2" becomes "12" with the same
        // replacement range. Returning false then lets the field insert the result.
        if (kept != inputEvent->commitString()) {
            inputEvent->setCommitString(kept, inputEvent->replacementStart(),
                                        inputEvent->replacementLength());
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Esc presses a button or closes the dialog.
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Enter:
        case Qt::Key_Return:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; placing it again then would undo a move by the user.
    if (!event->spontaneous()) {
        salesman::ui::PlaceShownWindow(*this, kOuterGeometry);
    }
}
