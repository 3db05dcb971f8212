/*
 * Turns short C++ row lists into the tables an attendance calendar reads, and imitates another
 * program that locks or touches one of those files. Each make function converts its rows into
 * records in the field order of the matching field string and hands both to makeTable(), so a
 * field string and the record built for it must change together. Optional texts and dates go
 * through text() and date(), which turn empty or invalid values into NULL. standardForms() and
 * germanHolidays() are ready input for makeForms() and makeHolidays(), and monthCodes() fills the
 * codes of a MonthRow.
 */
#pragma once

// Small client folders for the attendance calendar tests: the resident master with
// its periods, further periods, attendance records, forms and the holiday tables,
// each created as a real Paradox table.

#include "calendar/attendancetable.h"
#include "calendar/calendardates.h"
#include "data/filelock.h"
#include "clientfolder.h"
#include "fixtures.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace trovix::test::calendar {

// Another program holding a table's lock until release() or the end of the object.
class HeldTableLock {
public:
    // Takes an exclusive lock on the single byte at data::kTableLockOffset. If opening or locking
    // fails, m_fd ends at -1, so a test checks isHeld() before it relies on the lock.
    explicit HeldTableLock(const QString &tableFile)
    {
        m_fd = ::open(QFile::encodeName(tableFile).constData(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0)
            m_error = QStringLiteral("cannot open ") + tableFile;
        else if (!data::RangeLock::lock(m_fd, data::kTableLockOffset, 1, data::RangeLock::Mode::Exclusive, false,
                                        &m_error))
            release();
    }
    ~HeldTableLock() { release(); }
    // A copy would hold the same descriptor number, and the second destructor would close it
    // again.
    HeldTableLock(const HeldTableLock &) = delete;
    HeldTableLock &operator=(const HeldTableLock &) = delete;

    bool isHeld() const { return m_fd >= 0; }
    QString error() const { return m_error; }
    // Closing the descriptor gives the lock up. Setting m_fd to -1 makes a second call harmless,
    // which matters because the destructor calls this too.
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
    QString m_error;
};

inline QVariant text(const QString &t)
{
    return t.isEmpty() ? QVariant() : QVariant(t);
}
inline QVariant date(const QDate &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Serves both the resident master and the further periods. An invalid edat or adat is stored as
// NULL, so a period without an end is written with an empty QDate.
struct PeriodRow {
    int bnr;
    QDate edat;
    QDate adat;
    QString werk;
    QString saso;
};

inline const QString kResidentFields = QStringLiteral(
    "INTNR:I,BNR:I,NAME:A40,Vorname:A40,KBZ:A40,EDAT:D,ADAT:D,Anw_Werk:A8,Anw_SaSo:A8,AusGrund:A40");
inline const QString kPeriodFields =
    QStringLiteral("INTNR:I,BNR:I,EDAT:D,ADAT:D,Anw_Werk:A8,Anw_SaSo:A8,EinGrund:A40,AusGrund:A40");
inline const QString kFormFields = QStringLiteral("KBZ:A6,Name:A40,KalPos:L");
inline const QString kHolidayFields = QStringLiteral("AKTIV:L,NAME:A40,Berechnung:L,Formel:A10,Berechnungsbasis:A4");

inline QString attendanceFields(int dayWidth = 4)
{
    // INTNR is an autoincrement key here, which is why attendanceRecord() leaves that value NULL.
    QString fields = QStringLiteral("INTNR:+,BNR:I,JAHR:I,Monat:A20,Monatszahl:I");
    for (int d = 1; d <= 31; ++d)
        fields += QStringLiteral(",%1:A%2").arg(trovix::calendar::anwesen::dayField(d)).arg(dayWidth);
    return fields;
}

// Master rows: INTNR is the period's BNR.
inline bool makeResidents(const QString &folder, const QList<PeriodRow> &rows)
{
    QList<data::Record> records;
    for (const PeriodRow &p : rows) {
        // The row for bnr 16 gets INTNR 16 but BNR 1016. The two columns differ on purpose of the
        // data: other tables refer to the resident by INTNR, and a lookup through the master's BNR
        // would miss him.
        records << data::Record{p.bnr, p.bnr + 1000, QStringLiteral("Name%1").arg(p.bnr), QStringLiteral("Vorname"),
                                QStringLiteral("Name%1, Vorname").arg(p.bnr), date(p.edat), date(p.adat),
                                text(p.werk), text(p.saso), QVariant()};
    }
    return makeTable(folder, trovix::calendar::residentsFileName(), kResidentFields, records);
}

inline bool makeFurtherPeriods(const QString &folder, const QList<PeriodRow> &rows)
{
    QList<data::Record> records;
    // Keys run 100, 101 and so on in list order, while p.bnr is written to BNR unchanged and
    // matches the master's INTNR.
    int intnr = 100;
    for (const PeriodRow &p : rows) {
        records << data::Record{intnr++, p.bnr, date(p.edat), date(p.adat), text(p.werk), text(p.saso),
                                QStringLiteral("Aufnahme"), QVariant()};
    }
    return makeTable(folder, trovix::calendar::periodsFileName(), kPeriodFields, records);
}

// One month record; `codes` by day (index 0 is the 1st), missing days stay NULL.
struct MonthRow {
    int bnr;
    int year;
    QString monat;
    // A QVariant that goes into the record as it is, so a row can carry a month name with a NULL
    // month number.
    QVariant monatszahl;
    QStringList codes;
};

inline data::Record attendanceRecord(const MonthRow &m)
{
    data::Record r{QVariant(), m.bnr, m.year, text(m.monat), m.monatszahl};
    // A record has 31 day fields whatever the month. With the 28 codes of February 2025, days 29
    // to 31 stay NULL; codes after the 31st are ignored.
    for (int d = 0; d < 31; ++d)
        r << (d < m.codes.size() ? text(m.codes.at(d)) : QVariant());
    return r;
}

inline bool makeAttendance(const QString &folder, const QList<MonthRow> &rows, int dayWidth = 4)
{
    QList<data::Record> records;
    for (const MonthRow &m : rows)
        records << attendanceRecord(m);
    return makeTable(folder, trovix::calendar::anwesen::fileName(), attendanceFields(dayWidth), records);
}

// The codes of a whole month: `working` on Monday to Friday, `weekend` on Saturday and
// Sunday, with exceptions by day.
inline QStringList monthCodes(int year, int month, const QString &working, const QString &weekend,
                              const QMap<int, QString> &exceptions = {})
{
    QStringList codes;
    const QDate first(year, month, 1);
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        const QDate day(year, month, d);
        // An exception wins over both regular codes. 1 March 2025 is a Saturday, so without
        // exceptions that month starts with two weekend codes and then five working ones.
        codes << exceptions.value(d, day.dayOfWeek() >= 6 ? weekend : working);
    }
    return codes;
}

struct FormRow {
    QString kbz;
    QString name;
    bool kalPos;
};

inline bool makeForms(const QString &folder, const QList<FormRow> &rows)
{
    QList<data::Record> records;
    for (const FormRow &f : rows)
        records << data::Record{f.kbz, f.name, f.kalPos};
    return makeTable(folder, trovix::calendar::formsFileName(), kFormFields, records);
}

inline QList<FormRow> standardForms()
{
    // "EN" is the one form here with KalPos false; the other four have it set.
    return {{QStringLiteral("AN"), QStringLiteral("anwesend"), true},
            {QStringLiteral("KH"), QStringLiteral("Krankenhausaufenthalt"), true},
            {QStringLiteral("UR"), QStringLiteral("Urlaub"), true},
            {QStringLiteral("WE"), QStringLiteral("Wochenende zu Hause"), true},
            {QStringLiteral("EN"), QStringLiteral("entlassen"), false}};
}

// With berechnung false, formel is a fixed day and month such as "01.05.". With true it is a
// signed number of days from the base named in basis: "-2" from "O", Easter Sunday, gives 18 April
// in 2025, when Easter falls on the 20th.
struct HolidayRow {
    bool aktiv;
    QString name;
    bool berechnung;
    QString formel;
    QString basis;
};

inline bool makeHolidays(const QString &folder, const QString &fileName, const QList<HolidayRow> &rows)
{
    QList<data::Record> records;
    for (const HolidayRow &h : rows)
        records << data::Record{h.aktiv, h.name, h.berechnung, text(h.formel), text(h.basis)};
    return makeTable(folder, fileName, kHolidayFields, records);
}

inline QList<HolidayRow> germanHolidays()
{
    // Buß- und Bettag is in the list but inactive, so the table also holds a row that must not
    // count as a holiday.
    return {{true, QStringLiteral("Neujahr"), false, QStringLiteral("01.01."), {}},
            {true, QStringLiteral("Karfreitag"), true, QStringLiteral("-2"), QStringLiteral("O")},
            {true, QStringLiteral("Ostermontag"), true, QStringLiteral("+1"), QStringLiteral("O")},
            {true, QStringLiteral("1. Mai"), false, QStringLiteral("01.05."), {}},
            {true, QStringLiteral("Christi Himmelfahrt"), true, QStringLiteral("+39"), QStringLiteral("O")},
            {true, QStringLiteral("Pfingstmontag"), true, QStringLiteral("+50"), QStringLiteral("O")},
            {true, QStringLiteral("Tag der Deutschen Einheit"), false, QStringLiteral("03.10."), {}},
            {false, QStringLiteral("Buß- und Bettag"), true, QStringLiteral("-11"), QStringLiteral("A1")},
            {true, QStringLiteral("1. Weihnachtstag"), false, QStringLiteral("25.12."), {}},
            {true, QStringLiteral("2. Weihnachtstag"), false, QStringLiteral("26.12."), {}}};
}

// Sets the modification time of a table file, as another writer's touch would.
inline bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // ReadWrite leaves the content alone, whereas WriteOnly alone would empty the table. The file
    // has to be open for setFileTime() to work.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace trovix::test::calendar
