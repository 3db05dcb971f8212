/*
 * Checks the window that shows one service, from its captions and access rules to what it writes
 * back. The tests first write a service record to a fresh station, open the table on it and hand
 * both table and setup to the window. They then work the widgets by object name and read the
 * result through a second table object, so that what counts is the stored file and not the
 * window's own state. Questions and errors go to the fixture's prompter, whose answers must be
 * queued before the click that asks. The keyboard tests cover the separate keyboard window, the
 * embedded one and the cases where none may open.
 */
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "servicefixture.h"
#include "services/ui/serviceinfo.h"
#include "shell/pages.h"
#include "shell/ui/keyboard.h"
#include "whenshown.h"
#include "shell/settings/clientsettings.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace trovix;
using namespace trovix::services;
using test::ServiceFixture;

// The two helpers stand outside the private slots, since Qt Test would run them as tests there.
class TestServiceInfo : public QObject {
    Q_OBJECT

    // One recorded service by `author` in a fresh station, signed by him unless
    // `unsigned_`; the table is left on it.
    void recordBy(ServiceFixture &f, const QString &author, data::PxTable &table, bool unsigned_ = false)
    {
        QVERIFY(f.writeStandardCatalogue());
        // The login has to be set before the environment is made: stampedRecord() enters the
        // author as the signer, and the tests on access depend on that name.
        f.login = author;
        ServiceRecords records(f.recordEnvironment());
        QVERIFY(records.open());
        ServiceRecord r = records.stampedRecord();
        r.bnr = 7;
        r.kbz = QStringLiteral("Müller, Erna");
        r.lstnr = 1020;
        r.lstName = QStringLiteral("Duschen");
        r.anzahl = 1;
        r.dauer = 12;
        r.beginn = QTime(8, 15);
        r.intLstNr = 102;
        // Clearing the signer is what makes the record unsigned; append() still stores it, but
        // reports Unsigned instead of Signed.
        if (unsigned_)
            r.erledVon.clear();
        QCOMPARE(records.append(r), unsigned_ ? ServiceRecords::Appended::Unsigned : ServiceRecords::Appended::Signed);
        // The records are closed before the caller's table opens the same file.
        records.close();
        QVERIFY(table.open(f.stationFolder(), ServiceRecords::fileName()));
        // The window shows the record the table stands on, so the table has to be placed on the
        // one just written.
        QVERIFY(table.first());
    }

    // The window as the author SB opens it on his own record.
    ui::TLstgInfoScreen::Setup authorSetup(ServiceFixture &f)
    {
        // The setup holds a pointer into the fixture, so the fixture has to outlive the window.
        // The tests declare fixture, table and window in that order, which destroys the window
        // first.
        ui::TLstgInfoScreen::Setup setup;
        setup.readOnly = false;
        setup.loginName = QStringLiteral("SB");
        setup.messages = &f.messages;
        return setup;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row.
    void init() { trovix::test::failOnQtWarnings(); }
    void captionsAndAccess_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("unsignedRecord");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("caption");
        QTest::newRow("another user's record") << "B" << "MK" << false << true
                                               << "Informationen zu einer erbrachten Leistung von Müller, Erna";
        // The login SB matches the signer "sb", so upper and lower case make no difference to
        // whose record it is.
        QTest::newRow("own record, other case") << "B" << "sb" << false << false
                                                << "Eingaben zu einer erbrachten Leistung von Müller, Erna";
        // Not yet signed: whoever signs it may still change it.
        QTest::newRow("another user's record, unsigned") << "B" << "MK" << true << false
                                                         << "Eingaben zu einer erbrachten Leistung von Müller, Erna";
        // Mode "A" changes the wording to "geplanten" and shows the service read-only.
        QTest::newRow("planned service") << "A" << "MK" << false << true
                                         << "Informationen zu einer geplanten Leistung von Müller, Erna";
    }
    void captionsAndAccess()
    {
        QFETCH(QString, mode);
        QFETCH(QString, author);
        QFETCH(bool, unsignedRecord);
        QFETCH(bool, readOnly);
        QFETCH(QString, caption);
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, author, table, unsignedRecord);
        // A planned service is only shown; a recorded one by the rule the history uses.
        const bool shownReadOnly = mode == QLatin1String("A")
                                   || recordedServiceReadOnly(table.value(u"Erledvon").toString(), QStringLiteral("SB"), 3);
        // The access rule is checked by itself before its result goes into the setup, so a failure
        // here points to the rule and a later one to the window.
        QCOMPARE(shownReadOnly, readOnly);
        ui::TLstgInfoScreen::Setup setup;
        setup.mode = mode;
        setup.readOnly = shownReadOnly;
        setup.loginName = QStringLiteral("SB");
        setup.messages = &f.messages;
        ui::TLstgInfoScreen window(table, setup);
        QCOMPARE(window.windowTitle(), QStringLiteral("Informationen Leistung - Benutzer SB"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("LstInfoTabCaption"))->text(), caption);
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("BeginnEdit"))->text(), QStringLiteral("08:15"));
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("DauerGesamtEdit"))->text(), QStringLiteral("12"));
        // The start time stays locked even where the other fields may be changed, so it is checked
        // apart from the loop below.
        QVERIFY(window.findChild<QLineEdit *>(QStringLiteral("BeginnEdit"))->isReadOnly());
        for (const char *field : {"LstNrEdit", "LstNameEdit", "AnzahlEdit", "DauerEdit"})
            QCOMPARE(window.findChild<QLineEdit *>(QLatin1String(field))->isReadOnly(), readOnly);
        QCOMPARE(window.findChild<QTextEdit *>(QStringLiteral("IndividualEdit"))->isReadOnly(), readOnly);
        // A combo box has no read-only state, so the window disables it instead.
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("GradCombo"))->isEnabled(), !readOnly);
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("GradCombo"))->itemText(0),
                 QStringLiteral("0->keine Übernahme (K)"));
    }

    // The window names itself above its tab, under the title line with the login name.
    void windowNameShown()
    {
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, QStringLiteral("SB"), table);
        ui::TLstgInfoScreen window(table, authorSetup(f));
        // Labels count as visible only once their window is shown; without this the list below
        // would stay empty.
        window.show();
        QStringList shown;
        for (const QLabel *label : window.findChildren<QLabel *>())
            if (label->isVisible())
                shown << label->text();
        // On failure the message lists the visible labels, parted by bars.
        QVERIFY2(shown.contains(QStringLiteral("Informationen zu einer Leistung ...")), qPrintable(shown.join(u'|')));
        QVERIFY(shown.contains(QStringLiteral("Informationen Leistung - Benutzer SB")));
    }

    // "Grad der Übernahme" offers the seven degrees and nothing else; a record without a
    // degree shows none, and what is chosen is stored as its number.
    void degreeDropDown()
    {
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, QStringLiteral("SB"), table);
        const ui::TLstgInfoScreen::Setup setup = authorSetup(f);
        {
            // The inner block ends the first window before the record is read back and a second
            // window is opened on it.
            ui::TLstgInfoScreen window(table, setup);
            auto *grad = window.findChild<QComboBox *>(QStringLiteral("GradCombo"));
            QStringList lines;
            for (int i = 0; i < grad->count(); ++i)
                lines << grad->itemText(i);
            // The expected lines are made with default client settings, as the setup names no
            // others.
            QCOMPARE(lines, ServiceCatalogue::degreeLines(shell::ClientSettings()));
            QCOMPARE(grad->count(), 7);
            // Index -1 means that nothing is chosen. Index 0 would claim degree 0, which is a real
            // degree.
            QCOMPARE(grad->currentIndex(), -1);
            grad->setCurrentIndex(grad->findText(QStringLiteral("4->teilweise Übernahme (TÜ)")));
            QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("FertigBtn")), Qt::LeftButton);
        }
        data::PxTable check;
        // A table object of its own reads the stored file, independent of the one the window wrote
        // through.
        QVERIFY(check.open(f.stationFolder(), ServiceRecords::fileName()));
        QVERIFY(check.first());
        QCOMPARE(check.value(u"Grad").toInt(), 4);
        // Opening the window again on the stored record checks the way back, from the number 4 to
        // its line in the list.
        ui::TLstgInfoScreen again(check, setup);
        QCOMPARE(again.findChild<QComboBox *>(QStringLiteral("GradCombo"))->currentText(),
                 QStringLiteral("4->teilweise Übernahme (TÜ)"));
    }

    void authorChangesTheRecord_data()
    {
        QTest::addColumn<bool>("viaCancel");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        // Answer 0 means that no answer is queued, because "Fertig" saves without asking.
        QTest::newRow("Fertig") << false << 0 << true;
        QTest::newRow("Abbruch, save: yes") << true << int(shell::ResultYes) << true;
        QTest::newRow("Abbruch, save: no") << true << int(shell::ResultNo) << false;
    }
    void authorChangesTheRecord()
    {
        QFETCH(bool, viaCancel);
        QFETCH(int, answer);
        QFETCH(bool, saved);
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, QStringLiteral("SB"), table);
        ui::TLstgInfoScreen window(table, authorSetup(f));
        window.findChild<QLineEdit *>(QStringLiteral("AnzahlEdit"))->setText(QStringLiteral("3"));
        // The list starts with degree 0, so index 2 is also degree 2, the number expected in the
        // record.
        window.findChild<QComboBox *>(QStringLiteral("GradCombo"))->setCurrentIndex(2);
        window.findChild<QTextEdit *>(QStringLiteral("IndividualEdit"))->setPlainText(QStringLiteral("mit Hilfe"));
        // The total follows the count at once, before anything is saved: 3 times 12 minutes makes
        // 36.
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("DauerGesamtEdit"))->text(), QStringLiteral("36"));
        if (answer)
            f.prompter.answers << answer;
        QTest::mouseClick(window.findChild<QPushButton *>(viaCancel ? QStringLiteral("AbbruchBtn")
                                                                    : QStringLiteral("FertigBtn")),
                          Qt::LeftButton);
        // Leaving by "Abbruch" with changes asks exactly one question, and its answer decides
        // whether they are stored.
        if (viaCancel)
            QCOMPARE(f.prompter.texts(), QStringList{shell::saveChangesQuestion()});
        data::PxTable check;
        QVERIFY(check.open(f.stationFolder(), ServiceRecords::fileName()));
        QVERIFY(check.first());
        QCOMPARE(check.value(u"Anzahl").toInt(), saved ? 3 : 1);
        // The record was made without a degree, so a valid value here proves that the change was
        // written, and a blank one that it was not.
        QCOMPARE(check.value(u"Grad").isValid(), saved);
        if (saved) {
            QCOMPARE(check.value(u"Grad").toInt(), 2);
            QCOMPARE(check.value(u"Individual").toString(), QStringLiteral("mit Hilfe"));
        }
        // The change goes into the existing record; no second one is added.
        QCOMPARE(check.recordCount(), 1);
    }

    // A touch on an editable field brings the on-screen keyboard the terminal's settings
    // ask for, as on the options page; what is typed there lands in the field.
    void touchedFieldsOpenTheKeyboard_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name") << "LstNameEdit" << "Duschen mit Hilfe" << "Eingabe -> Bezeichnung der Leistung"
                              << "Duschen mit Hilfe";
        // Typing "2x" leaves "2", so the letter is dropped and the digit kept.
        QTest::newRow("count, digits only") << "AnzahlEdit" << "2x" << "Eingabe -> Anzahl" << "2";
        QTest::newRow("remarks") << "IndividualEdit" << "mit Hilfe" << "Eingabe ->   Individualstandards/Bemerkungen"
                                 << "mit Hilfe";
    }
    void touchedFieldsOpenTheKeyboard()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, QStringLiteral("SB"), table);
        QStringList log;
        ui::TLstgInfoScreen::Setup setup;
        setup.readOnly = false;
        setup.loginName = QStringLiteral("SB");
        setup.messages = &f.messages;
        // The log is captured by reference and declared before the window, so it still exists when
        // the window writes its last line.
        setup.keyboardLog = [&log](const QString &line) { log << line; };
        ui::TLstgInfoScreen window(table, setup);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *control = window.findChild<QWidget *>(field);
        QVERIFY(control);
        // Null for the line edits. The places below that read or touch the field choose by this
        // pointer between the two kinds of widget.
        auto *text = qobject_cast<QTextEdit *>(control);
        QString shownCaption;
        QString startText;
        const QString before = text ? text->toPlainText() : qobject_cast<QLineEdit *>(control)->text();
        // The handler is set up before the click that opens the keyboard, and it plays the user:
        // it notes caption and text, types and accepts.
        const auto ran = test::whenShown<shell::KeyboardWindow>([&](shell::KeyboardWindow *keys) {
            shownCaption = keys->caption();
            // The window starts with what the field holds; the nurse types it anew.
            startText = shell::KeyboardWindow::textOf(keys->inputField(), shell::InputKind::MultiLine);
            // The input field is cleared through its slot by name, so the call does not depend on
            // the class of the field.
            QMetaObject::invokeMethod(keys->inputField(), "clear");
            QTest::keyClicks(keys->inputField(), typed);
            keys->accept();
        });
        // A text edit receives its mouse events in the viewport, so the click goes there and not
        // to the outer widget.
        QTest::mouseClick(text ? text->viewport() : control, Qt::LeftButton);
        QTRY_VERIFY(*ran);
        QCOMPARE(shownCaption, caption);
        QCOMPARE(startText, before);
        // While the log is still empty, value() yields an empty string where last() would not be
        // allowed, so the wait can start before the first line.
        QTRY_COMPARE(log.value(log.size() - 1), QStringLiteral("Keyboard Hide"));
        QCOMPARE(log.first(), QStringLiteral("Keyboard Show: ") + field);
        QCOMPARE(text ? text->toPlainText() : qobject_cast<QLineEdit *>(control)->text(), expected);
    }

    // A real keyboard needs no window; a read-only window opens none; the classic
    // keyboard lies inside the window and types into the touched field.
    void keyboardFollowsTheSettings()
    {
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, QStringLiteral("SB"), table);
        for (const bool readOnly : {false, true}) {
            ui::TLstgInfoScreen::Setup setup;
            setup.readOnly = readOnly;
            setup.loginName = QStringLiteral("SB");
            // The two rounds each leave one reason for staying closed: first an editable window
            // with a real keyboard, then a read-only window without one.
            setup.keyboard.useExternalKeyboard = !readOnly;
            ui::TLstgInfoScreen window(table, setup);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const auto opened = test::whenShown<shell::KeyboardWindow>(
                [](shell::KeyboardWindow *keys) { keys->reject(); }, 300);
            QTest::mouseClick(window.findChild<QLineEdit *>(QStringLiteral("LstNameEdit")), Qt::LeftButton);
            // The wait is longer than the 300 given to whenShown above, so that a keyboard that
            // opens late is still noticed.
            QTest::qWait(400);
            QVERIFY2(!*opened, readOnly ? "read-only" : "external keyboard");
            QVERIFY(!window.findChild<shell::EmbeddedKeyboard *>());
        }

        ui::TLstgInfoScreen::Setup setup;
        setup.readOnly = false;
        setup.loginName = QStringLiteral("SB");
        setup.keyboard.useOldKeyboard = true;
        ui::TLstgInfoScreen window(table, setup);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *count = window.findChild<QLineEdit *>(QStringLiteral("DauerEdit"));
        // The field holds the 12 of the record; it is emptied so that the two keys make exactly
        // "25".
        count->clear();
        QTest::mouseClick(count, Qt::LeftButton);
        shell::EmbeddedKeyboard *keys = nullptr;
        // The keyboard may not exist right after the click, so it is searched for again on each
        // try until it is there and visible.
        QTRY_VERIFY((keys = window.findChild<shell::EmbeddedKeyboard *>()) && keys->isVisible());
        QCOMPARE(keys->target(), count);
        keys->press(QString(), QStringLiteral("2"));
        keys->press(QString(), QStringLiteral("5"));
        QCOMPARE(count->text(), QStringLiteral("25"));
        // It leaves the touched field in sight.
        const QRect field(count->mapTo(&window, QPoint(0, 0)), count->size());
        QVERIFY(!keys->geometry().intersects(field));
        QVERIFY(window.rect().contains(keys->geometry()));
    }

    void nameTooLongIsRefused()
    {
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, QStringLiteral("SB"), table);
        ui::TLstgInfoScreen window(table, authorSetup(f));
        // The window has to be shown here, or the check that it stays visible would say nothing.
        window.show();
        // 61 letters are more than the name may have. The test expects one error, an open window
        // and the old name in the file.
        window.findChild<QLineEdit *>(QStringLiteral("LstNameEdit"))->setText(QString(61, QChar(u'ä')));
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("FertigBtn")), Qt::LeftButton);
        QCOMPARE(f.prompter.shown.size(), 1);
        QCOMPARE(f.prompter.shown.first().kind, shell::MessageKind::Error);
        QVERIFY(window.isVisible());   // what was typed stays on screen
        data::PxTable check;
        QVERIFY(check.open(f.stationFolder(), ServiceRecords::fileName()));
        QVERIFY(check.first());
        QCOMPARE(check.value(u"LstName").toString(), QStringLiteral("Duschen"));
    }
};

// The windows under test need a full QApplication.
QTEST_MAIN(TestServiceInfo)
#include "tst_serviceinfo.moc"
