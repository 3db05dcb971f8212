#pragma once

#include "data/memtable.h"
#include "data/session.h"
#include "protocols/protocolframe.h"
#include "protocols/protocolgrid.h"

#include <QList>
#include <QString>

#include <memory>

// The courses of a resident's reports: which courses are open, which reports belong to
// one, and the report-choice dialog "Bericht wählen..." (TMasterBericht) without its
// window.
namespace trovix::reports {

// The course list: an in-memory table with the fields of PD_Berichte but its first (the
// table's own key, never copied), filled from the resident's reports.
class CourseList {
public:
    // The report table's fields but the first; empty when the frame's table is closed.
    static data::FieldList fieldsOf(const protocols::ProtocolFrame &frame);

    // The open courses of the frame's resident: every uncancelled start (B) that no
    // uncancelled end (E) refers to by its Bezug. `except` (a MasterID) is left out: a
    // report is never offered as the course it would continue itself. False when the
    // reports cannot be read (the nurse has been told).
    static bool openCourses(protocols::ProtocolFrame &frame, data::MemTable &list, const QString &except = {});
    // Every report of the resident whose Bezug is `bezug`, cancelled ones included, in
    // the order of the table.
    static bool course(protocols::ProtocolFrame &frame, const QString &bezug, data::MemTable &list);
    // Every uncancelled start (B) of resident `resident` in the station's report table,
    // ended courses too, read by a short look-up: the information page asks with the
    // report page closed. A start without a Bezug is left out, since no report of a
    // course could be found by it. False with `message` when the table cannot be read.
    static bool startedCourses(data::DatabaseSession &session, int resident, data::MemTable &list,
                               QString *message = nullptr);
};

enum class CourseChoiceKind {
    Continuation,   // "Verlauf - weiterer Verlauf": the course to continue
    End,            // "Verlauf - Ende": the course to end
    View,           // "Verlauf ansehen": the reports of one course, to look at
    Print,          // "Berichte nach Verlaufsauswahl": the course whose reports are listed
};

// What the dialog returns: the chosen report's MasterID (-1 when cancelled) and its Bezug.
struct CourseChoiceResult {
    int masterId = -1;
    QString bezug;
    bool chosen() const { return masterId >= 0; }
};

class CourseChoice {
public:
    static QString caption(CourseChoiceKind kind);
    static QString prompt(CourseChoiceKind kind);
    static QList<protocols::GridColumn> columns();

    // `frame` gives the reports and the shift colours of the rows.
    CourseChoice(CourseChoiceKind kind, protocols::ProtocolFrame &frame);

    // The list of the dialog, the first entry current: the open courses (but `except`)
    // for a continuation or an end, the reports of course `bezug` for the view. False
    // when the reports cannot be read.
    bool fillOpenCourses(const QString &except = {});
    bool fillCourse(const QString &bezug);
    // The started courses of `resident`, for the printed list of one course.
    bool fillStartedCourses(data::DatabaseSession &session, int resident, QString *message = nullptr);

    CourseChoiceKind kind() const { return m_kind; }
    data::MemTable &list() { return *m_list; }
    const data::MemTable &list() const { return *m_list; }
    qsizetype count() const { return m_list->recordCount(); }

    // The rows as the grid draws them (font in the shift's colour, cancelled rows struck out).
    QList<protocols::GridRow> rows() const;

    qsizetype current() const { return m_current; }
    bool select(qsizetype row);
    void FirstBTNClick() { select(0); }
    void PriorBTNClick() { select(m_current - 1); }
    void NextBTNClick() { select(m_current + 1); }
    void LastBTNClick() { select(count() - 1); }

    // "Fertig": the current entry's MasterID and Bezug; -1 without an entry with a number,
    // and always for the course view, whose buttons only close it.
    CourseChoiceResult finish() const;
    // "Abbruch" and the dialog close signal at logout.
    static CourseChoiceResult cancel() { return {}; }

private:
    CourseChoiceKind m_kind;
    protocols::ProtocolFrame *m_frame;
    std::unique_ptr<data::MemTable> m_list;
    qsizetype m_current = -1;
};

} // namespace trovix::reports
