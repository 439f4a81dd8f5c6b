#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>

#include "DistanceTable.h"
#include "DistanceTableModel.h"

class QLineEdit;

namespace salesman::ui {

class DistanceGrid;

// The cell editor of the grid: a frameless line edit that hands its text to the table after
// every change, and that lets the grid's key filter see each typed character first.
class CellEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CellEditorDelegate(DistanceGrid& grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The editor created last; it is the open one while the grid is editing.
    [[nodiscard]] QLineEdit* LastEditor() const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    DistanceGrid& grid_;
    mutable QPointer<QLineEdit> lastEditor_;
};

// The string grid of the main window over a DistanceTable that it owns. It has no header
// row or column, lines 2 pixels wide and 64 x 24 pixel cells, and fires the three events the
// editing rules hang on, with the timing those rules rely on:
//  - OnSelectCell whenever the current cell is about to change (keyboard, mouse, a shrink of
//    the table) and on a plain click on the current cell while it is not editable;
//  - OnKeyPress for every typed character before it changes any text; a character set to 0
//    does nothing at all;
//  - OnSetEditText after each change of the editor's text and once more whenever the editor
//    closes, with the cell already holding the text.
// The editor opens on the current cell only while editing is switched on (SetEditing).
class DistanceGrid : public QTableView {
    Q_OBJECT

public:
    static constexpr int kCellWidth = 64;
    static constexpr int kCellHeight = 24;
    static constexpr int kGridLineWidth = 2;

    explicit DistanceGrid(QWidget* parent = nullptr);
    ~DistanceGrid() override;

    DistanceGrid(const DistanceGrid&) = delete;
    DistanceGrid& operator=(const DistanceGrid&) = delete;

    [[nodiscard]] DistanceTable& Table() { return table_; }
    [[nodiscard]] const DistanceTable& Table() const { return table_; }
    [[nodiscard]] DistanceTableModel& Model() { return *model_; }

    std::function<void(int ACol, int ARow, bool& CanSelect)> OnSelectCell;
    std::function<void(char32_t& Key)> OnKeyPress;
    std::function<void(int ACol, int ARow, const QString& Value)> OnSetEditText;

    // The editing switch: whether the editor may open on the current cell.
    void SetEditing(bool editing) { model_->SetEditing(editing); }
    [[nodiscard]] bool Editing() const { return model_->Editing(); }

    [[nodiscard]] bool EditorOpen() const;
    // The open editor, or null.
    [[nodiscard]] QLineEdit* Editor() const;
    // Opens the editor on the current cell if editing is on: all text selected, or the caret
    // after the text.
    void ShowEditor(bool caretAtEnd = false);
    // Closes the editor, committing its text.
    void HideEditor();
    // Makes (col, row) the current cell, as a selection like a click.
    void SelectCell(int col, int row);

    // Runs OnKeyPress; false when the character was dropped.
    bool PassKey(char32_t& key);

    // Typing never searches for a cell.
    void keyboardSearch(const QString& search) override;

    // The font the cells are drawn in: the grid's own, narrowed where a wide face stands in
    // for the designed one, so that the longest default name ("Город №1000") fits its cell.
    // Texts that still do not fit end with "…" and show whole in their tooltips.
    [[nodiscard]] const QFont& CellFont() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void RunSelectCell(int col, int row);
    void ReportEdit(int col, int row, const QString& value);

    DistanceTable table_;
    std::unique_ptr<DistanceTableModel> model_;
    mutable QFont cellFont_;
    mutable QFont cellFontFor_;
    mutable bool cellFontKnown_ = false;
    CellEditorDelegate* delegate_;
};

// The character a key event types, as the key filter sees it: control characters for
// Ctrl+letter whatever the platform delivers, 0 when the key types nothing.
[[nodiscard]] char32_t TypedCharacter(const QKeyEvent& event);

}  // namespace salesman::ui
