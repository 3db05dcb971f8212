// Key locks on a table and edits that wait for a row another open holds: two opens of
// a table in one process exclude each other as two processes do.
#include "fixtures.h"

#include "data/keylock.h"
#include "data/paradox/pxtable.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::data;

// The tests share one folder and one table, while each opens its own pair of PxTable objects, a
// and b, that play the two rivals. Locks end with those objects, but changes to rows stay in the
// file for the tests that follow.
class TstKeyLock : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    bool openBoth(PxTable &a, PxTable &b)
    {
        return a.open(m_dir.path(), QStringLiteral("T.DB")) && b.open(m_dir.path(), QStringLiteral("T.DB"));
    }

private Q_SLOTS:
    // Runs once before the first test, so the rows aren't restored in between: the text "neu"
    // posted by the last test would be seen by a test added after it.
    void initTestCase()
    {
        QVERIFY(test::makeTable(m_dir.path(), QStringLiteral("T.DB"), QStringLiteral("N:I,Text:A20"),
                                {{1, QStringLiteral("eins")}, {2, QStringLiteral("zwei")}}));
    }

    void excludesTheSameNameOnly()
    {
        PxTable a;
        PxTable b;
        QVERIFY(openBoth(a, b));
        KeyLock first(a, QStringLiteral("Tag 10.03.2025"), 0);
        QVERIFY(first.isHeld());
        // A wait of 0 means a single try. The refusal comes from the name alone, as another name
        // on the same open of the table is granted below.
        KeyLock same(b, QStringLiteral("Tag 10.03.2025"), 0);
        QVERIFY(!same.isHeld());
        QVERIFY(same.error().contains(QLatin1String("locked by another")));
        KeyLock other(b, QStringLiteral("Tag 11.03.2025"), 0);
        QVERIFY(other.isHeld());
        first.release();
        KeyLock now(b, QStringLiteral("Tag 10.03.2025"), 0);
        QVERIFY(now.isHeld());
    }

    void waitsItsTimeThenGivesUp()
    {
        PxTable a;
        PxTable b;
        QVERIFY(openBoth(a, b));
        KeyLock held(a, QStringLiteral("x"), 0);
        QElapsedTimer t;
        t.start();
        // The waiting happens inside the constructor, so the timer is started before it. After 40
        // ms it gives up, with a different error text from the one for a lock tried only once.
        KeyLock waiting(b, QStringLiteral("x"), 40);
        QVERIFY(!waiting.isHeld());
        QVERIFY(t.elapsed() >= 40);
        QVERIFY(waiting.error().contains(QLatin1String("more than")));
    }

    void goesWithItsTable()
    {
        PxTable a;
        PxTable b;
        QVERIFY(openBoth(a, b));
        {
            KeyLock held(a, QStringLiteral("y"), 0);
            QVERIFY(held.isHeld());
            // Closing the table frees the lock although the KeyLock object is still in scope. Its
            // destructor then runs with the table already closed and has to cope with that.
            a.close();
            KeyLock after(b, QStringLiteral("y"), 0);
            QVERIFY(after.isHeld());
        }
        // On a closed table the constructor must come back without a lock.
        KeyLock closed(a, QStringLiteral("z"), 0);
        QVERIFY(!closed.isHeld());
    }

    void rowsAndNamesDoNotMeet()
    {
        PxTable a;
        PxTable b;
        QVERIFY(openBoth(a, b));
        QVERIFY(a.first());
        // Table a holds its first row during the whole loop, so each key lock taken through b
        // shows that it doesn't collide with a row lock.
        QVERIFY(a.edit());
        for (const QString &name : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("row"), QString()}) {
            const qint64 id = KeyLock::idOf(name);
            // The bits from 48 upwards are fixed at 0xA8, which leaves the lower 48 for the name.
            // The ids therefore run from 0x00A8000000000000 to 0x00A8FFFFFFFFFFFF, even for an
            // empty name.
            QCOMPARE(id >> 48, qint64(0xA8));
            KeyLock lock(b, name, 0);
            QVERIFY(lock.isHeld());
        }
        a.cancel();
        // Two programs agree on a lock only through this number, so the same name must give the
        // same id each time.
        QCOMPARE(KeyLock::idOf(QStringLiteral("Medikamentennachweis 10.03.2025")),
                 KeyLock::idOf(QStringLiteral("Medikamentennachweis 10.03.2025")));
        QVERIFY(KeyLock::idOf(QStringLiteral("a")) != KeyLock::idOf(QStringLiteral("b")));
    }

    void editWaitsForTheRowThenReadsItAfresh()
    {
        PxTable a;
        PxTable b;
        QVERIFY(openBoth(a, b));
        QVERIFY(a.first());
        QVERIFY(b.first());
        QVERIFY(a.edit());
        // At once, or after its wait: refused while the other holds the row.
        QVERIFY(!b.edit());
        // Until here b has its default wait; from now on edit() keeps trying for 30 ms before it
        // refuses.
        b.setRecordLockWait(30);
        QElapsedTimer t;
        t.start();
        QVERIFY(!b.edit());
        QVERIFY(t.elapsed() >= 30);
        QVERIFY(a.setValue(u"Text", QStringLiteral("neu")));
        QVERIFY(a.post());
        // b has stood on this row since before the change, so "neu" can only appear if edit()
        // reads the row again once it has the lock.
        QVERIFY(b.edit());
        QCOMPARE(b.value(u"Text").toString(), QStringLiteral("neu"));
        b.cancel();
    }
};

QTEST_GUILESS_MAIN(TstKeyLock)
#include "tst_keylock.moc"
