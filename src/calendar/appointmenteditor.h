#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>

namespace trovix {
class Clock;
}

namespace trovix::data {
class DatabaseSession;
class PxTable;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
struct ClientSettings;
} // namespace trovix::shell

namespace trovix::calendar {

// The appointment editor "Terminverwaltung..." (TTerminForm) without its widgets, for
// the user's own appointments ("U") or the residents' ("B").
//
// Like the main program's form it edits the shared record in place: the first change
// puts the record into edit mode (holding its record lock against other terminals),
// "Fertig", moving to another row or "Neu" posts it.
class AppointmentEditor {
public:
    enum class Kind { User, Resident };

    struct Environment {
        data::DatabaseSession *session = nullptr;
        shell::Messages *messages = nullptr;
        const shell::ClientSettings *client = nullptr;
        QString loginName;
        const Clock *clock = nullptr;
    };

    struct Row {
        int intnr = -1;
        QDate datum;
        QTime uhrzeit;
        QString betreff;
        QString resident;        // BTRKBZ
        bool erledigt = false;   // listed italic and struck through
    };

    static constexpr int kMaxNotesBytes = 64 * 1024;

    AppointmentEditor(Environment env, Kind kind);
    ~AppointmentEditor();

    // False, after "Die Datei Terminverwaltung wurde nicht gefunden. Abbruch!" or the
    // message of a table that cannot be opened, when the table is not there: the
    // editor then shows nothing.
    bool open();
    void close();
    bool isOpen() const { return m_table != nullptr; }

    Kind kind() const { return m_kind; }
    QString caption() const;
    QString heading() const;
    QString listLabel() const;               // " Historie (alle)" or " Historie (nur nicht erledigte)"
    QStringList columns() const;             // "Datum", "Uhrzeit", "Betreff" (and the resident, Cap9)
    bool releaseChoiceVisible() const { return m_kind == Kind::User; }
    bool residentChoiceVisible() const { return m_kind == Kind::Resident; }
    QString residentButtonCaption() const;   // Cap7 + " auswählen"

    // "alle Termine anzeigen"; its last state is kept for the next editor.
    bool showAll() const { return m_showAll; }
    void setShowAll(bool on);
    static bool rememberedShowAll();
    static void setRememberedShowAll(bool on);

    QList<Row> rows() const;
    int current() const;                     // index into rows(), -1 when there is none
    bool setCurrent(int index);              // posts pending changes first
    bool first();
    bool prior();
    bool next();
    bool last();

    // The current appointment.
    QDate date() const;
    QTime time() const;
    QString subject() const;
    QString notes() const;
    bool done() const;
    bool released() const;
    int residentNumber() const;
    QString residentKbz() const;
    QString createdBy() const;               // "angelegt von:"
    QString createdAt() const;               // "angelegt am:", "dd.mm.yyyy hh:nn"

    // Edits of the current appointment; false, after a message, when the value cannot be
    // stored as it is (characters beyond the code page, too long): nothing is cut.
    bool setDate(const QDate &date);
    bool setTime(const QTime &time);
    bool setSubject(const QString &subject);
    bool setNotes(const QString &notes);
    bool setDone(bool done);
    bool setReleased(bool released);
    bool setResident(int intnr, const QString &kbz);
    bool pending() const;

    // "Neu": pending changes settled with the save question, then an appointment of
    // today and now posted at once and selected.
    bool newAppointment();
    // "Löschen", after "Termin wirklich löschen?".
    bool remove();
    // "Fertig": pending changes posted; false (after the message) when they could not be.
    bool finish();
    // "Abbruch": asks "Änderungen speichern?" when changes are pending. False (after
    // the message) when they were to be saved and could not be: the editor stays open.
    bool cancel();

    static QString deleteQuestion() { return QStringLiteral("Termin wirklich löschen?"); }

private:
    QString filter() const;
    bool applyFilter();
    bool beginEdit();
    bool set(const QString &field, const QVariant &value);
    bool checkText(const QString &field, const QString &text, const QString &what, int maxChars);
    bool post();
    void report(const QString &engineError) const;
    QDateTime now() const;

    Environment m_env;
    Kind m_kind;
    bool m_showAll = false;
    std::shared_ptr<data::PxTable> m_table;
    mutable QList<Row> m_rows;    // the list as last read
};

} // namespace trovix::calendar
