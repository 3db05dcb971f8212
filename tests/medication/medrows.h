#pragma once

// The records of a medication table as the tests compare them: one map a record, the
// field names upper case.
#include "data/paradox/pxtable.h"

#include <QList>
#include <QMap>

#include <cmath>

namespace trovix::test {

inline QList<QMap<QString, data::Value>> namedRows(const QString &folder, const QString &fileName)
{
    QList<QMap<QString, data::Value>> out;
    data::PxTable t;
    if (!t.open(folder, fileName)) {
        qWarning("%s", qPrintable(t.lastError()));
        return out;
    }
    for (bool ok = t.first(); ok; ok = t.next()) {
        QMap<QString, data::Value> row;
        for (int i = 0; i < t.fields().size(); ++i)
            row.insert(t.fields().at(i).name.toUpper(), t.value(i));
        out << row;
    }
    return out;
}

// The stock of resident `bnr` and medication `medId` in a station folder; NaN when
// there is no such record.
inline double stockIn(const QString &folder, int bnr, int medId)
{
    for (const auto &r : namedRows(folder, QStringLiteral("PD_MedBestand.DB"))) {
        if (r.value(QStringLiteral("BNR")).toInt() == bnr && r.value(QStringLiteral("MEDID")).toInt() == medId)
            return r.value(QStringLiteral("BESTAND")).toDouble();
    }
    return std::nan("");
}

} // namespace trovix::test
