// The real terminal on a demo installation with its key reader on a pseudo-terminal:
// the test stands in for the reader and logs the demo nurse in and out with her key.
// Messages close after 200 ms (TROVIX_MESSAGE_MS) instead of being waited out.
#include "fixtures.h"
#include "pseudoterminal.h"
#include "users/telegramreceiver.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace trovix;
using namespace trovix::test;

namespace {

// The reader's telegram of a key, its check byte moved by `checkDelta`.
QByteArray telegram(const char *key, int checkDelta = 0)
{
    QByteArray bytes = users::TelegramReceiver::telegramBytes(QLatin1String(key));
    bytes[8] = char(bytes.at(8) + checkDelta);
    return bytes;
}

QString fieldOf(const QList<data::Record> &rows, int keyColumn, const QVariant &key, int column)
{
    for (const data::Record &row : rows)
        if (row.value(keyColumn) == key)
            return row.value(column).toString();
    return QStringLiteral("<no row>");
}

} // namespace

class TestKeyLogin : public QObject {
    Q_OBJECT

    QTemporaryDir m_tree;
    QTemporaryDir m_home;
    PseudoTerminal m_reader;

    QString eventLog() const
    {
        const QDate today = QDate::currentDate();
        const QString file = m_tree.filePath(QStringLiteral("1/EventLog/TRVX_%1%2.log")
                                                 .arg(today.year())
                                                 .arg(today.month(), 2, 10, QLatin1Char('0')));
        return QString::fromLatin1(readBytes(file));
    }
    // AKTIV of the nurse (INTNR 1) and KeyID1 of her key.
    QString aktiv() const
    {
        const QList<data::Record> users = readAll(m_tree.path(), QStringLiteral("GP_USER.DB"));
        return fieldOf(users, 0, 1, columnOf(QStringLiteral("GP_USER.DB"), QStringLiteral("AKTIV")));
    }
    QString keyMarker() const
    {
        const QList<data::Record> keys = readAll(m_tree.path(), QStringLiteral("GP_UserKey.DB"));
        const int userColumn = columnOf(QStringLiteral("GP_UserKey.DB"), QStringLiteral("UserID"));
        return fieldOf(keys, userColumn, 1, columnOf(QStringLiteral("GP_UserKey.DB"), QStringLiteral("KeyID1")));
    }
    int columnOf(const QString &table, const QString &field) const
    {
        data::PxTable t;
        if (!t.open(m_tree.path(), table))
            return -1;
        return t.fieldIndex(field);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QByteArray out, err;
        QCOMPARE(runTool(demoToolPath(), {QStringLiteral("--force"), m_tree.path()}, &out, &err), 0);
        QVERIFY(m_reader.isOpen());
        const QString settings = m_home.filePath(QStringLiteral("data/ZRB/Kurvanto/DuzirUreduzid.INI"));
        QVERIFY(writeBytes(settings, m_reader.lockSection(50)));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("tmp"))));
    }

    void nurseLogsInAndOutWithHerKey()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TROVIX_PROGRAM_DIR"), m_tree.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        // The CRC message closes itself after 200 ms instead of five seconds.
        env.insert(QStringLiteral("TROVIX_MESSAGE_MS"), QStringLiteral("200"));
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        terminal.setProcessChannelMode(QProcess::ForwardedChannels);
        terminal.start(QStringLiteral(TROVIX_APP), {QStringLiteral("1"), QStringLiteral("1")});
        QVERIFY(terminal.waitForStarted(10000));

        // The reader is reset when the port opens.
        QVERIFY2(m_reader.waitToHear("ATZ\r", 20000), m_reader.heard().constData());
        QCOMPARE(aktiv(), QStringLiteral("F"));

        // An empty reader first: nobody is logged out, nothing is written.
        for (int i = 0; i < 3; ++i)
            QVERIFY(m_reader.send(telegram("000000000000")));
        // Two of the nurse's telegrams and noise: not yet.
        QVERIFY(m_reader.send(telegram("0A1B2C3D4E5F")));
        QVERIFY(m_reader.send(telegram("0A1B2C3D4E5F")));
        QVERIFY(m_reader.send(QByteArray("\x02\x17\x99", 3)));
        QCOMPARE(aktiv(), QStringLiteral("F"));

        // A reader sends its telegram again and again; the terminal takes the key once it
        // holds three equal ones.
        QVERIFY(m_reader.sendUntil(telegram("0A1B2C3D4E5F"),
                                   [this] { return eventLog().contains(QLatin1String("|angemeldet")); }));
        QCOMPARE(aktiv(), QStringLiteral("T"));
        QCOMPARE(keyMarker(), QStringLiteral("T"));
        QVERIFY(eventLog().contains(QLatin1String("|SB|")));
        QVERIFY(!eventLog().contains(QLatin1String("|abgemeldet")));

        // A garbled telegram: the CRC message, once, while the nurse stays logged in.
        const QString crc = QStringLiteral("MSDLG: CRC-Fehler bei der Datenübermittlung (seriell [Read:020A1B2C3D4E5F0312])!");
        QVERIFY2(m_reader.sendUntil(telegram("0A1B2C3D4E5F", 1), [&] { return eventLog().contains(crc); }),
                 qPrintable(eventLog()));
        QTRY_VERIFY_WITH_TIMEOUT(eventLog().contains(QLatin1String("MSDLG_Result")), 20000);
        QCOMPARE(eventLog().count(QLatin1String("CRC-Fehler")), 1);
        QCOMPARE(aktiv(), QStringLiteral("T"));

        // Key taken off.
        QVERIFY(m_reader.sendUntil(telegram("000000000000"),
                                   [this] { return eventLog().contains(QLatin1String("|abgemeldet")); }));
        QTRY_VERIFY_WITH_TIMEOUT(eventLog().contains(QLatin1String("|abgemeldet")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(aktiv(), QStringLiteral("F"), 5000);
        QCOMPARE(keyMarker(), QString());
        QCOMPARE(eventLog().count(QLatin1String("|angemeldet")), 1);
        QVERIFY(!eventLog().contains(QLatin1String("rose")));

        ::kill(pid_t(terminal.processId()), SIGTERM);
        QVERIFY(terminal.waitForFinished(20000));
        QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
        QCOMPARE(terminal.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestKeyLogin)
#include "tst_keylogin.moc"
