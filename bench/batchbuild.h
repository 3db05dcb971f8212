#pragma once

// What the benchmarks that build years of a table share: the records appended in large
// batches (as the demo tree and an import would), and the index on BNR that the main
// program keeps and the pages filter by.

#include "data/paradox/pxfile.h"
#include "data/paradox/pxtable.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <string>

namespace trovix::bench {

// Appends records 0 to count - 1, made by `recordAt(i)`, in batches of `batch`. Empty
// when all went in, else the table's error.
template <typename RecordAt>
std::string appendInBatches(data::PxTable &t, qint64 count, qint64 batch, RecordAt recordAt)
{
    for (qint64 from = 0; from < count; from += batch) {
        QList<data::Record> records;
        records.reserve(std::min(batch, count - from));
        for (qint64 i = from; i < std::min(count, from + batch); ++i)
            records.append(recordAt(i));
        if (!t.appendRecords(records))
            return t.lastError().toStdString();
    }
    return {};
}

// Makes the secondary index on BNR of the table at `path`; empty or the error.
inline std::string indexOnBnr(const QString &path)
{
    data::paradox::SecondaryIndexOptions idx;
    idx.fields = {QStringLiteral("BNR")};
    QString err;
    if (!data::paradox::PxFile::createIndex(path, idx, nullptr, &err))
        return err.toStdString();
    return {};
}

} // namespace trovix::bench
