#include "DistanceGrid.h"

#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "EditingRules.h"

namespace salesman::ui {

namespace {

constexpr char32_t kEnter = 13;
constexpr char32_t kEscape = 27;
constexpr char32_t kDeleteChar = 127;

// A cell without the grid lines that follow it on the right and below.
QRect InnerCellRect(const QRect& cell) {
    return cell.adjusted(0, 0, -DistanceGrid::kGridLineWidth, -DistanceGrid::kGridLineWidth);
}

// The widest name a fresh table can hold: digits are equally wide in the usual faces.
const char* const kWidestDefaultName = "Город №1000";

// The widest text that fits a cell with the style's margins either side of it.
int CellTextWidth(const QWidget& grid) {
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    return DistanceGrid::kCellWidth - 2 * margin;
}

// The given font if the widest default name fits in it; else a narrower face of it, and
// only when even the narrowest is too wide a slightly smaller size, never below 7 points.
QFont FittingCellFont(QFont font, int width) {
    const QString widest = QString::fromUtf8(kWidestDefaultName);
    const auto fits = [&](const QFont& f) {
        return QFontMetrics(f).horizontalAdvance(widest) <= width;
    };
    if (fits(font)) {
        return font;
    }
    for (const int stretch : {QFont::SemiCondensed, QFont::Condensed}) {
        font.setStretch(stretch);
        if (fits(font)) {
            return font;
        }
    }
    while (!fits(font) && font.pointSizeF() > 7.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    return font;
}

}  // namespace

char32_t TypedCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    // Delete edits and Tab moves the focus, but neither types a character: the key filter
    // never sees them.
    const int key = event.key();
    if (text.isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        return 0;
    }
    const auto modifiers =
        event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Some platforms report Ctrl+V as "v": the filter must see the control character (22).
    if (modifiers == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<char32_t>(key - Qt::Key_A + 1);
    }
    const QList<uint> characters = text.toUcs4();
    return characters.isEmpty() ? 0 : static_cast<char32_t>(characters.front());
}

CellEditorDelegate::CellEditorDelegate(DistanceGrid& grid)
    : QStyledItemDelegate(&grid), grid_(grid) {}

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                          const QModelIndex& /*index*/) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // Every change the user makes reaches the cell at once, so a mirror cell follows the typing.
    connect(editor, &QLineEdit::textEdited, this,
            [this, editor] { emit const_cast<CellEditorDelegate*>(this)->commitData(editor); });
    lastEditor_ = editor;
    return editor;
}

void CellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* lineEdit = qobject_cast<QLineEdit*>(editor);
    if (lineEdit == nullptr) {
        return;
    }
    const QString text = index.data(Qt::EditRole).toString();
    // Committing a keystroke reports the cell as changed; rewriting the same text would move
    // the caret to the end.
    if (lineEdit->text() != text) {
        lineEdit->setText(text);
    }
}

void CellEditorDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
    if (auto* lineEdit = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, lineEdit->text(), Qt::EditRole);
    }
}

void CellEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                              const QModelIndex& /*index*/) const {
    editor->setGeometry(InnerCellRect(option.rect));
}

void CellEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    cell.rect = InnerCellRect(option.rect);
    cell.font = grid_.CellFont();
    cell.fontMetrics = QFontMetrics(cell.font);
    cell.textElideMode = Qt::ElideRight;
    QStyledItemDelegate::paint(painter, cell, index);
    const QColor lineColor = option.palette.color(QPalette::Mid);
    const int w = DistanceGrid::kGridLineWidth;
    const QRect& r = option.rect;
    painter->fillRect(QRect(r.right() - w + 1, r.top(), w, r.height()), lineColor);
    painter->fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), lineColor);
}

QLineEdit* CellEditorDelegate::LastEditor() const {
    return lastEditor_.data();
}

bool CellEditorDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor == nullptr) {
        return QStyledItemDelegate::eventFilter(object, event);
    }

    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Tab does not walk through the cells; the editor stays where it is.
        if (keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab) {
            return true;
        }
        char32_t key = TypedCharacter(*keyEvent);
        if (key == 0) {
            return false;  // arrows, Home, Delete...: the editor or the grid acts
        }
        if (!grid_.PassKey(key)) {
            return true;
        }
        if (key == kEnter) {
            grid_.HideEditor();
            return true;
        }
        // Escape neither reverts nor closes: every keystroke is already in the cell.
        return key == kEscape;
    }
    if (event->type() == QEvent::InputMethod) {
        // Composed text counts as typed: each character meets the key filter.
        auto* inputEvent = static_cast<QInputMethodEvent*>(event);
        const QString commit = inputEvent->commitString();
        if (!commit.isEmpty()) {
            QString kept;
            for (const char32_t c : commit.toUcs4()) {
                char32_t key = c;
                if (grid_.PassKey(key) && key != 0) {
                    kept.append(QString::fromUcs4(&key, 1));
                }
            }
            if (kept != commit) {
                inputEvent->setCommitString(kept, inputEvent->replacementStart(),
                                            inputEvent->replacementLength());
            }
        }
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

DistanceGrid::DistanceGrid(QWidget* parent)
    : QTableView(parent),
      model_(std::make_unique<DistanceTableModel>(table_)),
      delegate_(new CellEditorDelegate(*this)) {
    setModel(model_.get());
    setItemDelegate(delegate_);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->hide();
        header->setMinimumSectionSize(0);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    // Each cell is followed by its grid lines, as in the cell pitch of the grid.
    horizontalHeader()->setDefaultSectionSize(kCellWidth + kGridLineWidth);
    verticalHeader()->setDefaultSectionSize(kCellHeight + kGridLineWidth);
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // The editor is opened here, by the rules of the grid, never by Qt's triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setTextElideMode(Qt::ElideRight);
    setWordWrap(false);
    // Input goes through key events, so that the key filter sees each character.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    connect(model_.get(), &DistanceTableModel::currentCellMustMove, this,
            &DistanceGrid::SelectCell);
    connect(model_.get(), &DistanceTableModel::cellEdited, this, &DistanceGrid::ReportEdit);
    setCurrentIndex(model_->index(0, 0));
}

DistanceGrid::~DistanceGrid() {
    OnSelectCell = nullptr;
    OnKeyPress = nullptr;
    OnSetEditText = nullptr;
    setModel(nullptr);
}

bool DistanceGrid::EditorOpen() const {
    return state() == QAbstractItemView::EditingState;
}

QLineEdit* DistanceGrid::Editor() const {
    return EditorOpen() ? delegate_->LastEditor() : nullptr;
}

void DistanceGrid::ShowEditor(bool caretAtEnd) {
    const QModelIndex current = currentIndex();
    if (!Editing() || !current.isValid() || EditorOpen()) {
        return;
    }
    edit(current);
    if (QLineEdit* editor = Editor(); editor != nullptr && caretAtEnd) {
        editor->end(false);
    }
}

void DistanceGrid::HideEditor() {
    QLineEdit* editor = Editor();
    if (editor == nullptr) {
        return;
    }
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

const QFont& DistanceGrid::CellFont() const {
    if (!cellFontKnown_ || cellFontFor_ != font()) {
        cellFontFor_ = font();
        cellFont_ = FittingCellFont(font(), CellTextWidth(*this));
        cellFontKnown_ = true;
    }
    return cellFont_;
}

void DistanceGrid::SelectCell(int col, int row) {
    const QModelIndex index = model_->index(row, col);
    if (!index.isValid()) {
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

bool DistanceGrid::PassKey(char32_t& key) {
    if (OnKeyPress) {
        OnKeyPress(key);
    }
    return key != 0;
}

void DistanceGrid::keyboardSearch(const QString& /*search*/) {}

void DistanceGrid::keyPressEvent(QKeyEvent* event) {
    char32_t key = TypedCharacter(*event);
    if (key != 0) {
        // A character the open editor left alone has met the filter already.
        if (EditorOpen() || !PassKey(key)) {
            event->accept();
            return;
        }
        if (key == kEnter) {
            ShowEditor();
            event->accept();
            return;
        }
        if (key == salesman::kBackspace || (key >= 32 && key != kDeleteChar)) {
            // The editor opens with all its text selected, so the character replaces it.
            ShowEditor();
            if (QLineEdit* editor = Editor()) {
                if (key == salesman::kBackspace) {
                    editor->backspace();
                } else {
                    editor->insert(QString::fromUcs4(&key, 1));
                }
            }
            event->accept();
            return;
        }
        // Other control characters (Ctrl+C in a name cell) keep the view's meaning.
    } else if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        ShowEditor(true);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DistanceGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool plainLeft =
        event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier);
    // A click into the grid ends editing; a click on another cell does so as it selects it.
    if (!plainLeft || !index.isValid() || index == currentIndex()) {
        HideEditor();
    }
    if (plainLeft && index.isValid()) {
        if (index != currentIndex()) {
            SelectCell(index.column(), index.row());
        } else if (Editing()) {
            ShowEditor();
        } else {
            // Selecting the locked current cell again lets a changed names option apply.
            RunSelectCell(index.column(), index.row());
        }
    }
    event->accept();
}

// The grid has no drag selection: the current cell moves only by clicks and keys.
void DistanceGrid::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void DistanceGrid::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// The second press of a double click selects nothing and opens nothing.
void DistanceGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void DistanceGrid::inputMethodEvent(QInputMethodEvent* event) {
    event->accept();
}

void DistanceGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The selection rule decides for the new cell before the editor of the old one commits.
    if (current.isValid()) {
        table_.SetCurrentCell(current.column(), current.row());
        RunSelectCell(current.column(), current.row());
    }
    QTableView::currentChanged(current, previous);
}

void DistanceGrid::RunSelectCell(int col, int row) {
    // No handler refuses a selection, so the answer is not used.
    bool canSelect = true;
    if (OnSelectCell) {
        OnSelectCell(col, row, canSelect);
    }
}

void DistanceGrid::ReportEdit(int col, int row, const QString& value) {
    if (OnSetEditText) {
        OnSetEditText(col, row, value);
    }
}

}  // namespace salesman::ui
