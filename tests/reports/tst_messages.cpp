// The message service on real tables in a temporary client: recipients, sending,
// the inbox check, the window's views, reading, marking done and withdrawing.
#include "messagefixture.h"

#include "fixtures.h"

#include "data/numberrange.h"
#include "reports/newmessage.h"
#include "reports/recipients.h"
#include "shell/settings/terminalsettings.h"

#include <QFile>
#include <QTest>

using namespace trovix;
using namespace trovix::reports;
using trovix::test::kNow;
using trovix::test::MessageFixture;

namespace {

// Sorts the AN values so that tests can compare them with a literal list whatever order the table
// returned. Duplicates are kept, so a second delivery to the same user makes the comparison fail.
QStringList recipientsOf(const QList<MessageRecord> &records)
{
    QStringList out;
    for (const MessageRecord &m : records)
        out << m.an;
    out.sort();
    return out;
}

// Builds a recipient list by hand for setRecipients, past the dialog and its drawing of numbers.
// The caller therefore supplies the message number inside each entry.
RecipientList listOf(RecipientKind kind, const QList<RecipientEntry> &entries)
{
    RecipientList list;
    list.setUsers(kind, entries);
    return list;
}

// Ticks are set by row, so a login must first be turned into its position among the candidates.
// The match is exact, and an absent login gives -1. Callers hand the result straight to setTicked,
// so the login they name has to be a candidate of the fixture's client.
int indexOfLogin(const RecipientDialog &dialog, const QString &login)
{
    for (int i = 0; i < dialog.candidates().size(); ++i) {
        if (dialog.candidates()[i].loginName == login)
            return i;
    }
    return -1;
}

} // namespace

// Drives the message service the way its windows would, then reads the tables back. A test that
// needs tables builds its own MessageFixture, so no rows, prompts or open window carry over to the
// next one. QVERIFY and QCOMPARE return from the running test function on failure, which is why
// later lines may index lists whose size was checked just above. Functions ending in _data feed
// the rows to the test of the same name.
class TstMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An entry is the login padded to a fixed width, one blank, then the name in brackets. "SB"
    // gets one blank of padding and one of separation, hence the two blanks before the bracket;
    // "ABC" already fills the width and gets just the separator.
    void displayEntry_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("identifierMode");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("short sign padded to 3") << "SB" << false << "SB  [Brandt, Sabine]" << "SB";
        QTest::newRow("three letters") << "ABC" << false << "ABC [Brandt, Sabine]" << "ABC";
        // Cut to three, "SCHW" would read back as another user's "SCH".
        QTest::newRow("longer short sign kept whole") << "SCHW" << false << "SCHW [Brandt, Sabine]" << "SCHW";
        // The login has 8 characters, so 32 blanks fill it to 40 before the separating blank
        // follows.
        QTest::newRow("identifier padded to 40")
            << "s.brandt" << true << QStringLiteral("s.brandt") + QString(32, u' ') + " [Brandt, Sabine]" << "s.brandt";
        // Cutting the entry at its first blank would return "s" here. Reading back has to remove
        // the padding at the end and keep the blank inside.
        QTest::newRow("identifier with a blank inside")
            << "s brandt" << true << QStringLiteral("s brandt") + QString(32, u' ') + " [Brandt, Sabine]" << "s brandt";
    }
    // A round trip: the login that goes into the entry must come out again. Both calls need the
    // same mode, since it decides how wide the login part is.
    void displayEntry()
    {
        QFETCH(QString, login);
        QFETCH(bool, identifierMode);
        QFETCH(QString, entry);
        QFETCH(QString, readBack);
        const QString made = recipientDisplayEntry(login, QStringLiteral("Brandt"), QStringLiteral("Sabine"), identifierMode);
        QCOMPARE(made, entry);
        QCOMPARE(loginOfDisplayEntry(made, identifierMode), readBack);
    }

    // The kind decides the label before the number of entries does: four entries under AllUsers
    // still read "alle". Under Users the count matters: 0 gives "<keine>", 1 gives the entry's own
    // text, and 3 gives "3 Benutzer".
    void recipientLabel_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("label");
        QTest::newRow("nothing") << int(RecipientKind::None) << 0 << "<keine>";
        QTest::newRow("all users") << int(RecipientKind::AllUsers) << 4 << "alle";
        QTest::newRow("one user") << int(RecipientKind::Users) << 1 << "U0  [N0, V0]";
        QTest::newRow("three users") << int(RecipientKind::Users) << 3 << "3 Benutzer";
        QTest::newRow("chosen none") << int(RecipientKind::Users) << 0 << "<keine>";
        QTest::newRow("a shift") << int(RecipientKind::Shift) << 0 << "Spätschicht";
    }
    void recipientLabel()
    {
        QFETCH(int, kind);
        QFETCH(int, entries);
        QFETCH(QString, label);
        RecipientList list;
        // Three ways to fill the list: a shift is set by its name, user kinds by entries, and None
        // leaves the default-constructed list alone. The first data row thus also checks what a
        // fresh list shows.
        if (RecipientKind(kind) == RecipientKind::Shift) {
            list.setShift(QStringLiteral("Spätschicht"));
        } else if (RecipientKind(kind) != RecipientKind::None) {
            QList<RecipientEntry> e;
            for (int i = 0; i < entries; ++i)
                e << RecipientEntry{recipientDisplayEntry(QStringLiteral("U%1").arg(i), QStringLiteral("N%1").arg(i),
                                                          QStringLiteral("V%1").arg(i), false),
                                    QStringLiteral("U%1").arg(i), 10000 + i};
            list.setUsers(RecipientKind(kind), e);
        }
        QCOMPARE(list.label(), label);
    }

    // The expected logins are compared unsorted, so their order is part of the check. The day
    // comes from kNow rather than the system clock, because whether a user's access has run out
    // depends on it.
    void recipientCandidatesOfTheClient()
    {
        MessageFixture f;
        QVERIFY(f.ok);
        const QList<RecipientCandidate> shortSigns = recipientCandidates(f.session, QStringLiteral("1"), false, kNow.date());
        QStringList logins;
        for (const RecipientCandidate &c : shortSigns)
            logins << c.loginName;
        // TW's access ran out; LR works for client 2 only; MK has the client in GP_USER2.
        QCOMPARE(logins, (QStringList{"SB", "MK", "AH", "PW"}));
        QCOMPARE(shortSigns.front().display, QStringLiteral("SB  [Brandt, Sabine]"));
        // Identifier mode returns the same person in front, but under the other login name.
        // Messages are addressed by that string, so the two modes must not be mixed.
        const QList<RecipientCandidate> identifiers = recipientCandidates(f.session, QStringLiteral("1"), true, kNow.date());
        QCOMPARE(identifiers.front().loginName, QStringLiteral("s.brandt"));
    }

    // Two fixed items come first, then the shifts from the environment in the order given there.
    // The dialog starts on chosen users, and the check list is enabled for that choice but not for
    // all users.
    void recipientChoiceItems()
    {
        MessageFixture f;
        NewMessage editor(editorEnv(f));
        RecipientDialog dialog = editor.recipientDialog();
        QCOMPARE(dialog.caption(), QStringLiteral("Auswahl des/der Empfänger - Benutzer SB"));
        QCOMPARE(dialog.choiceItems(), (QStringList{"alle Benutzer", "einzelne(r) Benutzer", "Frühschicht",
                                                    "Spätschicht", "Nachtschicht"}));
        QCOMPARE(dialog.choice(), RecipientDialog::kUsers);
        QVERIFY(dialog.checkListEnabled());
        dialog.choose(RecipientDialog::kAllUsers);
        QVERIFY(!dialog.checkListEnabled());
        // The value is a position in choiceItems: 0 and 1 are the fixed items, 2 is Frühschicht,
        // so 3 is Spätschicht.
        dialog.choose(3);
        QVERIFY(editor.takeRecipients(dialog));
        QCOMPARE(editor.recipientsLabel(), QStringLiteral("Spätschicht"));
    }

    // A message to all users does not reach its sender; chosen users reach him when he
    // ticked himself.
    void whoGetsTheMessage_data()
    {
        // The ticked logins are deliberately not in the order of the expected ones; recipientsOf
        // sorts what was written, so the order of ticking plays no part.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QStringList>("recipients");
        QTest::newRow("all users") << RecipientDialog::kAllUsers << QStringList() << QStringList{"AH", "MK", "PW"};
        QTest::newRow("chosen, sender not ticked") << RecipientDialog::kUsers << QStringList{"MK", "AH"}
                                                   << QStringList{"AH", "MK"};
        QTest::newRow("chosen, sender ticked") << RecipientDialog::kUsers << QStringList{"SB", "MK"}
                                               << QStringList{"MK", "SB"};
        QTest::newRow("only the sender ticked") << RecipientDialog::kUsers << QStringList{"SB"} << QStringList{"SB"};
    }
    // Follows a message from the dialog through takeRecipients and finish into both tables. Each
    // recipient must get one outbox record and one inbox record.
    void whoGetsTheMessage()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, ticked);
        QFETCH(QStringList, recipients);
        MessageFixture f;
        QVERIFY(f.ok);
        NewMessage editor(editorEnv(f));
        RecipientDialog dialog = editor.recipientDialog();
        // The choice is made before the ticks, as a user would do it. For the all users row the
        // list of ticks is empty and the loop does nothing.
        dialog.choose(choice);
        for (const QString &login : ticked)
            dialog.setTicked(indexOfLogin(dialog, login), true);
        QVERIFY(editor.takeRecipients(dialog));
        editor.setSubject(QStringLiteral("Dienstplan"));
        editor.setText(QStringLiteral("Der neue Dienstplan hängt aus."));
        QCOMPARE(editor.finish(), NewMessage::Finish::Sent);
        const QList<MessageRecord> outbox = f.all(msgtables::outboxFile());
        const QList<MessageRecord> inbox = f.all(msgtables::inboxFile());
        QCOMPARE(recipientsOf(outbox), recipients);
        QCOMPARE(recipientsOf(inbox), recipients);
        QSet<QString> numbers;
        // The equal recipient lists checked above guarantee equal sizes, so one index can serve
        // both tables. A new delivery starts with its read, done, shift and resident flags all
        // unset.
        for (int i = 0; i < outbox.size(); ++i) {
            QVERIFY(outbox[i].hasNumericNumber());
            numbers.insert(outbox[i].number);
            const MessageRecord &in = inbox[i];
            QCOMPARE(in.von, QStringLiteral("SB"));
            QCOMPARE(in.memo, QStringLiteral("Der neue Dienstplan hängt aus."));
            QCOMPARE(in.sent, messageMoment(kNow));
            QVERIFY(!in.gelesen && !in.erledigt && !in.schichtStatus && !in.btrStatus);
        }
        QCOMPARE(numbers.size(), outbox.size());   // one number per delivery
        // Once finish has returned, the journal must list no file as pending.
        QVERIFY(f.journal->pendingFiles().isEmpty());
    }

    // Value holds the next number to hand out, not the last one used: with 20500 stored, the two
    // recipients get 20500 and 20501. The record is written before the editor draws anything.
    void numbersComeFromRange7()
    {
        MessageFixture f;
        QVERIFY(f.writeClientTable(demo::tables::gpAutoWerte(),
                                   {{{"Range", 7}, {"Value", 20500}, {"PrevValue", 20499}}}));
        // With realNumbers set, editorEnv leaves drawNumber empty, so the numbers come from the
        // table and not from the test's counter.
        NewMessage editor(editorEnv(f, /*realNumbers=*/true));
        RecipientDialog dialog = editor.recipientDialog();
        dialog.setTicked(indexOfLogin(dialog, QStringLiteral("MK")), true);
        dialog.setTicked(indexOfLogin(dialog, QStringLiteral("AH")), true);
        QVERIFY(editor.takeRecipients(dialog));
        QCOMPARE(editor.finish(), NewMessage::Finish::Sent);
        QStringList numbers;
        for (const MessageRecord &m : f.all(msgtables::inboxFile()))
            numbers << m.number;
        // The order of the records is not under test. Sorting as text gives numeric order here
        // because both numbers have five digits.
        numbers.sort();
        QCOMPARE(numbers, (QStringList{"20500", "20501"}));
    }

    // A shift is a single recipient: one number and one record in each table, however many people
    // work it. Outbox and inbox share that number, and marking done later uses it to find the
    // outbox record.
    void shiftMessageDrawsOneNumber()
    {
        MessageFixture f;
        NewMessage editor(editorEnv(f, true));
        RecipientDialog dialog = editor.recipientDialog();
        // Position 2 is the first shift after the two fixed items, Frühschicht.
        dialog.choose(2);
        QVERIFY(editor.takeRecipients(dialog));
        editor.setResident(QStringLiteral("Becker, Gertrud"));
        QCOMPARE(editor.finish(), NewMessage::Finish::Sent);
        const QList<MessageRecord> outbox = f.all(msgtables::outboxFile());
        const QList<MessageRecord> inbox = f.all(msgtables::inboxFile());
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox[0].an, QStringLiteral("Frühschicht"));
        QCOMPARE(inbox[0].schicht, QStringLiteral("Frühschicht"));
        // Choosing a shift sets schichtStatus, and naming a resident sets btrStatus. rowColour
        // reads both flags later.
        QVERIFY(inbox[0].schichtStatus);
        QVERIFY(inbox[0].btrStatus);
        QCOMPARE(inbox[0].btrNavo, QStringLiteral("Becker, Gertrud"));
        QCOMPARE(inbox[0].number, QStringLiteral("10000"));     // the first of a range without a record
        QCOMPARE(outbox[0].number, inbox[0].number);
    }

    // Numbers are drawn while the recipients are taken over, not when the message is sent. Without
    // the number table takeRecipients must fail at that point, tell the user, and leave the editor
    // with no recipients at all.
    void noNumberNoMessage()
    {
        MessageFixture f;
        QVERIFY(QFile::remove(f.clientFolder() + QStringLiteral("/GP_AutoWerte.DB")));
        NewMessage editor(editorEnv(f, true));
        RecipientDialog dialog = editor.recipientDialog();
        dialog.setTicked(indexOfLogin(dialog, QStringLiteral("MK")), true);
        QVERIFY(!editor.takeRecipients(dialog));
        QCOMPARE(f.prompter.texts().last(), data::NumberRange::failedText(QStringLiteral("Nachrichten")));
        QCOMPARE(editor.recipientsLabel(), QStringLiteral("<keine>"));
    }

    // Two ways to arrive at no recipient, both ending in the same message. The choice column has
    // no effect in the first row, where the dialog is never opened.
    void nothingChosenKeepsTheEditor_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("openDialog");
        QTest::addColumn<QString>("message");
        QTest::newRow("dialog never opened") << RecipientDialog::kUsers << false << NewMessage::noneChosenText();
        QTest::newRow("nobody ticked") << RecipientDialog::kUsers << true << NewMessage::noneChosenText();
    }
    void nothingChosenKeepsTheEditor()
    {
        QFETCH(int, choice);
        QFETCH(bool, openDialog);
        QFETCH(QString, message);
        MessageFixture f;
        NewMessage editor(editorEnv(f));
        if (openDialog) {
            RecipientDialog dialog = editor.recipientDialog();
            dialog.choose(choice);
            // Taking over an empty selection succeeds; the refusal comes later, in finish. This
            // differs from a failed number draw or too many users, where takeRecipients itself
            // returns false.
            QVERIFY(editor.takeRecipients(dialog));
        }
        QCOMPARE(editor.recipientsLabel(), QStringLiteral("<keine>"));
        editor.setText(QStringLiteral("Ein langer Text, der nicht verloren gehen darf."));
        QCOMPARE(editor.finish(), NewMessage::Finish::NotSent);
        QCOMPARE(f.prompter.texts().last(), message);
        // NotSent must leave the typed text in the editor, so the user can choose a recipient and
        // try again.
        QCOMPARE(editor.text(), QStringLiteral("Ein langer Text, der nicht verloren gehen darf."));
        QVERIFY(f.all(msgtables::outboxFile()).isEmpty());
    }

    // For the kind AllUsers the sender is dropped when the message is sent. With SB as the sole
    // entry nobody remains, so finish refuses with its own text. The same entry under the kind
    // Users would be delivered, as the row "only the sender ticked" shows.
    void allUsersWithoutOthers()
    {
        MessageFixture f;
        NewMessage editor(editorEnv(f));
        // The only user of the client besides nobody: the sender himself.
        editor.setRecipients(listOf(RecipientKind::AllUsers, {RecipientEntry{QStringLiteral("SB  [Brandt, Sabine]"), QStringLiteral("SB"), 10001}}));
        QCOMPARE(editor.finish(), NewMessage::Finish::NotSent);
        QCOMPARE(f.prompter.texts().last(), NewMessage::noUsersText());
        QVERIFY(f.all(msgtables::inboxFile()).isEmpty());
    }

    // More than 500 chosen: refused whole, never sent to the first 500.
    void recipientLimit_data()
    {
        // The limit is inclusive: 500 pass and 501 are refused. Both ways of choosing are tried,
        // because one takes the whole candidate list and the other the ticked rows.
        QTest::addColumn<int>("users");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("500 by all users") << 500 << RecipientDialog::kAllUsers << true;
        QTest::newRow("501 by all users") << 501 << RecipientDialog::kAllUsers << false;
        QTest::newRow("500 ticked") << 500 << RecipientDialog::kUsers << true;
        QTest::newRow("501 ticked") << 501 << RecipientDialog::kUsers << false;
    }
    void recipientLimit()
    {
        QFETCH(int, users);
        QFETCH(int, choice);
        QFETCH(bool, accepted);
        MessageFixture f;
        QList<demo::NamedRow> rows;
        // The logins run from U1 upwards and none of them is SB. The rule that drops the sender
        // from "all users" therefore removes nobody, and 500 candidates give exactly 500
        // deliveries.
        for (int i = 1; i <= users; ++i)
            rows << demo::NamedRow{{"INTNR", 100 + i},
                                   {"KBZ", QStringLiteral("U%1").arg(i)},
                                   {"Name", QStringLiteral("Name%1").arg(i)},
                                   {"Vorname", QStringLiteral("V")},
                                   {"F1", QStringLiteral("1")}};
        demo::DemoTreeOptions options;
        // The generated rows must take the place of the demo users. Any left over would be counted
        // too and move the border between 500 and 501.
        options.replace = true;
        QVERIFY(demo::createTable(f.root, demo::tables::gpUser(), rows, options, nullptr));
        NewMessage editor(editorEnv(f));
        RecipientDialog dialog = editor.recipientDialog();
        // Confirms that the dialog offers exactly the generated users before the limit itself is
        // tested.
        QCOMPARE(int(dialog.candidates().size()), users);
        dialog.choose(choice);
        // The condition on choice makes this loop run for ticked users only; for all users it ends
        // before the first step.
        for (int i = 0; choice == RecipientDialog::kUsers && i < users; ++i)
            dialog.setTicked(i, true);
        QCOMPARE(editor.takeRecipients(dialog), accepted);
        // A refusal must leave no part of the selection behind. The label stays "<keine>", and
        // finish then declines because there are no recipients.
        if (!accepted) {
            QCOMPARE(f.prompter.texts().last(), RecipientDialog::tooManyText(users));
            QCOMPARE(editor.recipientsLabel(), QStringLiteral("<keine>"));
            QCOMPARE(editor.finish(), NewMessage::Finish::NotSent);
            QVERIFY(f.all(msgtables::inboxFile()).isEmpty());
            return;
        }
        QCOMPARE(editor.recipients().count(), users);
        QCOMPARE(editor.finish(), NewMessage::Finish::Sent);
        QCOMPARE(int(f.all(msgtables::inboxFile()).size()), users);
        QCOMPARE(int(f.all(msgtables::outboxFile()).size()), users);
    }

    // Bad input is told and nothing is written; the editor keeps what was typed.
    void badInput_data()
    {
        // Each row breaks one rule and leaves the other fields valid, so the expected message can
        // come from that field alone. The expected texts are spelled out in full because they name
        // the offending characters or lengths.
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("message");
        // The message lists just the characters that cannot be stored, in the order they occur.
        // The ordinary letters and blanks between them are left out.
        QTest::newRow("subject beyond the code page")
            << QStringLiteral("Blutdruck ↑ und ✓") << QStringLiteral("ok") << QStringLiteral("MK")
            << QStringLiteral("Die Kurzbeschreibung enthält Zeichen, die nicht gespeichert werden können: ↑✓. Die "
                              "Nachricht wurde nicht verschickt!");
        // This character takes two QChar units in a QString. The check has to treat the surrogate
        // pair as one character, or the message would show two broken halves.
        QTest::newRow("text beyond the code page")
            << QStringLiteral("Hinweis") << QStringLiteral("Alles gut 😀") << QStringLiteral("MK")
            << QStringLiteral("Der Nachrichtentext enthält Zeichen, die nicht gespeichert werden können: 😀. Die "
                              "Nachricht wurde nicht verschickt!");
        // One character past the limit of 80.
        QTest::newRow("subject longer than its field")
            << QString(81, u'x') << QStringLiteral("ok") << QStringLiteral("MK")
            << QStringLiteral("Die Kurzbeschreibung ist zu lang: 81 Zeichen, höchstens 80. Die Nachricht wurde nicht "
                              "verschickt!");
        // The limit counts characters as stored, not UTF-8 bytes: 65537 letters are one too many,
        // and the message says 65537 even though "ä" would take two bytes in UTF-8.
        QTest::newRow("text over 64 KiB")
            << QStringLiteral("Hinweis") << QString(65537, u'ä') << QStringLiteral("MK")
            << QStringLiteral("Der Nachrichtentext ist zu lang: 65537 Zeichen, höchstens 65536. Die Nachricht wurde "
                              "nicht verschickt!");
        // The field AN holds 40 characters. A login cut to fit would address somebody else or
        // nobody, so the message is refused.
        QTest::newRow("recipient longer than AN")
            << QStringLiteral("Hinweis") << QStringLiteral("ok") << QString(41, u'k')
            << QStringLiteral("Der Empfänger ") + QString(41, u'k')
                   + QStringLiteral(" ist zu lang: 41 Zeichen, höchstens 40. Die Nachricht wurde nicht verschickt!");
    }
    // The recipients are set directly, so the over-long login reaches finish without passing the
    // dialog. A refusal must leave both tables empty, the journal without pending files and the
    // text in the editor.
    void badInput()
    {
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(QString, recipient);
        QFETCH(QString, message);
        MessageFixture f;
        NewMessage editor(editorEnv(f));
        editor.setRecipients(listOf(RecipientKind::Users, {RecipientEntry{recipient, recipient, 10001}}));
        editor.setSubject(subject);
        editor.setText(text);
        QCOMPARE(editor.finish(), NewMessage::Finish::NotSent);
        QCOMPARE(f.prompter.texts().last(), message);
        QCOMPARE(editor.text(), text);
        QVERIFY(f.all(msgtables::outboxFile()).isEmpty());
        QVERIFY(f.all(msgtables::inboxFile()).isEmpty());
        QVERIFY(f.journal->pendingFiles().isEmpty());
    }

    // The counterpart to the row with 65537 characters: exactly 65536 must be sent and read back
    // unchanged. In UTF-8 this text would take 131072 bytes, so a limit on UTF-8 bytes would
    // reject it.
    void textOfExactly64KiB()
    {
        MessageFixture f;
        NewMessage editor(editorEnv(f));
        editor.setRecipients(listOf(RecipientKind::Users, {RecipientEntry{QStringLiteral("MK"), QStringLiteral("MK"), 10001}}));
        const QString text = QString(65536, u'ü');
        editor.setText(text);
        QCOMPARE(editor.finish(), NewMessage::Finish::Sent);
        QCOMPARE(f.all(msgtables::inboxFile()).front().memo, text);
    }

    // What the inbox lists and what the buttons count. The identifier login lists a
    // record to the short sign but does not count it; another shift's record is
    // neither listed nor counted; records without recipient are left alone.
    void listedAndCounted_data()
    {
        // The columns listed and counted are separate because the window and the check follow
        // slightly different rules. They differ in the row "identifier: short sign", where the
        // window shows the record and the check leaves it out of its count.
        QTest::addColumn<bool>("identifierMode");
        QTest::addColumn<QString>("an");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("counted");
        QTest::newRow("login name") << false << "SB" << false << true << true;
        QTest::newRow("login name, done") << false << "SB" << true << false << false;
        QTest::newRow("current shift") << false << "Frühschicht" << false << true << true;
        QTest::newRow("another shift") << false << "Spätschicht" << false << false << false;
        QTest::newRow("alle") << false << "alle" << false << true << true;
        QTest::newRow("another user") << false << "MK" << false << false << false;
        QTest::newRow("empty recipient") << false << "" << false << false << false;
        QTest::newRow("identifier: login name") << true << "s.brandt" << false << true << true;
        QTest::newRow("identifier: short sign") << true << "SB" << false << true << false;
        QTest::newRow("identifier: current shift") << true << "Frühschicht" << false << true << true;
        QTest::newRow("identifier: another shift") << true << "Nachtschicht" << false << false << false;
        QTest::newRow("identifier: alle") << true << "alle" << false << true << true;
    }
    // Puts one record into the inbox and asks both the check and the window about it under the
    // same login, short sign and current shift.
    void listedAndCounted()
    {
        QFETCH(bool, identifierMode);
        QFETCH(QString, an);
        QFETCH(bool, done);
        QFETCH(bool, listed);
        QFETCH(bool, counted);
        MessageFixture f;
        MessageRecord m = MessageFixture::delivery(QStringLiteral("MK"), an, QStringLiteral("10001"));
        m.erledigt = done;
        QVERIFY(f.put(msgtables::inboxFile(), {m}));
        const QString login = identifierMode ? QStringLiteral("s.brandt") : QStringLiteral("SB");
        const MessageIdentity who{login, QStringLiteral("SB"), QStringLiteral("Frühschicht")};
        reports::InboxCheck check = f.inboxCheck();
        // The check has to come before the window is opened, because it declines to run while a
        // message window is open. Ask::No keeps it from asking a question.
        const InboxState state = check.check(who, InboxCheck::Ask::No);
        QVERIFY(state.checked);
        QCOMPARE(state.count, counted ? 1 : 0);
        MessageWindow window(f.windowEnv(login, QStringLiteral("SB"), QStringLiteral("Frühschicht"), identifierMode));
        QVERIFY(window.open());
        QCOMPARE(window.rows().size(), listed ? 1 : 0);
    }

    // Here the current shift and the record's recipient are both empty strings. A plain comparison
    // would call them equal and show the record to everyone without a shift, so an empty shift
    // must match nothing.
    void noCurrentShiftTakesNoRecordWithoutRecipient()
    {
        MessageFixture f;
        QVERIFY(f.put(msgtables::inboxFile(), {MessageFixture::delivery(QStringLiteral("MK"), QString(), QString())}));
        reports::InboxCheck check = f.inboxCheck();
        QCOMPARE(check.check({QStringLiteral("SB"), QStringLiteral("SB"), QString()}, InboxCheck::Ask::No).count, 0);
        MessageWindow window(f.windowEnv(QStringLiteral("SB"), QStringLiteral("SB"), QString()));
        QVERIFY(window.open());
        QVERIFY(window.rows().isEmpty());
    }

    // The count appears in brackets on both buttons once it is above zero; at zero the plain
    // captions return. The picture switches at the same border.
    void buttonCaptionsAndPicture_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("mail");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("picture");
        QTest::newRow("none") << 0 << "Nachricht" << "Nachrichten" << "Post_leer.bmp";
        QTest::newRow("one") << 1 << "Nachr. (1)" << "Nachrichten (1)" << "Post_voll.bmp";
        QTest::newRow("twelve") << 12 << "Nachr. (12)" << "Nachrichten (12)" << "Post_voll.bmp";
    }
    void buttonCaptionsAndPicture()
    {
        QFETCH(int, count);
        QFETCH(QString, mail);
        QFETCH(QString, program);
        QFETCH(QString, picture);
        MessageFixture f;
        // The root path already ends in a slash, so the folder name is appended directly.
        // clientFolder does not end in one, and the other tests add it themselves.
        QDir().mkpath(f.root + QStringLiteral("bilder"));
        // The file is stored in lower case while the service looks for "Post_leer.bmp". Two bytes
        // are enough, as the test compares the path found and does not load a picture.
        QVERIFY(test::writeBytes(f.root + QStringLiteral("bilder/post_leer.bmp"), "BM"));
        QList<MessageRecord> records;
        for (int i = 0; i < count; ++i)
            records << MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QString::number(10001 + i));
        QVERIFY(f.put(msgtables::inboxFile(), records));
        reports::InboxCheck check = f.inboxCheck();
        const InboxState s = check.check({QStringLiteral("SB"), QStringLiteral("SB"), {}}, InboxCheck::Ask::No);
        QCOMPARE(s.count, count);
        QCOMPARE(s.mailButton, mail);
        QCOMPARE(s.programButton, program);
        // Found whatever the case on disk; the full mailbox is not there in this tree.
        QCOMPARE(s.picture, picture == QLatin1String("Post_leer.bmp") ? f.root + QStringLiteral("bilder/post_leer.bmp")
                                                                       : QString());
    }

    // The window should open in just one case: there are messages, the caller allows asking, and
    // the answer is Yes. An answer of 0 stands for nobody at the screen and counts as No. With no
    // messages the question is not shown, even when asking is allowed.
    void checkAsks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("questionShown");
        QTest::addColumn<bool>("openWindow");
        QTest::newRow("asked, yes") << 2 << true << int(shell::ResultYes) << true << true;
        QTest::newRow("asked, no") << 2 << true << int(shell::ResultNo) << true << false;
        QTest::newRow("asked, unattended") << 2 << true << 0 << true << false;
        QTest::newRow("asked, nothing there") << 0 << true << int(shell::ResultYes) << false << false;
        QTest::newRow("silent") << 2 << false << int(shell::ResultYes) << false << false;
    }
    void checkAsks()
    {
        QFETCH(int, count);
        QFETCH(bool, ask);
        QFETCH(int, answer);
        QFETCH(bool, questionShown);
        QFETCH(bool, openWindow);
        MessageFixture f;
        QList<MessageRecord> records;
        for (int i = 0; i < count; ++i)
            records << MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("alle"), QString());
        QVERIFY(f.put(msgtables::inboxFile(), records));
        // A zero adds nothing to the prompter's queue, so in that row the question gets no answer
        // from the test.
        if (answer)
            f.prompter.answers << answer;
        reports::InboxCheck check = f.inboxCheck();
        const InboxState s = check.check({QStringLiteral("SB"), QStringLiteral("SB"), {}},
                                         ask ? InboxCheck::Ask::Yes : InboxCheck::Ask::No);
        QCOMPARE(s.openWindow, openWindow);
        // Looks for the text among the prompts and compares its presence with the expectation, so
        // one line covers both the asked and the silent rows.
        QCOMPARE(f.prompter.texts().contains(InboxCheck::questionText(count)), questionShown);
        if (questionShown) {
            // The question carries a closing time of 5000 ms, so a terminal nobody attends is not
            // held up by it.
            QCOMPARE(f.prompter.shown.last().closeMs, 5000);
            // The wording is checked with a fixed 2, which is also the count in each row that
            // shows the question.
            QCOMPARE(InboxCheck::questionText(2),
                     QStringLiteral("Sie haben 2 unerledigte Nachricht(en). Möchten Sie sich diese Nachricht(en) jetzt "
                                    "ansehen?"));
        }
    }

    // While the window is open the check returns with checked false and asks nothing, although a
    // message is waiting. Callers must therefore look at checked before they use the count.
    void checkWaitsForTheWindow()
    {
        MessageFixture f;
        QVERIFY(f.put(msgtables::inboxFile(), {MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), {})}));
        MessageWindow window(f.windowEnv());
        QVERIFY(window.open());
        reports::InboxCheck check = f.inboxCheck();
        QVERIFY(!check.check({QStringLiteral("SB"), QStringLiteral("SB"), {}}, InboxCheck::Ask::Yes).checked);
        QVERIFY(f.prompter.shown.isEmpty());
        // Closing the window releases the check: the same InboxCheck object now runs and counts
        // the one record.
        window.close();
        QCOMPARE(check.check({QStringLiteral("SB"), QStringLiteral("SB"), {}}, InboxCheck::Ask::No).count, 1);
    }

    // The window needs all three tables, while the check reads the inbox and must go on working
    // when the outbox or the done log is missing.
    void missingTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("checkWorks");
        QTest::newRow("inbox") << msgtables::inboxFile() << false;
        QTest::newRow("outbox") << msgtables::outboxFile() << true;
        QTest::newRow("done log") << msgtables::doneLogFile() << true;
    }
    void missingTables()
    {
        QFETCH(QString, file);
        QFETCH(bool, checkWorks);
        MessageFixture f;
        QVERIFY(QFile::remove(f.clientFolder() + u'/' + file));
        MessageWindow window(f.windowEnv());
        QVERIFY(!window.open());
        QCOMPARE(f.prompter.texts().last(), QStringLiteral("Eine für den Nachrichtendienst erforderliche Datei wurde nicht gefunden!"));
        // A failed open must not leave the window registered as open. Otherwise the inbox check
        // that follows would stay blocked.
        QVERIFY(!messageWindowOpen());
        // Drops the prompt from the failed open, so that the last line sees just what the check
        // itself reports.
        f.prompter.shown.clear();
        reports::InboxCheck check = f.inboxCheck();
        QCOMPARE(check.check({QStringLiteral("SB"), QStringLiteral("SB"), {}}, InboxCheck::Ask::No).checked, checkWorks);
        // The check is silent exactly when it works; with the inbox missing it has to tell the
        // user.
        QCOMPARE(f.prompter.shown.isEmpty(), checkWorks);
    }

    // The file exists but its content is no table. This gets a different message from a missing
    // file, one that names the table which cannot be opened.
    void damagedInbox()
    {
        MessageFixture f;
        QVERIFY(test::writeBytes(f.clientFolder() + QStringLiteral("/GP_RECLOG.DB"), QByteArray(4096, '\x33')));
        reports::InboxCheck check = f.inboxCheck();
        const InboxState s = check.check({QStringLiteral("SB"), QStringLiteral("SB"), {}}, InboxCheck::Ask::Yes);
        QVERIFY(!s.checked);
        // The whole list of prompts is compared, so there is one error and nothing else. Although
        // asking is allowed, no question about messages may follow a failed check.
        QCOMPARE(f.prompter.texts(), QStringList{data::DatabaseSession::cannotOpenText(msgtables::inboxFile())});
        MessageWindow window(f.windowEnv());
        QVERIFY(!window.open());
        QVERIFY(!messageWindowOpen());
        QCOMPARE(f.prompter.texts().last(), data::DatabaseSession::cannotOpenText(msgtables::inboxFile()));
    }

    // The window is not opened here: its caption comes from the environment, and the titles, help
    // topics and columns depend on the view alone. The inbox has one more column than the outbox,
    // the X for ticks.
    void windowTexts()
    {
        MessageFixture f;
        MessageWindow window(f.windowEnv());
        QCOMPARE(window.caption(), QStringLiteral("Nachrichtendienst - Mandant 1 Benutzer: SB"));
        QCOMPARE(MessageWindow::viewButtons(), (QStringList{"Eingang", "Ausgang", "Papierkorb"}));
        QCOMPARE(MessageWindow::viewTitle(MessageView::Inbox), QStringLiteral("Empfangene Nachrichten"));
        QCOMPARE(MessageWindow::viewTitle(MessageView::Outbox), QStringLiteral("Gesendete Nachrichten"));
        QCOMPARE(MessageWindow::viewTitle(MessageView::DoneLog), QStringLiteral("Erledigte Nachrichten"));
        QCOMPARE(MessageWindow::helpTopic(MessageView::Inbox), QStringLiteral("0027"));
        QCOMPARE(MessageWindow::helpTopic(MessageView::Outbox), QStringLiteral("0028"));
        QCOMPARE(MessageWindow::helpTopic(MessageView::DoneLog), QStringLiteral("0029"));
        QCOMPARE(NewMessage::helpTopic(), QStringLiteral("0040"));
        QCOMPARE(MessageWindow::columnTitles(MessageView::Inbox),
                 (QStringList{"Datum/Uhrzeit", "gesendet von", "gerichtet an", "Betreff", "X"}));
        QCOMPARE(MessageWindow::columnTitles(MessageView::Outbox),
                 (QStringList{"Datum/Uhrzeit", "gesendet von", "gerichtet an", "Betreff"}));
        NewMessage editor(editorEnv(f));
        QCOMPARE(editor.caption(), QStringLiteral("Nachricht erstellen - Benutzer SB"));
        QCOMPARE(NewMessage::stepCaptions(), (QStringList{"1. Zieladresse wählen", "2. Kurzbeschreibung und Bezug eingeben",
                                                          "3. Nachricht eingeben"}));
    }

    // The flags have an order of precedence. A message to a shift is green whether or not it was
    // read or concerns a resident; without a shift, a read message about a resident is red and any
    // other read one is navy.
    void rowColours_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("resident");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<int>("colour");
        QTest::newRow("plain") << false << false << false << int(RowColour::Black);
        QTest::newRow("read") << true << false << false << int(RowColour::Navy);
        QTest::newRow("read, about a resident") << true << true << false << int(RowColour::Red);
        QTest::newRow("about a resident, to a shift") << false << true << true << int(RowColour::Green);
        QTest::newRow("read, to a shift") << true << false << true << int(RowColour::Green);
    }
    // The colour follows from the record's three flags alone, so neither a table nor a fixture is
    // needed. The enum travels through the data table as an int.
    void rowColours()
    {
        QFETCH(bool, read);
        QFETCH(bool, resident);
        QFETCH(bool, shift);
        QFETCH(int, colour);
        MessageRecord m;
        m.gelesen = read;
        m.btrStatus = resident;
        m.schichtStatus = shift;
        QCOMPARE(int(rowColour(m)), colour);
    }

    // Walks one window through its three views and checks which buttons each allows. The inbox
    // offers marking and replying, the outbox offers writing and withdrawing, and the empty done
    // log offers none of these.
    void viewsAndButtons()
    {
        MessageFixture f;
        MessageRecord toMe = MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QStringLiteral("10001"),
                                                      kNow.addSecs(-7200));
        MessageRecord readToMe = MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("SB"), QStringLiteral("10002"),
                                                          kNow.addSecs(-3600));
        readToMe.gelesen = true;
        const MessageRecord mine = MessageFixture::delivery(QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("10003"));
        // The newer record is stored first on purpose. If the window kept the order of the table,
        // AH would be in row 0 instead of MK.
        QVERIFY(f.put(msgtables::inboxFile(), {readToMe, toMe}));
        QVERIFY(f.put(msgtables::outboxFile(), {mine}));
        MessageWindow window(f.windowEnv());
        QVERIFY(window.open());
        QCOMPARE(window.view(), MessageView::Inbox);
        // In the order of sending, whatever the table's order.
        QCOMPARE(window.rows().size(), 2);
        QCOMPARE(window.rows()[0].record.von, QStringLiteral("MK"));
        // Sent 7200 seconds, two hours, before kNow, which is 09:30; the row shows 07:30.
        QCOMPARE(window.rows()[0].time, QStringLiteral("10.03.2025 07:30"));
        QCOMPARE(window.current(), 0);
        QCOMPARE(window.statusText(), QStringLiteral("Absender: Keller, Markus"));
        QCOMPARE(window.currentText(), QStringLiteral("Text von MK"));
        MessageButtons b = window.buttons();
        QVERIFY(b.gelesen && b.erledigt && b.antworten && !b.neu && !b.loeschen);
        // On the first of two rows one can move forward but not back; on the last row it is the
        // reverse.
        QVERIFY(!b.first && !b.prior && b.next && b.last);
        // Moves to the message from AH, which is already read. "Gelesen" is then switched off,
        // while "Erledigt" stays available.
        window.next();
        b = window.buttons();
        QVERIFY(!b.gelesen && b.erledigt);           // already read
        QVERIFY(b.first && b.prior && !b.next && !b.last);
        // Changing the view reloads the rows and also changes the help topic that helpTopic
        // returns without an argument.
        window.showView(MessageView::Outbox);
        QCOMPARE(window.helpTopic(), QStringLiteral("0028"));
        QCOMPARE(window.rows().size(), 1);
        b = window.buttons();
        QVERIFY(b.neu && b.loeschen && !b.gelesen && !b.erledigt && !b.antworten);
        window.showView(MessageView::DoneLog);
        QVERIFY(window.rows().isEmpty());
        b = window.buttons();
        QVERIFY(!b.neu && !b.loeschen && !b.gelesen && !b.erledigt);
    }

    // Two ticked rows are both marked read by "Gelesen"; with one or none ticked, the
    // current row alone. The outbox deliveries follow.
    void markRead_data()
    {
        // The border lies between one tick and two. In the row "one ticked" the tick is on row 2
        // and the cursor on row 1, and it is row 1 that gets marked.
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("marked");
        QTest::newRow("two ticked") << QList<int>{0, 2} << 1 << QList<int>{0, 2};
        QTest::newRow("three ticked") << QList<int>{0, 1, 2} << 1 << QList<int>{0, 1, 2};
        QTest::newRow("one ticked") << QList<int>{2} << 1 << QList<int>{1};
        QTest::newRow("none ticked") << QList<int>{} << 0 << QList<int>{0};
    }
    void markRead()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(int, current);
        QFETCH(QList<int>, marked);
        MessageFixture f;
        // The sending times rise by 60 seconds with the index. The window sorts by time, so row i
        // on screen is also record i in the table, and the same index can be used for both.
        QList<MessageRecord> deliveries;
        for (int i = 0; i < 3; ++i)
            deliveries << MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QString::number(10001 + i),
                                                   kNow.addSecs(-3600 + 60 * i));
        QVERIFY(f.put(msgtables::inboxFile(), deliveries));
        // The outbox gets the same three deliveries under the same numbers, so that marking in the
        // inbox has counterparts to update.
        QVERIFY(f.put(msgtables::outboxFile(), deliveries));
        MessageWindow window(f.windowEnv());
        QVERIFY(window.open());
        for (int row : ticked)
            window.toggleTick(row);
        QCOMPARE(window.tickedCount(), int(ticked.size()));
        window.setCurrent(current);
        QVERIFY(window.markRead());
        QCOMPARE(window.current(), current);         // the cursor stays where it was
        const QList<MessageRecord> inbox = f.all(msgtables::inboxFile());
        const QList<MessageRecord> outbox = f.all(msgtables::outboxFile());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(inbox[i].gelesen, marked.contains(i));
            QCOMPARE(outbox[i].gelesen, marked.contains(i));
            // A marked row ends with N in x, including those rows that were ticked before, so the
            // tick does not outlast the action.
            if (marked.contains(i))
                QCOMPARE(inbox[i].x, QStringLiteral("N"));
        }
    }

    // Marking done finds the outbox delivery by number, or, without a numeric number,
    // by sending time, sender and recipient.
    void markDone_data()
    {
        // A number that is empty or not numeric cannot identify the delivery. These rows force the
        // search by time, sender and recipient.
        QTest::addColumn<QString>("number");
        QTest::newRow("numeric") << "10007";
        QTest::newRow("empty") << "";
        QTest::newRow("a colour text") << "clRed";
    }
    void markDone()
    {
        QFETCH(QString, number);
        MessageFixture f;
        // The other delivery is sent one second later than this, so in the search without a number
        // the sending time alone tells the two apart.
        const QDateTime sent = kNow.addSecs(-5000);
        const MessageRecord d = MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), number, sent);
        // Same sender and recipient, another time and number: must stay untouched.
        const MessageRecord other = MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"),
                                                             number.isEmpty() ? QString() : QStringLiteral("10008"),
                                                             sent.addSecs(1));
        // The other delivery is stored first. A search by sender and recipient alone would hit it,
        // and so would one comparing two empty numbers. Record 0 must stay as it was and record 1
        // must change.
        QVERIFY(f.put(msgtables::outboxFile(), {other, d}));
        QVERIFY(f.put(msgtables::inboxFile(), {d}));
        MessageWindow window(f.windowEnv());
        QVERIFY(window.open());
        QCOMPARE(window.rows().size(), 1);
        QVERIFY(window.markDone());
        // Only the view loses the row. The record stays in the inbox table with its done flag set,
        // and it is read back from there below.
        QVERIFY(window.rows().isEmpty());            // it left the inbox
        const QList<MessageRecord> outbox = f.all(msgtables::outboxFile());
        QVERIFY(!outbox[0].gelesen && !outbox[0].erledigt);
        QVERIFY(outbox[1].gelesen && outbox[1].erledigt);
        const MessageRecord inbox = f.all(msgtables::inboxFile()).front();
        QVERIFY(inbox.gelesen && inbox.erledigt);
        QCOMPARE(inbox.erledDurch, QStringLiteral("SB"));
        QCOMPARE(inbox.erledAm, messageMoment(kNow));
        QCOMPARE(inbox.x, QStringLiteral("N"));
        // The done log receives a complete copy with text, subject and sending time. The number is
        // carried over as it stands, even when it is empty or not numeric.
        const QList<MessageRecord> done = f.all(msgtables::doneLogFile());
        QCOMPARE(done.size(), 1);
        QCOMPARE(done[0].memo, d.memo);
        QCOMPARE(done[0].betreff, d.betreff);
        QCOMPARE(done[0].number, number);
        QCOMPARE(done[0].sent, sent);
        QVERIFY(done[0].gelesen && done[0].erledigt);
        QCOMPARE(done[0].erledDurch, QStringLiteral("SB"));
        // The copy gets a key from the done log's own sequence. Both tables may start at 1, so
        // equal keys are accepted for that value alone.
        QVERIFY(done[0].intnr != inbox.intnr || done[0].intnr == 1);   // its own key
        window.showView(MessageView::DoneLog);
        QCOMPARE(window.rows().size(), 1);
        QVERIFY(f.journal->pendingFiles().isEmpty());
    }

    // Marking the first ticked row removes it from the view, which would leave rows 0 and 1. The
    // second tick, on row 2, must still reach its own record, so the targets cannot depend on
    // positions in the shrinking list. The untouched middle message, 10002, remains.
    void markDoneTwoTicked()
    {
        MessageFixture f;
        QList<MessageRecord> d;
        for (int i = 0; i < 3; ++i)
            d << MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QString::number(10001 + i),
                                          kNow.addSecs(-3600 + i));
        QVERIFY(f.put(msgtables::inboxFile(), d));
        QVERIFY(f.put(msgtables::outboxFile(), d));
        MessageWindow window(f.windowEnv());
        QVERIFY(window.open());
        window.toggleTick(0);
        window.toggleTick(2);
        QVERIFY(window.markDone());
        QCOMPARE(window.rows().size(), 1);
        QCOMPARE(window.rows()[0].record.number, QStringLiteral("10002"));
        QCOMPARE(f.all(msgtables::doneLogFile()).size(), 2);
    }

    // Withdrawing needs two things: the recipient has not read the message, and the user answers
    // Yes. An unanswered question counts as No. In the row "read" a Yes is ready in the queue, yet
    // the message stays.
    void withdraw_data()
    {
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("withdrawn");
        QTest::newRow("unread, yes") << false << int(shell::ResultYes) << true;
        QTest::newRow("unread, no") << false << int(shell::ResultNo) << false;
        QTest::newRow("unread, unattended") << false << 0 << false;
        QTest::newRow("read") << true << int(shell::ResultYes) << false;
    }
    void withdraw()
    {
        QFETCH(bool, read);
        QFETCH(int, answer);
        QFETCH(bool, withdrawn);
        MessageFixture f;
        MessageRecord d = MessageFixture::delivery(QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("10011"));
        const MessageRecord keep = MessageFixture::delivery(QStringLiteral("SB"), QStringLiteral("AH"), QStringLiteral("10012"));
        QVERIFY(f.put(msgtables::inboxFile(), {d, keep}));
        // The flag is set after the inbox was written, so only the outbox copy says read. The
        // refusal therefore has to come from the sender's own record.
        d.gelesen = read;
        QVERIFY(f.put(msgtables::outboxFile(), {d, keep}));
        MessageWindow window(f.windowEnv());
        QVERIFY(window.open());
        window.showView(MessageView::Outbox);
        QCOMPARE(window.rows().size(), 2);
        window.setCurrent(0);
        if (answer)
            f.prompter.answers << answer;
        QCOMPARE(window.remove(), withdrawn);
        // A read message is refused with a notice in place of the question, so the last prompt
        // tells which path was taken.
        if (read)
            QCOMPARE(f.prompter.texts().last(), MessageWindow::alreadyReadText());
        else
            QCOMPARE(f.prompter.texts().last(), MessageWindow::withdrawQuestion());
        const QList<MessageRecord> outbox = f.all(msgtables::outboxFile());
        const QList<MessageRecord> inbox = f.all(msgtables::inboxFile());
        const QList<MessageRecord> done = f.all(msgtables::doneLogFile());
        QCOMPARE(outbox.size(), withdrawn ? 1 : 2);
        QCOMPARE(inbox.size(), withdrawn ? 1 : 2);
        // The delivery to AH was stored second, so it is the last record whether or not the first
        // one was removed. It must survive in both tables.
        QCOMPARE(outbox.back().an, QStringLiteral("AH"));
        QCOMPARE(inbox.back().an, QStringLiteral("AH"));
        // Nothing is lost: the withdrawn delivery waits in the sender's done log.
        QCOMPARE(done.size(), withdrawn ? 1 : 0);
        if (withdrawn) {
            QCOMPARE(done[0].an, QStringLiteral("MK"));
            QCOMPARE(done[0].memo, d.memo);
            QCOMPARE(done[0].erledDurch, QStringLiteral("SB"));
            // A withdrawn delivery is logged as done but not read, because the recipient never saw
            // it. markDone, by contrast, sets both flags.
            QVERIFY(done[0].erledigt && !done[0].gelesen);
            QCOMPARE(window.rows().size(), 1);
        }
    }

    // The same remove call as for the outbox, but in the done log it asks its own question and
    // deletes the one current record.
    void removeFromDoneLog_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("removed");
        QTest::newRow("yes") << int(shell::ResultYes) << true;
        QTest::newRow("no") << int(shell::ResultNo) << false;
    }
    void removeFromDoneLog()
    {
        QFETCH(int, answer);
        QFETCH(bool, removed);
        MessageFixture f;
        MessageRecord a = MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QStringLiteral("10001"));
        MessageRecord b = MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("SB"), QStringLiteral("10002"),
                                                   kNow.addSecs(-60));
        // Records in the done log carry the done flag, so the test data has to set it as markDone
        // would.
        a.erledigt = b.erledigt = true;
        QVERIFY(f.put(msgtables::doneLogFile(), {a, b}));
        MessageWindow window(f.windowEnv());
        QVERIFY(window.open());
        window.showView(MessageView::DoneLog);
        window.setCurrent(1);
        f.prompter.answers << answer;
        QCOMPARE(window.remove(), removed);
        QCOMPARE(f.prompter.texts().last(), MessageWindow::removeQuestion());
        // After Yes one of the two records is gone from the table itself; after No both are still
        // there.
        QCOMPARE(f.all(msgtables::doneLogFile()).size(), removed ? 1 : 2);
        if (removed)
            QCOMPARE(window.current(), 0);           // back to the first row
    }

    // A reply turns the sender into the single recipient and takes over the subject with "Re: "
    // and the resident. The original text goes into a quotation kept apart from the text, which
    // starts empty.
    void reply()
    {
        MessageFixture f;
        MessageRecord d = MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QStringLiteral("10001"));
        d.btrStatus = true;
        d.btrNavo = QStringLiteral("Becker, Gertrud");
        d.betreff = QStringLiteral("Sturz");
        QVERIFY(f.put(msgtables::inboxFile(), {d}));
        MessageWindow::Environment env = f.windowEnv();
        // The counter is captured by reference, so it has to outlive the window and the editor.
        // Declared before both, it is destroyed after them.
        int drawn = 0;
        env.drawNumber = [&drawn] { return 30000 + drawn++; };
        MessageWindow window(env);
        QVERIFY(window.open());
        // The caller owns the editor that reply returns. It is checked for null before the first
        // use.
        std::unique_ptr<NewMessage> editor = window.reply();
        QVERIFY(editor);
        QCOMPARE(editor->recipientsLabel(), QStringLiteral("MK  [Keller, Markus]"));
        QCOMPARE(editor->recipients().kind(), RecipientKind::Users);
        // The number is already drawn when the reply is created, before finish. The first draw
        // returns 30000 because the counter is raised afterwards.
        QCOMPARE(editor->recipients().entries().front().number, 30000);
        QCOMPARE(editor->subject(), QStringLiteral("Re: Sturz"));
        QCOMPARE(editor->resident(), QStringLiteral("Becker, Gertrud"));
        QVERIFY(editor->text().isEmpty());
        QVERIFY(editor->quotation().contains(QStringLiteral("___________________________ Originaltext "
                                                            "___________________________\n\nText von MK")));
        editor->setText(QStringLiteral("Danke, ich schaue nach ihr."));
        QCOMPARE(editor->finish(), NewMessage::Finish::Sent);
        // The inbox now holds the original and the reply. The reply was added behind it, so it is
        // record 1, with the number drawn earlier.
        const QList<MessageRecord> inbox = f.all(msgtables::inboxFile());
        QCOMPARE(inbox.size(), 2);
        QCOMPARE(inbox[1].an, QStringLiteral("MK"));
        QCOMPARE(inbox[1].number, QStringLiteral("30000"));
        QCOMPARE(inbox[1].btrNavo, QStringLiteral("Becker, Gertrud"));
    }

    // Either flag takes a record out of the count. Frühschicht has three records of which one is
    // read, so 2; the one for Spätschicht is done, so 0. Tagschicht and the user SB were not asked
    // for and do not appear. The result keeps the order of the question and includes shifts with
    // zero.
    void unreadPerShift()
    {
        MessageFixture f;
        MessageRecord readOne = MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("Frühschicht"), {});
        readOne.gelesen = true;
        MessageRecord doneOne = MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("Spätschicht"), {});
        doneOne.erledigt = true;
        QVERIFY(f.put(msgtables::inboxFile(),
                      {MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("Frühschicht"), {}),
                       MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("Frühschicht"), {}), readOne, doneOne,
                       MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("Nachtschicht"), {}),
                       MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("Tagschicht"), {}),
                       MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("SB"), {})}));
        reports::InboxCheck check = f.inboxCheck();
        const QList<QPair<QString, int>> counts = check.unreadPerShift(
            {QStringLiteral("Frühschicht"), QStringLiteral("Spätschicht"), QStringLiteral("Nachtschicht")});
        QCOMPARE(counts, (QList<QPair<QString, int>>{{"Frühschicht", 2}, {"Spätschicht", 0}, {"Nachtschicht", 1}}));
    }

    // A login by key starts timers, a login by dialog acts at once. With a key and both settings
    // on, the appointments get the timer and messages are merely counted; the dialog does both.
    // When messages are not to be announced they are counted silently. The periodic check follows
    // its own setting in both kinds of login.
    void loginNotices_data()
    {
        QTest::addColumn<bool>("showTerm");
        QTest::addColumn<bool>("showNach");
        QTest::addColumn<bool>("perm");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("key, appointments") << true << true << false << true << "appointmentTimer countSilently";
        QTest::newRow("key, messages") << false << true << true << true << "messageTimer periodic";
        QTest::newRow("key, nothing") << false << false << false << true << "countSilently";
        QTest::newRow("dialog, both") << true << true << false << false << "openAppointmentsNow askNow";
        QTest::newRow("dialog, nothing") << false << false << true << false << "countSilently periodic";
    }
    void loginNotices()
    {
        QFETCH(bool, showTerm);
        QFETCH(bool, showNach);
        QFETCH(bool, perm);
        QFETCH(bool, key);
        QFETCH(QString, expected);
        shell::TerminalSettings s;
        s.showTerm = showTerm;
        s.showNach = showNach;
        s.showNachPerm = perm;
        const LoginNotices n = reports::loginNotices(s, key ? LoginKind::Key : LoginKind::Dialog);
        // The names are collected in the fixed order of the tests below and joined with blanks.
        // The expected strings must use that same order.
        QStringList got;
        if (n.openAppointmentsNow)
            got << "openAppointmentsNow";
        if (n.appointmentTimer)
            got << "appointmentTimer";
        if (n.askNow)
            got << "askNow";
        if (n.messageTimer)
            got << "messageTimer";
        if (n.countSilently)
            got << "countSilently";
        if (n.periodicCheck)
            got << "periodic";
        QCOMPARE(got.join(u' '), expected);
    }

private:
    // Sets up an editor for the user SB in client 1. The environment borrows pointers to the
    // fixture's session, message service, store and clock, so the fixture must outlive the editor;
    // the tests declare it first for that reason.
    static NewMessage::Environment editorEnv(MessageFixture &f, bool realNumbers = false)
    {
        NewMessage::Environment env;
        env.session = &f.session;
        env.messages = &f.messages;
        env.store = f.store.get();
        env.loginName = QStringLiteral("SB");
        env.clientNumber = QStringLiteral("1");
        env.usedShifts = {QStringLiteral("Frühschicht"), QStringLiteral("Spätschicht"), QStringLiteral("Nachtschicht")};
        env.clock = &f.clock;
        if (!realNumbers) {
            // Copies of the function share this counter through the pointer. With an int captured
            // by value, each copy would begin at 10001 again and two deliveries could get the same
            // number.
            auto next = std::make_shared<int>(10001);
            env.drawNumber = [next] { return (*next)++; };
        }
        return env;
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The window and dialog classes
// used here must therefore work without creating widgets.
QTEST_GUILESS_MAIN(TstMessages)
#include "tst_messages.moc"
