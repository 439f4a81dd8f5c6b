// A 1000-town table: the view asks only for the cells it shows, and the costs of opening,
// scrolling and editing it are measured (QBENCHMARK_ONCE: one run each, nothing asserted).
#include <QIdentityProxyModel>
#include <QSet>
#include <QTest>

#include "DistanceGrid.h"
#include "ModalDriver.h"
#include "Unit1.h"

namespace {

// Records which cells a view reads.
class CountingProxy : public QIdentityProxyModel {
public:
    QSet<QPair<int, int>> asked;

    QVariant data(const QModelIndex& index, int role) const override {
        const_cast<CountingProxy*>(this)->asked.insert({index.row(), index.column()});
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

class LargeTableTest : public QObject {
    Q_OBJECT

private slots:
    void init() { salesman::ui::ResetProgramState(); }

    void gridAsksOnlyForVisibleCells() {
        const auto form = MakeMainWindow(QStringLiteral("1000"));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        salesman::ui::DistanceGrid* grid = form->DataGrid;
        // The grid shows its table through a proxy that notes each cell read.
        CountingProxy proxy;
        proxy.setSourceModel(&grid->Model());
        grid->setModel(&proxy);
        grid->viewport()->grab();
        const qsizetype firstPage = proxy.asked.size();
        QVERIFY(firstPage > 0);
        QVERIFY2(firstPage < 400, qPrintable(QString::number(firstPage)));
        QVERIFY(proxy.asked.contains({0, 0}));

        // A jump to the far corner reads only the cells around it.
        proxy.asked.clear();
        grid->scrollTo(proxy.index(1000, 1000));
        grid->viewport()->grab();
        QVERIFY(proxy.asked.contains({1000, 1000}));
        QVERIFY(!proxy.asked.contains({0, 0}));
        QVERIFY2(proxy.asked.size() < 400, qPrintable(QString::number(proxy.asked.size())));
        grid->setModel(&grid->Model());
    }

    void openThousandTowns() {
        std::unique_ptr<TForm1> form;
        QBENCHMARK_ONCE {
            form = MakeMainWindow(QStringLiteral("1000"));
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->grab();
        }
        QCOMPARE(form->DataGrid->Table().ColCount(), 1001);
    }

    void scrollThousandTowns() {
        const auto form = MakeMainWindow(QStringLiteral("1000"));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        salesman::ui::DistanceGrid* grid = form->DataGrid;
        QBENCHMARK_ONCE {
            // Page down the first column to the end, repainting each page.
            for (int i = 0; i < 50; ++i) {
                QTest::keyClick(Focused(), Qt::Key_PageDown);
                grid->viewport()->grab();
            }
            QTest::keyClick(Focused(), Qt::Key_End);
            grid->viewport()->grab();
        }
        QCOMPARE(salesman::ui::SelCol, 1000);
    }

    void editFarCell() {
        const auto form = MakeMainWindow(QStringLiteral("1000"));
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        salesman::ui::DistanceGrid* grid = form->DataGrid;
        grid->SelectCell(999, 1000);
        QBENCHMARK_ONCE {
            for (const char digit : std::string("1234567")) QTest::keyClick(Focused(), digit);
            QTest::keyClick(Focused(), Qt::Key_Up);
            grid->viewport()->grab();
        }
        QCOMPARE(grid->Table().Cell(999, 1000), std::string("1234567"));
        QCOMPARE(grid->Table().Cell(1000, 999), std::string("1234567"));
    }
};

QTEST_MAIN(LargeTableTest)
#include "LargeTableTest.moc"
