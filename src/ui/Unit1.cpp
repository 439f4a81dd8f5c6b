#include "Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>

#include "CalculationDialog.h"
#include "DistanceGrid.h"
#include "DistanceTable.h"
#include "EditingRules.h"
#include "FastSearch.h"
#include "FitMainWindow.h"
#include "GivenTaskFile.h"
#include "LegMatrixReader.h"
#include "MessageBoxes.h"
#include "QtWindowFrame.h"
#include "TaskFile.h"
#include "Unit2.h"
#include "Unit3.h"
#include "WindowPlacement.h"

namespace salesman::ui {
bool Modified = false;
int SelCol = 0;
int SelRow = 0;
TForm1* Form1 = nullptr;

void ResetProgramState() {
    Modified = false;
    SelCol = 0;
    SelRow = 0;
    Form1 = nullptr;
    Form2 = nullptr;
    ::Form3 = nullptr;
    SetMessageInterceptor({});
    TaskFileDialog::ClearAnswers();
    SetSearchFunction({});
    SetProgressDelay(kDefaultProgressDelay);
}
}  // namespace salesman::ui

using salesman::ui::Modified;
using salesman::ui::SelCol;
using salesman::ui::SelRow;

namespace {

const QRect kOuterGeometry(296, 176, 558, 373);

QToolButton* ButtonOf(QToolBar* toolBar, QAction* action, const char* name) {
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QWidget* AddSeparator(QToolBar* toolBar, const char* name) {
    QAction* separator = toolBar->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    QWidget* widget = toolBar->widgetForAction(separator);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QAction* AddMenuSeparator(QMenu* menu, const char* name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
    return separator;
}

// A file name from a dialog as the file system spells it: the same bytes Qt itself would use
// to open it, so names in any script reach the task file library unchanged.
std::filesystem::path FileSystemPath(const QString& fileName) {
    const QByteArray bytes = QFile::encodeName(fileName);
    return {std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))};
}

// The present size of the table: the grid's row count less one.
std::int32_t PresentTownCount(const salesman::DistanceTable& table) {
    return table.RowCount() - 1;
}

}  // namespace

TForm1::TForm1(QWidget* parent, const QString& taskFile)
    : QMainWindow(parent), startTaskFile_(taskFile) {
    salesman::ui::Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(salesman::ui::ApplicationTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    // The toolbar's own menu (hide/show toolbars) has no place in this window.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(true);

    BuildMenu();
    BuildToolBar();

    DataGrid = new salesman::ui::DistanceGrid(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->OnSelectCell = [this](int col, int row, bool& canSelect) {
        DataGridSelectCell(col, row, canSelect);
    };
    DataGrid->OnKeyPress = [this](char32_t& key) { DataGridKeyPress(key); };
    DataGrid->OnSetEditText = [this](int col, int row, const QString& value) {
        DataGridSetEditText(col, row, value);
    };
    setCentralWidget(DataGrid);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);

    DataGrid->setFocus();
    salesman::ui::PlaceWindow(*this, kOuterGeometry);

    // The session manager ends the program at log off or shutdown by making the application
    // quit (not by a signal of its own: commitDataRequest also comes for mere checkpoints).
    QCoreApplication::instance()->installEventFilter(this);

    FormCreate();
}

TForm1::~TForm1() {
    // The grid outlives this part of the window; it must not call back into it.
    DataGrid->OnSelectCell = nullptr;
    DataGrid->OnKeyPress = nullptr;
    DataGrid->OnSetEditText = nullptr;
    if (salesman::ui::Form1 == this) {
        salesman::ui::Form1 = nullptr;
    }
}

QAction* TForm1::MakeCommand(const char* name, const QString& caption, const QString& hint,
                             const QKeySequence& shortcut, const QString& icon,
                             void (TForm1::*handler)()) {
    auto* action = new QAction(QIcon(icon), caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // The hint shows only as the toolbar button's tooltip, never in the status bar.
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this,
            [this, handler] { salesman::ui::RunGuarded([this, handler] { (this->*handler)(); }); });
    addAction(action);
    return action;
}

QAction* TForm1::MakeOption(const char* name, const QString& caption, bool checked) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    // Qt flips the check mark before it reports the trigger, as the handler expects.
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

void TForm1::BuildMenu() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Menus keep the desktop's menu font rather than the window's.
    MainMenu1->setFont(QApplication::font(MainMenu1));

    N4 = MakeCommand("N4", QStringLiteral("Новый расчет..."),
                     QStringLiteral("Начало нового расчета (ввод данных)"),
                     QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral(":/icons/new.svg"),
                     &TForm1::N4Click);
    N6 = MakeCommand("N6", QStringLiteral("Открыть файл с данными..."),
                     QStringLiteral("Открытие файла, с ранее сохраненными данными"),
                     QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral(":/icons/open.svg"),
                     &TForm1::N6Click);
    N7 = MakeCommand("N7", QStringLiteral("Сохранить данные в файл..."),
                     QStringLiteral("Сохранение данных в файл"), QKeySequence(Qt::CTRL | Qt::Key_S),
                     QStringLiteral(":/icons/save.svg"), &TForm1::N7Click);
    N10 = MakeCommand("N10", QStringLiteral("Выход"), QStringLiteral("Выход из программы"),
                      QKeySequence(Qt::CTRL | Qt::Key_Q), QStringLiteral(":/icons/exit.svg"),
                      &TForm1::N10Click);
    N11 = MakeCommand("N11", QStringLiteral("Расчитать"),
                      QStringLiteral("Расчет (нахождение кратчайшего маршрута)"),
                      QKeySequence(Qt::Key_F5), QStringLiteral(":/icons/calculate.svg"),
                      &TForm1::N11Click);
    N12 = MakeOption("N12", QStringLiteral("Редактировать названия городов"), false);
    N13 = MakeOption("N13", QStringLiteral("Симметричная таблица  (AB=BA)"), true);
    connect(N13, &QAction::triggered, this,
            [this] { salesman::ui::RunGuarded([this] { N13Click(); }); });
    N14 =
        MakeCommand("N14", QStringLiteral("Как пользоваться ?.."),
                    QStringLiteral("Справка об использовании программы"), QKeySequence(Qt::Key_F1),
                    QStringLiteral(":/icons/help.svg"), &TForm1::N14Click);
    N16 = MakeCommand("N16", QStringLiteral("О программе..."),
                      QStringLiteral("Справка о программе"), QKeySequence(Qt::CTRL | Qt::Key_F1),
                      QStringLiteral(":/icons/about.svg"), &TForm1::N16Click);

    N1 = MainMenu1->addMenu(QStringLiteral("  Файл  "));
    N1->setObjectName(QStringLiteral("N1"));
    N1->addAction(N4);
    N5 = AddMenuSeparator(N1, "N5");
    N1->addAction(N6);
    N1->addAction(N7);
    N9 = AddMenuSeparator(N1, "N9");
    N1->addAction(N10);

    N8 = MainMenu1->addMenu(QStringLiteral("  Действие  "));
    N8->setObjectName(QStringLiteral("N8"));
    N8->addAction(N11);

    N2 = MainMenu1->addMenu(QStringLiteral("  Опции  "));
    N2->setObjectName(QStringLiteral("N2"));
    N2->addAction(N12);
    N2->addAction(N13);

    N3 = MainMenu1->addMenu(QStringLiteral("  Справка  "));
    N3->setObjectName(QStringLiteral("N3"));
    N3->addAction(N14);
    N15 = AddMenuSeparator(N3, "N15");
    N3->addAction(N16);
}

void TForm1::BuildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    ToolBar1->addAction(N4);
    ToolButton1 = ButtonOf(ToolBar1, N4, "ToolButton1");
    ToolBar1->addAction(N6);
    ToolButton2 = ButtonOf(ToolBar1, N6, "ToolButton2");
    ToolBar1->addAction(N7);
    ToolButton3 = ButtonOf(ToolBar1, N7, "ToolButton3");
    ToolButton4 = AddSeparator(ToolBar1, "ToolButton4");
    ToolBar1->addAction(N11);
    ToolButton5 = ButtonOf(ToolBar1, N11, "ToolButton5");
    ToolButton6 = AddSeparator(ToolBar1, "ToolButton6");
    ToolButton8 = AddSeparator(ToolBar1, "ToolButton8");
    ToolButton7 = AddSeparator(ToolBar1, "ToolButton7");
    ToolBar1->addAction(N14);
    ToolButton9 = ButtonOf(ToolBar1, N14, "ToolButton9");
    ToolButton10 = AddSeparator(ToolBar1, "ToolButton10");
    ToolBar1->addAction(N16);
    ToolButton11 = ButtonOf(ToolBar1, N16, "ToolButton11");
    ToolButton12 = AddSeparator(ToolBar1, "ToolButton12");
    ToolBar1->addAction(N10);
    ToolButton13 = ButtonOf(ToolBar1, N10, "ToolButton13");
}

void TForm1::DataGridSelectCell(int ACol, int ARow, bool& /*CanSelect*/) {
    DataGrid->SetEditing(salesman::IsCellEditable(ACol, ARow, N12->isChecked()));
    SelCol = ACol;
    SelRow = ARow;
}

void TForm1::DataGridKeyPress(char32_t& Key) {
    if (!salesman::IsKeyAccepted(SelCol, SelRow, Key)) {
        Key = 0;
    }
}

void TForm1::N10Click() {
    close();
}

void TForm1::FormClose(salesman::ui::TCloseAction& Action) {
    if (!Modified) {
        return;
    }
    Action = salesman::ui::TCloseAction::caNone;
    switch (salesman::ui::AskConfirmation(
        QStringLiteral("Хотели бы Вы сохранить данные перед выходом ?"))) {
        case salesman::ui::Answer::Yes:
            // A failed save throws past this: the action stays caNone, the window open.
            N7Click();
            Action = salesman::ui::TCloseAction::caFree;
            break;
        case salesman::ui::Answer::No:
            Action = salesman::ui::TCloseAction::caFree;
            break;
        case salesman::ui::Answer::Cancel:
            break;
    }
}

void TForm1::RunTownCountDialog() {
    const auto dialog = std::make_unique<TForm2>(this);
    salesman::ui::Form2 = dialog.get();
    struct ClearReference {
        ~ClearReference() { salesman::ui::Form2 = nullptr; }
    } clearReference;
    dialog->exec();
}

void TForm1::FormCreate() {
    Modified = false;
    Cancelled = false;
    // A task file from the command line takes the count dialog's place; one that cannot be
    // read has shown its error, and the start goes on as usual.
    if (!startTaskFile_.isEmpty() &&
        salesman::ui::ReadTaskFileAtStart(startTaskFile_, TownCount, DataGrid->Table())) {
        fitOnShow_ = true;
        return;
    }
    RunTownCountDialog();
    salesman::BuildTable(DataGrid->Table(), TownCount);
}

void TForm1::N4Click() {
    Cancelled = false;
    RunTownCountDialog();
    if (Cancelled) {
        return;
    }
    if (Modified) {
        switch (salesman::ui::AskConfirmation(QStringLiteral("Хотели бы Вы сохранить данные ?"))) {
            case salesman::ui::Answer::Cancel:
                TownCount = PresentTownCount(DataGrid->Table());
                return;
            case salesman::ui::Answer::Yes: {
                // The table on screen is saved at its own size, not at the newly chosen one.
                // A failed save throws past the restore: TownCount keeps the present size.
                const std::int32_t chosen = TownCount;
                TownCount = PresentTownCount(DataGrid->Table());
                N7Click();
                TownCount = chosen;
                break;
            }
            case salesman::ui::Answer::No:
                break;
        }
    }
    // Shrinking to one cell moves the current cell to the corner first, which commits an
    // open cell editor before the store is emptied.
    salesman::ResetTable(DataGrid->Table(), TownCount);
}

void TForm1::FormShow() {
    if (Cancelled) {
        // Closing from inside the show would leave the window half shown; close right after.
        QMetaObject::invokeMethod(this, &TForm1::N10Click, Qt::QueuedConnection);
    }
}

void TForm1::N7Click() {
    if (!SaveDialog1.Execute()) {
        return;
    }
    // ".dzk" is appended whatever the confirmed name ends with.
    const QString fileName = SaveDialog1.FileName() + QStringLiteral(".dzk");
    salesman::WriteTaskFile(FileSystemPath(fileName), TownCount, DataGrid->Table());
    Modified = false;
}

void TForm1::N6Click() {
    if (!OpenDialog1.Execute()) {
        return;
    }
    // An open editor would write its old text into the new table when it closes later.
    DataGrid->HideEditor();
    salesman::ReadTaskFile(FileSystemPath(OpenDialog1.FileName()), TownCount, DataGrid->Table());
    salesman::ui::QtWindowFrame frame(*this);
    salesman::FitMainWindow(frame, TownCount);
    Modified = false;
}

void TForm1::N13Click() {
    salesman::MakeTableSymmetric(DataGrid->Table(), TownCount);
}

void TForm1::N11Click() {
    const salesman::DistanceTable& table = DataGrid->Table();
    // A cell that is not a number throws here, before any search.
    const salesman::LegMatrix legs = salesman::ReadLegMatrix(table, TownCount);
    const std::vector<std::string> names = salesman::TownNames(table, TownCount);
    const salesman::RoundTrip trip = salesman::ui::RunRouteSearch(this, legs);
    salesman::ui::ShowPlainMessage(salesman::ui::SearchResultText(trip, names));
}

void TForm1::DataGridSetEditText(int ACol, int ARow, const QString& /*Value*/) {
    salesman::MirrorEditedCell(DataGrid->Table(), ACol, ARow, N13->isChecked(), N12->isChecked());
    Modified = true;
}

void TForm1::N14Click() {
    salesman::ui::ShowHelp(this);
}

void TForm1::N16Click() {
    salesman::ui::ShowAbout(this);
}

bool TForm1::event(QEvent* event) {
    // Hints are never routed to the status bar.
    if (event->type() == QEvent::StatusTip) {
        return true;
    }
    return QMainWindow::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // The application quits on its own only when the session manager ends the session; our
    // own close makes it quit too, but only once the window has already decided to close.
    // Qt closes every window before it quits and gives the quit up when one of them refuses
    // (the progress window of a running search does), so the quit is handed on from here and
    // counts as the session's end only while it goes ahead.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit &&
        !sessionEnding_) {
        sessionEnding_ = true;
        const bool handled = watched->event(event);
        if (!event->isAccepted()) {
            sessionEnding_ = false;
        }
        return handled;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    QRect outer = kOuterGeometry;
    if (fitOnShow_) {
        // A table given at start is fitted as Open fits it. The frame is not known yet, so
        // the fitted outer size is placed again once the window manager has framed the window.
        fitOnShow_ = false;
        salesman::ui::PlaceWindow(*this, kOuterGeometry);
        salesman::ui::QtWindowFrame frame(*this);
        salesman::FitMainWindow(frame, TownCount);
        outer = frameGeometry();
    }
    salesman::ui::PlaceShownWindow(*this, outer);
    FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (sessionEnding_) {
        // Log off or shutdown: the program ends without asking.
        event->accept();
        return;
    }
    auto action = salesman::ui::TCloseAction::caHide;
    bool decided = false;
    salesman::ui::RunGuarded([&] {
        FormClose(action);
        decided = true;
    });
    // A close handler that failed keeps the window open, as a refusal does.
    if (!decided || action == salesman::ui::TCloseAction::caNone) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::quit();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!salesman::ui::DroppedTaskFile(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString fileName = salesman::ui::DroppedTaskFile(event->mimeData());
    if (fileName.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // The file manager waits until the drop is answered: the questions and the file come
    // after it.
    QMetaObject::invokeMethod(
        this,
        [this, fileName] {
            salesman::ui::RunGuarded(
                [this, &fileName] { salesman::ui::OpenDroppedTaskFile(*this, fileName); });
        },
        Qt::QueuedConnection);
}
