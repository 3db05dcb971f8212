#pragma once

// The medication pages of a terminal started by the terminal fixture, as a test reads
// and touches them: the buttons of a grid by resident and medication, their markers,
// the drop-downs of step 1, the columns of a history grid, and the station's tables.
#include "data/paradox/pxtable.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "medrows.h"
#include "terminalfixture.h"

#include <QComboBox>
#include <QMap>
#include <QTableView>
#include <QTest>

#include <cmath>

namespace trovix::test {

class MedTerminal {
public:
    explicit MedTerminal(TerminalFixture &t) : m_t(t) {}

    // The buttons of a grid in creation order, "alle" first.
    QList<grids::ui::GridButton *> buttons(grids::Range range) const
    {
        QList<grids::ui::GridButton *> out;
        for (int n = 0;; ++n) {
            auto *b = m_t.named<grids::ui::GridButton>(grids::buttonName(range, n));
            if (!b)
                return out;
            out << b;
        }
    }
    // The button whose label names `kbz` and starts its second line with `medication`.
    grids::ui::GridButton *buttonOf(grids::Range range, const QString &kbz, const QString &medication) const
    {
        for (grids::ui::GridButton *b : buttons(range)) {
            const QStringList lines = b->caption().split(u'\n');
            if (lines.size() == 3 && lines[0] == kbz && lines[1].startsWith(medication))
                return b;
        }
        return nullptr;
    }
    // A marker bar ("MEDINA" red, "MEDINB" yellow or blue) shown on `b`.
    static bool hasMarker(const grids::ui::GridButton *b, const char *prefix)
    {
        for (QWidget *child : b->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->objectName().startsWith(QLatin1String(prefix)) && !child->isHidden())
                return true;
        }
        return false;
    }

    void choose(const QString &comboName, const QString &text) const
    {
        auto *combo = m_t.named<QComboBox>(comboName);
        QVERIFY2(combo, qPrintable(comboName));
        const int index = combo->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
    }

    // The texts of a history grid's column, row by row.
    QStringList column(const QString &gridName, const QString &title) const
    {
        auto *grid = m_t.named<QTableView>(gridName);
        QStringList out;
        if (!grid)
            return out;
        int c = -1;
        for (int i = 0; i < grid->model()->columnCount(); ++i) {
            if (grid->model()->headerData(i, Qt::Horizontal).toString() == title)
                c = i;
        }
        for (int r = 0; c >= 0 && r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, c).data().toString();
        return out;
    }

    // Every record of a table of station 1, field names upper case.
    QList<QMap<QString, data::Value>> rows(const QString &file) const { return namedRows(m_t.stationFolder(), file); }

    // The stock of resident and medication; NaN without a stock record.
    double stock(int bnr, int medId) const { return stockIn(m_t.stationFolder(), bnr, medId); }

private:
    TerminalFixture &m_t;
};

} // namespace trovix::test
