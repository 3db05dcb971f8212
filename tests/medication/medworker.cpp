// A second terminal for the medication tests that need several at once: works on
// station 1 of a demo tree as one terminal would. It starts when the test writes a line
// to its standard input (so that several start together) and stops, saying "no go",
// when the test closes it first.
//   medworker ROOT TERMINALID LOGIN DATE prepare
//       builds the day's preparation list ("alle", "alle"), prints "built RESULT
//       APPENDED" or "refused TEXT"
//   medworker ROOT TERMINALID LOGIN DATE sign
//       builds the list and signs every button: "signed N"
//   medworker ROOT TERMINALID LOGIN DATE give TIME
//       builds the administration list for TIME (trying again while the other terminal
//       holds MN), prints "listed N BLUE", waits for a second line, saves every button:
//       "saved WRITTEN ELSEWHERE", then "message TEXT" per message
//   medworker ROOT TERMINALID LOGIN DATE asneeded COUNT KEY
//       gives the as-needed order KEY COUNT times, one save each: "given WRITTEN BOOKED"
#include "demoterminal.h"

#include "medication/administration.h"
#include "medication/asneeded.h"
#include "medication/preparation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

using namespace trovix;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The test's signal: a line on standard input. False when the input ends without one.
bool signalled()
{
    static QFile in;
    if (!in.isOpen() && !in.open(stdin, QIODevice::ReadOnly))
        return false;
    return !in.readLine().isEmpty();
}

QList<int> keysOf(const medication::MedButtonList &list)
{
    QList<int> keys;
    for (const medication::MedButtonItem &i : list.items)
        keys << i.key;
    return keys;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: medworker ROOT TERMINALID LOGIN DATE MODE ...\n");
        return 2;
    }
    const QDate day = QDate::fromString(args[4], Qt::ISODate);
    FixedClock clock(QDateTime(day, QTime(9, 0)));
    Clock::install(&clock);

    test::DemoTerminal terminal(args[1], args[2], args[3]);
    if (!terminal.ready) {
        say(QStringLiteral("no session"));
        return 1;
    }
    test::RecordingPrompter &prompter = terminal.prompter;
    medication::MedEnvironment env = terminal.environment();
    // A build that takes its time, as on a slow terminal: the other terminal's build
    // falls into it.
    env.progress.step = [](int) { QThread::msleep(5); };

    const QString mode = args[5];
    if (!signalled()) {
        say(QStringLiteral("no go"));
        return 1;
    }
    if (mode == QLatin1String("prepare") || mode == QLatin1String("sign")) {
        medication::MedPreparation p(env);
        p.setSettings(day, QStringLiteral("alle"), QStringLiteral("alle"));
        const int result = p.BuildMedStellList();
        if (result == medication::MedPreparation::Aborted) {
            say(QStringLiteral("refused ") + prompter.shown.value(0));
            return 0;
        }
        if (mode == QLatin1String("prepare")) {
            say(QStringLiteral("built %1 %2").arg(result).arg(p.appendedCount()));
            return 0;
        }
        p.FillMedStellWorkTab();
        say(QStringLiteral("signed %1").arg(p.SaveGestMed(keysOf(p.GenMedStellSelectButtons())).signedCount));
        return 0;
    }
    if (mode == QLatin1String("give") && args.size() == 7) {
        medication::MedAdministration a(env);
        const medication::AdministrationSettings s{day, args[6], QStringLiteral("08:30"), QStringLiteral("Frühschicht")};
        QElapsedTimer trying;
        trying.start();
        medication::MedAdministration::ListResult r = a.openLists(s);
        while (r == medication::MedAdministration::ListResult::Refused && trying.elapsed() < 30000) {
            QThread::msleep(3);
            r = a.openLists(s);
        }
        if (r != medication::MedAdministration::ListResult::Listed) {
            say(QStringLiteral("not listed ") + prompter.shown.join(u'|'));
            return 1;
        }
        int blue = 0;
        for (const medication::MedButtonItem &i : a.buttons().items)
            blue += i.secondMarker ? 1 : 0;
        say(QStringLiteral("listed %1 %2").arg(a.buttons().items.size() - 1 - blue).arg(blue));
        prompter.shown.clear();
        if (!signalled()) {
            say(QStringLiteral("no save"));
            return 1;
        }
        const medication::MedAdministration::Saved saved = a.SaveMedNach(keysOf(a.buttons()));
        say(QStringLiteral("saved %1 %2").arg(saved.written).arg(saved.recordedElsewhere.size()));
        for (const QString &m : prompter.shown)
            say(QStringLiteral("message ") + QString(m).replace(u'\n', u'|'));
        return 0;
    }
    if (mode == QLatin1String("asneeded") && args.size() == 8) {
        const int count = args[6].toInt();
        const int key = args[7].toInt();
        int written = 0;
        int booked = 0;
        for (int i = 0; i < count; ++i) {
            medication::AsNeeded a(env);
            a.GenMedBedarfSelectButtons({day, QStringLiteral("mittags"), QStringLiteral("12:10"),
                                         QStringLiteral("Frühschicht")});
            const medication::AsNeeded::Saved saved = a.SaveBedarfsMedNach({key});
            written += saved.written;
            booked += saved.booked;
        }
        say(QStringLiteral("given %1 %2").arg(written).arg(booked));
        for (const QString &m : prompter.shown)
            say(QStringLiteral("message ") + QString(m).replace(u'\n', u'|'));
        return 0;
    }
    say(QStringLiteral("unknown mode ") + mode);
    return 2;
}
