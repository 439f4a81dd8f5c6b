// The help and About files: the working directory's first, else those installed with the
// program.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "CommandTestSupport.h"
#include "InstalledData.h"
#include "Unit3.h"

namespace {

// Runs the help command with the data folder given, and returns what its viewer showed
// (empty when no viewer came).
QString ShownText(QWidget& owner, const QString& dataFolder) {
    QString shown;
    QTimer look;
    look.setInterval(5);
    // The help command is expected to block while its viewer is modal, so the text is read from
    // this timer, which ticks every 5 ms inside the viewer's own event loop.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* viewer = qobject_cast<TForm3*>(QApplication::activeModalWidget());
        // Ticks that find no viewer, or one that is already closed, do nothing, so the text is
        // read only while the viewer is up.
        if (viewer == nullptr || !viewer->isVisible()) return;
        shown = viewer->RichEdit1->toPlainText();
        // Closing ends the modal loop and lets ShowTextViewer return, so the text has to be copied
        // first.
        viewer->close();
    });
    look.start();
    salesman::ui::ShowTextViewer(&owner, QStringLiteral("Как пользоваться ?"), Qt::AlignLeft,
                                 QStringLiteral("help"), dataFolder);
    return shown;
}

}  // namespace

// The two copies of the help file hold different words, so the text in the viewer tells which one
// was opened. The folder rule is tested apart, on path strings alone.
class HelpDataFolderTest : public QObject {
    Q_OBJECT

private slots:
    void init() { salesman::ui::ResetProgramState(); }

    void workingDirectoryFirst_data() {
        QTest::addColumn<QString>("inWorkingDirectory");  // "", "file" or "folder"
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("shown");  // empty: the message and no viewer
        QTest::newRow("both: the working directory's") << "file" << true << "local";
        QTest::newRow("only the working directory's") << "file" << false << "local";
        QTest::newRow("only the installed one") << "" << true << "installed";
        // A folder named "help" exists but cannot be read as text, so a lookup that checked
        // existence alone would stop here.
        QTest::newRow("a folder in its place: the installed one")
            << "folder" << true << "installed";
        QTest::newRow("neither") << "" << false << "";
        QTest::newRow("a folder and nothing installed") << "folder" << false << "";
    }

    void workingDirectoryFirst() {
        QFETCH(QString, inWorkingDirectory);
        QFETCH(bool, installed);
        QFETCH(QString, shown);
        WorkingDirectory dir;
        BoxRecorder boxes;
        if (inWorkingDirectory == QLatin1String("file")) {
            // The line end in the file is absent from the expected "local", so it must not reach
            // the viewer's text.
            WriteBytes(dir.Path(QStringLiteral("help")), "local\r\n");
        } else if (inWorkingDirectory == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(dir.Path(QStringLiteral("help"))));
        }
        // Made in every row: "not installed" means a data folder without the help file in it.
        QTemporaryDir dataFolder;
        QVERIFY(dataFolder.isValid());
        if (installed) WriteBytes(dataFolder.filePath(QStringLiteral("help")), "installed\r\n");

        QWidget owner;
        QCOMPARE(ShownText(owner, dataFolder.path()), shown);
        if (shown.isEmpty()) {
            QCOMPARE(boxes.Kinds(), QStringList{"plain"});
            QCOMPARE(boxes.boxes.front().text, salesman::ui::MissingHelpFileText());
        } else {
            QVERIFY(boxes.boxes.empty());
        }
        // The global pointer must be null again whether or not a viewer was opened.
        QCOMPARE(Form3, nullptr);
    }

    // The data folder lies where the installation puts it beside the program's folder, so a
    // whole installation can move.
    void dataFolderFollowsTheProgram_data() {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QString>("dataFolder");
        QTest::newRow("/usr") << "/usr/bin"
                              << "/usr/share/salesman";
        QTest::newRow("moved") << "/home/anna/apps/salesman/bin"
                               << "/home/anna/apps/salesman/share/salesman";
        // The slash must not count as one more level, which would give /opt/x/bin/share/salesman.
        QTest::newRow("trailing slash") << "/opt/x/bin/"
                                        << "/opt/x/share/salesman";
        // An empty program folder gives an empty result, not the relative path share/salesman.
        QTest::newRow("unknown") << ""
                                 << "";
    }

    void dataFolderFollowsTheProgram() {
        QFETCH(QString, programFolder);
        QFETCH(QString, dataFolder);
        QCOMPARE(salesman::ui::InstalledDataFolder(programFolder), dataFolder);
    }
};

QTEST_MAIN(HelpDataFolderTest)
#include "HelpDataFolderTest.moc"
