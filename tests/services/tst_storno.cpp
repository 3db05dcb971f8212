// Cancellation: the entry and the mark, who may cancel, the selection of the history
// grids, and the record edit guard.
#include "planfixture.h"

#include "fixtures.h"
#include "services/storno.h"

#include <QFile>
#include <QTest>

using namespace trovix;
using namespace trovix::services;
using trovix::test::PlanFixture;

namespace {

// Given to every cancellation and expected again in the program field of the entry it writes.
const QString kProgram = QStringLiteral("Leistungsnachweis");

// Station folder with an empty table of cancellation entries. A test writes its service records,
// opens them, moves to a record and then works with the Storno that storno() builds; marks() and
// entries() read back what reached the files.
struct StornoFixture : PlanFixture {
    StornoFixture()
    {
        QVERIFY(write(stationFolder(), demo::tables::pdStornoInfo(), {}));
    }

    // Service records: (author, STORNOID) each; INTNR 1, 2, ...
    void writeRecords(const QList<QPair<QString, QString>> &rows)
    {
        // INTNR is not set here; the tests count on the records being numbered from 1 in the order
        // of the rows.
        QList<demo::NamedRow> records;
        for (const auto &r : rows) {
            demo::NamedRow row{{QStringLiteral("BNR"), 1},
                               {QStringLiteral("DATUM"), today()},
                               {QStringLiteral("Lstnr"), 1010},
                               {QStringLiteral("LstName"), QStringLiteral("Ganzwaschung")}};
            // An empty author or mark leaves its field out of the row, so the record holds no
            // value there at all, not an empty text.
            if (!r.first.isEmpty())
                row.append({QStringLiteral("KUERZEL"), r.first});
            if (!r.second.isEmpty())
                row.append({QStringLiteral("STORNOID"), r.second});
            records << row;
        }
        QVERIFY(write(stationFolder(), demo::tables::pdPflNachweis(), records));
    }

    // Opening alone does not choose a record for the tests; they call first() or locate() before
    // they cancel the current one.
    bool openRecords()
    {
        data::PxTable::OpenOptions o;
        return records.open(stationFolder(), QStringLiteral("PD_PFLNachweis.DB"), o);
    }

    // The user is SCHW throughout, and kz18 and the reason vary by test. An empty optional as
    // reason stands for a reason dialog that was cancelled. The callback holds this to count its
    // calls, so the Storno must not outlive the fixture.
    Storno storno(bool kz18 = false, std::optional<QString> reason = QStringLiteral("Fehleingabe"))
    {
        Storno::Environment env;
        env.session = &session;
        env.messages = &messages;
        env.loginName = [] { return QStringLiteral("SCHW"); };
        env.kz18 = [kz18] { return kz18; };
        env.askReason = [this, reason]() {
            ++reasonAsked;
            return reason;
        };
        return Storno(env);
    }

    // STORNOID of every record in INTNR order.
    QStringList marks()
    {
        // Reads the table from the folder again and not through records, so a mark that was never
        // written to the file shows up as missing. The column is the position of STORNOID in the
        // comma-separated field list, whose parts carry name and type; a field without a value
        // becomes an empty text.
        QStringList out;
        for (const data::Record &r : test::readAll(stationFolder(), QStringLiteral("PD_PFLNachweis.DB"))) {
            const int i = demo::tables::pdPflNachweis().fields.split(u',').indexOf(QStringLiteral("STORNOID:A12"));
            out << (r.value(i).isValid() ? r.value(i).toString() : QString());
        }
        return out;
    }

    // The tests read the fields by position: 0 the key that the record gets as its mark, 1 the
    // day, 2 the program, 3 the user, 4 the reason.
    QList<data::Record> entries() { return test::readAll(stationFolder(), Storno::fileName()); }

    data::PxTable records;
    // Tells one question for a whole selection from one per record, and shows that a refusal comes
    // before any question for a reason.
    int reasonAsked = 0;
};

} // namespace

class TstStorno : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows vary the author and KZ18 against the fixed login SCHW. Only another user's record
    // needs KZ18.
    void whoMayCancel_data()
    {
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("kz18");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("another user's record without KZ18") << "MAIER" << false << false;
        QTest::newRow("another user's record with KZ18") << "MAIER" << true << true;
        QTest::newRow("own record") << "SCHW" << false << true;
        // Login names are one user whatever their case, as the service information has it.
        QTest::newRow("own record, other case") << "schw" << false << true;
        // The empty author leaves KUERZEL without a value; such a record belongs to nobody and may
        // be cancelled without KZ18.
        QTest::newRow("record without author") << "" << false << true;
    }
    void whoMayCancel()
    {
        QFETCH(QString, author);
        QFETCH(bool, kz18);
        QFETCH(bool, cancelled);
        StornoFixture f;
        f.writeRecords({{author, {}}});
        QVERIFY(f.openRecords());
        QVERIFY(f.records.first());
        // Yes is ready in the refused case too. The list of texts below then proves that the
        // question was not asked there, not merely that it was answered with no.
        f.prompter.answers = {shell::ResultYes};
        Storno s = f.storno(kz18);
        QCOMPARE(s.ApplyStornoInfo(f.records, kProgram, QStringLiteral("KUERZEL")), cancelled);
        if (cancelled) {
            QCOMPARE(f.prompter.texts(), QStringList{Storno::confirmOneText()});
            // The entry table starts empty, so the first entry has key 1 and the record carries it
            // as text.
            QCOMPARE(f.marks(), QStringList{"1"});
            const QList<data::Record> e = f.entries();
            QCOMPARE(e.size(), 1);
            QCOMPARE(e.first().value(1).toDate(), f.today());
            QCOMPARE(e.first().value(2).toString(), kProgram);
            QCOMPARE(e.first().value(3).toString(), QStringLiteral("SCHW"));
            QCOMPARE(e.first().value(4).toString(), QStringLiteral("Fehleingabe"));
        } else {
            QCOMPARE(f.prompter.texts(), QStringList{Storno::notAllowedText()});
            // The refusal closes by itself after 10 seconds; the message for an already cancelled
            // record takes 5.
            QCOMPARE(f.prompter.shown.first().closeMs, 10000);
            QCOMPARE(f.marks(), QStringList{QString()});
            QVERIFY(f.entries().isEmpty());
            QCOMPARE(f.reasonAsked, 0);
        }
    }

    // One question and one reason serve the whole selection, yet each record gets an entry of its
    // own.
    void threeSelectedShareOneReason()
    {
        StornoFixture f;
        f.writeRecords({{"SCHW", {}}, {"SCHW", {}}, {"SCHW", {}}, {"SCHW", {}}});
        QVERIFY(f.openRecords());
        // The current record is number 4, outside the selection, so the end of the test can tell
        // whether cancelSelection returned to it.
        QVERIFY(f.records.locate(QStringLiteral("INTNR"), 4));
        f.prompter.answers = {shell::ResultYes};
        Storno s = f.storno(false, QStringLiteral("doppelt erfasst"));
        QCOMPARE(s.cancelSelection(f.records, {1, 2, 3}, kProgram, QStringLiteral("KUERZEL")), 3);
        QCOMPARE(f.prompter.texts(), QStringList{Storno::confirmSelectionText()});
        QCOMPARE(f.reasonAsked, 1);
        const QList<data::Record> e = f.entries();
        QCOMPARE(e.size(), 3);
        QStringList keys;
        for (const data::Record &r : e) {
            QCOMPARE(r.value(4).toString(), QStringLiteral("doppelt erfasst"));
            keys << QString::number(r.value(0).toInt());
        }
        // The marks must equal the keys of the entries in the same order, and the fourth record
        // must have none: keys 1, 2, 3 call for the marks "1", "2", "3" and an empty one.
        QCOMPARE(f.marks(), keys + QStringList{QString()});
        // A set drops duplicates, so a key shared by two records would leave fewer than three.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 3);
        // Nothing is deleted, and the record that was current is current again.
        QCOMPARE(f.records.recordCount(), 4);
        QCOMPARE(f.records.value(u"INTNR").toInt(), 4);
    }

    void alreadyCancelledChangesNothing()
    {
        StornoFixture f;
        f.writeRecords({{"SCHW", "17"}});
        const QByteArray before = test::readBytes(f.stationFolder() + QStringLiteral("/PD_PFLNachweis.DB"));
        QVERIFY(f.openRecords());
        QVERIFY(f.records.first());
        // KZ18 is granted and the record is the user's own, so only the existing mark can be the
        // reason for the refusal. No answer is prepared, as no question is expected.
        Storno s = f.storno(true);
        QVERIFY(!s.ApplyStornoInfo(f.records, kProgram, QStringLiteral("KUERZEL")));
        QCOMPARE(f.prompter.texts(), QStringList{Storno::alreadyCancelledText()});
        QCOMPARE(f.prompter.shown.first().closeMs, 5000);
        QVERIFY(f.entries().isEmpty());
        // Closed before the bytes are compared, so that a change still held by the open table
        // would have reached the file.
        f.records.close();
        QCOMPARE(test::readBytes(f.stationFolder() + QStringLiteral("/PD_PFLNachweis.DB")), before);
    }

    // Records that cannot be cancelled are passed over without stopping the rest: of four, the
    // first and the last are cancelled and the result is 2. The marked one is reported after the
    // question, while another user's record brings no message of its own.
    void mixedSelection()
    {
        StornoFixture f;
        // Own, already cancelled, another user's, own.
        f.writeRecords({{"SCHW", {}}, {"SCHW", "9"}, {"MAIER", {}}, {"SCHW", {}}});
        QVERIFY(f.openRecords());
        QVERIFY(f.records.first());
        f.prompter.answers = {shell::ResultYes};
        Storno s = f.storno();
        QCOMPARE(s.cancelSelection(f.records, {1, 2, 3, 4}, kProgram, QStringLiteral("KUERZEL")), 2);
        QCOMPARE(f.prompter.texts(), QStringList({Storno::confirmSelectionText(), Storno::alreadyCancelledText()}));
        const QStringList m = f.marks();
        // The old mark must survive; a new number here would cut the record off from its first
        // entry.
        QCOMPARE(m.at(1), QStringLiteral("9"));
        QCOMPARE(m.at(2), QString());
        QVERIFY(!m.at(0).isEmpty() && !m.at(3).isEmpty() && m.at(0) != m.at(3));
        QCOMPARE(f.entries().size(), 2);
    }

    // Three ways to break off: a no, a question nobody answers, and a yes followed by a cancelled
    // reason dialog. None may leave a trace in either table.
    void nothingWithoutYesOrReason_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("withReason");
        QTest::newRow("no to the question") << int(shell::ResultNo) << true;
        QTest::newRow("unattended question") << int(shell::NoResult) << true;
        QTest::newRow("reason dialog cancelled") << int(shell::ResultYes) << false;
    }
    void nothingWithoutYesOrReason()
    {
        QFETCH(int, answer);
        QFETCH(bool, withReason);
        StornoFixture f;
        f.writeRecords({{"SCHW", {}}, {"SCHW", {}}});
        QVERIFY(f.openRecords());
        QVERIFY(f.records.first());
        // Two answers, because the question comes once from ApplyStornoInfo and once from
        // cancelSelection. For NoResult the list stays empty, as if nobody stood at the terminal.
        if (answer != shell::NoResult)
            f.prompter.answers = {answer, answer};
        Storno s = f.storno(false, withReason ? std::optional<QString>(QStringLiteral("x")) : std::nullopt);
        QVERIFY(!s.ApplyStornoInfo(f.records, kProgram, QStringLiteral("KUERZEL")));
        QCOMPARE(s.cancelSelection(f.records, {1, 2}, kProgram, QStringLiteral("KUERZEL")), 0);
        // Checked in both tables: a mark without an entry would point to nothing, and an entry
        // without a mark would belong to no record.
        QCOMPARE(f.marks(), QStringList({QString(), QString()}));
        QVERIFY(f.entries().isEmpty());
    }

    void missingEntryTableIsSaid()
    {
        StornoFixture f;
        f.writeRecords({{"SCHW", {}}});
        // The fixture has created the table, so it is removed again before anything is cancelled.
        QVERIFY(QFile::remove(f.stationFolder() + QStringLiteral("/PD_StornoInfo.DB")));
        QVERIFY(f.openRecords());
        QVERIFY(f.records.first());
        f.prompter.answers = {shell::ResultYes};
        Storno s = f.storno();
        QVERIFY(!s.ApplyStornoInfo(f.records, kProgram, QStringLiteral("KUERZEL")));
        // The missing table is reported only after the yes to the question, and the record stays
        // unmarked, since its mark would have no entry to lead to.
        QCOMPARE(f.prompter.texts(), QStringList({Storno::confirmOneText(), Storno::entryTableMissingText()}));
        QCOMPARE(f.marks(), QStringList{QString()});
    }

    void infoOfAMark()
    {
        StornoFixture f;
        f.writeRecords({{"SCHW", {}}});
        QVERIFY(f.openRecords());
        QVERIFY(f.records.first());
        f.prompter.answers = {shell::ResultYes};
        Storno s = f.storno(false, QStringLiteral("falscher Bewohner"));
        QVERIFY(s.ApplyStornoInfo(f.records, kProgram, QStringLiteral("KUERZEL")));
        // The mark is read from the open table without moving in it, so this also shows that
        // ApplyStornoInfo stays on the record and that the new mark is visible there at once.
        const std::optional<Storno::Info> info = s.GetStornoInfos(f.records.value(u"STORNOID").toString());
        QVERIFY(info);
        QCOMPARE(info->program, kProgram);
        QCOMPARE(info->kuerzel, QStringLiteral("SCHW"));
        QCOMPARE(info->grund, QStringLiteral("falscher Bewohner"));
        QCOMPARE(info->datum, f.today());
        // An empty mark and a number without an entry both give an empty result instead of an Info
        // with blank fields.
        QVERIFY(!s.GetStornoInfos(QString()));
        QVERIFY(!s.GetStornoInfos(QStringLiteral("999")));
    }

    // The two results can differ: another user's record, or one's own of yesterday under KZ5, is
    // locked while tag9 stays open. A mark locks both, even at level 4, and so does level 2 for a
    // new record.
    void guard_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("kz5");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("tag9");
        const QString today = QStringLiteral("10.03.2025");
        const QString yesterday = QStringLiteral("09.03.2025");
        QTest::newRow("own record of yesterday, no KZ5") << 3 << false << yesterday << "" << "SCHW" << true << true;
        QTest::newRow("own record of yesterday, KZ5") << 3 << true << yesterday << "" << "SCHW" << false << true;
        QTest::newRow("own record of today, KZ5") << 3 << true << today << "" << "SCHW" << true << true;
        QTest::newRow("new record at level 3") << 3 << false << "" << "" << "" << true << true;
        QTest::newRow("new record at level 2") << 2 << false << "" << "" << "" << false << false;
        // The mask holds only blanks and dots and counts as no day, so KZ5 does not lock the new
        // record as it would a past one.
        QTest::newRow("blank date mask, KZ5") << 3 << true << "  .  .    " << "" << "" << true << true;
        QTest::newRow("another user's record") << 4 << false << today << "" << "MAIER" << false << true;
        QTest::newRow("cancelled own record") << 4 << false << today << "3" << "SCHW" << false << false;
        // Case and the trailing blank do not matter when the author is compared: "Schw " is the
        // user SCHW.
        QTest::newRow("own record, other case") << 3 << false << today << "" << "Schw " << true << true;
    }
    void guard()
    {
        QFETCH(int, level);
        QFETCH(bool, kz5);
        QFETCH(QString, day);
        QFETCH(QString, mark);
        QFETCH(QString, author);
        QFETCH(bool, editable);
        QFETCH(bool, tag9);
        // The current day is passed in as 10 March 2025, matching the rows' today and yesterday,
        // so the outcome does not depend on the clock of the machine.
        const RecordEditState s =
            GuardRecordEditing(level, kz5, day, QDate(2025, 3, 10), mark, author, QStringLiteral("SCHW"));
        QCOMPARE(s.editable, editable);
        QCOMPARE(s.tag9Editable, tag9);
    }
};

// No window is needed here, because the prompter and the reason callback stand in for the dialogs;
// a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstStorno)
#include "tst_storno.moc"
