/*
 * Draws consecutive numbers from counter rows in one table, so that two terminals do not get the
 * same number. draw opens the table through the session's lookup, and inside that callback takes
 * the range lock, lets drawLocked read and advance the row, and gives the lock back. A result of
 * -1 means failure from drawLocked up to the caller, with the reason in the error text.
 */
#include "data/numberrange.h"

#include "data/paradox/pxtable.h"
#include "data/session.h"

#include <QDeadlineTimer>
#include <QThread>

namespace trovix::data {

namespace {

constexpr char kTable[] = "GP_AutoWerte.DB";

// The range itself is locked, not just its record: two terminals drawing from a range
// that has no record yet would otherwise both append one.
qint64 rangeLockId(int range) { return (qint64(0xA7) << 48) | quint32(range); }

// Tries every 2 ms until waitMs has passed. The deadline is looked at after an attempt, so a wait
// of 0 still gets one try, and the error reported is that of the last one.
bool lockRange(PxTable &table, int range, int waitMs, QString *error)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        QString lockError;
        if (table.file().lockRecord(rangeLockId(range), &lockError))
            return true;
        if (deadline.hasExpired()) {
            *error = lockError;
            return false;
        }
        QThread::msleep(2);
    }
}

// The caller must hold the range lock. The stored Value is the number to give out next: a row with
// 10005 returns 10005 and keeps 10006.
int drawLocked(PxTable &table, int range, QString *error)
{
    if (table.locate(QStringLiteral("Range"), range)) {
        if (!table.edit()) {
            *error = table.lastError();
            return -1;
        }
        // edit() has read the row again under the record lock: this is the value to hand out.
        const int result = table.value(QStringLiteral("Value")).toInt();
        const int previous = table.value(QStringLiteral("PrevValue")).toInt();
        if (!table.setValue(QStringLiteral("Value"), result + 1)
            || !table.setValue(QStringLiteral("PrevValue"), previous + 1) || !table.post()) {
            *error = table.lastError();
            table.cancel();
            return -1;
        }
        return result;
    }
    // locate also gives false when reading failed. Going on to append then could add a second row
    // for the range.
    if (!table.lastError().isEmpty()) {
        *error = table.lastError();
        return -1;
    }
    // The first draw hands out 10000 itself, so the new row already stores 10001 for the next one.
    if (!table.append() || !table.setValue(QStringLiteral("Range"), range)
        || !table.setValue(QStringLiteral("Value"), 10001) || !table.setValue(QStringLiteral("PrevValue"), 10000)
        || !table.post()) {
        *error = table.lastError();
        table.cancel();
        return -1;
    }
    return 10000;
}

} // namespace

int NumberRange::draw(DatabaseSession &session, int range, QString *error, int waitMs)
{
    QString ignored;
    QString &err = error ? *error : ignored;
    int result = -1;
    QString message;
    const bool opened = session.lookup(
        DatabaseSession::Folder::Client, QString::fromLatin1(kTable),
        [&](PxTable &table) {
            if (!lockRange(table, range, waitMs, &err))
                return;
            result = drawLocked(table, range, &err);
            // Reached after a failed draw too, since drawLocked reports failure by its return
            // value.
            table.file().unlockRecord(rangeLockId(range));
        },
        &message, QStringLiteral("GP_AutoWerte"));
    if (!opened)
        err = message;
    return opened ? result : -1;
}

QString NumberRange::failedText(const QString &rangeName)
{
    return QStringLiteral("Es war nicht möglich für den Bereich %s, eine automatisch generierte Nummer (AutoID) von der "
                          "Datenbank zu beziehen. Das Erfassen eines neuen Datensatzes ist nicht möglich. Falls dieser "
                          "Fehler erneut beim Anlegen eines neuen Datensatzes auftreten sollte, wenden Sie sich bitte an "
                          "Ihren Systemverantwortlichen oder an Hersteller.")
        .replace(QStringLiteral("%s"), rangeName);
}

} // namespace trovix::data
