// The real terminal on a demo installation with its key reader on a pseudo-terminal:
// the test stands in for the reader and logs the demo nurse in and out with her key.
#include "fixtures.h"
#include "users/telegramreceiver.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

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
    int m_master = -1;
    QString m_slave;

    void writeTelegram(const QByteArray &bytes)
    {
        // One telegram per read on the terminal's side, as a reader answers one poll.
        const ssize_t written = ::write(m_master, bytes.constData(), size_t(bytes.size()));
        QTest::qWait(200);
        if (written != bytes.size())
            QFAIL("the pseudo-terminal took less than a telegram");
    }
    // Sends the telegram until `done` holds, at most 30 times.
    bool sendUntil(const QByteArray &bytes, const std::function<bool()> &done)
    {
        for (int i = 0; i < 30; ++i) {
            writeTelegram(bytes);
            if (done())
                return true;
        }
        return QTest::qWaitFor(done, 5000);
    }
    QByteArray readMaster(int waitMs)
    {
        QByteArray got;
        char buffer[256];
        for (int waited = 0; waited < waitMs; waited += 20) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
            else
                QTest::qWait(20);
        }
        return got;
    }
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
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(m_master >= 0);
        QCOMPARE(::grantpt(m_master), 0);
        QCOMPARE(::unlockpt(m_master), 0);
        m_slave = QString::fromLocal8Bit(::ptsname(m_master));
        termios raw{};
        QCOMPARE(::tcgetattr(m_master, &raw), 0);
        ::cfmakeraw(&raw);
        QCOMPARE(::tcsetattr(m_master, TCSANOW, &raw), 0);

        const QString settings = m_home.filePath(QStringLiteral("data/ZRB/Kurvanto/DuzirUreduzid.INI"));
        const QByteArray ini = "[Lock]\r\nUseUSB=0\r\nUseCom=1\r\nComPort=" + m_slave.toLatin1()
                               + "\r\nComBaud=9600\r\nComDaBit=8\r\nComPari=pNone\r\nComStBit=1\r\nComPoll=50\r\n";
        QVERIFY(writeBytes(settings, ini));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("tmp"))));
    }
    void cleanupTestCase()
    {
        if (m_master >= 0)
            ::close(m_master);
    }

    void nurseLogsInAndOutWithHerKey()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TROVIX_PROGRAM_DIR"), m_tree.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        terminal.setProcessChannelMode(QProcess::ForwardedChannels);
        terminal.start(QStringLiteral(TROVIX_APP), {QStringLiteral("1"), QStringLiteral("1")});
        QVERIFY(terminal.waitForStarted(10000));

        // The reader is reset when the port opens.
        QByteArray greeting;
        for (int i = 0; i < 100 && !greeting.contains("ATZ\r"); ++i)
            greeting += readMaster(200);
        QVERIFY2(greeting.contains("ATZ\r"), greeting.constData());
        QCOMPARE(aktiv(), QStringLiteral("F"));

        // An empty reader first: nobody is logged out, nothing is written.
        for (int i = 0; i < 3; ++i)
            writeTelegram(telegram("000000000000"));
        // Two of the nurse's telegrams and noise: not yet.
        writeTelegram(telegram("0A1B2C3D4E5F"));
        writeTelegram(telegram("0A1B2C3D4E5F"));
        writeTelegram(QByteArray("\x02\x17\x99", 3));
        QTest::qWait(500);
        QCOMPARE(aktiv(), QStringLiteral("F"));

        // A reader sends its telegram again and again; a busy terminal may take two in
        // one read and drop both, so the test goes on sending until something happens.
        QVERIFY(sendUntil(telegram("0A1B2C3D4E5F"), [this] { return eventLog().contains(QLatin1String("|angemeldet")); }));
        QCOMPARE(aktiv(), QStringLiteral("T"));
        QCOMPARE(keyMarker(), QStringLiteral("T"));
        QVERIFY(eventLog().contains(QLatin1String("|SB|")));

        // A garbled telegram: the CRC message, once, while the nurse stays logged in.
        const QString crc = QStringLiteral("MSDLG: CRC-Fehler bei der Datenübermittlung (seriell [Read:020A1B2C3D4E5F0312])!");
        QVERIFY2(sendUntil(telegram("0A1B2C3D4E5F", 1), [&] { return eventLog().contains(crc); }), qPrintable(eventLog()));
        QTRY_VERIFY_WITH_TIMEOUT(eventLog().contains(QLatin1String("MSDLG_Result")), 20000);
        QCOMPARE(eventLog().count(QLatin1String("CRC-Fehler")), 1);
        QCOMPARE(aktiv(), QStringLiteral("T"));

        // Key taken off.
        QVERIFY(sendUntil(telegram("000000000000"), [this] { return eventLog().contains(QLatin1String("|abgemeldet")); }));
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
