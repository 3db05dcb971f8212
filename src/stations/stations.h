#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTime>

#include <array>

namespace trovix::data {
class DatabaseSession;
class Dataset;
}

namespace trovix::stations {

enum class ShiftKind { Early = 0, Day = 1, Late = 2, Night = 3 };

QString shiftName(ShiftKind kind);
inline const QString kNightBeforeMidnight = QStringLiteral("Nachtschicht (vor 0 Uhr)");
inline const QString kNightAfterMidnight = QStringLiteral("Nachtschicht (nach 0 Uhr)");

struct ShiftDefinition {
    bool used = false;
    QTime from;          // invalid when the field is blank or not a time
    QTime to;
    QString colorText;   // as stored: a colour name ("clRed") or a number
};

// A colour text of the station table, read like every colour text of the main program
// (shell::parseDelphiColor); invalid when it names no colour.
QColor colorFromText(const QString &text);

struct ShiftButtonItem {
    QString label;       // also the button's hint
    QString key;
};

// The station the terminal works for: which shifts it runs and when, their colours,
// the medication windows and the twenty station switches; and the current shift and
// medication window found from the clock.
class Station {
public:
    // Reads the station `inr` from GP_STATIONEN in the client folder. Nothing changes
    // when the table is not there; a station that is not in the table has no shift.
    bool LoadStationRecord(data::DatabaseSession &session, const QString &inr);
    // The same from a table already positioned on the station's record.
    void loadFrom(const data::Dataset &record);

    void FindCurrentShift(const QTime &now);
    void FindCurrentShift();
    QString currentShiftName() const { return m_currentName; }
    QString currentShiftColorText() const { return m_currentColorText; }

    QString ShiftIndexOfName(const QString &name, const QTime &now) const;
    QString ShiftIndexOfName(const QString &name) const;
    QColor ShiftColorOfName(const QString &name) const;

    // Re-reads the windows of the station (master data may have changed since login)
    // and picks the one covering `now`; when none does, the previous window stays.
    void FindMedicationWindow(data::DatabaseSession &session, const QTime &now);
    void FindMedicationWindow(const QTime &now);
    QString medicationWindowName() const { return m_medWindowName; }
    QString medicationWindowStart() const { return m_medWindowStart; }
    // The station's medication windows in the order morning, midday, evening, night:
    // name ("morgens" .. "zur Nacht"), start and end (invalid when not set).
    struct MedicationWindow {
        QString name;
        QTime from;
        QTime to;
    };
    MedicationWindow medicationWindow(int index) const;

    // The buttons of the shift grid, "alle" not included, in grid order.
    QList<ShiftButtonItem> shiftButtonItems() const;

    const ShiftDefinition &shift(ShiftKind kind) const { return m_shifts[static_cast<size_t>(kind)]; }
    bool kz(int number) const { return number >= 1 && number <= 20 && m_kz[static_cast<size_t>(number - 1)]; }
    QString inr() const { return m_inr; }
    bool loaded() const { return m_loaded; }

    void clear();

private:
    struct Window {
        QString name;
        QTime from;
        QTime to;
    };
    void loadWindowsFrom(const data::Dataset &record);

    QString m_inr;
    bool m_loaded = false;
    std::array<ShiftDefinition, 4> m_shifts;
    std::array<bool, 20> m_kz{};
    std::array<Window, 4> m_windows;
    QString m_currentName;
    QString m_currentColorText;
    QString m_medWindowName;
    QString m_medWindowStart;
};

} // namespace trovix::stations
