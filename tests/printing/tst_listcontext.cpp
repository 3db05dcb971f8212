// What the lists share: the list buttons' captions and titles from the client's terms,
// the resident filter, the dates as the lists print them and the print footer.
#include "common/clock.h"
#include "printing/lists/listcontext.h"
#include "shell/settings/clientsettings.h"
#include "users/login.h"

#include "fixtures.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using namespace trovix::printlists;
using namespace Qt::StringLiterals;

// The data-driven pairs check the list buttons and the printed dates, while the footer test runs
// once. QTest calls each `_data` slot first and then runs its partner once per row, so a failure
// is reported under the row's name.
class TstListContext : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buttons_data();
    void buttons();
    void dates_data();
    void dates();
    void footerAndClient();
};

void TstListContext::buttons_data()
{
    // The settings column carries the text of a client settings file. An empty value means that no
    // file is read.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("titles");
    // Fills the last three of the nine slots: six captions plus three `<frei>`. The matching
    // titles are empty strings, so both expected lists have nine entries and compare position by
    // position.
    const QStringList frei{u"<frei>"_s, u"<frei>"_s, u"<frei>"_s};
    QTest::newRow("default terms")
        << QByteArray()
        << (QStringList{u"akt. ärztliche Verordnungen"_s, u"aktueller Pflegeplan Tabellarisch"_s,
                        u"Berichte der letzten 7 Tage"_s, u"Schichtübergabe (akt. Betreuter)"_s,
                        u"Schichtübergabe (alle Betreuten)"_s, u"Berichte nach Verlaufsauswahl"_s}
            + frei)
        << QStringList{u"aktuelle ärztliche Verordnungen"_s,
                       u"Pflegeplan Tabellarisch (aktuell)"_s,
                       u"Berichte der letzten 7 Tage"_s,
                       u"Schichtübergaben der letzten 7 Tage (akt. Betreute)"_s,
                       u"Schichtübergaben der letzten 7 Tage (alle Betreuten)"_s,
                       u"Berichte nach Verlaufsauswahl"_s,
                       QString(),
                       QString(),
                       QString()};
    // Cap24 has to reach the caption and the title of the second button. Cap4 alone differs from
    // the other two resident terms, so "Bewohnerinnen" in the fourth title, next to "Bewohner" in
    // its caption, shows that title and caption take their word from different entries.
    QTest::newRow("the client's own terms")
        << QByteArray("[Mandant]\r\nCap24=Maßnahmenplan\r\nCap9=Bewohner\r\nCap6=Bewohner\r\nCap4=Bewohnerinnen\r\n")
        << (QStringList{u"akt. ärztliche Verordnungen"_s, u"aktueller Maßnahmenplan Tabellarisch"_s,
                        u"Berichte der letzten 7 Tage"_s, u"Schichtübergabe (akt. Bewohner)"_s,
                        u"Schichtübergabe (alle Bewohner)"_s, u"Berichte nach Verlaufsauswahl"_s}
            + frei)
        << QStringList{u"aktuelle ärztliche Verordnungen"_s,
                       u"Maßnahmenplan Tabellarisch (aktuell)"_s,
                       u"Berichte der letzten 7 Tage"_s,
                       u"Schichtübergaben der letzten 7 Tage (akt. Bewohnerinnen)"_s,
                       u"Schichtübergaben der letzten 7 Tage (alle Bewohner)"_s,
                       u"Berichte nach Verlaufsauswahl"_s,
                       QString(),
                       QString(),
                       QString()};
}

void TstListContext::buttons()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, titles);
    QTemporaryDir dir;
    shell::ClientSettings client;
    if (!settings.isEmpty()) {
        const QString path = dir.filePath(u"1.INI"_s);
        // The literal in the source is UTF-8, but the file is written in windows-1252: the ß of
        // "Maßnahmenplan" goes from the two bytes C3 9F to the single byte DF. The expected
        // captions match only if `readFile` decodes that byte again.
        QVERIFY(test::writeBytes(path, QStringEncoder("windows-1252").encode(QString::fromUtf8(settings))));
        client.readFile(path);
    }
    const QList<ListButton> buttons = listButtons(client);
    QCOMPARE(buttons.size(), 9);
    QStringList names, shownCaptions, shownTitles;
    for (const ListButton &b : buttons) {
        names << b.name;
        shownCaptions << b.caption;
        shownTitles << b.title;
        // A button is enabled exactly when its slot is taken, so with either set of terms the
        // first six are on and the last three off.
        QCOMPARE(b.enabled, b.caption != u"<frei>"_s);
    }
    QCOMPARE(names, (QStringList{u"PPrintBtn1"_s, u"PPrintBtn2"_s, u"PPrintBtn3"_s, u"PPrintBtn4"_s, u"PPrintBtn5"_s,
                                 u"PPrintBtn6"_s, u"PPrintBtn7"_s, u"PPrintBtn8"_s, u"PPrintBtn9"_s}));
    QCOMPARE(shownCaptions, captions);
    QCOMPARE(shownTitles, titles);
}

void TstListContext::dates_data()
{
    // A QVariant column lets the rows hand over a date, a date with time, a text or nothing at
    // all.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("date") << QVariant(QDate(2026, 12, 12)) << u"12.12.2026"_s;
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(13, 5))) << u"02.01.2026"_s;
    // Day and month are read in that order and padded to two digits: 3.4. is the third of April.
    QTest::newRow("date text") << QVariant(u"3.4.2025"_s) << u"03.04.2025"_s;
    QTest::newRow("blank") << QVariant() << QString();
    // Text that is no date is kept, only without the blanks around it.
    QTest::newRow("no date: as it is") << QVariant(u" bis auf Weiteres "_s) << u"bis auf Weiteres"_s;
}

void TstListContext::dates()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(dayText(value), text);
}

void TstListContext::footerAndClient()
{
    // The year, the day and the time in the footer all come from this clock, which makes the
    // expected text constant.
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 7)));
    Clock::install(&clock);
    users::CurrentLogin login;
    login.loginName = u"MK"_s;
    login.clientNumber = u"3"_s;
    login.clientShortName = u"Haus Abendsonne"_s;
    login.stationShortName = u"Rosengarten"_s;
    ListContext context;
    // The context holds a pointer, so the login has to outlive it. Declared earlier, it is
    // destroyed later.
    context.login = &login;
    QCOMPARE(context.printFooter(), u"ZRB Trovix Pflegedokumentation (c) 2026 | am/von: 14.12.2026 (10:07) / MK"_s);
    QCOMPARE(context.clientText(), u"(3) Haus Abendsonne"_s);
    QCOMPARE(context.stationName(), u"Rosengarten"_s);
    QCOMPARE(context.cap(73), u"ärztliche Verordnungen"_s);
    // The number stands in the filter without quotes.
    QCOMPARE(residentFilter(17), u"(BNR=17)"_s);
    Clock::install(nullptr);
}

QTEST_GUILESS_MAIN(TstListContext)
#include "tst_listcontext.moc"
