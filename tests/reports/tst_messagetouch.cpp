// The message window, the editor and the recipient dialog on the three screens of the
// homes, and the idle screen's line of counts: every button and row at least 48 px
// each way, every caption inside its button, dialogs on the screen with their frame and
// title line.
#include "messagefixture.h"
#include "qtwarnings.h"
#include "touchchecks.h"

#include "demotree.h"
#include "reports/inboxcheck.h"
#include "reports/newmessage.h"
#include "reports/recipients.h"
#include "reports/ui/idleshiftcounts.h"
#include "reports/ui/messagewindowdialog.h"
#include "reports/ui/newmessagedialog.h"
#include "reports/ui/recipientdialog.h"
#include "shell/ui/fieldkeyboard.h"
#include "shell/ui/touchcontrols.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

using namespace trovix;
using namespace trovix::test;
using reports::MessageRecord;
using reports::MessageView;
using reports::msgtables::inboxFile;
using reports::msgtables::outboxFile;

namespace {

// An inbox and an outbox with long subjects and every colour of row.
bool fillTables(MessageFixture &f)
{
    MessageRecord aboutResident = MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QStringLiteral("10001"),
                                                           kNow.addSecs(-600), QStringLiteral("Sturz in der Nacht, bitte heute besonders beobachten"));
    // This record carries btrStatus and a resident's name because editor() searches the inbox for
    // that flag, replies to the message, and expects the name again in the reply's resident
    // choice. Change the subject or the name here and the texts compared there must follow.
    aboutResident.btrStatus = true;
    aboutResident.btrNavo = QStringLiteral("Becker, Gertrud");
    MessageRecord shift = MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("Frühschicht"), QStringLiteral("10002"));
    shift.schichtStatus = true;
    // The shift is copied from the recipient, so the two cannot drift apart when the name is
    // changed.
    shift.schicht = shift.an;
    MessageRecord read = MessageFixture::delivery(QStringLiteral("MK"), QStringLiteral("SB"), QStringLiteral("10003"));
    read.gelesen = true;
    // Four records, one for each kind of row. messageWindow() compares the grid's row count with
    // this number, so a record added here changes the expected value there.
    const QList<MessageRecord> inbox = {aboutResident, shift, read,
                                        MessageFixture::delivery(QStringLiteral("AH"), QStringLiteral("alle"), {})};
    // The outbox is written only once the inbox has been written. The caller gets false if either
    // of them fails and stops in its own QVERIFY.
    return f.put(inboxFile(), inbox)
           && f.put(outboxFile(), {MessageFixture::delivery(QStringLiteral("SB"), QStringLiteral("MK"), QStringLiteral("10004"))});
}

// Form and keyboard both take their settings folder from the TouchWindow's own directory, so a
// test does not depend on settings kept elsewhere on the machine. The classic keyboard is off
// unless a test asks for it.
reports::ui::TNeueNachrichtForm::Setup setupFor(const TouchWindow &w, bool classicKeyboard = false)
{
    reports::ui::TNeueNachrichtForm::Setup setup;
    setup.settingsFolder = w.dir.path();
    setup.keyboard.useOldKeyboard = classicKeyboard;
    setup.keyboard.settingsFolder = w.dir.path();
    return setup;
}

// Builds the label that failure messages carry, so that a failed row can be told from the same
// check on another screen: where("keyboard", 1024) gives "keyboard at 1024".
QString where(const char *what, int width)
{
    return QStringLiteral("%1 at %2").arg(QLatin1String(what)).arg(width);
}

// The first `rows` rows of the dialog's lists, as large as a finger needs.
void verifyRows(QDialog *dialog, const QString &where, int rows)
{
    // The dialog has to be on the screen before its rows are measured, because Qt settles the
    // layout of a window when it is shown. It is hidden again at the end, so the caller can switch
    // the view and call this once more.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    verifyTouchTargets(dialog, where, rows);
    dialog->hide();
}

} // namespace

class TestMessageTouch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() ahead of every data row, so the handling of warnings is set up anew for
    // each screen width and not just once for the program.
    void init() { trovix::test::failOnQtWarnings(); }
    void initTestCase()
    {
        // Runs once, after main() has prepared the screen configuration. If one width has no
        // screen, this fails and Qt Test runs none of the test functions, which would otherwise
        // measure against the wrong sizes.
        for (const QSize &size : touchScreens())
            QVERIFY2(screenOfWidth(size.width()), "the screen configuration was not read");
    }

    void messageWindow_data() { addTouchScreenRows(); }
    void messageWindow()
    {
        QFETCH(int, width);
        MessageFixture f;
        QVERIFY(f.ok && fillTables(f));
        TouchWindow w(width);
        reports::MessageWindow logic(f.windowEnv());
        QVERIFY(logic.open());
        // The dialog is declared after the logic and the TouchWindow it is given, so C++ destroys
        // it before both of them. Keep this order when adding locals.
        reports::ui::TNachrichten window(logic, setupFor(w), w.window.get());
        // Checked before any showView() call: the window must open with the four inbox records of
        // fillTables() already in the grid. The outbox has a single record, so the two cannot be
        // confused.
        QCOMPARE(window.grid()->rowCount(), 4);
        // One window goes through all three views, so a size left over from one view would show up
        // in the next. fillTables() writes records for the inbox and the outbox alone.
        for (MessageView view : {MessageView::Inbox, MessageView::Outbox, MessageView::DoneLog}) {
            window.showView(view);
            const QString at = where("Nachrichtendienst", width) + QLatin1Char(' ') + reports::MessageWindow::viewTitle(view);
            verifyDialog(&window, w.geometry, at);
            verifyRows(&window, at, 1);
            // Every column beside the others without scrolling sideways.
            QTableWidget *grid = window.grid();
            // The header's length is the sum of the column widths, and the viewport is the room
            // inside frame and scroll bar. One pixel of rounding is allowed: 781 px of columns in
            // a viewport of 780 px pass, 782 px do not.
            QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width() + 1, qPrintable(at));
        }
        // The loop ends on the done log, so the inbox is brought back for the picture.
        window.showView(MessageView::Inbox);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        saveScreen(&window, QStringLiteral("nachrichtendienst_%1").arg(width));
        window.hide();
        logic.close();
    }

    void editor_data() { addTouchScreenRows(); }
    void editor()
    {
        QFETCH(int, width);
        MessageFixture f;
        QVERIFY(f.ok && fillTables(f));
        TouchWindow w(width);
        reports::MessageWindow logic(f.windowEnv());
        QVERIFY(logic.open());
        // A reply to the message about a resident: the quotation button shows as well.
        for (int i = 0; i < logic.rows().size(); ++i) {
            // The message is found by its flag and not by its position, so the order in which the
            // logic lists its rows does not matter. fillTables() flags one inbox record; with
            // several, the last one would stay current, as the loop does not stop at a match.
            if (logic.rows().at(i).record.btrStatus)
                QVERIFY(logic.setCurrent(i));
        }
        std::unique_ptr<reports::NewMessage> reply = logic.reply();
        QVERIFY(reply);
        reports::ui::TNeueNachrichtForm form(*reply, setupFor(w), w.window.get());
        // The form has not been shown yet, so isVisible() would be false for every child.
        // isVisibleTo() asks whether the button would appear once the form does.
        QVERIFY(form.quoteButton()->isVisibleTo(&form));
        QCOMPARE(form.subjectEdit()->text(), QStringLiteral("Re: Sturz in der Nacht, bitte heute besonders beobachten"));
        QCOMPARE(form.residentChoice()->currentText(), QStringLiteral("Becker, Gertrud"));
        verifyDialog(&form, w.geometry, where("Nachricht erstellen", width));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        saveScreen(&form, QStringLiteral("nachricht_erstellen_%1").arg(width));
        form.hide();
        logic.close();
    }

    void classicKeyboardStaysInsideTheEditor_data() { addTouchScreenRows(); }
    void classicKeyboardStaysInsideTheEditor()
    {
        QFETCH(int, width);
        MessageFixture f;
        QVERIFY(f.ok);
        TouchWindow w(width);
        reports::MessageWindow logic(f.windowEnv());
        QVERIFY(logic.open());
        std::unique_ptr<reports::NewMessage> message = logic.newMessage();
        reports::ui::TNeueNachrichtForm form(*message, setupFor(w, true), w.window.get());
        // A child widget counts as visible only when its window is shown, so the form must be up
        // before the keyboard's isVisible() can be checked below.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The two fields have different classes, and a braced list in a range-for needs one type,
        // hence the casts to QWidget.
        for (QWidget *field : {static_cast<QWidget *>(form.subjectEdit()), static_cast<QWidget *>(form.textEdit())}) {
            auto *keyboard = form.findChild<shell::ui::FieldKeyboard *>();
            QVERIFY(keyboard);
            keyboard->open(field);
            shell::EmbeddedKeyboard *keys = keyboard->embedded();
            QVERIFY(keys && keys->isVisible());
            // geometry() is given in the coordinates of the keyboard's parent and rect() in those
            // of the form. The comparison holds as long as the keyboard is a direct child of the
            // form.
            QVERIFY2(form.rect().contains(keys->geometry()), qPrintable(where("keyboard", width)));
            QCOMPARE(keys->target(), field);
            // Closed before the next field is taken, so the second pass checks a fresh opening for
            // the text field and not a keyboard still up from the subject.
            keys->hideKeyboard();
        }
        form.hide();
        logic.close();
    }

    void recipientDialog_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("identifierMode");
        // Two rows for each screen, one for each way of naming users, as the entries differ in
        // length. This is why the function adds its own columns instead of calling
        // addTouchScreenRows().
        for (const QSize &size : touchScreens()) {
            QTest::addRow("%d short sign", size.width()) << size.width() << false;
            QTest::addRow("%d identifier", size.width()) << size.width() << true;
        }
    }
    void recipientDialog()
    {
        QFETCH(int, width);
        QFETCH(bool, identifierMode);
        MessageFixture f;
        QVERIFY(f.ok);
        TouchWindow w(width);
        reports::MessageWindow::Environment env = f.windowEnv();
        env.identifierMode = identifierMode;
        // The login name has to suit the mode: an identifier such as "s.brandt" with
        // identifierMode set, the short sign "SB" without it.
        env.loginName = identifierMode ? QStringLiteral("s.brandt") : QStringLiteral("SB");
        reports::MessageWindow logic(env);
        std::unique_ptr<reports::NewMessage> message = logic.newMessage();
        reports::RecipientDialog choice = message->recipientDialog();
        // The callback holds choice and message by reference and reads the ticks when it is
        // called, not now. Both are declared before the dialog and therefore outlive it.
        reports::ui::TSelMsgUsers dialog(choice, [&] { return message->takeRecipients(choice); }, w.dir.path(),
                                         w.window.get());
        QVERIFY(dialog.userList()->count() >= 3);
        verifyDialog(&dialog, w.geometry, where("Empfänger", width));
        verifyRows(&dialog, where("Empfänger", width), dialog.userList()->count());
        // Every entry shows whole on one line of its row, in the list's own font.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<shell::ui::TouchCheckBox *> boxes = dialog.userList()->findChildren<shell::ui::TouchCheckBox *>();
        QCOMPARE(boxes.size(), dialog.userList()->count());
        for (shell::ui::TouchCheckBox *box : boxes) {
            const shell::ui::FittedCaption caption = box->fittedCaption();
            // An equal point size shows that the caption was not shrunk to make it fit. Without
            // that condition, a long name in tiny letters would pass as one fitting line.
            QVERIFY2(caption.fits && caption.lines.size() == 1 && caption.font.pointSizeF() == box->font().pointSizeF(),
                     qPrintable(box->text()));
        }
        // A touch anywhere on a row ticks its user.
        QTest::mouseClick(boxes.at(1), Qt::LeftButton, {}, QPoint(boxes.at(1)->width() - 10, boxes.at(1)->height() / 2));
        QVERIFY(choice.isTicked(1));
        saveScreen(&dialog, QStringLiteral("empfaenger_%1_%2").arg(width).arg(identifierMode ? "kennung" : "kuerzel"));
        dialog.hide();
    }

    // The largest count a nurse will see, with the full mailbox, on both buttons.
    void countsFitTheMessageButtons_data() { addTouchScreenRows(); }
    void countsFitTheMessageButtons()
    {
        QFETCH(int, width);
        TouchWindow w(width);
        // A page with the bottom bar, where "Nachricht" is.
        QVERIFY(w.window->touchButton(QStringLiteral("PgmBTN15")));
        QPixmap mailbox(48, 48);
        mailbox.fill(Qt::red);
        QPushButton *mail = w.window->messageButton();
        QCOMPARE(mail->objectName(), QStringLiteral("MailClientBTN"));
        mail->setText(reports::InboxCheck::mailCaption(999));
        mail->setIcon(QIcon(mailbox));
        w.window->setButtonCaption(QStringLiteral("PgmBTN12"), reports::InboxCheck::programCaption(999));
        w.window->programButton(QStringLiteral("PgmBTN12"))->setIcon(QIcon(mailbox));
        // The layout takes the new captions on the next pass of the event loop.
        QCoreApplication::processEvents();
        const QString at = QString::number(width);
        QVERIFY2(mail->isVisible(), qPrintable(at));
        const QFontMetrics fm(mail->font());
        // Room needed is the text, the icon and 16 px around them. With a text of 100 px and an
        // icon size of 48 px the button must be at least 164 px wide.
        QVERIFY2(fm.horizontalAdvance(mail->text()) + mail->iconSize().width() + 16 <= mail->width(),
                 qPrintable(QStringLiteral("%1: \"%2\" in %3 px").arg(at, mail->text()).arg(mail->width())));
        verifyTouchTargets(w.window.get(), at);
        // The mail button is measured while the page is open. The page is left only now, because
        // the program button checked next must be visible.
        w.window->cancelPage();
        auto *program = qobject_cast<shell::ui::ProgramButtonWidget *>(w.window->programButton(QStringLiteral("PgmBTN12")));
        QVERIFY(program && program->isVisible());
        QVERIFY2(program->fittedCaption().fits, qPrintable(at));
        QVERIFY(!program->iconArea().intersects(program->captionArea()));
        saveScreen(w.window.get(), QStringLiteral("programmauswahl_nachrichten_%1").arg(width));
    }

    void idleCountsStayOnTheScreen_data() { addTouchScreenRows(); }
    void idleCountsStayOnTheScreen()
    {
        QFETCH(int, width);
        QTemporaryDir tree;
        demo::DemoTreeOptions options;
        // The day is fixed, so the tree does not depend on when the test is run.
        options.today = QDate(2025, 3, 10);
        QString error;
        QVERIFY2(demo::buildDemoTree(tree.path(), options, &error), qPrintable(error));
        QDir().mkpath(tree.filePath(QStringLiteral("TOUCHTMP")));
        TouchWindow w(width);
        w.window->showIdleCover();
        QWidget *cover = w.window->idleCover();
        auto *counts = new reports::ui::IdleShiftCounts(
            cover, {tree.path() + QLatin1Char('/'), tree.filePath(QStringLiteral("TOUCHTMP")), QStringLiteral("1"),
                    QStringLiteral("1")});
        counts->refresh();
        // Reading goes on after refresh() returns. QTRY_VERIFY keeps the event loop running until
        // it is done, and only then can the text be compared.
        QTRY_VERIFY(!counts->reading());
        QTRY_VERIFY(counts->isVisible());
        // The demo's unread messages to the station's three shifts, one each.
        QCOMPARE(counts->text(), QStringLiteral("Ungelesene Nachrichten an die Schichten\nFrühschicht:\u00A01   "
                                                "Spätschicht:\u00A01   Nachtschicht:\u00A01"));
        QVERIFY2(cover->rect().contains(counts->geometry()), qPrintable(QString::number(width)));
        // A wrapped text needs more height the narrower its label is. Lying inside the cover is
        // therefore not enough: the height needed at the present width must also be there, or the
        // lower lines would be cut off.
        QVERIFY(counts->heightForWidth(counts->width()) <= counts->height());
        saveScreen(w.window.get(), QStringLiteral("idle_counts_%1").arg(width));
        w.window->hideIdleCover();
    }
};

int main(int argc, char **argv)
{
    // Written out instead of QTEST_MAIN, because the screen configuration must be prepared before
    // the QApplication exists. The directory is declared first, so it is removed only after the
    // application and the tests are gone.
    QTemporaryDir configDir;
    useTouchScreens(configDir);
    QApplication app(argc, argv);
    TestMessageTouch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagetouch.moc"
