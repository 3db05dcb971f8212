// A second terminal for the tests that need several at once: writes care reports on the
// report page as one terminal would.
//   reportworker ROOT LOGIN COUNT
// Opens the report page for resident 7 of station 1, prints "ready", waits for a line on
// its standard input (the test's start signal, given to both terminals together), then writes COUNT reports ("Neu", a description, "Fertig"'s post), printing
// "report N" with the number of each, or "refused TEXT"; then "done".
#include "common/clock.h"
#include "data/recordstamp.h"
#include "data/session.h"
#include "reports/reportpage.h"
#include "shell/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace trovix;

namespace {

class PrintingPrompter : public shell::Prompter {
public:
    int ask(const shell::Message &message) override
    {
        last = message.text;
        return message.unattendedResult();
    }
    QString last;
};

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: reportworker ROOT LOGIN COUNT\n");
        return 2;
    }
    FixedClock clock(QDateTime(QDate(2026, 3, 10), QTime(9, 15)));
    Clock::install(&clock);
    const QString login = args[2];

    PrintingPrompter prompter;
    shell::Messages messages(&prompter, [](const QString &) {});
    data::DatabaseSession session;
    session.setProgramFolder(args[1] + QLatin1Char('/'));
    const QString work = args[1] + QStringLiteral("/work-") + login;
    QDir().mkpath(work);
    session.setWorkFolder(work);
    session.initialise();
    session.setClient(QStringLiteral("1"));
    session.setStation(QStringLiteral("1"));

    data::RecordStamper stamper;
    stamper.setSource([&] {
        data::RecordStamp s;
        s.now = clock.now();
        s.residentNumber = 7;
        s.loginName = login;
        s.shiftName = QStringLiteral("Frühschicht");
        s.shiftColor = QStringLiteral("clGreen");
        return s;
    });
    protocols::FrameEnvironment env;
    env.session = &session;
    env.messages = &messages;
    env.stamper = &stamper;
    env.resident = [] {
        residents::CurrentResident r;
        r.intnr = 7;
        return r;
    };
    env.loginName = [&] { return login; };
    reports::ReportPage page(env, {});
    if (!page.PgmBTN2Click(3) || !page.frame().tableOpen()) {
        say(QStringLiteral("no page"));
        return 1;
    }
    say(QStringLiteral("ready"));
    // Both terminals start together: each waits for the test's signal. The read blocks;
    // a test that ends without the signal closes the pipe, and the worker stops.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().isEmpty()) {
        say(QStringLiteral("no go"));
        return 1;
    }
    const int count = args[3].toInt();
    for (int i = 0; i < count; ++i) {
        prompter.last.clear();
        if (!page.NewBTNClick()) {
            say(QStringLiteral("refused ") + prompter.last);
            continue;
        }
        const QString number = page.frame().text(u"MasterID");
        if (!page.frame().setText(QStringLiteral("Kurzbeschreibung"), QStringLiteral("%1 Bericht %2").arg(login).arg(i))
            || !page.frame().post()) {
            say(QStringLiteral("refused ") + prompter.last);
            continue;
        }
        say(QStringLiteral("report ") + number);
    }
    page.OKBtnClick();
    say(QStringLiteral("done"));
    return 0;
}
