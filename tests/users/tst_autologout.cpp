// The automatic logout's timing without a window: the minutes without input by the
// terminal's clock, the warning's count-down, what keeps the login and what ends the
// warning, and which events count as a person at the screen.
#include "common/clock.h"
#include "users/autologout.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

using namespace trovix;
using users::AutoLogout;
using State = AutoLogout::State;

namespace {

const QDateTime kStart(QDate(2026, 12, 14), QTime(10, 0));

// The logic with its inputs in the test's hands; the timer never fires by itself.
struct Harness {
    explicit Harness(int minutesSet = 1)
        : minutes(minutesSet),
          logout(options()),
          started(&logout, &AutoLogout::warningStarted),
          counted(&logout, &AutoLogout::countdown),
          ended(&logout, &AutoLogout::warningEnded),
          due(&logout, &AutoLogout::logoutDue)
    {
        logout.timer().stop();
    }
    AutoLogout::Options options()
    {
        AutoLogout::Options o;
        o.minutes = [this] { return minutes; };
        o.loggedIn = [this] { return loggedIn; };
        return o;
    }
    // Time passes, then the timer looks.
    void after(qint64 seconds)
    {
        clock.advance(seconds * 1000);
        logout.tick();
    }
    // Logged in and counting from now.
    void logIn()
    {
        loggedIn = true;
        logout.tick();
    }

    FixedClock clock{kStart};
    int minutes;
    bool loggedIn = false;
    AutoLogout logout;
    QSignalSpy started;
    QSignalSpy counted;
    QSignalSpy ended;
    QSignalSpy due;
};

QEvent *spontaneous(QEvent *event)
{
    QSpontaneKeyEvent::setSpontaneous(event);
    return event;
}

} // namespace

class TestAutoLogout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Clock::install(nullptr); }

    void warningAfterTheMinutes_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("idleSeconds");
        QTest::addColumn<bool>("warned");
        QTest::newRow("1 min, 59 s") << 1 << 59 << false;
        QTest::newRow("1 min, 60 s") << 1 << 60 << true;
        QTest::newRow("5 min, 299 s") << 5 << 299 << false;
        QTest::newRow("5 min, 300 s") << 5 << 300 << true;
        QTest::newRow("0 = never, a day") << 0 << 86400 << false;
        QTest::newRow("below 0, a day") << -3 << 86400 << false;
        // More minutes than an int of milliseconds holds.
        QTest::newRow("40000 min, a day") << 40000 << 86400 << false;
    }
    void warningAfterTheMinutes()
    {
        QFETCH(int, minutes);
        QFETCH(int, idleSeconds);
        QFETCH(bool, warned);
        Harness h(minutes);
        Clock::install(&h.clock);
        h.logIn();
        h.after(idleSeconds);
        QCOMPARE(h.started.count(), warned ? 1 : 0);
        QCOMPARE(h.logout.state(), warned ? State::Warning : minutes > 0 ? State::Counting : State::Off);
        if (warned) {
            QCOMPARE(h.started.at(0).at(0).toInt(), minutes);
            QCOMPARE(h.started.at(0).at(1).toInt(), AutoLogout::kWarningSeconds);
        }
        QCOMPARE(h.due.count(), 0);
    }

    // The count-down: every look tells the seconds left, the thirtieth second asks for
    // the logout, once; the login gone, it is off and waits for the next.
    void countdownEndsInTheLogout()
    {
        Harness h;
        Clock::install(&h.clock);
        h.logIn();
        h.after(60);
        QCOMPARE(h.logout.secondsLeft(), 30);
        h.after(1);
        h.after(9);
        QCOMPARE(h.counted.count(), 2);
        QCOMPARE(h.counted.at(0).at(0).toInt(), 29);
        QCOMPARE(h.counted.at(1).at(0).toInt(), 20);
        h.clock.advance(19500);
        h.logout.tick();
        QCOMPARE(h.counted.last().at(0).toInt(), 1);   // half a second left shows as one
        QCOMPARE(h.due.count(), 0);
        h.after(1);
        QCOMPARE(h.due.count(), 1);
        QCOMPARE(h.due.at(0).at(0).toInt(), 1);
        QCOMPARE(h.logout.state(), State::LoggingOut);
        h.after(1);
        QCOMPARE(h.due.count(), 1);
        QCOMPARE(h.ended.count(), 0);

        h.loggedIn = false;
        h.after(1);
        QCOMPARE(h.logout.state(), State::Off);
        // The next login counts from its own start.
        h.after(3600);
        h.logIn();
        h.after(59);
        QCOMPARE(h.started.count(), 1);
        h.after(1);
        QCOMPARE(h.started.count(), 2);
    }

    // Input while the minutes run starts them again; during the warning it ends the
    // warning and starts them again too.
    void inputKeepsTheLogin()
    {
        Harness h;
        Clock::install(&h.clock);
        h.logIn();
        h.after(50);
        h.logout.activity();
        h.after(50);
        QCOMPARE(h.logout.state(), State::Counting);
        h.after(10);
        QCOMPARE(h.logout.state(), State::Warning);
        h.after(29);
        h.logout.activity();
        QCOMPARE(h.ended.count(), 1);
        QCOMPARE(h.logout.state(), State::Counting);
        QCOMPARE(h.logout.lastInput(), h.clock.now());
        h.after(59);
        QCOMPARE(h.started.count(), 1);
        QCOMPARE(h.due.count(), 0);
        h.after(1);
        QCOMPARE(h.started.count(), 2);
    }

    // The warning goes by itself when the login ends otherwise (the window closed) or
    // the time is switched off meanwhile.
    void warningEndsWithoutInput_data()
    {
        QTest::addColumn<bool>("loggedOut");
        QTest::addColumn<State>("after");
        QTest::newRow("logged out") << true << State::Off;
        QTest::newRow("switched off") << false << State::Counting;
    }
    void warningEndsWithoutInput()
    {
        QFETCH(bool, loggedOut);
        QFETCH(State, after);
        Harness h;
        Clock::install(&h.clock);
        h.logIn();
        h.after(60);
        if (loggedOut)
            h.loggedIn = false;
        else
            h.minutes = 0;
        h.after(1);
        QCOMPARE(h.ended.count(), 1);
        QCOMPARE(h.logout.state(), after);
        h.after(3600);
        QCOMPARE(h.due.count(), 0);
    }

    // Nobody logged in: neither input nor time does anything.
    void nothingWithoutALogin()
    {
        Harness h;
        Clock::install(&h.clock);
        h.logout.tick();
        h.logout.activity();
        h.after(3600);
        QCOMPARE(h.logout.state(), State::Off);
        QCOMPARE(h.started.count(), 0);
    }

    // The time set on the options page while she works counts from the moment it is.
    void timeSetWhileLoggedIn()
    {
        Harness h(0);
        Clock::install(&h.clock);
        h.logIn();
        h.after(3600);
        h.minutes = 1;
        h.after(1);
        QCOMPARE(h.logout.state(), State::Counting);
        h.after(59);
        QCOMPARE(h.started.count(), 0);
        h.after(1);
        QCOMPARE(h.started.count(), 1);
    }

    // A clock set back an hour must not keep the login open an hour longer, nor one set
    // back during the warning the warning.
    void clockSetBack()
    {
        Harness h;
        Clock::install(&h.clock);
        h.logIn();
        h.after(30);
        h.after(-3600);
        h.after(59);
        QCOMPARE(h.started.count(), 0);
        h.after(1);
        QCOMPARE(h.started.count(), 1);
        h.after(-600);
        h.after(29);
        QCOMPARE(h.due.count(), 0);
        h.after(1);
        QCOMPARE(h.due.count(), 1);
    }

    // The timer of the terminal looks at the clock by itself.
    void timerLooks()
    {
        FixedClock clock{kStart};
        Clock::install(&clock);
        bool loggedIn = true;
        AutoLogout::Options o;
        o.minutes = [] { return 1; };
        o.loggedIn = [&loggedIn] { return loggedIn; };
        o.tickMs = 5;
        AutoLogout logout(o);
        QSignalSpy started(&logout, &AutoLogout::warningStarted);
        QTRY_COMPARE(logout.state(), State::Counting);
        clock.advance(60 * 1000);
        QVERIFY(started.wait(5000));
        QCOMPARE(logout.state(), State::Warning);
    }

    void whatCountsAsInput_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("fromPerson");
        QTest::addColumn<bool>("input");
        QTest::newRow("mouse press") << int(QEvent::MouseButtonPress) << true << true;
        QTest::newRow("mouse release") << int(QEvent::MouseButtonRelease) << true << true;
        QTest::newRow("key press") << int(QEvent::KeyPress) << true << true;
        QTest::newRow("key release") << int(QEvent::KeyRelease) << true << true;
        QTest::newRow("touch begin") << int(QEvent::TouchBegin) << true << true;
        QTest::newRow("touch end") << int(QEvent::TouchEnd) << true << true;
        QTest::newRow("wheel") << int(QEvent::Wheel) << true << true;
        QTest::newRow("key press sent by the program") << int(QEvent::KeyPress) << false << false;
        QTest::newRow("mouse press sent by the program") << int(QEvent::MouseButtonPress) << false << false;
        QTest::newRow("paint") << int(QEvent::Paint) << true << false;
        QTest::newRow("timer") << int(QEvent::Timer) << true << false;
        QTest::newRow("enter") << int(QEvent::Enter) << true << false;
    }
    void whatCountsAsInput()
    {
        QFETCH(int, type);
        QFETCH(bool, fromPerson);
        QFETCH(bool, input);
        std::unique_ptr<QEvent> event;
        const auto t = QEvent::Type(type);
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease)
            event = std::make_unique<QMouseEvent>(t, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                                  Qt::NoModifier);
        else if (t == QEvent::KeyPress || t == QEvent::KeyRelease)
            event = std::make_unique<QKeyEvent>(t, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        else
            event = std::make_unique<QEvent>(t);
        if (fromPerson)
            spontaneous(event.get());
        QCOMPARE(AutoLogout::isInput(event.get()), input);
    }

    // A finger drawn over the screen is input; a pointer that rests where a window
    // comes up is not.
    void mouseMoveNeedsAButton_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::newRow("finger down") << true;
        QTest::newRow("no button") << false;
    }
    void mouseMoveNeedsAButton()
    {
        QFETCH(bool, pressed);
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                         pressed ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        spontaneous(&move);
        QCOMPARE(AutoLogout::isInput(&move), pressed);
    }

    // Watching the application: input to any object reaches it through the filter.
    void watchesTheWholeApplication()
    {
        Harness h;
        Clock::install(&h.clock);
        h.logout.watchApplication();
        h.logIn();
        h.after(60);
        QCOMPARE(h.logout.state(), State::Warning);
        QObject somewhere;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // As the window system hands it in (sendEvent() would mark it the program's own).
        QCoreApplication::instance()->notify(&somewhere, spontaneous(&key));
        QCOMPARE(h.ended.count(), 1);
        QCOMPARE(h.logout.state(), State::Counting);
    }

    void texts_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("event");
        QTest::newRow("1 minute, 30 seconds")
            << 1 << 30 << "Seit 1 Minute keine Eingabe.\nSie werden in 30 Sekunden abgemeldet."
            << "Automatische Abmeldung nach 1 Minute ohne Eingabe";
        QTest::newRow("10 minutes, 1 second")
            << 10 << 1 << "Seit 10 Minuten keine Eingabe.\nSie werden in 1 Sekunde abgemeldet."
            << "Automatische Abmeldung nach 10 Minuten ohne Eingabe";
    }
    void texts()
    {
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(QString, warning);
        QFETCH(QString, event);
        QCOMPARE(AutoLogout::warningText(minutes, seconds), warning);
        QCOMPARE(AutoLogout::eventText(minutes), event);
    }
};

QTEST_MAIN(TestAutoLogout)
#include "tst_autologout.moc"
