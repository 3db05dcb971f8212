#pragma once

// A station for the medication tests: the client's station record with its medication
// windows, the medication tables written from the rows a test gives, a session on them,
// the MS/MN lock of terminal 00000001, a scripted prompter, a fixed clock, the
// residents of the list and who is absent.
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "demotree.h"
#include "fixtures.h"
#include "medrows.h"
#include "medication/medenvironment.h"
#include "scriptedprompter.h"
#include "shell/messages.h"
#include "stationfolder.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace trovix::test {

// One doctor's order as a test writes it; the doses go to Morgens .. Nachts and
// Reserve1 .. Reserve4 in that order.
struct OrderSpec {
    int bnr = 1;
    QString medikament = QStringLiteral("Metoprolol 47,5 mg");
    QStringList doses = {QStringLiteral("1")};
    QString group = QStringLiteral("A");
    int vonOffset = -30;              // days from today; kNoDate: blank
    int bisOffset = kNoDate;          // kNoDate: open-ended
    QString medId = QStringLiteral("101");
    QString einheit = QStringLiteral("Tbl.");
    bool btm = false;
    QString intervall;
    QString tage;
    QList<int> weekdays;              // Qt numbering
    QString stoppedBy;
    QString storno;
    int intnr = 0;                    // 0: numbered in order from 1
    // What the order print shows besides.
    int datumOffset = kNoDate;        // DATUM, days from today; kNoDate: blank
    QStringList times;                // Res1Zeit .. Res4Zeit
    QString kuerzel;
    QString doctor;                   // VerordArztName
    QString indication;               // AbgesetztArztZulNr
    QString remark;                   // VOBemerkung
    data::Value bis;                  // BIS as it is, when bisOffset cannot say it

    static constexpr int kNoDate = 99999;
};

struct StockSpec {
    int bnr;
    int medId;
    data::Value bestand;
};

class MedFixture : public StationFolder {
public:
    explicit MedFixture(const QDateTime &now = QDateTime(QDate(2025, 3, 10), QTime(9, 15)))
        : StationFolder(QStringLiteral("SB")), clock(now),
          messages(&prompter, [this](const QString &line) { messageLog << line; })
    {
        Clock::install(&clock);
        writeStation({14});
        QVERIFY(write(demo::tables::pdMedStell(), {}));
        QVERIFY(write(demo::tables::pdMedikament(), {}));
        QVERIFY(write(demo::tables::pdStornoInfo(), {}));
        QVERIFY(write(demo::tables::pdMedBestand(), {}));
        QVERIFY(write(demo::tables::pdArztVer(), {}));
    }
    ~MedFixture() { Clock::install(nullptr); }

    QDate today() const { return clock.today(); }

    bool write(const demo::TableDef &def, const QList<demo::NamedRow> &rows, const QString &folder = {})
    {
        return writeTable(folder.isEmpty() ? stationFolder() : folder, def, rows);
    }

    // Station 1 with its shifts, medication windows morning 06:00-10:00, midday
    // 11:00-13:00, evening 17:00-19:00, night 20:00-22:00, and the switches `on`.
    void writeStation(const QList<int> &on)
    {
        auto t = [](int h, int m) { return data::Value(QTime(h, m)); };
        const demo::NamedRow windows = {
            {QStringLiteral("Morgens_Von"), t(6, 0)},  {QStringLiteral("Morgens_Bis"), t(10, 0)},
            {QStringLiteral("Mittags_Von"), t(11, 0)}, {QStringLiteral("Mittags_Bis"), t(13, 0)},
            {QStringLiteral("Abends_Von"), t(17, 0)},  {QStringLiteral("Abends_Bis"), t(19, 0)},
            {QStringLiteral("Nachts_Von"), t(20, 0)},  {QStringLiteral("Nachts_Bis"), t(22, 0)},
        };
        QVERIFY(writeStationRecord(on, windows));
        station.FindCurrentShift(clock.time());
    }

    static demo::NamedRow orderRow(const OrderSpec &o, int intnr, const QDate &today)
    {
        static const char *const doseFields[8] = {"Morgens",  "Mittags",  "Abends",   "Nachts",
                                                  "Reserve1", "Reserve2", "Reserve3", "Reserve4"};
        static const char *const flags[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
        demo::NamedRow row{{QStringLiteral("INTNR"), o.intnr ? o.intnr : intnr},
                           {QStringLiteral("BNR"), o.bnr},
                           {QStringLiteral("VerordGruppe"), o.group},
                           {QStringLiteral("MedID"), o.medId},
                           {QStringLiteral("Medikament"), o.medikament},
                           {QStringLiteral("BTM"), o.btm}};
        auto text = [&row](const char *field, const QString &value) {
            if (!value.isEmpty())
                row.append({QString::fromLatin1(field), value});
        };
        text("Einheit", o.einheit);
        text("INTERVALL", o.intervall);
        text("TAGE", o.tage);
        text("ABGESETZTARZTNAME", o.stoppedBy);
        text("STORNOID", o.storno);
        text("Kuerzel", o.kuerzel);
        text("VerordArztName", o.doctor);
        text("AbgesetztArztZulNr", o.indication);
        text("VOBemerkung", o.remark);
        for (int i = 0; i < o.times.size() && i < 4; ++i)
            row.append({QStringLiteral("Res%1Zeit").arg(i + 1), o.times[i]});
        if (o.datumOffset != OrderSpec::kNoDate)
            row.append({QStringLiteral("DATUM"), today.addDays(o.datumOffset)});
        if (o.bis.isValid())
            row.append({QStringLiteral("BIS"), o.bis});
        if (o.vonOffset != OrderSpec::kNoDate)
            row.append({QStringLiteral("VON"), QDateTime(today.addDays(o.vonOffset), QTime(0, 0))});
        if (o.bisOffset != OrderSpec::kNoDate)
            row.append({QStringLiteral("BIS"), QDateTime(today.addDays(o.bisOffset), QTime(0, 0))});
        for (int i = 0; i < o.doses.size() && i < 8; ++i)
            text(doseFields[i], o.doses[i]);
        for (int d = 1; d <= 7; ++d)
            row.append({QString::fromLatin1(flags[d - 1]), o.weekdays.contains(d)});
        return row;
    }

    void writeOrders(const QList<OrderSpec> &orders)
    {
        QList<demo::NamedRow> rows;
        for (const OrderSpec &o : orders)
            rows << orderRow(o, int(rows.size()) + 1, today());
        QVERIFY(write(demo::tables::pdArztVer(), rows));
    }

    void writeStock(const QList<StockSpec> &stock)
    {
        QList<demo::NamedRow> rows;
        for (const StockSpec &s : stock)
            rows << demo::NamedRow{{QStringLiteral("BNR"), s.bnr}, {QStringLiteral("MedID"), s.medId},
                                   {QStringLiteral("Bestand"), s.bestand}};
        QVERIFY(write(demo::tables::pdMedBestand(), rows));
    }

    void removeTable(const QString &fileName)
    {
        const QString base = QFileInfo(fileName).completeBaseName();
        for (const QString &entry : QDir(stationFolder()).entryList(QDir::Files)) {
            if (QFileInfo(entry).completeBaseName().compare(base, Qt::CaseInsensitive) == 0)
                QVERIFY(QFile::remove(QDir(stationFolder()).filePath(entry)));
        }
    }

    medication::MedEnvironment environment()
    {
        medication::MedEnvironment env;
        env.session = &session;
        env.station = &station;
        env.messages = &messages;
        env.locks = &locks;
        env.loginName = QStringLiteral("SB");
        env.useStrongMedCheck = strongCheck;
        env.useContinueQuestion = continueQuestion;
        env.residents = [this] { return residents; };
        env.isPresent = [this](int intnr, const QDate &day) { return !absent.contains({intnr, day}); };
        env.writeEvent = [this](const QString &text) { events << text; };
        env.askStornoReason = [] { return std::optional<QString>(QStringLiteral("Fehleingabe")); };
        env.recordWaitMs = 2000;
        return env;
    }

    // Every record of a station table in natural order, one field list per record.
    QList<QMap<QString, data::Value>> rows(const QString &fileName) { return namedRows(stationFolder(), fileName); }

    QList<QMap<QString, data::Value>> prepared() { return rows(QStringLiteral("PD_MedStell.DB")); }
    QList<QMap<QString, data::Value>> given() { return rows(QStringLiteral("PD_Medikament.DB")); }
    QList<QMap<QString, data::Value>> stock() { return rows(QStringLiteral("PD_MedBestand.DB")); }

    // The stock of resident and medication; NaN when there is no such record.
    double bestand(int bnr, int medId) { return stockIn(stationFolder(), bnr, medId); }

    // Appends to a station table as another terminal or the main program would.
    void append(const QString &fileName, const demo::NamedRow &row)
    {
        data::PxTable t;
        QVERIFY2(t.open(stationFolder(), fileName), qPrintable(t.lastError()));
        QVERIFY(t.append());
        for (const auto &f : row)
            QVERIFY2(t.setValue(f.first, f.second), qPrintable(f.first + QStringLiteral(": ") + t.lastError()));
        QVERIFY2(t.post(), qPrintable(t.lastError()));
    }

    // Sets a field of the records of a station table that have `key` in `keyField`.
    void update(const QString &fileName, const QString &keyField, const data::Value &key, const QString &field,
                const data::Value &value)
    {
        data::PxTable t;
        QVERIFY2(t.open(stationFolder(), fileName), qPrintable(t.lastError()));
        QVERIFY(t.locate(keyField, key));
        QVERIFY(t.edit());
        QVERIFY(t.setValue(field, value));
        QVERIFY2(t.post(), qPrintable(t.lastError()));
    }

    FixedClock clock;
    ScriptedPrompter prompter;
    QStringList messageLog;
    shell::Messages messages;
    QList<medication::StationResident> residents{{1, QStringLiteral("Müller, Erna")},
                                                 {2, QStringLiteral("Schäfer, Heinrich")},
                                                 {3, QStringLiteral("Becker, Gertrud")}};
    QSet<QPair<int, QDate>> absent;
    bool strongCheck = false;
    bool continueQuestion = false;
};

} // namespace trovix::test
