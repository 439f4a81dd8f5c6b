#include "MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

namespace salesman::ui {

namespace {

MessageInterceptor& Interceptor() {
    static MessageInterceptor interceptor;
    return interceptor;
}

// Room in a title bar beside the caption: the window menu and up to three buttons at the
// usual 16 to 22 pixels each, and the gaps around them.
constexpr int kTitleBarButtonsWidth = 4 * 22 + 2 * 8;

// The width a box needs to show its whole caption: title bars draw it bold, in a size near
// the one Qt gives its own title bars.
int CaptionWidth(const QString& caption) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarButtonsWidth;
}

// Lays the box out for its caption and, without an icon, for its text alone.
// This works on QMessageBox's own layout, which Qt does not document: a QGridLayout holding
// the text label named "qt_msgbox_label" and, left of it, a spacer where the icon would
// stand (as in Qt 6.4). After a Qt upgrade, look here first when box layouts change; when
// the label or the grid is not found, the box keeps Qt's own layout.
void FitBox(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (grid == nullptr || label == nullptr) {
        return;
    }
    if (box.icon() == QMessageBox::NoIcon) {
        // Qt keeps an indent where the icon would stand, which pushes the text to the right:
        // the text takes the whole width instead, its block in the middle of a box widened
        // for its caption (its lines keep their own alignment).
        int labelRow = 0;
        int labelColumn = 0;
        int span = 0;
        grid->getItemPosition(grid->indexOf(label), &labelRow, &labelColumn, &span, &span);
        for (int i = grid->count() - 1; i >= 0; --i) {
            int row = 0;
            int column = 0;
            grid->getItemPosition(i, &row, &column, &span, &span);
            if (grid->itemAt(i)->spacerItem() != nullptr && column < labelColumn) {
                delete grid->takeAt(i);
            }
        }
        grid->removeWidget(label);
        grid->addWidget(label, labelRow, 0, 1, grid->columnCount(), Qt::AlignHCenter);
    }
    // QMessageBox fixes its size from its layout's minimum when it is shown: a row as wide
    // as the caption needs raises that minimum.
    const QMargins margins = grid->contentsMargins();
    grid->addItem(
        new QSpacerItem(CaptionWidth(box.windowTitle()) - margins.left() - margins.right(), 0,
                        QSizePolicy::Fixed, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
}

// Every text a box shows is plain text, and may quote a town name or a cell read from a
// file: Qt would otherwise guess the format, take a text with a tag in its first line for
// HTML, and load whatever an <img> in it names.
void ShowAsPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
}

// Boxes have no parent, so Qt centres them on the screen and makes them application modal.
void ShowOkBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok);
    ShowAsPlainText(box);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    FitBox(box);
    box.exec();
}

// A round trip through hundreds of towns makes a box taller than the screen, whose OK button
// could then not be reached. Such a text is shown in a scrolling view instead, which also
// lets the user select and copy the route.
constexpr int kMostLinesInABox = 30;

void ShowScrollingBox(const QString& text) {
    QDialog box;
    box.setWindowTitle(ApplicationTitle());
    box.setObjectName(QStringLiteral("LongMessageBox"));
    auto* view = new QPlainTextEdit(text, &box);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &box);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(view);
    layout->addWidget(buttons);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    box.resize(qMin(480, screen.width()), qMin(screen.height() * 2 / 3, 640));
    box.move(screen.center() - box.rect().center());
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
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
    if (text.count(QLatin1Char('\n')) >= kMostLinesInABox) {
        ShowScrollingBox(text);
        return;
    }
    ShowOkBox(QMessageBox::NoIcon, text);
}

Answer AskConfirmation(const QString& question) {
    if (Interceptor()) {
        return Interceptor()(QStringLiteral("confirm"), question);
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question);
    ShowAsPlainText(box);
    QPushButton* yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    FitBox(box);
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
