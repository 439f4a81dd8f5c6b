#include "DistanceTableModel.h"

#include <QTextDocument>

#include "MessageExcerpt.h"

namespace salesman::ui {

DistanceTableModel::DistanceTableModel(DistanceTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    table_.SetObserver(this);
}

DistanceTableModel::~DistanceTableModel() {
    table_.SetObserver(nullptr);
}

int DistanceTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.RowCount();
}

int DistanceTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.ColCount();
}

QVariant DistanceTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const std::string& text = table_.Cell(index.column(), index.row());
    // A cell cut short on screen shows its text in its tooltip; an empty one shows none.
    // Tooltips take a text with a tag in it for HTML, so the cell's text is escaped (a cell
    // read from a file could name any file in an <img>), and a very long one is cut short.
    if (role == Qt::ToolTipRole) {
        if (text.empty()) {
            return {};
        }
        return Qt::convertFromPlainText(QString::fromStdString(salesman::MessageExcerpt(text)),
                                        Qt::WhiteSpaceNoWrap);
    }
    return QString::fromStdString(text);
}

Qt::ItemFlags DistanceTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editing_) {
        result |= Qt::ItemIsEditable;
    }
    return result;
}

bool DistanceTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    const QString text = value.toString();
    // The cell holds the editor's text before anyone hears of the edit.
    table_.SetCell(index.column(), index.row(), text.toStdString());
    emit cellEdited(index.column(), index.row(), text);
    return true;
}

void DistanceTableModel::CurrentCellMustMove(int col, int row) {
    emit currentCellMustMove(col, row);
}

void DistanceTableModel::SizeAboutToChange(int newColCount, int newRowCount) {
    const int cols = table_.ColCount();
    const int rows = table_.RowCount();
    const bool colsChange = newColCount != cols;
    const bool rowsChange = newRowCount != rows;
    if (colsChange && rowsChange) {
        pending_ = PendingChange::Reset;
        beginResetModel();
    } else if (newColCount > cols) {
        pending_ = PendingChange::InsertColumns;
        beginInsertColumns({}, cols, newColCount - 1);
    } else if (newColCount < cols) {
        pending_ = PendingChange::RemoveColumns;
        beginRemoveColumns({}, newColCount, cols - 1);
    } else if (newRowCount > rows) {
        pending_ = PendingChange::InsertRows;
        beginInsertRows({}, rows, newRowCount - 1);
    } else if (newRowCount < rows) {
        pending_ = PendingChange::RemoveRows;
        beginRemoveRows({}, newRowCount, rows - 1);
    } else {
        pending_ = PendingChange::None;
    }
}

void DistanceTableModel::SizeChanged() {
    switch (pending_) {
        case PendingChange::Reset:
            endResetModel();
            // A reset leaves the view without a current cell; give it the table's one back.
            emit currentCellMustMove(table_.CurrentCol(), table_.CurrentRow());
            break;
        case PendingChange::InsertColumns:
            endInsertColumns();
            break;
        case PendingChange::RemoveColumns:
            endRemoveColumns();
            break;
        case PendingChange::InsertRows:
            endInsertRows();
            break;
        case PendingChange::RemoveRows:
            endRemoveRows();
            break;
        case PendingChange::None:
            break;
    }
    pending_ = PendingChange::None;
}

void DistanceTableModel::CellChanged(int col, int row) {
    const QModelIndex cell = index(row, col);
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
}

void DistanceTableModel::AllCellsChanged() {
    if (table_.RowCount() == 0 || table_.ColCount() == 0) {
        return;
    }
    emit dataChanged(index(0, 0), index(table_.RowCount() - 1, table_.ColCount() - 1),
                     {Qt::DisplayRole, Qt::EditRole});
}

}  // namespace salesman::ui
