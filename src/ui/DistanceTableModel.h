#pragma once

#include <QAbstractTableModel>

#include "DistanceTable.h"

namespace salesman::ui {

// Shows a DistanceTable to a Qt view: model row r, column c is cell (c, r). The model keeps no
// copy of the texts; the view asks only for the cells it draws, so a 1000-town table costs
// nothing until it is scrolled to.
//
// Whether cells may be edited is one switch for the whole grid, set by the selection rule
// each time a cell is selected.
class DistanceTableModel : public QAbstractTableModel, public TableObserver {
    Q_OBJECT

public:
    explicit DistanceTableModel(DistanceTable& table, QObject* parent = nullptr);
    ~DistanceTableModel() override;

    DistanceTableModel(const DistanceTableModel&) = delete;
    DistanceTableModel& operator=(const DistanceTableModel&) = delete;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Stores the editor's text into its cell and reports the edit (cellEdited).
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void SetEditing(bool editing) { editing_ = editing; }
    [[nodiscard]] bool Editing() const { return editing_; }

    [[nodiscard]] DistanceTable& Table() { return table_; }

    // TableObserver
    void CurrentCellMustMove(int col, int row) override;
    void SizeAboutToChange(int newColCount, int newRowCount) override;
    void SizeChanged() override;
    void CellChanged(int col, int row) override;
    void AllCellsChanged() override;

signals:
    // The view must make (col, row) its current cell now.
    void currentCellMustMove(int col, int row);
    // The user's text has been stored into (col, row).
    void cellEdited(int col, int row, const QString& value);

private:
    enum class PendingChange { None, InsertColumns, RemoveColumns, InsertRows, RemoveRows, Reset };

    DistanceTable& table_;
    bool editing_ = false;
    PendingChange pending_ = PendingChange::None;
};

}  // namespace salesman::ui
