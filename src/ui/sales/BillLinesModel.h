#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace zarel {

class BillBuffer;

// The sale screen's grid dbgDetail over the line buffer dtsDetail: one row
// per bill line, the columns in the screen's fixed order with their captions
// (a column without a caption shows its field name). The grid is read-only
// until a command opens it and names the columns that may be edited; an
// edited cell goes to the line editor (the sale entry), which checks it, puts
// it into the buffer through the line amount rule and totals the bill. The
// model watches the buffer (it takes the buffer's observer) and must not
// outlive it.
class BillLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BillLinesModel(BillBuffer& lines, QObject* parent = nullptr);
    ~BillLinesModel() override;

    // Takes the buffer's observer (again, after the buffer was opened anew
    // and so lost it) and shows the rows it holds now.
    void watch();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Hands a typed value to the line editor: a number field's text read as
    // a number (nullopt when it is none), the memo as typed. False when the
    // editor refused it; an error goes to the program's error display.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // The line editor: line, field name, the number typed (number fields) or
    // the text (Memo); true when the line took the value. Without one no
    // cell can be written.
    using LineEditor = std::function<bool(int row, const QString& field, std::optional<double> number,
                                          const QString& text)>;
    void setLineEditor(LineEditor editor) { editor_ = std::move(editor); }

    // The line field shown in `column`, and the column of a field (-1 when the
    // grid does not show it). Names compare without regard to case.
    static QString fieldAt(int column);
    static int columnOf(const QString& field);
    // Whether the grid keeps `column` out of sight (Good Code, 参考价, Model).
    static bool isHiddenColumn(int column);

    // The grid as a whole: read-only (the default) or open for editing.
    void setGridReadOnly(bool readOnly);
    bool gridReadOnly() const { return readOnly_; }
    // Opens the grid with only `field` editable.
    void editOnly(const QString& field);
    // Makes one column editable or read-only, the others staying as they are.
    void setColumnEditable(const QString& field, bool editable);
    // True when a cell of `field` can be edited now.
    bool isEditable(const QString& field) const;

signals:
    // The buffer's current line moved (or lines came or went): -1 for none.
    void currentRowChanged(int row);

private:
    BillBuffer& lines_;
    int rows_ = 0;
    LineEditor editor_;
    bool readOnly_ = true;
    QSet<int> editable_; // model columns
};

} // namespace zarel
