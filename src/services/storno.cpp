/*
 * Cancels documentation records by writing two rows: an entry in PD_StornoInfo, then that entry's
 * INTNR as the mark in the record itself. The page's single cancel, the multi-selection and the
 * program's own cancel all end in apply(), which asks the user only when no reason is handed to
 * it. Dialogs, login and station setting come in through m_env, and its callbacks are tested
 * before they are called. The free functions at the end hold the rule of the own record and the
 * edit guard, and mayCancel() uses the first of them too.
 */
#include "services/storno.h"

#include "common/clock.h"
#include "data/dataset.h"
#include "data/paradox/pxtable.h"
#include "data/session.h"
#include "services/fieldvalues.h"
#include "shell/messages.h"

namespace trovix::services {

QString Storno::alreadyCancelledText()
{
    return QStringLiteral("Der von Ihnen gewählte Datensatz wurde bereits storniert.");
}

QString Storno::notAllowedText()
{
    return QStringLiteral("Der von Ihnen gewählte Datensatz kann nicht storniert werden, da Ihnen die Berechtigung "
                          "zum Stornieren dieses Datensatzes fehlt. Datensätze können nur von dem Benutzer storniert "
                          "werden, der sie angelegt hat.");
}

QString Storno::confirmOneText()
{
    return QStringLiteral("Möchten Sie den ausgewählten Datensatz wirklich stornieren?");
}

QString Storno::confirmSelectionText()
{
    return QStringLiteral("Möchten Sie die ausgewählten Datensätze wirklich stornieren?");
}

QString Storno::entryTableMissingText()
{
    return QStringLiteral("Die Datei Stornierungen (PD_StornoInfo) wurde nicht gefunden. Der Datensatz wurde nicht "
                          "storniert.");
}

Storno::Storno(Environment environment) : m_env(std::move(environment)) {}

bool Storno::isCancelled(const data::Dataset &record)
{
    return !textOf(record, u"STORNOID").isEmpty();
}

// The checks run from cheapest to broadest: a blank author lets anyone cancel, then the own
// record, and KZ18 is asked only when both fail. An unset kz18 callback counts as no.
bool Storno::mayCancel(const QString &author) const
{
    return author.trimmed().isEmpty() || isLoginName(author, loginName()) || (m_env.kz18 && m_env.kz18());
}

// A missing callback, a closed dialog and a text of blanks all give nullopt, which callers take as
// giving up. The text is tested trimmed but returned untrimmed, so leading blanks count towards
// the kReasonLength characters.
std::optional<QString> Storno::reason() const
{
    if (!m_env.askReason)
        return std::nullopt;
    std::optional<QString> r = m_env.askReason();
    if (!r || r->trimmed().isEmpty())
        return std::nullopt;
    return r->left(kReasonLength);
}

void Storno::refresh() const
{
    if (m_env.refreshRecordState)
        m_env.refreshRecordState();
}

bool Storno::ApplyStornoInfo(data::Dataset &table, const QString &program, const QString &authorField)
{
    return apply(table, program, authorField, nullptr);
}

// A null `batchReason` means one interactive cancel with question and reason dialog. A non-null
// one skips both and also silences the refusal for a foreign record. True is returned only after
// both the entry and the mark have been posted.
bool Storno::apply(data::Dataset &table, const QString &program, const QString &authorField,
                   const QString *batchReason)
{
    // intOf() yields an optional, so this refuses a record without a readable INTNR, while an
    // INTNR of 0 would pass.
    if (!table.isOpen() || table.isEmpty() || !intOf(table.value(u"INTNR")))
        return false;
    const bool batch = batchReason != nullptr;
    auto info = [this](const QString &text, int ms) {
        if (m_env.messages)
            m_env.messages->info(text, ms);
    };
    if (isCancelled(table)) {
        info(alreadyCancelledText(), 5000);
        return false;
    }
    if (!mayCancel(textOf(table, authorField))) {
        if (!batch)
            info(notAllowedText(), 10000);
        return false;
    }
    QString why;
    if (batch) {
        why = *batchReason;
    } else {
        // Without a message service nobody can confirm, so the interactive path stops here. A
        // batch goes on, because its question was settled by the caller.
        if (!m_env.messages || m_env.messages->question(confirmOneText(), shell::ResultNo, 5000) != shell::ResultYes) {
            refresh();
            return false;
        }
        const std::optional<QString> r = reason();
        if (!r) {
            refresh();
            return false;
        }
        why = *r;
    }

    // A cancellation that cannot be written is said so: the nurse must not leave
    // believing the record was cancelled.
    const QString folder = m_env.session->folder(data::DatabaseSession::Folder::Station);
    // Tested before table.edit(), so a missing entry table never leaves the record in edit state.
    if (!data::PxTable::exists(folder, fileName())) {
        if (m_env.messages)
            m_env.messages->error(entryTableMissingText(), 10000);
        refresh();
        return false;
    }
    // The record is locked first and read afresh: another terminal may have cancelled it
    // in the meantime, and an entry is only written for a record that will carry it.
    if (!table.edit()) {
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::userText(table.lastError()), 10000);
        refresh();
        return false;
    }
    if (isCancelled(table)) {
        // The edit is given up before the message appears, so the record is not held while the
        // user reads it.
        table.cancel();
        info(alreadyCancelledText(), 5000);
        refresh();
        return false;
    }
    // Stays false unless the callback runs to its last line, so an entry table that cannot be
    // opened ends in the same error branch as a failed post.
    bool written = false;
    QString error;
    m_env.session->lookup(
        data::DatabaseSession::Folder::Station, fileName(),
        [&](data::PxTable &entries) {
            const QDate today = Clock::instance().today();
            // The chain stops at the first step that fails. The error text is then fetched before
            // cancel(), so that the clean-up cannot replace it.
            if (!entries.append() || !entries.setValue(u"Datum", today) || !entries.setValue(u"PGMName", program)
                || !entries.setValue(u"Kuerzel", loginName()) || !entries.setValue(u"Grund", why)
                || !entries.post()) {
                error = entries.lastError();
                entries.cancel();
                return;
            }
            // The key can be read only after post(), since this code never sets INTNR itself. An
            // entry with key 57 puts the text "57" into STORNOID, which GetStornoInfos() turns
            // back into a number.
            const std::optional<int> key = intOf(entries.value(u"INTNR"));
            if (!key) {
                error = QStringLiteral("PD_StornoInfo: no key");
                return;
            }
            if (!table.setValue(u"STORNOID", QString::number(*key)) || !table.post()) {
                error = table.lastError();
                return;
            }
            written = true;
        },
        &error);
    if (!written) {
        // The record is still in edit state when the entry failed or its own mark was not posted.
        // Cancelling drops the half-made change.
        if (table.state() == data::Dataset::State::Edit)
            table.cancel();
        if (m_env.messages)
            m_env.messages->error(data::DatabaseSession::userText(error), 10000);
    }
    refresh();
    return written;
}

// apply() receives a pointer to the shortened text, so `why` has to live until it returns. The
// empty author field names no column to check, and mayCancel() lets a blank author pass.
bool Storno::cancelWithReason(data::Dataset &table, const QString &program, const QString &reason)
{
    const QString why = reason.left(kReasonLength);
    return apply(table, program, QString(), &why);
}

int Storno::cancelSelection(data::Dataset &table, const QList<int> &intnrs, const QString &program,
                            const QString &authorField)
{
    if (!table.isOpen() || intnrs.isEmpty())
        return 0;
    // A single INTNR takes the interactive path, so the user also hears why a foreign record is
    // refused.
    if (intnrs.size() == 1) {
        if (!table.locate(QStringLiteral("INTNR"), intnrs.first()))
            return 0;
        return ApplyStornoInfo(table, program, authorField) ? 1 : 0;
    }
    if (!m_env.messages
        || m_env.messages->question(confirmSelectionText(), shell::ResultNo, 5000) != shell::ResultYes)
        return 0;
    const std::optional<QString> why = reason();
    if (!why)
        return 0;
    // Remembered by INTNR and not by position, because locate() moves the table's cursor in the
    // loop below.
    const std::optional<int> previous = table.isEmpty() ? std::nullopt : intOf(table.value(u"INTNR"));
    int cancelled = 0;
    for (int intnr : intnrs) {
        // A record that is no longer found is passed over without ending the run. Of three INTNR,
        // one already cancelled and one refused by mayCancel(), the result is 1.
        if (table.locate(QStringLiteral("INTNR"), intnr) && apply(table, program, authorField, &*why))
            ++cancelled;
    }
    if (previous)
        table.locate(QStringLiteral("INTNR"), *previous);
    return cancelled;
}

std::optional<Storno::Info> Storno::GetStornoInfos(const QString &mark) const
{
    const std::optional<int> key = intOf(mark.trimmed());
    if (!key)
        return std::nullopt;
    std::optional<Info> out;
    m_env.session->lookup(data::DatabaseSession::Folder::Station, fileName(), [&](data::PxTable &entries) {
        if (!entries.locate(QStringLiteral("INTNR"), *key))
            return;
        out = Info{textOf(entries, u"PGMName"), dateOf(entries.value(u"Datum")), textOf(entries, u"Kuerzel"),
                   textOf(entries, u"Grund")};
    });
    return out;
}

// An empty login matches nobody, so a blank author is never taken for a blank login. " abc" and
// "ABC" are the same user.
bool isLoginName(const QString &author, const QString &loginName)
{
    const QString login = loginName.trimmed();
    return !login.isEmpty() && author.trimmed().compare(login, Qt::CaseInsensitive) == 0;
}

// For level 3 with kz5 set, an own record of today gets both flags, and one of yesterday keeps
// only tag9Editable. A blank author counts like the own record, and a blank day like today.
RecordEditState GuardRecordEditing(int rightLevel, bool kz5, const QString &dayText, const QDate &today,
                                   const QString &mark, const QString &author, const QString &loginName)
{
    QString digits = dayText;
    // An empty date mask still holds its separators. Without them "  .  .    " becomes empty and
    // counts as no day, while dateOf() below gets the text unchanged.
    digits.remove(QLatin1Char('.')).remove(QLatin1Char(' ')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    const bool hasDay = !digits.isEmpty();
    const bool isToday = hasDay && dateOf(dayText) == today;
    const bool hasAuthor = !author.trimmed().isEmpty();
    const bool own = hasAuthor && isLoginName(author, loginName);
    const bool cancelled = !mark.trimmed().isEmpty();

    RecordEditState s;
    // Both flags start as false, so a cancelled record or a level up to 2 leaves everything
    // locked.
    if (cancelled || rightLevel <= 2)
        return s;
    s.tag9Editable = true;
    s.editable = (!hasAuthor || own) && (!kz5 || !hasDay || isToday);
    return s;
}

} // namespace trovix::services
