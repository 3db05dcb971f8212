// The road of a typical event in the running terminal: the demo nurse's key on a
// reader behind a pseudo-terminal logs her in, she records two services for two
// residents on the catalogue page through its widgets, and takes the key off again.
#include "app/terminal.h"
#include "common/clock.h"
#include "demotree.h"
#include "fixtures.h"
#include "grids/gridranges.h"
#include "grids/ui/buttongrid.h"
#include "shell/ui/mainwindow.h"
#include "shell/ui/messagedialog.h"
#include "users/telegramreceiver.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace trovix;
using namespace trovix::test;

namespace {

const QDateTime kMorning(QDate(2026, 12, 14), QTime(7, 35));
const char *const kNurseKey = "0A1B2C3D4E5F";

} // namespace

class TestCatalogueTerminal : public QObject {
    Q_OBJECT

    FixedClock m_clock{kMorning};
    QTemporaryDir m_dir;
    int m_master = -1;
    shell::TimedMessageDialog m_dialog;
    std::unique_ptr<app::Terminal> m_terminal;

    QString tree() const { return m_dir.filePath(QStringLiteral("tree")); }
    shell::ui::MainWindow *window() const { return m_terminal->window(); }
    template <typename T = QWidget>
    T *named(const QString &name) const
    {
        return window()->findChild<T *>(name);
    }
    QString eventLog() const
    {
        return QString::fromUtf8(readBytes(tree() + QStringLiteral("/1/EventLog/TRVX_202612.log")));
    }
    bool sendUntil(const char *key, const std::function<bool()> &done)
    {
        const QByteArray bytes = users::TelegramReceiver::telegramBytes(QLatin1String(key));
        for (int i = 0; i < 40; ++i) {
            if (::write(m_master, bytes.constData(), size_t(bytes.size())) != bytes.size())
                return false;
            QTest::qWait(150);
            if (done())
                return true;
        }
        return done();
    }
    void touch(QWidget *widget)
    {
        QVERIFY(widget);
        QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    // The button of `range` with that caption.
    grids::ui::GridButton *gridButton(grids::Range range, const QString &caption) const
    {
        for (auto *b : window()->findChildren<grids::ui::GridButton *>())
            if (grids::rangeOfName(b->objectName()) == range && b->caption() == caption)
                return b;
        return nullptr;
    }
    QList<QJsonObject> records() const
    {
        QByteArray out, err;
        const QString table = QDir(tree() + QStringLiteral("/1/1")).filePath(QStringLiteral("PD_PFLNachweis.DB"));
        if (runTool(tableToolPath(), {QStringLiteral("dump"), table}, &out, &err) != 0)
            qWarning("%s", err.constData());
        QList<QJsonObject> rows;
        for (const QByteArray &line : out.split('\n'))
            if (!line.trimmed().isEmpty())
                rows << QJsonDocument::fromJson(line).object();
        return rows;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Clock::install(&m_clock);
        QVERIFY(m_dir.isValid());
        demo::DemoTreeOptions options;
        options.today = kMorning.date();
        QString error;
        QVERIFY2(demo::buildDemoTree(tree(), options, &error), qPrintable(error));

        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(m_master >= 0);
        QCOMPARE(::grantpt(m_master), 0);
        QCOMPARE(::unlockpt(m_master), 0);
        const QString slave = QString::fromLocal8Bit(::ptsname(m_master));
        termios raw{};
        QCOMPARE(::tcgetattr(m_master, &raw), 0);
        ::cfmakeraw(&raw);
        QCOMPARE(::tcsetattr(m_master, TCSANOW, &raw), 0);
        QVERIFY(writeBytes(m_dir.filePath(QStringLiteral("data/ZRB/Kurvanto/DuzirUreduzid.INI")),
                           "[Lock]\r\nUseUSB=0\r\nUseCom=1\r\nComPort=" + slave.toLatin1()
                               + "\r\nComBaud=9600\r\nComDaBit=8\r\nComPari=pNone\r\nComStBit=1\r\nComPoll=50\r\n"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
    }
    void cleanupTestCase()
    {
        if (m_terminal && window())
            window()->close();
        m_terminal.reset();
        if (m_master >= 0)
            ::close(m_master);
        Clock::install(nullptr);
    }

    void roadOfATypicalEvent()
    {
        shell::StartEnvironment env;
        env.programFolder = tree();
        env.tempFolder = m_dir.filePath(QStringLiteral("tmp"));
        env.appDataFolder = m_dir.filePath(QStringLiteral("data"));
        env.arguments = QStringList{QStringLiteral("1"), QStringLiteral("1")};
        m_terminal = std::make_unique<app::Terminal>(m_dialog);
        QVERIFY(m_terminal->start(env, QRect(0, 0, 1024, 768)));
        QVERIFY(m_terminal->keyReader().isOpen());

        // 1-2: her key on the reader logs her in.
        QVERIFY(sendUntil(kNurseKey, [this] { return m_terminal->currentLogin().isLoggedIn(); }));
        QVERIFY(eventLog().contains(QLatin1String("|angemeldet")));
        const QString shift = m_terminal->station().currentShiftName();
        QVERIFY(!shift.isEmpty());

        // 3: the catalogue page.
        touch(window()->programButton(QStringLiteral("PgmBTN4")));
        QCOMPARE(window()->currentPage(), shell::Page::LstNachKatalogSheet);
        QVERIFY(eventLog().contains(QLatin1String("|PGM_Start: Leistungsnachweis (aus Katalog)")));
        QCOMPARE(named<QLabel>(QStringLiteral("PageControl4Header"))->text(),
                 QStringLiteral("Schritt 1 von 3 - Auswahl der Betreuten"));

        // 4: two residents, a group, two services.
        auto *first = named<grids::ui::GridButton>(grids::buttonName(grids::Range::Residents, 1));
        auto *second = named<grids::ui::GridButton>(grids::buttonName(grids::Range::Residents, 2));
        QVERIFY(first && second);
        touch(first);
        touch(second);
        const QSet<int> residents{first->tag(), second->tag()};
        const QSet<QString> kbz{first->hint(), second->hint()};
        touch(named(QStringLiteral("LstStepNextBTN")));
        QCOMPARE(named<QLabel>(QStringLiteral("PageControl4Header"))->text(),
                 QStringLiteral("Schritt 2 von 3 - Auswahl der Leistungsgruppe(n)"));
        touch(gridButton(grids::Range::ServiceGroups, QStringLiteral("Grundpflege")));
        touch(named(QStringLiteral("LstStepNextBTN")));
        QVERIFY(!named(QStringLiteral("LstStepNextBTN"))->isEnabled());
        touch(gridButton(grids::Range::Services, QStringLiteral("Duschen")));
        touch(gridButton(grids::Range::Services, QStringLiteral("Teilwaschung")));
        QVERIFY(records().isEmpty());

        // 5: "Fertig" writes four signed records and ends the page.
        touch(named(QStringLiteral("FertigBTN")));
        QCOMPARE(window()->currentPage(), shell::Page::PGMSelectSheet);
        QVERIFY(eventLog().contains(QLatin1String("|PGM_End(OK): Leistungsnachweis (aus Katalog)")));
        const QList<QJsonObject> rows = records();
        QCOMPARE(rows.size(), 4);
        QMap<QString, int> minutes{{QStringLiteral("Duschen"), 30}, {QStringLiteral("Teilwaschung"), 12}};
        QSet<QPair<int, QString>> pairs;
        for (const QJsonObject &r : rows) {
            QVERIFY(residents.contains(r.value(QStringLiteral("BNR")).toInt()));
            QVERIFY(kbz.contains(r.value(QStringLiteral("KBZ")).toString()));
            pairs.insert({r.value(QStringLiteral("BNR")).toInt(), r.value(QStringLiteral("LstName")).toString()});
            QCOMPARE(r.value(QStringLiteral("KUERZEL")).toString(), QStringLiteral("SB"));
            QCOMPARE(r.value(QStringLiteral("Erledvon")).toString(), QStringLiteral("SB"));
            QCOMPARE(r.value(QStringLiteral("Schicht")).toString(), shift);
            QCOMPARE(r.value(QStringLiteral("Anzahl")).toInt(), 1);
            QCOMPARE(r.value(QStringLiteral("Dauer")).toInt(), minutes.value(r.value(QStringLiteral("LstName")).toString()));
            QVERIFY2(r.value(QStringLiteral("DATUM")).toString().contains(QLatin1String("2026")),
                     qPrintable(r.value(QStringLiteral("DATUM")).toString()));
            QVERIFY(r.value(QStringLiteral("Beginn")).isNull());
        }
        QCOMPARE(pairs.size(), 4);

        // 6: the key comes off.
        QVERIFY(sendUntil("000000000000", [this] { return !m_terminal->currentLogin().isLoggedIn(); }));
        QTRY_VERIFY_WITH_TIMEOUT(eventLog().contains(QLatin1String("|abgemeldet")), 10000);
        QCOMPARE(eventLog().count(QLatin1String("PGM_Start: Leistungsnachweis (aus Katalog)")), 1);
    }
};

QTEST_MAIN(TestCatalogueTerminal)
#include "tst_catalogueterminal.moc"
