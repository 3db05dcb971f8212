#include "data/paradox/pxtable.h"
#include "fixtures.h"
#include "servicefixture.h"
#include "services/ui/serviceinfo.h"
#include "shell/pages.h"
#include "shell/settings/clientsettings.h"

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

class TestServiceInfo : public QObject {
    Q_OBJECT

    // One recorded service by `author` in a fresh station; the table is left on it.
    void recordBy(ServiceFixture &f, const QString &author, data::PxTable &table)
    {
        QVERIFY(f.writeStandardCatalogue());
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
        QCOMPARE(records.append(r), ServiceRecords::Appended::Signed);
        records.close();
        QVERIFY(table.open(f.stationFolder(), ServiceRecords::fileName()));
        QVERIFY(table.first());
    }

private Q_SLOTS:
    void captionsAndAccess_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("author");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("caption");
        QTest::newRow("another user's record") << "B" << "MK" << true
                                               << "Informationen zu einer erbrachten Leistung von Müller, Erna";
        QTest::newRow("own record, other case") << "B" << "sb" << false
                                                << "Eingaben zu einer erbrachten Leistung von Müller, Erna";
        QTest::newRow("planned service") << "A" << "MK" << true
                                         << "Informationen zu einer geplanten Leistung von Müller, Erna";
    }
    void captionsAndAccess()
    {
        QFETCH(QString, mode);
        QFETCH(QString, author);
        QFETCH(bool, readOnly);
        QFETCH(QString, caption);
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, author, table);
        QCOMPARE(serviceInfoReadOnly(table, QStringLiteral("SB")), readOnly);
        ui::TLstgInfoScreen::Setup setup;
        setup.mode = mode;
        setup.readOnly = serviceInfoReadOnly(table, QStringLiteral("SB"));
        setup.loginName = QStringLiteral("SB");
        setup.messages = &f.messages;
        ui::TLstgInfoScreen window(table, setup);
        QCOMPARE(window.windowTitle(), QStringLiteral("Informationen Leistung - Benutzer SB"));
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("LstInfoTabCaption"))->text(), caption);
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("BeginnEdit"))->text(), QStringLiteral("08:15"));
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("DauerGesamtEdit"))->text(), QStringLiteral("12"));
        QVERIFY(window.findChild<QLineEdit *>(QStringLiteral("BeginnEdit"))->isReadOnly());
        for (const char *field : {"LstNrEdit", "LstNameEdit", "AnzahlEdit", "DauerEdit"})
            QCOMPARE(window.findChild<QLineEdit *>(QLatin1String(field))->isReadOnly(), readOnly);
        QCOMPARE(window.findChild<QTextEdit *>(QStringLiteral("IndividualEdit"))->isReadOnly(), readOnly);
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("GradCombo"))->isEnabled(), !readOnly);
        QCOMPARE(window.findChild<QComboBox *>(QStringLiteral("GradCombo"))->itemText(1),
                 QStringLiteral("0->keine Übernahme (K)"));
    }

    void authorChangesTheRecord_data()
    {
        QTest::addColumn<bool>("viaCancel");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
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
        ui::TLstgInfoScreen::Setup setup;
        setup.readOnly = false;
        setup.loginName = QStringLiteral("SB");
        setup.messages = &f.messages;
        ui::TLstgInfoScreen window(table, setup);
        window.findChild<QLineEdit *>(QStringLiteral("AnzahlEdit"))->setText(QStringLiteral("3"));
        window.findChild<QComboBox *>(QStringLiteral("GradCombo"))->setCurrentIndex(3);
        window.findChild<QTextEdit *>(QStringLiteral("IndividualEdit"))->setPlainText(QStringLiteral("mit Hilfe"));
        QCOMPARE(window.findChild<QLineEdit *>(QStringLiteral("DauerGesamtEdit"))->text(), QStringLiteral("36"));
        if (answer)
            f.prompter.answers << answer;
        QTest::mouseClick(window.findChild<QPushButton *>(viaCancel ? QStringLiteral("AbbruchBtn")
                                                                    : QStringLiteral("FertigBtn")),
                          Qt::LeftButton);
        if (viaCancel)
            QCOMPARE(f.prompter.texts(), QStringList{shell::saveChangesQuestion()});
        data::PxTable check;
        QVERIFY(check.open(f.stationFolder(), ServiceRecords::fileName()));
        QVERIFY(check.first());
        QCOMPARE(check.value(u"Anzahl").toInt(), saved ? 3 : 1);
        QCOMPARE(check.value(u"Grad").isValid(), saved);
        if (saved) {
            QCOMPARE(check.value(u"Grad").toInt(), 2);
            QCOMPARE(check.value(u"Individual").toString(), QStringLiteral("mit Hilfe"));
        }
        QCOMPARE(check.recordCount(), 1);
    }

    void nameTooLongIsRefused()
    {
        ServiceFixture f;
        data::PxTable table;
        recordBy(f, QStringLiteral("SB"), table);
        ui::TLstgInfoScreen::Setup setup;
        setup.readOnly = false;
        setup.loginName = QStringLiteral("SB");
        setup.messages = &f.messages;
        ui::TLstgInfoScreen window(table, setup);
        window.show();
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

QTEST_MAIN(TestServiceInfo)
#include "tst_serviceinfo.moc"
