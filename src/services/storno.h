#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace trovix::data {
class Dataset;
class DatabaseSession;
} // namespace trovix::data

namespace trovix::shell {
class Messages;
}

namespace trovix::services {

// Documentation records are never deleted: a wrong one is cancelled. Its `STORNOID`
// then holds the INTNR (as decimal text) of a row of PD_StornoInfo that says which
// program, when, by whom and why; an empty `STORNOID` means valid. Every page that
// lists or sums records leaves cancelled ones out with validFilter().
class Storno {
public:
    struct Environment {
        data::DatabaseSession *session = nullptr;
        shell::Messages *messages = nullptr;
        // Who is logged in now and whether the station lets anyone cancel anything
        // (KZ18): asked at each cancellation, since users and stations change.
        std::function<QString()> loginName;
        std::function<bool()> kz18;
        // TStorno_Form: the reason, or nothing when the dialog was cancelled or emptied.
        std::function<std::optional<QString>()> askReason;
        // The page's record state (new and cancel buttons, edit guard) after a try.
        std::function<void()> refreshRecordState;
    };

    struct Info {
        QString program;
        QDate datum;
        QString kuerzel;
        QString grund;
    };

    static QString fileName() { return QStringLiteral("PD_StornoInfo.DB"); }
    static QString markField() { return QStringLiteral("STORNOID"); }
    static QString validFilter() { return QStringLiteral("STORNOID=''"); }
    static constexpr int kReasonLength = 40;

    static QString alreadyCancelledText();
    static QString notAllowedText();
    static QString confirmOneText();
    static QString confirmSelectionText();
    static QString entryTableMissingText();

    explicit Storno(Environment environment);
    Environment &environment() { return m_env; }

    static bool isCancelled(const data::Dataset &record);
    // Whether the login may cancel a record by `author`.
    bool mayCancel(const QString &author) const;

    // Cancels the current record of `table` (on a protocol page, or one selected row):
    // question, reason, entry, mark. `authorField` is KUERZEL or ErledVon.
    bool ApplyStornoInfo(data::Dataset &table, const QString &program, const QString &authorField);

    // The multi-selection of the history grids: the records with these INTNR, in this
    // order, share one question and one reason; an already cancelled one says so and
    // stays, one of another user is skipped silently. The current record is restored.
    // Returns how many were cancelled.
    int cancelSelection(data::Dataset &table, const QList<int> &intnrs, const QString &program,
                        const QString &authorField);

    // A cancellation the program makes for the login itself, not the nurse's choice of a
    // record (a preparation whose resident turns out to be absent): no question, no
    // reason dialog, `reason` as given; the record's author does not matter.
    bool cancelWithReason(data::Dataset &table, const QString &program, const QString &reason);

    // The entry a mark points at; nothing for an empty mark, a missing table or entry.
    std::optional<Info> GetStornoInfos(const QString &mark) const;

private:
    QString loginName() const { return m_env.loginName ? m_env.loginName() : QString(); }
    bool apply(data::Dataset &table, const QString &program, const QString &authorField, const QString *batchReason);
    std::optional<QString> reason() const;
    void refresh() const;

    Environment m_env;
};

// Whether `author` (KUERZEL, ErledVon) names the logged-in user: login names are one
// user whatever their case and the blanks around them. The one rule of the own record
// for cancelling, the edit guard and the service information.
bool isLoginName(const QString &author, const QString &loginName);

// The record edit guard: which data-entry controls of a page may be edited for the
// current record.
struct RecordEditState {
    bool editable = false;         // every data-entry control
    bool tag9Editable = false;     // controls tagged 9 (editable unless cancelled or view only)
};
RecordEditState GuardRecordEditing(int rightLevel, bool kz5, const QString &dayText, const QDate &today,
                                   const QString &mark, const QString &author, const QString &loginName);

} // namespace trovix::services
