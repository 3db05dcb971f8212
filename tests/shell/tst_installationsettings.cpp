// TROVIX.INI of the installation: the table password and how long a table lock of
// another program is waited for.
#include "data/paradox/pxfile.h"
#include "fixtures.h"
#include "shell/settings/installationsettings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trovix;
using shell::InstallationSettings;

class TestInstallationSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("lockWaitMs");
        const int standard = data::paradox::kDefaultLockWaitMs;
        QTest::newRow("no file") << QString() << QByteArray() << QByteArray() << standard;
        QTest::newRow("password and wait")
            << "TROVIX.INI" << QByteArray("[Datenbank]\r\nTabellenPasswort=geheim\r\nSperrWartezeit=30\r\n")
            << QByteArray("geheim") << 30000;
        QTest::newRow("name in another case") << "trovix.ini" << QByteArray("[Datenbank]\r\nSperrWartezeit= 5 \r\n")
                                              << QByteArray() << 5000;
        QTest::newRow("longest wait") << "TROVIX.INI" << QByteArray("[Datenbank]\r\nSperrWartezeit=600\r\n")
                                      << QByteArray() << 600000;
        QTest::newRow("wait too long") << "TROVIX.INI" << QByteArray("[Datenbank]\r\nSperrWartezeit=601\r\n")
                                       << QByteArray() << standard;
        QTest::newRow("no wait") << "TROVIX.INI" << QByteArray("[Datenbank]\r\nSperrWartezeit=0\r\n") << QByteArray()
                                 << standard;
        QTest::newRow("not a number") << "TROVIX.INI" << QByteArray("[Datenbank]\r\nSperrWartezeit=zehn\r\n")
                                      << QByteArray() << standard;
        QTest::newRow("other section") << "TROVIX.INI" << QByteArray("[Tabellen]\r\nTabellenPasswort=geheim\r\n")
                                       << QByteArray() << standard;
    }
    void read()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, password);
        QFETCH(int, lockWaitMs);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (!file.isEmpty())
            QVERIFY(test::writeBytes(dir.filePath(file), content));
        const InstallationSettings settings = InstallationSettings::read(dir.path());
        QCOMPARE(settings.tablePassword, password);
        QCOMPARE(settings.lockWaitMs, lockWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestInstallationSettings)
#include "tst_installationsettings.moc"
