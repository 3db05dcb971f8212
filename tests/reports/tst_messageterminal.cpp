// The message service and the overview of appointments in the running terminal, logged
// in by key: the overview opens by itself after the login, the nurse enters an own
// appointment for tomorrow and finds it listed, sends a message to a colleague, and the
// colleague, logging in after her, is asked about it and reads it.
#include "app/terminal.h"
#include "calendar/ui/appointmentdialog.h"
#include "calendar/ui/overviewwindow.h"
#include "common/clock.h"
#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "msgworkerprocess.h"
#include "qtwarnings.h"
#include "reports/inboxcheck.h"
#include "reports/messagenotices.h"
#include "reports/messagetables.h"
#include "reports/ui/messagewindowdialog.h"
#include "reports/ui/newmessagedialog.h"
#include "reports/ui/recipientdialog.h"
#include "residents/residentlist.h"
#include "residents/ui/selbtrdialog.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/optionspage.h"
#include "shell/ui/touchcontrols.h"
#include "terminalfixture.h"
#include "whenshown.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>

using namespace trovix;
using namespace trovix::test;
using reports::MessageRecord;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(10, 0));
const QString kSubject = QStringLiteral("Rückruf Hausarzt");
const QString kText = QStringLiteral("Dr. Lenz bittet um Rückruf wegen Frau Becker.");

// The records of a message table of client 1 with that subject.
QList<MessageRecord> withSubject(const QString &tree, const QString &file, const QString &subject)
{
    QList<MessageRecord> out;
    data::PxTable table;
    if (!table.open(tree + QStringLiteral("/1"), file))
        return out;
    for (bool more = table.first(); more; more = table.next()) {
        const MessageRecord m = reports::readMessage(table, true);
        if (m.betreff == subject)
            out << m;
    }
    return out;
}

// What a button shows of its picture, beside the picture file of the tree.
QImage shownPicture(const QPushButton *button)
{
    return button->icon().pixmap(QSize(48, 48)).toImage();
}
QImage pictureFile(const QString &tree, const QString &name)
{
    return QIcon(QPixmap(tree + QStringLiteral("/Bilder/") + name)).pixmap(QSize(48, 48)).toImage();
}

template <typename T>
T *child(QWidget *window, const QString &name)
{
    return window->findChild<T *>(name);
}

} // namespace

class TestMessageTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    std::unique_ptr<TerminalFixture> m_t;

    // The nurse's own appointment for tomorrow, entered through the overview's editor;
    // returns the overview's text after it was built again.
    void enterAppointmentFromTheOverview(calendar::ui::TTKModul *overview, QString *pageAfter)
    {
        QTRY_VERIFY(!overview->building());
        const auto edited = whenShown<calendar::ui::TTerminForm>([this](calendar::ui::TTerminForm *form) {
            m_t->touch(form->button(QStringLiteral("NeuBTN")));
            m_t->touch(form->dateButton());
            QVERIFY(form->calendar()->isVisible());
            form->dateChosen(kMorning.date().addDays(1));
            QVERIFY(!form->calendar()->isVisible());
            m_t->touch(form->subjectEdit());
            QTest::keyClicks(form->subjectEdit(), QStringLiteral("Zahnarzt mit Frau Becker"));
            QTest::keyClick(form->subjectEdit(), Qt::Key_Return);
            QCOMPARE(form->dateButton()->text(), kMorning.date().addDays(1).toString(QStringLiteral("dd.MM.yyyy")));
            m_t->touch(form->button(QStringLiteral("FertigBTN")));
        });
        m_t->touch(overview->button(QStringLiteral("EigeneTermineBTN")));
        QVERIFY(*edited);
        // After the editor the overview is built again.
        QTRY_VERIFY(!overview->building());
        *pageAfter = overview->page()->toPlainText();
    }

    // "Nachrichten", "Ausgang", "Neue Nachricht": to MK, with subject and text.
    void sendToColleague(reports::ui::TNachrichten *window)
    {
        m_t->touch(window->button(QStringLiteral("AusgangBTN")));
        const auto written = whenShown<reports::ui::TNeueNachrichtForm>([this](reports::ui::TNeueNachrichtForm *form) {
            const auto chosen = whenShown<reports::ui::TSelMsgUsers>([this](reports::ui::TSelMsgUsers *users) {
                for (auto *box : users->userList()->findChildren<shell::ui::TouchCheckBox *>()) {
                    if (box->text().startsWith(QLatin1String("MK ")))
                        m_t->touch(box);
                }
                m_t->touch(child<QPushButton>(users, QStringLiteral("FertigBtn")));
            });
            m_t->touch(form->recipientsButton());
            QVERIFY(*chosen);
            QCOMPARE(form->recipientsLabel()->text(), QStringLiteral("MK  [Keller, Markus]"));
            m_t->touch(form->subjectEdit());
            // What a real keyboard types (QTest types ASCII only).
            form->subjectEdit()->insert(kSubject);
            m_t->touch(form->textEdit());
            form->textEdit()->insertPlainText(kText);
            m_t->touch(child<QPushButton>(form, QStringLiteral("FertigBtn")));
        });
        m_t->touch(window->button(QStringLiteral("NeuBTN")));
        QVERIFY(*written);
        // Her outbox lists it.
        bool listed = false;
        for (int r = 0; r < window->grid()->rowCount(); ++r)
            listed = listed || window->grid()->item(r, 3)->text() == kSubject;
        QVERIFY(listed);
        m_t->touch(window->button(QStringLiteral("FertigBTN")));
    }

private Q_SLOTS:
    void initTestCase() { Clock::install(&m_clock); }
    void cleanupTestCase() { Clock::install(nullptr); }
    void init()
    {
        failOnQtWarnings();
        m_t = std::make_unique<TerminalFixture>();
    }
    void cleanup() { m_t.reset(); }

    void appointmentAndMessageFromOneNurseToTheNext()
    {
        TerminalFixture::Options options;
        options.settings = "[AfterLogin]\r\nShow_Nach=1\r\nShow_Term=1\r\n[Interface]\r\nUseExternalKeyboard=1\r\n";
        QVERIFY(m_t->start(options));

        // The overview opens by itself half a second after her login.
        QString page;
        bool overviewDone = false;
        const auto overview = whenShown<calendar::ui::TTKModul>([&](calendar::ui::TTKModul *o) {
            QCOMPARE(o->windowTitle(), QStringLiteral("Aktuelle Termine - Benutzer SB"));
            enterAppointmentFromTheOverview(o, &page);
            m_t->touch(o->button(QStringLiteral("FertigBTN")));
            overviewDone = true;
        });
        QVERIFY(m_t->logInByKey());
        QTRY_VERIFY(overviewDone);
        QVERIFY(*overview);
        const QString tomorrow = kMorning.date().addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
        QVERIFY2(page.contains(tomorrow + QStringLiteral("  ") + kMorning.time().toString(QStringLiteral("hh:mm"))
                               + QStringLiteral("  Zahnarzt mit Frau Becker")),
                 qPrintable(page));
        // Closing the overview leaves no resident selected.
        QVERIFY(!m_t->terminal().residentList().current().isSet());

        // She sends her colleague a message.
        bool sent = false;
        const auto messages = whenShown<reports::ui::TNachrichten>([&](reports::ui::TNachrichten *w) {
            sendToColleague(w);
            sent = true;
        });
        QVERIFY(m_t->window()->touchButton(QStringLiteral("PgmBTN12")));
        QVERIFY(*messages && sent);
        const QList<MessageRecord> outbox = withSubject(m_t->tree(), reports::msgtables::outboxFile(), kSubject);
        const QList<MessageRecord> inbox = withSubject(m_t->tree(), reports::msgtables::inboxFile(), kSubject);
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox.front().an, QStringLiteral("MK"));
        QCOMPARE(inbox.front().number, outbox.front().number);
        QVERIFY(!inbox.front().gelesen);

        // The colleague's terminal asks about messages instead of showing appointments:
        // the nurse changes the options before she leaves.
        QVERIFY(m_t->window()->touchButton(QStringLiteral("PgmBTN15")));
        QVERIFY(m_t->window()->touchButton(QStringLiteral("DPBtn1")));
        auto *showTerm = qobject_cast<QCheckBox *>(m_t->window()->optionsPage()->control(QStringLiteral("Show_Term")));
        QVERIFY(showTerm && showTerm->isChecked());
        m_t->window()->optionsPage()->showPage(2);
        m_t->window()->optionsPage()->showPage(0);
        QTRY_VERIFY(showTerm->isVisible());
        m_t->touch(showTerm);
        QVERIFY(!showTerm->isChecked());
        m_t->touch(m_t->named<QPushButton>(QStringLiteral("OptFertigBTN")));
        QVERIFY(m_t->logOutByKey());

        // Her colleague logs in: asked whether to read his messages, he says yes.
        m_t->prompter.shown.clear();
        m_t->prompter.answers = {shell::ResultYes};
        bool read = false;
        const auto colleague = whenShown<reports::ui::TNachrichten>([&](reports::ui::TNachrichten *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Nachrichtendienst - Mandant 1 Benutzer: MK"));
            int row = -1;
            for (int r = 0; r < w->grid()->rowCount(); ++r) {
                if (w->grid()->item(r, 3)->text() == kSubject)
                    row = r;
            }
            QVERIFY(row >= 0);
            QCOMPARE(w->grid()->item(row, 1)->text(), QStringLiteral("SB"));
            QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, w->grid()->visualItemRect(w->grid()->item(row, 3)).center());
            QCOMPARE(w->textPane()->toPlainText(), kText);
            QCOMPARE(w->statusLine()->text(), QStringLiteral("Absender: Brandt, Sabine"));
            m_t->touch(w->button(QStringLiteral("GelesenBTN")));
            QVERIFY(!w->button(QStringLiteral("GelesenBTN"))->isEnabled());
            m_t->touch(w->button(QStringLiteral("FertigBTN")));
            read = true;
        });
        QVERIFY(m_t->logInByKey(TerminalFixture::helperKey()));
        QTRY_VERIFY(read);
        QVERIFY(*colleague);
        const QStringList asked = m_t->prompter.texts().filter(QStringLiteral("unerledigte Nachricht(en)"));
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.front().startsWith(QStringLiteral("Sie haben ")), qPrintable(asked.front()));
        // Read in both tables; still to be done, so still counted on the buttons.
        QVERIFY(withSubject(m_t->tree(), reports::msgtables::inboxFile(), kSubject).front().gelesen);
        QVERIFY(withSubject(m_t->tree(), reports::msgtables::outboxFile(), kSubject).front().gelesen);
        const int count = asked.front().section(QLatin1Char(' '), 2, 2).toInt();
        QVERIFY(count >= 1);
        QCOMPARE(m_t->window()->messageButton()->text(), reports::InboxCheck::mailCaption(count));
        QCOMPARE(m_t->window()->programButton(QStringLiteral("PgmBTN12"))->text(),
                 reports::InboxCheck::programCaption(count));
        // The full mailbox on both buttons.
        const QImage full = pictureFile(m_t->tree(), QStringLiteral("Post_voll.bmp"));
        QVERIFY(!full.isNull());
        QCOMPARE(shownPicture(m_t->window()->messageButton()), full);
        QCOMPARE(shownPicture(m_t->window()->programButton(QStringLiteral("PgmBTN12"))), full);
        QVERIFY(m_t->logOutByKey());
        // Nobody logged in: the next user starts from the empty buttons.
        QCOMPARE(m_t->window()->messageButton()->text(), QStringLiteral("Nachricht"));
        QCOMPARE(m_t->window()->programButton(QStringLiteral("PgmBTN12"))->text(), QStringLiteral("Nachrichten"));
        const QImage empty = pictureFile(m_t->tree(), QStringLiteral("Post_leer.bmp"));
        QVERIFY(!empty.isNull() && empty != full);
        QCOMPARE(shownPicture(m_t->window()->messageButton()), empty);
    }

    // "Termine" of the bottom bar over a page: the overview's help while it is open, the
    // page's again afterwards; no resident selected after it.
    void appointmentsOverAPage()
    {
        QVERIFY(m_t->start());
        QVERIFY(m_t->logInByKey());
        QVERIFY(m_t->window()->touchButton(QStringLiteral("PgmBTN15")));
        const shell::HelpTopic page = m_t->window()->protocol().help();
        QCOMPARE(page.topic, QStringLiteral("0039"));
        shell::HelpTopic during;
        const auto shown = whenShown<calendar::ui::TTKModul>([&](calendar::ui::TTKModul *o) {
            during = m_t->window()->protocol().help();
            QTRY_VERIFY(!o->building());
            m_t->touch(o->button(QStringLiteral("FertigBTN")));
        });
        m_t->touch(m_t->named<QPushButton>(QStringLiteral("TerminBTN")));
        QVERIFY(*shown);
        QCOMPARE(during.topic, QStringLiteral("0024"));
        QCOMPARE(during.title, QStringLiteral("Termine einsehen"));
        QCOMPARE(m_t->window()->protocol().help().topic, page.topic);
        QCOMPARE(m_t->window()->currentPage(), shell::Page::DPPage);
        QVERIFY(!m_t->terminal().residentList().current().isSet());
    }

    // The key taken off while the message window is open: the window closes, and nothing
    // of the user's (help, resident, counts) is put back after the logout.
    void logoutClosesTheMessageWindow()
    {
        QVERIFY(m_t->start());
        QVERIFY(m_t->logInByKey());
        // Over the information page of a resident.
        const auto picked = whenShown<residents::ui::TSelBTR>([](residents::ui::TSelBTR *d) { d->finish(); });
        QVERIFY(m_t->window()->touchButton(QStringLiteral("PgmBTN3")));
        QVERIFY(*picked);
        QVERIFY(m_t->terminal().residentList().current().isSet());
        QVERIFY(m_t->window()->protocol().help().isSet());
        bool loggedOut = false;
        QPointer<reports::ui::TNachrichten> window;
        const auto shown = whenShown<reports::ui::TNachrichten>([&](reports::ui::TNachrichten *w) {
            window = w;
            loggedOut = m_t->logOutByKey();
        });
        m_t->touch(m_t->window()->messageButton());
        QVERIFY(*shown && loggedOut);
        QVERIFY(!window);
        QVERIFY(!reports::messageWindowOpen());
        QVERIFY(m_t->window()->idleCoverShown());
        QVERIFY(!m_t->terminal().residentList().current().isSet());
        QVERIFY(!m_t->window()->protocol().help().isSet());
        QCOMPARE(m_t->window()->messageButton()->text(), QStringLiteral("Nachricht"));
    }

    // Two terminals on one tree: the other one (a process of its own) sends, and this
    // one's buttons count it at the next periodic check.
    void sentOnAnotherTerminalIsCountedAtTheNextCheck()
    {
        TerminalFixture::Options options;
        options.settings = "[AfterLogin]\r\nShow_NachPerm=1\r\n";
        QVERIFY(m_t->start(options));
        QVERIFY(m_t->logInByKey(TerminalFixture::helperKey()));
        auto *notices = m_t->window()->findChild<reports::MessageNotices *>(QStringLiteral("MessageNotices"));
        QVERIFY(notices);
        QVERIFY(notices->periodicTimer().isActive());
        QCOMPARE(notices->periodicTimer().interval(), reports::kPeriodicCheckMs);
        const QString before = m_t->window()->messageButton()->text();
        const int count = before.startsWith(QLatin1String("Nachr. (")) ? before.mid(8).chopped(1).toInt() : 0;
        QCOMPARE(before, reports::InboxCheck::mailCaption(count));

        MessageWorker other(m_t->tree(), QStringLiteral("00000077"), QStringLiteral("SB"), QStringLiteral("Frühschicht"),
                            kMorning.date());
        QVERIFY(other.ready());
        QCOMPARE(other.ask(QStringLiteral("send Dienstplan MK"), QStringLiteral("sent")), QStringLiteral("sent 0"));
        // Not before the check.
        QCOMPARE(m_t->window()->messageButton()->text(), before);
        notices->setIntervals({reports::kNoticeDelayMs, 50});
        QTRY_COMPARE(m_t->window()->messageButton()->text(), reports::InboxCheck::mailCaption(count + 1));
        QCOMPARE(m_t->window()->programButton(QStringLiteral("PgmBTN12"))->text(),
                 reports::InboxCheck::programCaption(count + 1));
        other.quit();
        // Stopped at logout.
        QVERIFY(m_t->logOutByKey());
        QVERIFY(!notices->periodicTimer().isActive());
        QVERIFY(notices->idleTimer().isActive());
    }
};

QTEST_MAIN(TestMessageTerminal)
#include "tst_messageterminal.moc"
