/*
 * Implements a multi-column list as a QTreeView over a table model that reads lazily. ListState
 * holds columns, rows and the selection under its mutex, numbered from 1, with 0 meaning no row.
 * The ListBox calls change the state and mark Content. On the UI thread, Apply then tells the
 * model either to reset, when reshaped is set, or to grow by the appended rows. ListModel::data
 * fetches each cell under the lock as the view paints it. The tree's current-row signal stores the
 * selection into the state. Apply pushes it back with restoring set, so that echo is ignored.
 */
#include "platform/toolkit/controls/ListBox.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>

#include "platform/toolkit/model/ControlState.h"
#include "platform/toolkit/model/LockedState.h"
#include "platform/toolkit/look/ToolkitFonts.h"
#include "platform/toolkit/look/ToolkitStyle.h"
#include "platform/toolkit/look/ToolkitText.h"
#include "platform/toolkit/look/ToolkitTheme.h"
#include "platform/toolkit/scene/WidgetView.h"

namespace {

// cells are GBK strings, cells[0] being column 1. A row may hold fewer cells than there are
// columns.
struct Row
{
    std::vector<std::string> cells;
    std::int64_t data = 0;
};

// A width of 0 or less hides the column.
struct Column
{
    std::string title;
    int width = 0;
};

class ListState;

// What the view shows: the rows are read from the list's state when the view asks for a cell,
// so a change costs the rows it touches rather than a copy of every row. The row count is the
// one the view was last told of; rows deleted since then read as empty until it is told.
class ListModel : public QAbstractTableModel
{
  public:
    ListModel(QObject* parent, std::weak_ptr<ListState> state) : QAbstractTableModel(parent), m_state(std::move(state))
    {
    }

    // Every row and title anew.
    void Reset(int rows, QStringList titles)
    {
        beginResetModel();
        m_count = rows;
        m_titles = std::move(titles);
        endResetModel();
    }

    // Rows appended since the view was last told. Cells of earlier rows that may have changed
    // are not announced: the view reads a cell each time it paints it, and its rows are all one
    // height, so a repaint of what it shows is all a change needs. (Announced, a change of one
    // cell in a list of 90,000 rows cost the view 40 ms, as it walks every row of the range.)
    void Grow(int rows)
    {
        // The model only grows here: deletions and inserts before the end set reshaped and go
        // through Reset. With m_count 10 and 13 rows, rows 10 to 12 (0-based) are announced.
        if (rows > m_count) {
            beginInsertRows({}, m_count, rows - 1);
            m_count = rows;
            endInsertRows();
        }
    }

    // The table is flat: only the invisible root has rows or columns.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_titles.size())
            return m_titles[section];
        return {};
    }

  private:
    std::weak_ptr<ListState> m_state;
    int m_count = 0;
    QStringList m_titles;
};

// Right-button releases on the rows: select the row under the pointer, then report.
class RightButtonWatch : public QObject
{
  public:
    RightButtonWatch(QTreeView* view, std::weak_ptr<ListState> state);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTreeView* m_view;
    std::weak_ptr<ListState> m_state;
};

class ListState : public ControlState
{
  public:
    std::vector<Column> columns;
    std::vector<Row> rows;
    // 1-based; 0 means no row is selected.
    int selected = 0;
    // Whether rows were inserted before the end, deleted, or columns added since the view was
    // last told: then it reads every row anew; appended rows and changed cells it takes as they
    // come.
    bool reshaped = true;
    // Owned by the tree, which is its QObject parent.
    ListModel* model = nullptr; // UI thread
    // True while Apply changes the tree's selection, so the selection signal does not store that
    // change back.
    bool restoring = false;     // UI thread

    ControlView* BuildView(ControlView& parentView) override
    {
        return new WidgetView(parentView, WidgetOf(std::static_pointer_cast<ListState>(shared_from_this())),
                              weak_from_this());
    }

    QWidget* BuildWidget(QWidget* parentWidget)
    {
        auto* tree = new QTreeView(parentWidget);
        model = new ListModel(tree, std::static_pointer_cast<ListState>(shared_from_this()));
        tree->setModel(model);
        tree->setRootIsDecorated(false);
        // Uniform heights let the view skip measuring each row, which a repaint of changed cells
        // relies on.
        tree->setUniformRowHeights(true);
        tree->setAlternatingRowColors(true);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setTextElideMode(Qt::ElideRight);
        tree->setFont(ToolkitFont({}, 12));
        // The last column stretches to fill the width, and the horizontal bar is turned off.
        tree->header()->setStretchLastSection(true);
        tree->header()->setSectionsMovable(false);
        tree->header()->setHighlightSections(false);
        tree->setStyleSheet(QStringLiteral("QTreeView{border:none;border-radius:8px;background:rgba(255,255,255,200);"
                                           "alternate-background-color:rgba(244,247,252,200);color:%1;}"
                                           "QTreeView::item{height:24px;}"
                                           "QTreeView::item:selected{background:%2;color:white;}"
                                           "QTreeView::item:hover:!selected{background:%3;}"
                                           "QHeaderView::section{background:rgba(255,255,255,230);color:%4;border:none;"
                                           "border-bottom:1px solid %5;padding:4px 6px;font-weight:bold;}")
                                .arg(Theme::Text().name(), Theme::Accent().name(), Theme::SurfaceHover().name(),
                                     Theme::TextMuted().name(), Theme::Border().name()) +
                            ScrollBarStyleSheet());
        tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto weak = std::weak_ptr<ListState>(std::static_pointer_cast<ListState>(shared_from_this()));
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentRowChanged, tree,
                         [weak](const QModelIndex& current, const QModelIndex&) {
                             auto s = weak.lock();
                             if (!s || s->restoring)
                                 return;
                             // The tree counts rows from 0 and the state from 1. An invalid
                             // current index, meaning nothing selected, stores 0.
                             StoreLocked(s, &ListState::selected, current.isValid() ? current.row() + 1 : 0);
                         });
        QObject::connect(tree, &QAbstractItemView::doubleClicked, tree, [weak](const QModelIndex&) {
            if (auto s = weak.lock())
                s->Fire(&ControlState::onDblClick);
        });
        // The watch is parented to the tree and is deleted with it.
        new RightButtonWatch(tree, weak);
        return tree;
    }

    void Apply(unsigned dirty) override
    {
        ControlState::Apply(dirty);
        auto* tree = static_cast<QTreeView*>(view ? view->Widget() : nullptr);
        // Only Content and Redraw affect the tree. Cell text itself is read by ListModel::data.
        if (!tree || !(dirty & (Dirty::Content | Dirty::Redraw)))
            return;
        QStringList titles;
        std::vector<int> widths;
        int selection = 0;
        int count = 0;
        bool reset = false;
        {
            std::lock_guard lock(mutex);
            count = int(rows.size());
            reset = reshaped;
            // reshaped is cleared while the lock is held, so changes made afterwards set it again
            // for the next Apply.
            reshaped = false;
            // Titles and widths are collected only on a reset, so column widths are applied only
            // then.
            if (reset) {
                for (const Column& column : columns) {
                    titles << GbkToQString(column.title);
                    widths.push_back(column.width);
                }
            }
            selection = selected;
        }
        // A reset would return the tree to the top, so the scroll position is kept and restored
        // afterwards.
        const int scroll = tree->verticalScrollBar()->value();
        restoring = true;
        if (reset)
            model->Reset(count, std::move(titles));
        else
            model->Grow(count);
        // Changed cells are never announced to the view, so repainting the viewport is what shows
        // them.
        tree->viewport()->update();
        for (std::size_t c = 0; c < widths.size(); ++c) {
            tree->setColumnHidden(int(c), widths[c] <= 0);
            if (widths[c] > 0)
                tree->setColumnWidth(int(c), widths[c]);
        }
        // A selection past the model's row count clears the tree's selection instead.
        if (selection > 0 && selection <= model->rowCount()) {
            const QModelIndex index = model->index(selection - 1, 0);
            // The index is set only when the current row or its selection differs, so an unchanged
            // selection causes no signals.
            if (tree->selectionModel()->currentIndex().row() != index.row() ||
                !tree->selectionModel()->isRowSelected(index.row()))
                tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                   QItemSelectionModel::Rows);
        } else if (tree->selectionModel()->hasSelection()) {
            tree->selectionModel()->clear();
        }
        if (reset)
            tree->verticalScrollBar()->setValue(scroll);
        restoring = false;
    }

    // Row numbers outside 1 to size give nullptr. With three rows, RowAt(3) is rows[2], and
    // RowAt(0) and RowAt(4) are null.
    Row* RowAt(int row) { return row >= 1 && row <= int(rows.size()) ? &rows[std::size_t(row - 1)] : nullptr; }
};

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const QString cell = LookLocked(m_state.lock(), [&](ListState& s) {
        // A row deleted since the model was last told is not found, so it reads as an empty cell.
        const Row* row = s.RowAt(index.row() + 1);
        return row && index.column() < int(row->cells.size())
                   ? ShownText(GbkToQString(row->cells[std::size_t(index.column())]))
                   : QString();
    });
    return role == Qt::ToolTipRole ? QVariant(PlainTooltip(cell)) : QVariant(cell);
}

RightButtonWatch::RightButtonWatch(QTreeView* view, std::weak_ptr<ListState> state)
    : QObject(view), m_view(view), m_state(std::move(state))
{
    // Mouse events over the rows arrive at the viewport, not at the tree itself.
    view->viewport()->installEventFilter(this);
}

bool RightButtonWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (auto s = m_state.lock()) {
                // A release over empty space gives an invalid index. The selection then stays as
                // it is, but the event still fires.
                const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
                if (index.isValid()) {
                    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                         QItemSelectionModel::Rows);
                }
                s->Fire(&ControlState::onRButtonUp);
            }
            // Right-button releases are consumed, even after the state has gone.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace

bool ListBox::Create(ToolkitParent parent, int x, int y, int width, int height)
{
    return CreateState(std::make_shared<ListState>(), parent, x, y, width, height);
}

int ListBox::InsertColumn(const std::string& title, int width)
{
    return ChangeLocked(StateAs<ListState>(), Dirty::Content, [&](ListState& s) {
        s.columns.push_back({title, width});
        s.reshaped = true;
        // The new count is also the new column's 1-based number.
        return int(s.columns.size());
    });
}

int ListBox::ColumnCount() const
{
    return LookLocked(StateAs<ListState>(), [](ListState& s) { return int(s.columns.size()); });
}

int ListBox::InsertRow(int at)
{
    return InsertRow(std::vector<std::string>{}, at);
}

int ListBox::InsertRow(const std::vector<std::string>& cells, int at)
{
    return ChangeLocked(StateAs<ListState>(), Dirty::Content, [&](ListState& s) {
        const int count = int(s.rows.size());
        // Out-of-range positions append. With 5 rows, `at` of 0 or 9 inserts row 6.
        const int position = at >= 1 && at <= count ? at : count + 1;
        s.rows.insert(s.rows.begin() + (position - 1), Row{cells, 0});
        // An append leaves reshaped as it was, so Apply only grows. An insert before the end
        // forces a reset.
        s.reshaped = s.reshaped || position <= count;
        // The selection moves with its row: with row 3 selected, inserting at 2 makes it 4.
        if (s.selected >= position)
            ++s.selected;
        return position;
    });
}

bool ListBox::DeleteRow(int row)
{
    return ChangeLocked(StateAs<ListState>(), Dirty::Content, [&](ListState& s) {
        if (!s.RowAt(row))
            return false;
        s.rows.erase(s.rows.begin() + (row - 1));
        s.reshaped = true;
        // Deleting the selected row clears the selection, and a selection after it moves up by
        // one.
        if (s.selected == row)
            s.selected = 0;
        else if (s.selected > row)
            --s.selected;
        return true;
    });
}

void ListBox::ClearRows()
{
    ChangeLocked(StateAs<ListState>(), Dirty::Content, [](ListState& s) {
        // Clearing an empty list needs no reset.
        s.reshaped = s.reshaped || !s.rows.empty();
        s.rows.clear();
        s.selected = 0;
        return true;
    });
}

int ListBox::RowCount() const
{
    return LookLocked(StateAs<ListState>(), [](ListState& s) { return int(s.rows.size()); });
}

bool ListBox::SetCellText(int row, int column, const std::string& text)
{
    return ChangeLocked(StateAs<ListState>(), Dirty::Content, [&](ListState& s) {
        Row* r = s.RowAt(row);
        if (!r || column < 1)
            return false;
        // Missing cells up to the column are added as empty strings. Setting column 4 on a
        // two-cell row adds two cells.
        if (int(r->cells.size()) < column)
            r->cells.resize(std::size_t(column));
        r->cells[std::size_t(column - 1)] = text;
        return true;
    });
}

std::string ListBox::GetCellText(int row, int column) const
{
    return LookLocked(StateAs<ListState>(), [&](ListState& s) {
        const Row* r = s.RowAt(row);
        return r && column >= 1 && column <= int(r->cells.size()) ? r->cells[std::size_t(column - 1)] : std::string();
    });
}

bool ListBox::SetRowData(int row, std::int64_t value)
{
    // Row data is never shown, so it is stored under the lock without marking anything dirty.
    return LookLocked(StateAs<ListState>(), [&](ListState& s) {
        Row* r = s.RowAt(row);
        if (r)
            r->data = value;
        return r != nullptr;
    });
}

std::int64_t ListBox::GetRowData(int row) const
{
    return LookLocked(StateAs<ListState>(), [&](ListState& s) {
        const Row* r = s.RowAt(row);
        return r ? r->data : std::int64_t(0);
    });
}

bool ListBox::GetRow(int row, std::vector<std::string>& cells, std::int64_t& data) const
{
    // Leaves cells and data untouched when the row does not exist.
    return LookLocked(StateAs<ListState>(), [&](ListState& s) {
        const Row* r = s.RowAt(row);
        if (r) {
            cells = r->cells;
            data = r->data;
        }
        return r != nullptr;
    });
}

int ListBox::SelectedRow() const
{
    return LookLocked(StateAs<ListState>(), [](ListState& s) { return s.selected; });
}

void ListBox::SelectedRow(int row)
{
    ChangeLocked(StateAs<ListState>(), Dirty::Content, [&](ListState& s) {
        // A row that does not exist clears the selection to 0.
        s.selected = s.RowAt(row) ? row : 0;
        return true;
    });
}
