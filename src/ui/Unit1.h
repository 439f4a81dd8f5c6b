#pragma once

#include <QMainWindow>
#include <cstdint>

#include "TaskFileDialog.h"

class QAction;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace salesman::ui {
class DistanceGrid;

// What the close handler FormClose decides about a close of the main window. It is called
// with caHide; caNone keeps the window open (the close is refused), while caHide and caFree
// both let it close, which ends the program since it is the main window. (caHide would hide
// a secondary window and caFree destroy it; for this window they mean the same.)
enum class TCloseAction { caNone, caHide, caFree };
}  // namespace salesman::ui

// The main window: the menu, the toolbar, the distance table and the status bar. Its
// handlers connect the menu commands and the grid's events to the plain operations.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window, then runs FormCreate (which asks for the town count, or opens
    // taskFile when one is given).
    explicit TForm1(QWidget* parent = nullptr, const QString& taskFile = {});
    ~TForm1() override;

    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The menus, their items and the toolbar buttons keep the names of the window's design.
    // Every command is one QAction: its menu item and its toolbar button run the same handler.
    //
    //   Menu / item        Caption                          Shortcut  Handler   Button
    //   N1  menu           "  Файл  "
    //     N4               "Новый расчет..."                Ctrl+N    N4Click   ToolButton1
    //     N5               separator
    //     N6               "Открыть файл с данными..."      Ctrl+O    N6Click   ToolButton2
    //     N7               "Сохранить данные в файл..."     Ctrl+S    N7Click   ToolButton3
    //     N9               separator
    //     N10              "Выход"                          Ctrl+Q    N10Click  ToolButton13
    //   N8  menu           "  Действие  "
    //     N11              "Расчитать"                      F5        N11Click  ToolButton5
    //   N2  menu           "  Опции  "
    //     N12              "Редактировать названия городов"           (none: a check mark)
    //     N13              "Симметричная таблица  (AB=BA)"            N13Click
    //   N3  menu           "  Справка  "
    //     N14              "Как пользоваться ?.."           F1        N14Click  ToolButton9
    //     N15              separator
    //     N16              "О программе..."                 Ctrl+F1   N16Click  ToolButton11
    //
    // Toolbar, left to right: ToolButton1, 2, 3, separator ToolButton4, ToolButton5, the
    // separators ToolButton6, ToolButton8, ToolButton7, then ToolButton9, separator
    // ToolButton10, ToolButton11, separator ToolButton12, ToolButton13.
    QMenuBar* MainMenu1;
    QMenu* N1;
    QMenu* N2;
    QMenu* N3;
    QAction* N4;
    QAction* N5;
    QAction* N6;
    QAction* N7;
    QMenu* N8;
    QAction* N9;
    QAction* N10;
    QAction* N11;
    QAction* N12;
    QAction* N13;
    QAction* N14;
    QAction* N15;
    QAction* N16;
    salesman::ui::DistanceGrid* DataGrid;
    QStatusBar* StatusBar1;
    QToolBar* ToolBar1;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton3;
    QWidget* ToolButton4;
    QToolButton* ToolButton5;
    QWidget* ToolButton6;
    QWidget* ToolButton7;
    QWidget* ToolButton8;
    QToolButton* ToolButton9;
    QWidget* ToolButton10;
    QToolButton* ToolButton11;
    QWidget* ToolButton12;
    QToolButton* ToolButton13;

    // The file dialogs of Save and Open; each offers the name last confirmed in it.
    TaskFileDialog SaveDialog1{this, TaskFileDialog::Mode::Save};
    TaskFileDialog OpenDialog1{this, TaskFileDialog::Mode::Open};

    bool Cancelled = false;
    std::int32_t TownCount = 0;

    // The editing rules on the grid's events.
    void DataGridSelectCell(int ACol, int ARow, bool& CanSelect);
    void DataGridKeyPress(char32_t& Key);
    void FormClose(salesman::ui::TCloseAction& Action);
    void FormCreate();
    void FormShow();
    void DataGridSetEditText(int ACol, int ARow, const QString& Value);

public slots:
    void N10Click();
    void N4Click();
    void N7Click();
    void N6Click();
    void N13Click();
    void N11Click();
    void N14Click();
    void N16Click();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenu();
    void BuildToolBar();
    QAction* MakeCommand(const char* name, const QString& caption, const QString& hint,
                         const QKeySequence& shortcut, const QString& icon,
                         void (TForm1::*handler)());
    QAction* MakeOption(const char* name, const QString& caption, bool checked);
    // Runs the town count dialog modally; it sets TownCount on OK and Cancelled on Cancel.
    void RunTownCountDialog();

    // The application is quitting on its own (the session manager ends the session at log
    // off or shutdown): the window closes without asking about unsaved changes.
    bool sessionEnding_ = false;

    // The task file named on the command line; once read, the window is fitted to it on show.
    QString startTaskFile_;
    bool fitOnShow_ = false;
};

// Program-wide state shared by the handlers.
namespace salesman::ui {
// The table has changes that were not saved.
extern bool Modified;
// The most recently selected cell: always the grid's current cell.
extern int SelCol;
extern int SelRow;
// The main window while it exists.
extern TForm1* Form1;

// Puts every piece of program-wide state back as it is when the program starts: no unsaved
// changes, the corner cell selected, no window references, the real boxes, file dialogs and
// route search. The program itself starts that way; tests call it before each case so that
// none depends on what an earlier one left behind.
void ResetProgramState();
}  // namespace salesman::ui
