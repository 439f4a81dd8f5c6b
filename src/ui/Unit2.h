#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The town count dialog: asks how many towns the new table shall have and hands the answer to
// the main window (Form1->TownCount on OK, Form1->Cancelled on Cancel). A new one is made for
// every use, so the field always starts with "3".
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner);

    QLineEdit* Edit1;
    QPushButton* Button1;
    QLabel* Label1;
    QPushButton* Button2;

    // Lets through digits and backspace; any other typed character becomes 0 and is dropped.
    void Edit1KeyPress(char32_t& Key);

public slots:
    void Button1Click();
    void Button2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

namespace salesman::ui {
// The count dialog while it exists.
extern TForm2* Form2;
}  // namespace salesman::ui
