// The dose texts of the doctor's orders and what the terminal reads in them, the
// administration times and groups, and the order filters to the letter.
#include "medication/dosage.h"
#include "medication/medtables.h"

#include <QTest>

using namespace trovix::medication;

// Pins the pure text functions of the dosage code through table-driven Qt tests. A _data slot
// fills a table, the slot of the same name then runs once for each row and takes its columns with
// QFETCH, so a new case usually needs only a new row. The tests share no state and touch no
// database. What links them is the order of the day's times: an index found for a time text
// selects the dose, the table column, the tag and the code alike.
class TstDosage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void doseToNumber_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("plain");
        QTest::newRow("empty") << QString() << 0.0 << false;
        QTest::newRow("blanks") << QStringLiteral("  ") << 0.0 << false;
        QTest::newRow("dash") << QStringLiteral("-") << 0.0 << false;
        QTest::newRow("slash") << QStringLiteral("/") << 0.0 << false;
        // The fractions give a value but do not count as plain numbers. That is why the two
        // results are separate columns: 1/2 is worth 0.5 in a sum and is still turned down where a
        // plain number is asked for.
        QTest::newRow("half") << QStringLiteral("1/2") << 0.5 << false;
        QTest::newRow("third") << QStringLiteral("1/3") << 1.0 / 3 << false;
        QTest::newRow("quarter") << QStringLiteral("1/4") << 0.25 << false;
        QTest::newRow("three quarters is no fraction it knows") << QStringLiteral("3/4") << 0.0 << false;
        QTest::newRow("one") << QStringLiteral("1") << 1.0 << true;
        // A zero is worth the same 0.0 as an unreadable text; only the plain flag tells the two
        // apart.
        QTest::newRow("zero") << QStringLiteral("0") << 0.0 << true;
        QTest::newRow("decimal comma") << QStringLiteral("0,5") << 0.5 << true;
        QTest::newRow("decimal point") << QStringLiteral("0.5") << 0.5 << true;
        QTest::newRow("leading comma") << QStringLiteral(",5") << 0.5 << true;
        QTest::newRow("trailing blanks") << QStringLiteral("2 ") << 2.0 << true;
        QTest::newRow("insulin units") << QStringLiteral("20000") << 20000.0 << true;
        QTest::newRow("text") << QStringLiteral("1 Tbl. nüchtern") << 0.0 << false;
        QTest::newRow("negative") << QStringLiteral("-1") << 0.0 << false;
        QTest::newRow("exponent") << QStringLiteral("1e3") << 0.0 << false;
        QTest::newRow("two separators") << QStringLiteral("1,2,3") << 0.0 << false;
        QTest::newRow("infinity") << QStringLiteral("inf") << 0.0 << false;
        // Together with the 20000 above this sets an upper limit somewhere between the two values;
        // a number beyond it reads as 0.0 and is not plain.
        QTest::newRow("beyond any dose") << QStringLiteral("99999999999") << 0.0 << false;
    }
    void doseToNumber()
    {
        QFETCH(QString, dose);
        QFETCH(double, number);
        QFETCH(bool, plain);
        // QCOMPARE compares doubles with a relative tolerance, so 1.0 / 3 need not match to the
        // last bit. An expected 0.0 matches nothing but zero.
        QCOMPARE(DoseToNumber(dose), number);
        QCOMPARE(isPlainNumber(dose), plain);
    }

    void sumOfTheDay()
    {
        // One text for each of the eight times: 1 + 0.5 + 0 + 0.25 + 0 + 0 + 2 + 0 = 3.75. The
        // dash, the x and the empty text add nothing and do not spoil the sum.
        const Doses doses{QStringLiteral("1"), QStringLiteral("1/2"), QStringLiteral("-"), QStringLiteral("0,25"),
                          QStringLiteral("x"), QString(), QStringLiteral("2"), QStringLiteral("0")};
        QCOMPARE(SumDoses(doses), 3.75);
    }

    void doseCodes_data()
    {
        QTest::addColumn<QString>("dose");
        QTest::addColumn<bool>("strong");
        QTest::addColumn<int>("code");
        // The codes are cast to int because the column is declared as int and Qt Test checks the
        // type of each value streamed into a row.
        QTest::newRow("1") << QStringLiteral("1") << false << int(DoseValid);
        QTest::newRow("1 strong") << QStringLiteral("1") << true << int(DoseValid);
        QTest::newRow("0 is no dose") << QStringLiteral("0") << false << int(DoseNone);
        // The check for no dose comes before the strong check. Otherwise an empty text would come
        // out as DoseNotANumber, since it is not a plain number.
        QTest::newRow("0 wins over the strong check") << QStringLiteral("0") << true << int(DoseNone);
        QTest::newRow("empty") << QString() << true << int(DoseNone);
        QTest::newRow("1/2 without the check") << QStringLiteral("1/2") << false << int(DoseValid);
        QTest::newRow("1/2 with the check") << QStringLiteral("1/2") << true << int(DoseNotANumber);
        QTest::newRow("text without the check") << QStringLiteral("1 Tbl.") << false << int(DoseValid);
        QTest::newRow("text with the check") << QStringLiteral("1 Tbl.") << true << int(DoseNotANumber);
        QTest::newRow("dash is a text") << QStringLiteral("-") << true << int(DoseNotANumber);
        QTest::newRow("0,5 with the check") << QStringLiteral("0,5") << true << int(DoseValid);
    }
    void doseCodes()
    {
        QFETCH(QString, dose);
        QFETCH(bool, strong);
        QFETCH(int, code);
        QCOMPARE(doseCode(dose, strong), code);
    }

    void doseAtTime_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("has");
        QTest::newRow("alle") << QStringLiteral("alle") << true;
        QTest::newRow("morgens") << QStringLiteral("morgens") << false;
        QTest::newRow("mittags") << QStringLiteral("mittags") << true;
        QTest::newRow("zur Nacht reads Nachts") << QStringLiteral("zur Nacht") << true;
        QTest::newRow("Z3 reads Reserve3") << QStringLiteral("Z3") << true;
        QTest::newRow("Z4") << QStringLiteral("Z4") << false;
        QTest::newRow("unknown") << QStringLiteral("vormittags") << false;
    }
    void doseAtTime()
    {
        QFETCH(QString, time);
        QFETCH(bool, has);
        // The positions are morgens, mittags, abends, zur Nacht and then Z1 to Z4. Mittags finds
        // "1" at index 1 and zur Nacht "2" at index 3. Z3 finds "0" at index 6, which counts as
        // present here although doseCode calls it no dose: any text that is not empty is enough.
        const Doses doses{QString(), QStringLiteral("1"), QString(), QStringLiteral("2"),
                          QString(), QString(),           QStringLiteral("0"), QString()};
        QCOMPARE(HasDoseAtTime(doses, time), has);
        // Without a single dose text even alle finds nothing.
        QVERIFY(!HasDoseAtTime(Doses{}, QStringLiteral("alle")));
    }

    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("prepared");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("code");
        QTest::newRow("morgens") << "morgens" << "Morgens" << "Morgens" << "mo" << "MO";
        QTest::newRow("mittags") << "mittags" << "Mittags" << "Mittags" << "mi" << "MI";
        QTest::newRow("abends") << "abends" << "Abends" << "Abends" << "ab" << "AB";
        // The night is the irregular row: the text is zur Nacht, the column Nachts, the tag zN and
        // the code NA.
        QTest::newRow("zur Nacht") << "zur Nacht" << "Nachts" << "Nachts" << "zN" << "NA";
        // The reserve times have different column names in the two tables, Reserve1 in the orders
        // and Z1 in the preparations. A query built with the wrong one of the two would miss its
        // column.
        QTest::newRow("Z1") << "Z1" << "Reserve1" << "Z1" << "Z1" << "Z1";
        QTest::newRow("Z4") << "Z4" << "Reserve4" << "Z4" << "Z4" << "Z4";
    }
    void times()
    {
        QFETCH(QString, text);
        QFETCH(QString, order);
        QFETCH(QString, prepared);
        QFETCH(QString, tag);
        QFETCH(QString, code);
        const std::optional<int> i = timeIndexOf(text);
        // QVERIFY leaves the test function on failure, so the index is not dereferenced when the
        // text is unknown.
        QVERIFY(i);
        const AdministrationTime &t = administrationTimes()[size_t(*i)];
        QCOMPARE(t.orderColumn, order);
        QCOMPARE(t.preparedColumn, prepared);
        QCOMPARE(t.tag, tag);
        QCOMPARE(t.code, code);
        // The code has to stay the first two letters of the column name in capitals, such as
        // Nachts to NA.
        QCOMPARE(t.columnName.left(2).toUpper(), code);
        // Looking up the column name must lead back to the same index, so timeIndexOf takes both
        // the display text and the column name.
        QCOMPARE(timeIndexOf(t.columnName), i);
    }

    void comboTexts()
    {
        QCOMPARE(preparationTimeTexts(),
                 QStringList({"alle", "morgens", "mittags", "abends", "zur Nacht", "Z1", "Z2", "Z3", "Z4"}));
        // The list for administration is the one for preparation without its first entry, alle.
        QCOMPARE(administrationTimeTexts(), preparationTimeTexts().mid(1));
        QCOMPARE(groupTexts(),
                 QStringList({"alle", "Medikation allg.", "Injektionen/Infusionen", "Tropfen", "sonstige"}));
    }

    void orderFilters_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("filter");
        // For alle the filter shuts out group C instead of naming the others. The row below shows
        // that groupOf ignores upper and lower case for it.
        QTest::newRow("alle") << "alle" << "BNR=17 and VerordGruppe<>'C' and ABGESETZTARZTNAME='' and STORNOID=''";
        QTest::newRow("ALLE upper") << "ALLE" << "BNR=17 and VerordGruppe<>'C' and ABGESETZTARZTNAME='' and STORNOID=''";
        QTest::newRow("A") << "Medikation allg." << "BNR=17and VerordGruppe='A' and ABGESETZTARZTNAME='' and STORNOID=''";
        QTest::newRow("E") << "Injektionen/Infusionen"
                           << "BNR=17and VerordGruppe='E' and ABGESETZTARZTNAME='' and STORNOID=''";
        QTest::newRow("G") << "Tropfen" << "BNR=17and VerordGruppe='G' and ABGESETZTARZTNAME='' and STORNOID=''";
        QTest::newRow("I") << "sonstige" << "BNR=17and VerordGruppe='I' and ABGESETZTARZTNAME='' and STORNOID=''";
    }
    void orderFilters()
    {
        QFETCH(QString, group);
        QFETCH(QString, filter);
        const std::optional<GroupChoice> choice = groupOf(group);
        QVERIFY(choice);
        // The whole string is compared, so spacing, quotes and the order of the conditions count.
        QCOMPARE(orderFilter(17, *choice), filter);
    }

    void unknownGroupIsNone() { QVERIFY(!groupOf(QStringLiteral("Salben"))); }

    void clockTimes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("10:00") << "10:00" << true;
        QTest::newRow("7:05") << "7:05" << true;
        // Seconds may be typed along. Only the acceptance is tested here, not the time that comes
        // out.
        QTest::newRow("with seconds") << "10:00:30" << true;
        QTest::newRow("25:00") << "25:00" << false;
        QTest::newRow("mask") << "__:__" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("12:61") << "12:61" << false;
    }
    void clockTimes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QCOMPARE(clockTimeOf(typed).has_value(), valid);
    }

    void amounts()
    {
        // Amounts are written with a decimal comma and without trailing zeros, and the sign is
        // kept.
        QCOMPARE(amountText(2), QStringLiteral("2"));
        QCOMPARE(amountText(0.5), QStringLiteral("0,5"));
        QCOMPARE(amountText(1.25), QStringLiteral("1,25"));
        QCOMPARE(amountText(-2), QStringLiteral("-2"));
    }
};

// Runs the tests without any application object, which is enough as long as nothing here needs an
// event loop. The moc include below is needed because the Q_OBJECT class is declared in this
// source file.
QTEST_APPLESS_MAIN(TstDosage)
#include "tst_dosage.moc"
