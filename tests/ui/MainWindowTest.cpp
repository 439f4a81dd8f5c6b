// The main window's make-up, read back from the widgets, and the start-up and closing paths.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "DistanceGrid.h"
#include "MessageBoxes.h"
#include "ModalDriver.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WindowManager.h"

using salesman::ui::Modified;

namespace {

// Keeps the order of the actions and includes separators, so comparing the list with an expected
// one checks both order and completeness.
QStringList ActionNames(const QList<QAction*>& actions) {
    QStringList names;
    for (const QAction* action : actions) names << action->objectName();
    return names;
}

}  // namespace

// Most tests get their window from MakeMainWindow, which is given the town count as typed text.
// The two that leave the count dialog another way construct TForm1 themselves, after telling
// OnNextModal what to do with the dialog.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test. The frame geometry and the active window checked below
    // depend on a window manager.
    void initTestCase() { WAIT_FOR_WINDOW_MANAGER(); }

    // Start-up must clear what an earlier session left set.
    void init() {
        salesman::ui::ResetProgramState();
        // Set after the reset, so that the reset cannot undo it and startWithCount's check for
        // false shows that start-up cleared the flag.
        salesman::ui::Modified = true;
    }

    void windowSettings() {
        const auto form = MakeMainWindow(QStringLiteral("3"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), QStringLiteral("Задача коммивояжора"));
        // The frame geometry takes in the title bar and borders, which are known only once the
        // window is on screen, hence the wait before it.
        QCOMPARE(form->frameGeometry(), QRect(296, 176, 558, 373));
        QVERIFY(form->minimumWidth() < 558 && form->maximumWidth() > 558);  // resizable
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(form->centralWidget(), form->DataGrid);
        QVERIFY(form->StatusBar1->isSizeGripEnabled());
        QCOMPARE(form->menuBar(), form->MainMenu1);
        QCOMPARE(form->DataGrid->objectName(), QStringLiteral("DataGrid"));
    }

    // The item lists name the separators too, and the spaces around the titles are part of the
    // expected text.
    void menus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("N1") << "N1"
                            << "  Файл  " << QStringList{"N4", "N5", "N6", "N7", "N9", "N10"};
        QTest::newRow("N8") << "N8"
                            << "  Действие  " << QStringList{"N11"};
        QTest::newRow("N2") << "N2"
                            << "  Опции  " << QStringList{"N12", "N13"};
        QTest::newRow("N3") << "N3"
                            << "  Справка  " << QStringList{"N14", "N15", "N16"};
    }

    void menus() {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QStringList, items);
        const auto form = MakeMainWindow(QStringLiteral("3"));
        // The search goes by object name and ignores position, so the place of each menu in the
        // bar is checked separately at the end.
        auto* found = form->MainMenu1->findChild<QMenu*>(menu);
        QVERIFY(found != nullptr);
        QCOMPARE(found->title(), title);
        QCOMPARE(ActionNames(found->actions()), items);
        for (const QAction* item : found->actions()) {
            // Compared in both directions: these three must be separators, and no other item may
            // be one.
            const bool separator = item->objectName() == QLatin1String("N5") ||
                                   item->objectName() == QLatin1String("N9") ||
                                   item->objectName() == QLatin1String("N15");
            QCOMPARE(item->isSeparator(), separator);
        }
        // The order on the bar is N1, N8, N2, N3, which does not follow the numbers in the names.
        QCOMPARE(form->MainMenu1->actions().at(0)->menu(), form->N1);
        QCOMPARE(form->MainMenu1->actions().at(1)->menu(), form->N8);
        QCOMPARE(form->MainMenu1->actions().at(2)->menu(), form->N2);
        QCOMPARE(form->MainMenu1->actions().at(3)->menu(), form->N3);
    }

    // An empty hint means that the tooltip is not checked, while an empty shortcut means that the
    // action must have none.
    void items_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("hasIcon");
        QTest::newRow("N4") << "N4"
                            << "Новый расчет..."
                            << "Начало нового расчета (ввод данных)"
                            << "Ctrl+N" << true;
        QTest::newRow("N6") << "N6"
                            << "Открыть файл с данными..."
                            << "Открытие файла, с ранее сохраненными данными"
                            << "Ctrl+O" << true;
        QTest::newRow("N7") << "N7"
                            << "Сохранить данные в файл..."
                            << "Сохранение данных в файл"
                            << "Ctrl+S" << true;
        QTest::newRow("N10") << "N10"
                             << "Выход"
                             << "Выход из программы"
                             << "Ctrl+Q" << true;
        QTest::newRow("N11") << "N11"
                             << "Расчитать"
                             << "Расчет (нахождение кратчайшего маршрута)"
                             << "F5" << true;
        QTest::newRow("N12") << "N12"
                             << "Редактировать названия городов"
                             << ""
                             << "" << false;
        QTest::newRow("N13") << "N13"
                             << "Симметричная таблица  (AB=BA)"
                             << ""
                             << "" << false;
        QTest::newRow("N14") << "N14"
                             << "Как пользоваться ?.."
                             << "Справка об использовании программы"
                             << "F1" << true;
        QTest::newRow("N16") << "N16"
                             << "О программе..."
                             << "Справка о программе"
                             << "Ctrl+F1" << true;
    }

    void items() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, shortcut);
        QFETCH(bool, hasIcon);
        const auto form = MakeMainWindow(QStringLiteral("3"));
        auto* action = form->findChild<QAction*>(name);
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), caption);
        // The portable form reads the same in every locale and on every platform, so "Ctrl+N" can
        // be compared as plain text.
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
        // Without a tooltip of its own an action returns one made from its text, so a row without
        // a hint has no empty string to compare with.
        if (!hint.isEmpty()) QCOMPARE(action->toolTip(), hint);
        // The hint belongs in the tooltip only. A status tip here would be shown in the status bar
        // on hovering, which statusBarStaysEmpty rules out.
        QVERIFY(action->statusTip().isEmpty());
        QCOMPARE(!action->icon().isNull(), hasIcon);
    }

    void options() {
        const auto form = MakeMainWindow(QStringLiteral("3"));
        QVERIFY(form->N12->isCheckable() && !form->N12->isChecked());
        QVERIFY(form->N13->isCheckable() && form->N13->isChecked());
        // The mark flips before the handler runs: N13Click sees the new state.
        bool seen = true;
        // N13 starts checked and seen starts true, so seen turns false only if this handler ran
        // and found the mark already cleared. The signal is delivered during trigger(), so the
        // result is ready on the next line.
        connect(form->N13, &QAction::triggered, form.get(), [&] { seen = form->N13->isChecked(); });
        form->N13->trigger();
        QVERIFY(!form->N13->isChecked());
        QVERIFY(!seen);
        form->N12->trigger();
        QVERIFY(form->N12->isChecked());
    }

    void toolbar() {
        const auto form = MakeMainWindow(QStringLiteral("3"));
        struct Place {
            const char* widget;
            const char* action;  // nullptr: a separator
        };
        // Listed in the order on the bar, where ToolButton8 stands before ToolButton7 with both
        // being separators.
        const Place expected[] = {
            {"ToolButton1", "N4"},     {"ToolButton2", "N6"},    {"ToolButton3", "N7"},
            {"ToolButton4", nullptr},  {"ToolButton5", "N11"},   {"ToolButton6", nullptr},
            {"ToolButton8", nullptr},  {"ToolButton7", nullptr}, {"ToolButton9", "N14"},
            {"ToolButton10", nullptr}, {"ToolButton11", "N16"},  {"ToolButton12", nullptr},
            {"ToolButton13", "N10"},
        };
        const QList<QAction*> actions = form->ToolBar1->actions();
        // Must come before the loop, which uses the index of each action in expected: a surplus
        // action would read past the end of the array.
        QCOMPARE(actions.size(), static_cast<qsizetype>(std::size(expected)));
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const Place& place = expected[i];
            // The names ToolButton1 to ToolButton13 belong to the widgets on the bar, not to the
            // actions, so each widget is looked up from its action.
            QWidget* widget = form->ToolBar1->widgetForAction(actions[i]);
            QVERIFY(widget != nullptr);
            QCOMPARE(widget->objectName(), QString::fromLatin1(place.widget));
            if (place.action == nullptr) {
                QVERIFY(actions[i]->isSeparator());
                // A separator's widget is no QToolButton, so the checks below would fail on it.
                continue;
            }
            // One action per command: the button runs exactly what the menu item runs.
            auto* button = qobject_cast<QToolButton*>(widget);
            QVERIFY(button != nullptr);
            QCOMPARE(button->defaultAction()->objectName(), QString::fromLatin1(place.action));
            QCOMPARE(button->toolTip(), button->defaultAction()->toolTip());
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }
        // The loop compares names only. These two lines check that the form's own members lead to
        // the same action objects, and everyWayOfClosing clicks ToolButton13 through such a
        // member.
        QCOMPARE(form->ToolButton13->defaultAction(), form->N10);
        QCOMPARE(form->ToolButton1->defaultAction(), form->N4);
    }

    void statusBarStaysEmpty() {
        const auto form = MakeMainWindow(QStringLiteral("3"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A hint that reaches the window (as menu hovering sends it) is not shown.
        QStatusTipEvent tip(QStringLiteral("Выход из программы"));
        // sendEvent delivers the event before it returns, so the message can be checked at once.
        QCoreApplication::sendEvent(form->MainMenu1, &tip);
        QVERIFY(form->StatusBar1->currentMessage().isEmpty());
        form->N10->hover();
        QVERIFY(form->StatusBar1->currentMessage().isEmpty());
    }

    void startWithCount_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("towns");
        QTest::newRow("3 at once") << "3" << 3;
        QTest::newRow("typed 12") << "12" << 12;
        QTest::newRow("1000") << "1000" << 1000;
    }

    void startWithCount() {
        QFETCH(QString, typed);
        QFETCH(int, towns);
        const auto form = MakeMainWindow(typed);
        QCOMPARE(form->TownCount, towns);
        QVERIFY(!form->Cancelled);
        QVERIFY(!Modified);
        // The count dialog's global pointer must be null again once the main window has been
        // constructed.
        QVERIFY(salesman::ui::Form2 == nullptr);
        const salesman::DistanceTable& table = form->DataGrid->Table();
        // One extra column and row hold the names. With 12 towns the table is 13 by 13, "Город
        // №12" stands at (0, 12) and (12, 0), and the last town is at index 12.
        QCOMPARE(table.ColCount(), towns + 1);
        QCOMPARE(table.RowCount(), towns + 1);
        // The model counts the name row and column as ordinary cells, so its size equals the
        // table's.
        QCOMPARE(form->DataGrid->model()->rowCount(), towns + 1);
        QCOMPARE(form->DataGrid->model()->columnCount(), towns + 1);
        QCOMPARE(table.Cell(0, 0), std::string("Города"));
        QCOMPARE(table.Cell(0, towns), "Город №" + std::to_string(towns));
        QCOMPARE(table.Cell(towns, 0), "Город №" + std::to_string(towns));
        // A town's distance to itself starts as "0", while a distance between two different towns
        // starts empty, as the next line checks.
        QCOMPARE(table.Cell(towns, towns), std::string("0"));
        QVERIFY(table.Cell(1, towns).empty());
        QCOMPARE(form->DataGrid->currentIndex(), form->DataGrid->model()->index(0, 0));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // A cancelled start closes the window just after it is shown. The short wait lets such a
        // close happen, so that the visibility check cannot pass too early.
        QTest::qWait(20);
        QVERIFY(form->isVisible());
    }

    void startCancelled() {
        // Has to be set up before the constructor runs, because the dialog is opened and answered
        // during construction. A failed QVERIFY in here leaves only the lambda, not the test.
        OnNextModal([](QWidget* modal) {
            auto* dialog = qobject_cast<TForm2*>(modal);
            QVERIFY(dialog != nullptr);
            QTest::mouseClick(dialog->Button2, Qt::LeftButton);
        });
        const auto form = std::make_unique<TForm1>();
        QVERIFY(form->Cancelled);
        QCOMPARE(form->TownCount, 0);
        form->show();
        // The window closes the moment it has been shown.
        QTRY_VERIFY(!form->isVisible());
    }

    // Closing the dialog by its frame is not the same as pressing Button2: Cancelled stays false
    // and the main window stays open with no towns.
    void startClosedByFrame() {
        OnNextModal([](QWidget* modal) { modal->close(); });
        const auto form = std::make_unique<TForm1>();
        QVERIFY(!form->Cancelled);
        QCOMPARE(form->TownCount, 0);
        // With 0 towns the table still has 0 + 1 columns and rows, which leaves just the corner
        // cell with its heading.
        QCOMPARE(form->DataGrid->Table().ColCount(), 1);
        QCOMPARE(form->DataGrid->Table().RowCount(), 1);
        QCOMPARE(form->DataGrid->Table().Cell(0, 0), std::string("Города"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(20);
        QVERIFY(form->isVisible());
    }

    // The numbers select the branch in everyWayOfClosing, where 3 falls to the default, so a new
    // way needs a row here and a case there.
    void everyWayOfClosing_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("menu item") << 0;
        QTest::newRow("Ctrl+Q") << 1;
        QTest::newRow("toolbar button") << 2;
        QTest::newRow("window frame") << 3;
    }

    void everyWayOfClosing() {
        QFETCH(int, way);
        const auto form = MakeMainWindow(QStringLiteral("3"));
        form->show();
        // Active, not merely exposed: the Ctrl+Q key press goes to the focused widget, and the
        // shortcut works only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        switch (way) {
            case 0:
                form->N10->trigger();
                break;
            case 1:
                QTest::keyClick(Focused(), Qt::Key_Q, Qt::ControlModifier);
                break;
            case 2:
                QTest::mouseClick(form->ToolButton13, Qt::LeftButton);
                break;
            default:
                form->close();
        }
        // Checked without waiting, so each way must have hidden the window by the time its call
        // returns. The table is not edited beforehand, so closing with changed data is not covered
        // here.
        QVERIFY(!form->isVisible());
    }
};

// Supplies main() with the QApplication that the widgets need, then runs the private slots, with
// init() before each test and each data row.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
