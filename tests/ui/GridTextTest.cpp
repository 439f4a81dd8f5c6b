// How the cells' texts read on screen: the names of a large table tell their towns apart, a
// text too long for its cell ends with "…", and every cell shows its text as a
// tooltip, tags in it shown as text.
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <string>

#include "DistanceGrid.h"
#include "ModalDriver.h"
#include "Unit1.h"

namespace {

// The cell as drawn, without the grid lines around it.
QImage CellImage(salesman::ui::DistanceGrid& grid, int col, int row) {
    const QModelIndex index = grid.model()->index(row, col);
    grid.scrollTo(index);
    const QRect cell =
        grid.visualRect(index).adjusted(0, 0, -salesman::ui::DistanceGrid::kGridLineWidth,
                                        -salesman::ui::DistanceGrid::kGridLineWidth);
    return grid.viewport()->grab(cell).toImage();
}

}  // namespace

class GridTextTest : public QObject {
    Q_OBJECT

private slots:
    void init() { salesman::ui::ResetProgramState(); }

    // In the designed cell size, the default names of a 1000-town table differ on screen
    // wherever the names differ: none is cut down to a prefix it shares with others.
    void defaultNamesTellTownsApart() {
        const auto form = MakeMainWindow(QStringLiteral("1000"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        salesman::ui::DistanceGrid& grid = *form->DataGrid;
        // Away from the current cell, which is drawn differently.
        grid.SelectCell(1, 1);
        const int pairs[][2] = {{9, 10}, {10, 11}, {100, 101}, {100, 1000}, {999, 1000}};
        for (const auto& pair : pairs) {
            const QImage first = CellImage(grid, 0, pair[0]);
            const QImage second = CellImage(grid, 0, pair[1]);
            QVERIFY2(
                first != second,
                qPrintable(
                    QStringLiteral("Город №%1 looks like Город №%2").arg(pair[0]).arg(pair[1])));
            // Row 0 holds the same names, drawn alike.
            QCOMPARE(CellImage(grid, pair[1], 0), second);
        }
    }

    // A name too long for its cell is drawn as a prefix of it followed by a visible "…".
    void longTextEndsWithEllipsis() {
        const auto form = MakeMainWindow(QStringLiteral("5"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        salesman::ui::DistanceGrid& grid = *form->DataGrid;
        grid.SelectCell(1, 1);
        const QString name = QStringLiteral("Санкт-Петербург-Главный");
        grid.Table().SetCell(0, 2, name.toStdString());
        const QImage cut = CellImage(grid, 0, 2);
        bool found = false;
        for (qsizetype length = 1; length < name.size() && !found; ++length) {
            const QString prefix = name.left(length);
            grid.Table().SetCell(0, 3, (prefix + QStringLiteral("…")).toStdString());
            if (CellImage(grid, 0, 3) != cut) continue;
            // The sign must be in sight, not cut off itself.
            grid.Table().SetCell(0, 3, prefix.toStdString());
            found = CellImage(grid, 0, 3) != cut;
        }
        QVERIFY2(found, "the cut name shows no \"…\"");
    }

    // Hovering a cell shows its whole text; an empty cell shows no tooltip.
    void tooltipShowsWholeText() {
        const auto form = MakeMainWindow(QStringLiteral("1000"));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        salesman::ui::DistanceGrid& grid = *form->DataGrid;
        const std::string longName = "Санкт-Петербург-Главный";
        grid.Table().SetCell(0, 1, longName);
        grid.Table().SetCell(2, 1, "2147483647");
        // Tags from a file are text, never markup: an <img> must not make Qt load a file.
        grid.Table().SetCell(0, 2, "<img src=\"no-such-picture.png\">");
        grid.Table().SetCell(4, 1, "<b>x</b>");
        // A text past what a message quotes is cut short.
        grid.Table().SetCell(5, 1, std::string(300, '7'));
        struct Case {
            int col;
            int row;
            QString tip;  // as plain text
        };
        const Case cases[] = {
            {0, 1, QString::fromStdString(longName)},
            {0, 1000, QStringLiteral("Город №1000")},
            {2, 1, QStringLiteral("2147483647")},
            {3, 1, QString()},
            {0, 2, QStringLiteral("<img src=\"no-such-picture.png\">")},
            {4, 1, QStringLiteral("<b>x</b>")},
            {5, 1, QString(200, QLatin1Char('7')) + QStringLiteral("...")},
        };
        for (const Case& c : cases) {
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            const QModelIndex index = grid.model()->index(c.row, c.col);
            grid.scrollTo(index);
            const QPoint at = grid.visualRect(index).center();
            QHelpEvent help(QEvent::ToolTip, at, grid.viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(grid.viewport(), &help);
            if (c.tip.isEmpty()) {
                QVERIFY(!QToolTip::isVisible());
            } else {
                QTRY_VERIFY(QToolTip::isVisible());
                // What the tooltip shows: its text as rich text renders it.
                QTextDocument shown;
                shown.setHtml(QToolTip::text());
                QCOMPARE(shown.toPlainText(), c.tip);
            }
        }
        QToolTip::hideText();
    }
};

QTEST_MAIN(GridTextTest)
#include "GridTextTest.moc"
