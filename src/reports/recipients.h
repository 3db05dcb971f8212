#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::shell {
class Messages;
}

namespace trovix::stations {
class Station;
}

namespace trovix::reports {

enum class RecipientKind { None, AllUsers, Users, Shift };

// The user's login name padded with blanks to 3 characters (short-sign login) or 40
// (identifier login), then " [" + Name + ", " + Vorname + "]". A login name longer
// than the width is kept whole: a cut one would name another user.
QString recipientDisplayEntry(const QString &loginName, const QString &name, const QString &vorname,
                              bool identifierMode);
// The login name read back from a display entry: the text before the first blank, or
// before the first run of three blanks in the identifier login.
QString loginOfDisplayEntry(const QString &entry, bool identifierMode);

struct RecipientEntry {
    QString display;
    QString loginName;      // kept beside the display, so that nothing depends on reading it back
    int number = -1;        // the delivery's message number (range 7)
};

// The recipients the message editor holds: who (all users, chosen users or a shift),
// the entries with their numbers, at most kCapacity of them.
class RecipientList {
public:
    static constexpr int kCapacity = 500;

    void clear();
    RecipientKind kind() const { return m_kind; }
    QString shiftName() const { return m_shift; }
    const QList<RecipientEntry> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }

    void setUsers(RecipientKind kind, QList<RecipientEntry> entries);   // AllUsers or Users; at most kCapacity
    void setShift(const QString &shiftName);

    // "<keine>", "alle", the one entry, n + " Benutzer", or the shift's name.
    QString label() const;
    static QString noneLabel() { return QStringLiteral("<keine>"); }

private:
    RecipientKind m_kind = RecipientKind::None;
    QString m_shift;
    QList<RecipientEntry> m_entries;
};

struct RecipientCandidate {
    QString loginName;
    QString name;
    QString vorname;
    QString display;
};

// The users a message of this client may go to: every user of GP_User (program folder)
// whose BIS is empty or not before today and who has the client in F1..F5, or in
// F6..F25 of his GP_User2 record when that table is there; in table order.
QList<RecipientCandidate> recipientCandidates(data::DatabaseSession &session, const QString &clientNumber,
                                              bool identifierMode, const QDate &today);

// The shift names the station runs, in the order early, day, late, night.
QStringList usedShiftNames(const stations::Station &station);

// The recipient dialog "Auswahl des/der Empfänger..." without its widgets.
class RecipientDialog {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        shell::Messages *messages = nullptr;
        QString loginName;
        QString clientNumber;
        bool identifierMode = false;
        QDate today;
        QStringList usedShifts;
        // A new message number; -1 when none could be drawn. Unset: number range 7.
        std::function<int()> drawNumber;
    };

    static constexpr int kAllUsers = 0;
    static constexpr int kUsers = 1;

    explicit RecipientDialog(Environment env);

    QString caption() const;
    // "alle Benutzer", "einzelne(r) Benutzer", then the station's shifts.
    QStringList choiceItems() const;
    int choice() const { return m_choice; }
    void choose(int index);
    bool checkListEnabled() const { return m_choice == kUsers; }

    const QList<RecipientCandidate> &candidates() const { return m_candidates; }
    void setTicked(int index, bool ticked);
    bool isTicked(int index) const;
    int tickedCount() const;

    // "Fertig": fills `out` (cleared first) and returns true; false when the dialog stays
    // open because more than kCapacity users were chosen or a number could not be
    // drawn (the message has been shown, `out` is left empty).
    bool finish(class RecipientList *out);

    static QString tooManyText(int chosen);
    static QString rangeName() { return QStringLiteral("Nachrichten"); }

private:
    int draw() const;

    Environment m_env;
    int m_choice = kUsers;
    QList<RecipientCandidate> m_candidates;
    QList<bool> m_ticked;
};

} // namespace trovix::reports
