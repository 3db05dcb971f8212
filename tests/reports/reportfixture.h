#pragma once

// A station for the report tests: the protocol station of protocolfixture.h with the
// report, handover, text-block and cancellation tables, the number ranges of the client,
// the users and their rights, and the three dialogs of the report controls scripted.
#include "protocolfixture.h"

#include "common/rtfwriter.h"
#include "data/paradox/pxtable.h"
#include "protocols/signalcolours.h"
#include "reports/reportpage.h"
#include "reports/reportrecord.h"
#include "users/rights.h"

#include <QTest>

#include <optional>

namespace trovix::test {

// A body as the main program's editor stores it, with an umlaut and a bold word.
inline QString editorRtf(const QString &text, const QString &bold = {})
{
    auto escaped = [](const QString &t) {
        QString out;
        for (const QChar c : t)
            out += c.unicode() < 0x80 ? QString(c) : QStringLiteral("\\'%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0'));
        return out;
    };
    QString body = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                                  "\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 ")
                   + escaped(text);
    if (!bold.isEmpty())
        body += QStringLiteral("\\b ") + escaped(bold) + QStringLiteral("\\b0");
    return body + QStringLiteral("\\par\r\n}\r\n");
}

// What the three dialogs answer, and what they were shown.
struct ScriptedReportDialogs {
    // The colour dialog: the colour tapped (nothing: "Fertig" without a tap), or "Abbruch".
    std::optional<int> tap;
    bool colourCancelled = false;
    int colourShown = -1;
    QString previewShown;
    QString previewAfterTap;
    // The text block dialog: the category and block chosen, or "Abbruch".
    qsizetype category = 0;
    qsizetype block = 0;
    bool blockCancelled = false;
    int textBlockDialogs = 0;
    QStringList categoriesShown;
    QStringList blocksShown;
    // The report-choice dialog: the row chosen, or "Abbruch"; what it offered.
    qsizetype courseRow = 0;
    bool courseCancelled = false;
    int courseDialogs = 0;
    QStringList offered;          // MasterIDs of the list
    QString caption;
    QString prompt;
    // The course view: the MasterIDs listed (cancelled ones marked "*").
    int views = 0;
    QStringList viewed;

    reports::ReportDialogs make()
    {
        reports::ReportDialogs d;
        d.chooseColour = [this](int current) {
            protocols::ColourChoice dialog(current);
            colourShown = current;
            previewShown = dialog.previewCaption();
            if (tap) {
                dialog.tap(*tap);
                previewAfterTap = dialog.previewCaption();
            }
            return colourCancelled ? dialog.cancel() : dialog.finish();
        };
        d.chooseTextBlock = [this](reports::TextBlockChoice &dialog) -> std::optional<reports::ChosenTextBlock> {
            ++textBlockDialogs;
            categoriesShown.clear();
            for (const reports::TextBlockCategory &c : dialog.categories())
                categoriesShown << c.name;
            dialog.selectCategory(category);
            blocksShown.clear();
            for (const reports::TextBlock &b : dialog.blocks())
                blocksShown << b.name;
            if (blockCancelled)
                return std::nullopt;
            dialog.selectBlock(block);
            return dialog.finish();
        };
        d.chooseCourse = [this](reports::CourseChoice &dialog) {
            ++courseDialogs;
            caption = reports::CourseChoice::caption(dialog.kind());
            prompt = reports::CourseChoice::prompt(dialog.kind());
            offered = ids(dialog);
            if (courseCancelled)
                return reports::CourseChoice::cancel();
            dialog.select(courseRow);
            return dialog.finish();
        };
        d.showCourse = [this](reports::CourseChoice &dialog) {
            ++views;
            caption = reports::CourseChoice::caption(dialog.kind());
            prompt = reports::CourseChoice::prompt(dialog.kind());
            viewed = ids(dialog);
        };
        return d;
    }

    static QStringList ids(reports::CourseChoice &dialog)
    {
        QStringList out;
        data::MemTable &list = dialog.list();
        for (bool more = list.first(); more; more = list.next())
            out << list.value(u"MasterID").toString()
                       + (list.value(u"STORNOID").toString().isEmpty() ? QString() : QStringLiteral("*"));
        return out;
    }
};

class ReportFixture : public ProtocolFixture {
public:
    ReportFixture()
    {
        write(demo::tables::pdStornoInfo(), {});
        write(demo::tables::gpAutoWerte(),
              {{{QStringLiteral("Range"), 14}, {QStringLiteral("Value"), 23768}, {QStringLiteral("PrevValue"), 23767}}},
              clientFolder());
    }

    // A handover note of resident 7 (or `bnr`), `daysAgo` back, by `author`.
    static demo::NamedRow noteRow(int daysAgo, const QString &author, const QString &title, int bnr = 7,
                                  const QTime &time = QTime(8, 30))
    {
        return {{QStringLiteral("BNR"), bnr},
                {QStringLiteral("Datum"), kToday().addDays(-daysAgo)},
                {QStringLiteral("Uhrzeit"), time},
                {QStringLiteral("KUERZEL"), author},
                {QStringLiteral("SCHICHT"), QStringLiteral("Frühschicht")},
                {QStringLiteral("SCHICHTCOLOR"), QStringLiteral("clGreen")},
                {QStringLiteral("Kurzbeschreibung"), title},
                {QStringLiteral("Bericht"), editorRtf(QStringLiteral("Übergabe: ") + title + QStringLiteral(". "),
                                                      QStringLiteral("Bitte beachten"))}};
    }
    // A report of resident 7 (or `bnr`), `daysAgo` back, by `author`.
    static demo::NamedRow reportRow(int masterId, int daysAgo, const QString &author, const QString &title = {},
                                    int bnr = 7)
    {
        demo::NamedRow row = noteRow(daysAgo, author, title, bnr);
        row[6].second = title.isEmpty() ? QStringLiteral("Bericht %1").arg(masterId) : title;
        row[7].second = editorRtf(QStringLiteral("Bericht Nummer %1 für Frau Schäfer. ").arg(masterId),
                                  QStringLiteral("Wichtig"));
        row.append({QStringLiteral("B"), false});
        row.append({QStringLiteral("V"), false});
        row.append({QStringLiteral("E"), false});
        row.append({QStringLiteral("MasterID"), masterId});
        return row;
    }
    // A course mark on a row: 'B', 'V' or 'E' with its Bezug.
    static demo::NamedRow marked(demo::NamedRow row, char mark, int bezug, const QString &storno = {})
    {
        for (auto &[name, value] : row) {
            if (name == QLatin1String("B") || name == QLatin1String("V") || name == QLatin1String("E"))
                value = name == QString(QLatin1Char(mark));
        }
        row.append({QStringLiteral("Bezug"), QString::number(bezug)});
        if (!storno.isEmpty())
            row.append({QStringLiteral("STORNOID"), storno});
        return row;
    }
    static demo::NamedRow with(demo::NamedRow row, const QString &field, const data::Value &value)
    {
        for (auto &[name, v] : row)
            if (name.compare(field, Qt::CaseInsensitive) == 0) {
                v = value;
                return row;
            }
        row.append({field, value});
        return row;
    }

    bool writeReports(const QList<demo::NamedRow> &rows) { return write(demo::tables::pdBerichte(), rows); }
    bool writeNotes(const QList<demo::NamedRow> &rows) { return write(demo::tables::pdSchicht(), rows); }
    // The rows of a table; none when it is missing.
    QList<TableRow> rowsIfThere(const QString &fileName)
    {
        return data::PxTable::exists(stationFolder(), fileName) ? rows(fileName) : QList<TableRow>();
    }
    QList<TableRow> reportRows() { return rowsIfThere(reports::reportFileName()); }
    QList<TableRow> noteRows() { return rowsIfThere(reports::handoverFileName()); }

    // The counter of range 14 in GP_AutoWerte.
    int nextNumber()
    {
        data::PxTable t;
        if (!t.open(clientFolder(), QStringLiteral("GP_AutoWerte.DB")) || !t.locate(QStringLiteral("Range"), 14))
            return -1;
        return t.value(u"Value").toInt();
    }

    // The users of the demo installation with their rights (GP_USER, GP_USERID).
    void buildUsers()
    {
        demo::DemoTreeOptions options;
        options.today = kToday();
        options.replace = true;
        QString error;
        QVERIFY2(demo::buildProgramFolder(root, options, &error), qPrintable(error));
        rights = std::make_unique<users::Rights>(session, messages, false);
    }
    void setRight(int user, int right, const data::Value &value)
    {
        data::PxTable t;
        QVERIFY(t.open(root, QStringLiteral("GP_USERID.DB")));
        QVERIFY(t.locate({QStringLiteral("Mandant"), QStringLiteral("USERID")}, {1, user}));
        QVERIFY(t.edit());
        QVERIFY2(t.setValue(QString::number(right), value), qPrintable(t.lastError()));
        QVERIFY2(t.post(), qPrintable(t.lastError()));
    }
    int rightValue(int right) const { return rights ? rights->singleRight(login, QStringLiteral("1"), right) : 1; }

    ScriptedReportDialogs dialogs;
    std::unique_ptr<users::Rights> rights;
};

} // namespace trovix::test
