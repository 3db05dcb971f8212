#pragma once

#include "common/storedrichtext.h"
#include "protocols/framepagehost.h"
#include "protocols/protocoldescription.h"
#include "residents/residentlist.h"
#include "services/storno.h"
#include "shell/pages.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

namespace trovix::data {
class DatabaseSession;
class Dataset;
class PxTable;
class RecordStamper;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
struct ClientSettings;
} // namespace trovix::shell

namespace trovix::protocols {

// What the frame takes from the terminal. Several frames share one environment.
struct FrameEnvironment {
    data::DatabaseSession *session = nullptr;
    shell::Messages *messages = nullptr;
    const data::RecordStamper *stamper = nullptr;      // the shift and author of a new record
    FramePageHost *host = nullptr;                     // "PGM_Start: ", tabs, right level; may be null
    services::Storno *storno = nullptr;                // cancel button and Info; may be null
    const shell::ClientSettings *client = nullptr;     // UseEnergie, terms, units; null: the defaults
    std::function<residents::CurrentResident()> resident;
    std::function<QString()> loginName;
    std::function<bool(int number)> stationSwitch;     // KZ1..KZ20 of the station
    std::function<bool()> idleScreenShown;
    std::function<void(bool on)> setDocumentationPage;
    // Rebuilds the resident list for a documentation page (the first resident after a
    // program that worked across several) and, when nobody is current, lets the user
    // choose one: false when the choice was not confirmed.
    std::function<bool()> prepareResident;
    // The colour of a shift by its name (the station's shift colour rule); history rows
    // are drawn in it. Unset: black.
    std::function<QColor(const QString &shiftName)> shiftColorOfName;
};

struct NavigatorState {
    bool first = false;
    bool prior = false;
    bool next = false;
    bool last = false;
    bool operator==(const NavigatorState &) const = default;
};

// What the page shows for the current record and the bottom bar; rebuilt on every
// record change.
struct FrameState {
    services::RecordEditState edit;    // the record edit guard for every data-entry control
    bool dropDownsEnabled = false;     // the own-record rule for the page's drop-down buttons
    bool cancelled = false;
    QString stornoLabel;               // "STORNIERT" while a cancelled record is current
    bool infoEnabled = false;          // Info shows the cancellation
    NavigatorState navigator;
    QString recordIndicator;           // "Datensatz 3 von 12"
    bool newVisible = false;
    bool newEnabled = false;
    bool stornoVisible = false;
    bool stornoEnabled = false;
    bool mailVisible = false;
    bool mailEnabled = false;
};

// The protocol record frame: one protocol page's table of the current resident's
// records, with everything every protocol page does alike. A page fills a
// ProtocolDescription, binds its controls to the state and values here and hands the
// nurse's entries over as values; it keeps no record logic of its own.
//
// A record the nurse edits is her own (edit guard and own-record rule) and is written
// whole through the engine's locked write. A record another terminal or the main
// program changed since the nurse saw it is never overwritten: she is told, and the
// record is read again.
class ProtocolFrame {
public:
    ProtocolFrame(FrameEnvironment environment, ProtocolDescription description);
    ~ProtocolFrame();
    ProtocolFrame(const ProtocolFrame &) = delete;
    ProtocolFrame &operator=(const ProtocolFrame &) = delete;

    const ProtocolDescription &description() const { return m_desc; }
    const FrameEnvironment &environment() const { return m_env; }

    static QString timeEditMask() { return QStringLiteral("!90:00;1;_"); }
    static QString timeDisplayFormat() { return QStringLiteral("hh:nn"); }
    static QString cancelledText() { return QStringLiteral("STORNIERT"); }
    static QString changedElsewhereText();
    static QString lockedElsewhereText();
    // The diet form for a new nutrition record: KostForm of the resident's last
    // anamnesis, "unbest." when there is none.
    static QString dietFormOf(data::DatabaseSession &session, int residentNumber);

    // --- opening and closing -------------------------------------------------------
    // The opener of the page. False when it is ignored (idle screen) or no resident was
    // confirmed. A table file that is missing leaves the page open with the table closed.
    bool open(int rightLevel);
    bool isOpen() const { return m_open; }
    bool tableOpen() const;
    QString filterText() const;
    int residentNumber() const;
    // Drops what was not saved and closes the table (logout).
    void close();

    // --- bottom bar and navigation ---------------------------------------------------
    // A page whose records lie in two tables passes both frames; the pending-changes
    // question is asked once for all of them.
    static bool NewBTNClick(const QList<ProtocolFrame *> &frames);
    static bool PostPendingAndClose(const QList<ProtocolFrame *> &frames);
    static bool CancelBTNClick(const QList<ProtocolFrame *> &frames);
    static shell::PendingChanges AskSaveChanges(const QList<ProtocolFrame *> &frames, bool close);
    static bool residentChanged(const QList<ProtocolFrame *> &frames);

    bool NewBTNClick() { return NewBTNClick({this}); }
    // "Fertig": false (the page stays open, nothing lost) when the record cannot be written.
    bool PostPendingAndClose() { return PostPendingAndClose({this}); }
    // "Abbruch": the pending question, then the table is closed.
    bool CancelBTNClick() { return CancelBTNClick({this}); }
    shell::PendingChanges AskSaveChanges(bool close) { return AskSaveChanges({this}, close); }
    // The resident bar moved: the table shows the new resident's records.
    bool residentChanged() { return residentChanged({this}); }
    // Before the resident bar may move: writes a pending record; false keeps it (the
    // nurse has been told why) and the resident should stay.
    bool leaveRecord() { return post(); }
    bool CheckTabPosition();
    bool StornoBTNClick();
    std::optional<services::Storno::Info> cancellationInfo() const;
    // "FIRST", "PRIOR", "NEXT", "LAST" (any case); a pending record is written first.
    bool MoveTable(const QString &command);
    bool moveToRow(qsizetype row);

    // --- the current record ------------------------------------------------------------
    // A table field of the current record (what is typed while editing) or a value the
    // page's calculation worked out; NULL when there is neither.
    data::Value value(QStringView field) const;
    // As the page shows it: times "hh:mm", days "dd.MM.yyyy", numbers with a comma.
    QString text(QStringView field) const;
    bool hasRecord() const;
    bool isEditing() const;
    bool isInserting() const;
    QStringList changedFields() const { return m_changed; }

    // A rich-text memo of the current record (a field of `richTextFields`) as stored and
    // as read; empty without a record.
    richtext::StoredRichText richText(QStringView field) const;
    bool isRichTextField(QStringView field) const;
    // The nurse's edit of a rich-text memo: the field is written only when the text
    // differs from what is stored, so a remark left alone keeps the main program's bytes.
    // The same refusals as setValue().
    bool setRichText(const QString &field, const richtext::Document &edited);

    // The records of the current resident that also pass `extraFilter` (a filter
    // expression, empty for all of them), read through a table of their own: the page's
    // cursor and a record being edited stay as they are. What the nurse has not saved
    // is not among them. False when the table cannot be read (the nurse has been told).
    bool readResidentRecords(const QString &extraFilter, const std::function<void(const data::Dataset &)> &visit) const;
    // Rows [from, from + count) of the page's view, for a history grid; the current
    // record stays current. False (nothing visited) while a record is being edited:
    // moving would write it.
    bool visitRows(qsizetype from, qsizetype count, const std::function<void(const data::Dataset &)> &visit);
    // The colour of a shift, for history rows.
    QColor shiftColor(const QString &shiftName) const;

    // An entry of the nurse: refused (false) where the guard makes the control read-only,
    // where the page's check refuses the value, or when the record changed elsewhere.
    bool setValue(const QString &field, const data::Value &value);
    // The same from the text of an edit or the touch keyboard ("37,5", "07:30").
    bool setText(const QString &field, const QString &text);
    // A value the page's own logic writes (pre-fills, normalising before a post): no
    // guard and no check, only the record's safe editing.
    bool assign(const QString &field, const data::Value &value);
    // Writes the pending record; false keeps it (the nurse has been told why).
    bool post();
    // Reads the current record again and refreshes the state; what was not saved is dropped.
    bool reload();
    // The record-change handling (edit guard, own-record rule, cancellation display,
    // navigator, bottom bar). The frame runs it after every change it makes; a page that
    // shows the record again (another inner page) runs it too.
    void UniAfterScroll();

    // --- what the page binds to --------------------------------------------------------
    const FrameState &state() const { return m_state; }
    bool editable(int tag) const;
    bool editableField(QStringView field) const;
    QStringList comboItems(const QString &control) const;
    bool controlVisible(const QString &control) const;
    bool energyVisible() const;
    int rightLevel() const;
    QString captionOf(QStringView field) const;
    // A field edited with timeEditMask() and shown as timeDisplayFormat().
    bool isTimeField(QStringView field) const;
    // The table, for a history grid that reads it; never moved or written through here.
    data::Dataset *table() const;
    // The table's field list is known: the field exists.
    bool hasField(QStringView field) const;

private:
    struct PendingTarget;
    void openTable();
    void closeTable();
    void LoadComboLists();
    bool appendRecord();
    bool beginEdit();
    void recalculate();
    void tellChangedElsewhere();
    QString loginName() const;
    bool kz5() const;
    int tagOf(QStringView field) const;

    FrameEnvironment m_env;
    ProtocolDescription m_desc;
    std::shared_ptr<data::PxTable> m_table;
    bool m_open = false;
    int m_rightLevel = 0;
    int m_resident = -1;
    FrameState m_state;
    data::Record m_shown;              // the record as the nurse saw it
    FieldValues m_calculated;
    QStringList m_changed;
    QList<QPair<QString, QStringList>> m_comboItems;
};

// The own-record rule for the drop-down buttons of a protocol page: with KZ5 the
// nurse's own records of today and an empty record; without KZ5 every record that is
// neither another user's nor cancelled.
bool ownRecordRule(bool kz5, const QDate &day, const QDate &today, const QString &author, const QString &loginName,
                   const QString &mark);

} // namespace trovix::protocols
