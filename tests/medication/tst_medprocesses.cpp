// Two terminals on one demo tree at the same moment, as real processes with real lock
// files: both build the preparation list, both save the same administration, both
// give the same stocked as-needed medication fifty times.
#include "demotree.h"
#include "fixtures.h"
#include "workerprocess.h"

#include "data/paradox/pxtable.h"
#include "data/worklocks.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace trovix;

namespace {

// The day goes into the tree through options.today and to the workers as ISO text, and the checks
// filter DATUM by it. All three must agree, or the counts below would find no records.
const QDate kDay(2025, 3, 10);

// MEDWORKER has to be a string literal set by the build, because QStringLiteral accepts nothing
// else.
class Worker : public test::WorkerProcess {
public:
    explicit Worker(const QStringList &arguments) : WorkerProcess(QStringLiteral(MEDWORKER), arguments) {}
};

// A failed build only warns, and the path is returned all the same; the failure then shows in the
// checks that follow. The caller keeps the QTemporaryDir and must declare it before its workers,
// so that they are destroyed before the folder is removed.
QString buildTree(QTemporaryDir &dir)
{
    demo::DemoTreeOptions options;
    options.today = kDay;
    QString error;
    if (!demo::buildDemoTree(dir.path(), options, &error))
        qWarning("%s", qPrintable(error));
    return dir.path();
}

// The order is positional: root, terminal id, login, day, and then the words of the mode, as in
// "give morgens" or "asneeded 50 <key>".
QStringList args(const QString &root, const QString &id, const QString &login, const QStringList &mode)
{
    return QStringList{root, id, login, kDay.toString(Qt::ISODate)} + mode;
}

QString station(const QString &root)
{
    return demo::stationFolder(root, 1, 1);
}

// Opens the table anew on each call, so it sees what the workers have written up to then. A failed
// QVERIFY2 leaves only the function or lambda it stands in: when the table does not open, visit is
// never called and the caller goes on with its start values, which its own comparisons then have
// to catch.
template <typename Visit>
void eachRecord(const QString &root, const QString &file, Visit visit)
{
    data::PxTable t;
    QVERIFY2(t.open(station(root), file), qPrintable(t.lastError()));
    for (bool ok = t.first(); ok; ok = t.next())
        visit(t);
}

// Field 0 is the keyword, so "saved 0 8" gives 0 for field 1 and 8 for field 2. A missing field,
// an empty line or a word gives 0, which is why callers ask for more than some minimum.
int numberAfter(const QString &line, int field)
{
    return line.split(u' ').value(field).toInt();
}

} // namespace

class TstMedProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bothBuildThePreparationListAtOnce()
    {
        QTemporaryDir dir;
        const QString root = buildTree(dir);
        Worker a(args(root, QStringLiteral("00000001"), QStringLiteral("SB"), {QStringLiteral("prepare")}));
        Worker b(args(root, QStringLiteral("00000002"), QStringLiteral("MK"), {QStringLiteral("prepare")}));
        // Both are signalled before either answer is awaited. Waiting for a in between would let
        // the two runs follow one another instead of competing.
        QVERIFY(a.signal());
        QVERIFY(b.signal());
        const QStringList outcome = {QStringLiteral("built"), QStringLiteral("refused")};
        const QString ra = a.waitFor(outcome);
        const QString rb = b.waitFor(outcome);
        QVERIFY2(!ra.isEmpty() && !rb.isEmpty(), qPrintable(a.lines.join(u'\n') + u'\n' + b.lines.join(u'\n')));
        // Unequal means exactly one of the two built; two builds fail here just as two refusals
        // do.
        QVERIFY2(ra.startsWith(QLatin1String("built")) != rb.startsWith(QLatin1String("built")),
                 qPrintable(ra + u'\n' + rb));
        const bool aWon = ra.startsWith(QLatin1String("built"));
        const QString won = aWon ? ra : rb;
        const QString winner = aWon ? QStringLiteral("SB") : QStringLiteral("MK");
        // The refusal must name the holder as the lock does: the login filled up with underscores
        // on the left to 40 characters, so 38 of them before "SB", then "_RangeA".
        QCOMPARE(aWon ? rb : ra,
                 QStringLiteral("refused ")
                     + data::WorkLocks::medicationHeldMessage(QString(40 - winner.size(), u'_') + winner
                                                                  + QStringLiteral("_RangeA"),
                                                              data::WorkLocks::MedicationPage::Preparation));
        const int appended = numberAfter(won, 2);
        QVERIFY2(appended > 10, qPrintable(won));
        // Once both have answered no lock file may be left, neither by the one who built nor by
        // the one refused; the third worker below depends on that.
        QVERIFY(!QFile::exists(station(root) + QStringLiteral("/KV_MedLock.LCK")));

        // Nothing prepared twice: each order of the day once.
        int today = 0;
        QSet<QString> seen;
        eachRecord(root, QStringLiteral("PD_MedStell.DB"), [&](data::PxTable &t) {
            // Only records of the day with an empty ErledVon are counted, to be comparable with
            // the number the winner reported.
            if (t.value(u"DATUM").toDate() != kDay || !t.value(u"ErledVon").toString().isEmpty())
                return;
            ++today;
            // All eight dose fields belong to the key. The same medication for the same resident
            // with other doses is a separate order and no duplicate.
            QStringList key{t.value(u"BNR").toString(), t.value(u"Medikament").toString()};
            for (const char16_t *f : {u"Morgens", u"Mittags", u"Abends", u"Nachts", u"Z1", u"Z2", u"Z3", u"Z4"})
                key << t.value(QStringView(f)).toString();
            QVERIFY2(!seen.contains(key.join(u'|')), qPrintable(key.join(u'|')));
            seen.insert(key.join(u'|'));
        });
        QCOMPARE(today, appended);

        // The one refused tries again: the list is there, nothing is added.
        Worker again(args(root, QStringLiteral("00000002"), QStringLiteral("MK"), {QStringLiteral("prepare")}));
        QVERIFY(again.signal());
        QCOMPARE(again.waitFor(outcome), QStringLiteral("built 0 0"));
    }

    // Runs in three steps: one worker signs the preparation, two workers list the same morning
    // doses, and then both save. Each signal() lets a worker take its next step, so the order of
    // signals and waits is what makes the saves meet.
    void bothSaveTheSameAdministrationAtOnce()
    {
        QTemporaryDir dir;
        const QString root = buildTree(dir);
        {
            // The block ends this worker before a is made below with the same id and login.
            Worker nurse(args(root, QStringLiteral("00000001"), QStringLiteral("SB"), {QStringLiteral("sign")}));
            QVERIFY(nurse.signal());
            const QString signedLine = nurse.waitFor({QStringLiteral("signed"), QStringLiteral("refused")});
            // A refusal or a missing answer yields 0 here and fails as well.
            QVERIFY2(numberAfter(signedLine, 1) > 5, qPrintable(nurse.finish().join(u'\n')));
        }
        Worker a(args(root, QStringLiteral("00000001"), QStringLiteral("SB"),
                      {QStringLiteral("give"), QStringLiteral("morgens")}));
        Worker b(args(root, QStringLiteral("00000002"), QStringLiteral("MK"),
                      {QStringLiteral("give"), QStringLiteral("morgens")}));
        QVERIFY(a.signal());
        QVERIFY(b.signal());
        const QString la = a.waitFor({QStringLiteral("listed"), QStringLiteral("not listed")});
        const QString lb = b.waitFor({QStringLiteral("listed"), QStringLiteral("not listed")});
        // The two answers must be identical, so both terminals start from the same doses; only
        // then can the results below be compared with one number.
        QVERIFY2(la.startsWith(QLatin1String("listed ")) && la == lb, qPrintable(la + u'\n' + lb));
        const int doses = numberAfter(la, 1);
        QVERIFY(doses > 3);
        QCOMPARE(numberAfter(la, 2), 1);          // Krüger, in hospital
        // Both lists are there before either saves; now both save at once.
        QVERIFY(a.signal());
        QVERIFY(b.signal());
        const QString sa = a.waitFor({QStringLiteral("saved")});
        const QString sb = b.waitFor({QStringLiteral("saved")});
        QVERIFY2(!sa.isEmpty() && !sb.isEmpty(), qPrintable(a.finish().join(u'\n') + u'\n' + b.finish().join(u'\n')));
        const QStringList results = {sa, sb};
        // The fields are the doses saved and the doses found already saved. With 8 doses one
        // worker must say "saved 8 0" and the other "saved 0 8"; a split such as "saved 5 3" and
        // "saved 3 5" is not accepted.
        const QString first = QStringLiteral("saved %1 0").arg(doses);
        const QString second = QStringLiteral("saved 0 %1").arg(doses);
        QVERIFY2((sa == first && sb == second) || (sa == second && sb == first), qPrintable(sa + u'\n' + sb));
        // The nurse whose save came second was told which ones, by resident and medication.
        const QStringList told = (sa == second ? a : b).finish();
        const QString message = told.filter(QStringLiteral("message ")).join(u'\n');
        QVERIFY2(message.contains(QStringLiteral("bereits als verabreicht erfasst"))
                     && message.contains(QStringLiteral("Müller, Erna: Metoprolol 47,5 mg retard (morgens: 1)")),
                 qPrintable(message));

        // Exactly one record per dose.
        int given = 0;
        QSet<QString> seen;
        eachRecord(root, QStringLiteral("PD_Medikament.DB"), [&](data::PxTable &t) {
            if (t.value(u"DATUM").toDate() != kDay)
                return;
            ++given;
            // SCHICHTCOLOR is part of the key, so the same medication and dose recorded under
            // another value of it is not taken for a second record.
            const QString key = QStringList{t.value(u"BNR").toString(), t.value(u"MEDIKAMENT").toString(),
                                            t.value(u"Dosis").toString(), t.value(u"SCHICHTCOLOR").toString()}
                                    .join(u'|');
            QVERIFY2(!seen.contains(key), qPrintable(key));
            seen.insert(key);
        });
        QCOMPARE(given, doses);
        // Krüger's preparation was cancelled once, not twice.
        int cancelled = 0;
        eachRecord(root, QStringLiteral("PD_StornoInfo.DB"), [&](data::PxTable &t) {
            cancelled += t.value(u"Grund").toString() == QLatin1String("Betreuter ist Abwesend") ? 1 : 0;
        });
        QCOMPARE(cancelled, 1);
    }

    void twoTimesFiftyAsNeeded()
    {
        QTemporaryDir dir;
        const QString root = buildTree(dir);
        // Stays -1 when the tree has no such order, which the check below reports before a worker
        // is started.
        int key = -1;
        eachRecord(root, QStringLiteral("PD_ARZTVER.DB"), [&](data::PxTable &t) {
            if (t.value(u"Medikament").toString() == QLatin1String("Macrogol Beutel"))
                key = t.value(u"INTNR").toInt();
        });
        QVERIFY(key > 0);
        // NaN stands for "no such stock row". It equals no number, so a missing row fails the
        // comparison, where a start value of 0 could pass for a real stock.
        double before = std::nan("");
        eachRecord(root, QStringLiteral("PD_MedBestand.DB"), [&](data::PxTable &t) {
            if (t.value(u"BNR").toInt() == 15 && t.value(u"MedID").toInt() == 121)
                before = t.value(u"Bestand").toDouble();
        });
        QCOMPARE(before, 12.0);
        const QStringList mode{QStringLiteral("asneeded"), QStringLiteral("50"), QString::number(key)};
        Worker a(args(root, QStringLiteral("00000001"), QStringLiteral("SB"), mode));
        Worker b(args(root, QStringLiteral("00000002"), QStringLiteral("MK"), mode));
        QVERIFY(a.signal());
        QVERIFY(b.signal());
        const QString ra = a.waitFor({QStringLiteral("given")});
        const QString rb = b.waitFor({QStringLiteral("given")});
        QCOMPARE(ra, QStringLiteral("given 50 50"));
        QCOMPARE(rb, QStringLiteral("given 50 50"));

        double after = std::nan("");
        eachRecord(root, QStringLiteral("PD_MedBestand.DB"), [&](data::PxTable &t) {
            if (t.value(u"BNR").toInt() == 15 && t.value(u"MedID").toInt() == 121)
                after = t.value(u"Bestand").toDouble();
        });
        int records = 0;
        int booked = 0;
        double dosesGiven = 0;
        eachRecord(root, QStringLiteral("PD_Medikament.DB"), [&](data::PxTable &t) {
            // Counts only the records of this order, so other administrations in the table do not
            // disturb the totals.
            if (t.value(u"INTVERORDNR").toInt() != key)
                return;
            ++records;
            booked += t.value(u"BestandGebucht").toBool() ? 1 : 0;
            dosesGiven += t.value(u"Dosis").toString().toDouble();
        });
        QCOMPARE(records, 100);
        QCOMPARE(booked, 100);
        // The stock must have fallen by exactly the sum of the recorded doses. If one terminal
        // wrote back a stock it had read before the other's booking, after would be too high.
        QCOMPARE(after, before - dosesGiven);
        // 12 minus 100 gives -88: the stock goes below zero and does not stop there. Together with
        // the line before, this also fixes the sum of the doses at 100.
        QCOMPARE(after, 12.0 - 100);
    }
};

// No GUI application is needed, since this process only starts workers and reads tables.
QTEST_GUILESS_MAIN(TstMedProcesses)
#include "tst_medprocesses.moc"
