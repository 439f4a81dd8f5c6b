#pragma once

// What the tests of the window's commands share: a temporary working directory, a recorder
// of the message boxes that also answers the questions, and the count dialog driven for real.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <string>

#include "DistanceGrid.h"
#include "FitMainWindow.h"
#include "MessageBoxes.h"
#include "ModalDriver.h"
#include "TaskFileDialog.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Windows1251.h"

// Makes a fresh empty folder the working directory for as long as it lives.
class WorkingDirectory {
public:
    WorkingDirectory() : previous_(QDir::currentPath()) {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
    }
    ~WorkingDirectory() { QDir::setCurrent(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

    [[nodiscard]] QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    QString previous_;
    QTemporaryDir dir_;
};

// Every box the commands show, in order; the confirmations take the queued answers.
class BoxRecorder {
public:
    struct Box {
        QString kind;
        QString text;
    };

    BoxRecorder() {
        salesman::ui::SetMessageInterceptor([this](const QString& kind, const QString& text) {
            boxes.push_back({kind, text});
            if (kind != QLatin1String("confirm") || answers.empty()) {
                return salesman::ui::Answer::Cancel;
            }
            const salesman::ui::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
        TaskFileDialog::ClearAnswers();
    }
    ~BoxRecorder() {
        salesman::ui::SetMessageInterceptor({});
        TaskFileDialog::ClearAnswers();
    }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    [[nodiscard]] QStringList Kinds() const {
        QStringList kinds;
        for (const Box& box : boxes) kinds << box.kind;
        return kinds;
    }

    std::deque<salesman::ui::Answer> answers;
    std::vector<Box> boxes;
};

// How the count dialog of New calculation is left.
enum class CountAnswer { Ok, Cancel, Frame };

// Runs New calculation, answering its count dialog as the user does.
inline void RunNewCalculation(TForm1& form, CountAnswer how, const QString& count = {}) {
    bool seen = false;
    OnNextModal([&seen, how, count](QWidget* modal) {
        auto* dialog = qobject_cast<TForm2*>(modal);
        if (dialog == nullptr) {
            modal->close();
            return;
        }
        seen = true;
        switch (how) {
            case CountAnswer::Ok:
                RetypeCount(*dialog, count);
                QTest::mouseClick(dialog->Button1, Qt::LeftButton);
                break;
            case CountAnswer::Cancel:
                QTest::mouseClick(dialog->Button2, Qt::LeftButton);
                break;
            case CountAnswer::Frame:
                dialog->close();
                break;
        }
    });
    form.N4->trigger();
    QVERIFY(seen);
}

inline QByteArray FileBytes(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A task file's lines as text (the file is Windows-1251 with CR LF ends).
inline QStringList FileLines(const QString& name) {
    const QByteArray bytes = FileBytes(name);
    const std::string utf8 = salesman::Windows1251ToUtf8(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    QStringList lines = QString::fromStdString(utf8).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

inline void WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline std::string Cell(const TForm1& form, int col, int row) {
    return form.DataGrid->Table().Cell(col, row);
}

// Where FitMainWindow puts a window that takes any size it is given.
class FreeFrame : public salesman::MainWindowFrame {
public:
    explicit FreeFrame(QSize screen) : screen_(screen) {}
    [[nodiscard]] int Width() const override { return rect.width(); }
    [[nodiscard]] int Height() const override { return rect.height(); }
    void SetWidth(int width) override { rect.setWidth(width); }
    void SetHeight(int height) override { rect.setHeight(height); }
    void SetLeft(int left) override { rect.moveLeft(left); }
    void SetTop(int top) override { rect.moveTop(top); }
    [[nodiscard]] int ScreenWidth() const override { return screen_.width(); }
    [[nodiscard]] int ScreenHeight() const override { return screen_.height(); }
    QRect rect;

private:
    QSize screen_;
};

// The outer frame Open gives the main window for a table of n towns on the primary screen.
inline QRect FittedFrame(int n) {
    FreeFrame frame(QGuiApplication::primaryScreen()->geometry().size());
    salesman::FitMainWindow(frame, n);
    return frame.rect;
}
