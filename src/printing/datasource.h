#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace trovix::printing {

// What a list feeds the layer: a number of rows, each a set of named values. Random
// access, because a group footer belongs to the row before the key changed and the
// layer has to look one row ahead to know that.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    // The value of `name` in row `row` (0-based); an invalid QVariant when the row has
    // no such value.
    virtual QVariant value(int row, const QString &name) const = 0;
};

// Rows held in memory, for lists that gather their values first.
class RowList final : public DataSource {
public:
    RowList() = default;
    explicit RowList(QList<QVariantHash> rows) : m_rows(std::move(rows)) {}
    void append(QVariantHash row) { m_rows.append(std::move(row)); }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString &name) const override;

private:
    QList<QVariantHash> m_rows;
};

// Rows answered by a callback, for lists that read a cursor or a work copy on demand.
class RowCallback final : public DataSource {
public:
    using Reader = std::function<QVariant(int row, const QString &name)>;
    RowCallback(int rowCount, Reader reader) : m_count(rowCount), m_reader(std::move(reader)) {}
    int rowCount() const override { return m_count; }
    QVariant value(int row, const QString &name) const override;

private:
    int m_count = 0;
    Reader m_reader;
};

// One row of a source as a band's callbacks see it. A default Row stands for no row
// (the page bands of a list without rows) and answers every name with nothing.
class Row {
public:
    Row() = default;
    Row(const DataSource *source, int index) : m_source(source), m_index(index) {}

    bool isValid() const { return m_source && m_index >= 0 && m_index < m_source->rowCount(); }
    int index() const { return m_index; }
    QVariant value(const QString &name) const;
    // The value as printed: dates "dd.MM.yyyy", times "hh:mm", date-times both, null
    // and missing values empty, everything else as QVariant converts it.
    QString text(const QString &name) const;

private:
    const DataSource *m_source = nullptr;
    int m_index = -1;
};

// How a value is printed when a list does not format it itself (see Row::text).
QString printedText(const QVariant &value);

} // namespace trovix::printing
