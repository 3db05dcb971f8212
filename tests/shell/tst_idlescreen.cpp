/*
 * Drives an idle screen on a bare cover widget and checks what appears there, when its timer runs
 * and which callbacks it fires. A typical test fills an IdleSettings, lets make() build cover and
 * screen, calls show(), and then steps with tick() instead of waiting for the real 5 or 10 second
 * timer. The callbacks do nothing but count, so a test reads their effect from the fixture's
 * counters. Planning, slide order and logo placement are also tested without a widget, with a
 * scripted number generator where chance would matter. The pictures are written once at the start
 * into a temporary program folder that the tests share.
 */
#include "fixtures.h"
#include "shell/idlescreen.h"
#include "shell/ui/idlescreen.h"
#include "qtwarnings.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace trovix;
using namespace trovix::shell;
using trovix::shell::ui::IdleScreen;

namespace {

// Creates the parent folder first, because QImage::save() does not; mkpath() also succeeds when
// the folder already exists. The format is passed explicitly, so the suffix in the path, .jpg or
// .JPG, has no say in what is written. False means that either step failed.
bool writePicture(const QString &path, const QColor &color, const QSize &size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && image.save(path, "JPG");
}

} // namespace

// One fixture object serves all tests, so cover, screen and counters have to be renewed for each
// test, while the picture folder stays.
class TestIdleScreen : public QObject {
    Q_OBJECT

    QTemporaryDir m_program;
    // Owns the widget that m_idle gets as a bare pointer. It is declared before m_idle so that the
    // screen is destroyed first.
    std::unique_ptr<QWidget> m_cover;
    std::unique_ptr<IdleScreen> m_idle;
    int m_covers = 0;
    int m_uncovers = 0;
    int m_dialogs = 0;
    int m_polls = 0;
    int m_mailboxes = 0;
    // Tells whether the last picture handed to showMailbox was null. make() does not reset it, so
    // it means something only after m_mailboxes has counted a call.
    bool m_mailboxEmpty = true;

    QString slides(const QString &name) const { return m_program.filePath(QStringLiteral("Bilder/") + name); }

    // Replaces the cover before the screen, so an older screen must already be gone; cleanup()
    // sees to that between tests. A test should call it before touching m_idle or m_cover.
    void make(const IdleSettings &settings, bool tablet = false)
    {
        m_cover = std::make_unique<QWidget>();
        // The expected positions depend on this size: a 500x169 logo is centred at ((1024 - 500) /
        // 2, (768 - 169) / 2) = (262, 299).
        m_cover->resize(1024, 768);
        m_cover->show();
        IdleScreen::Hooks hooks;
        hooks.showCover = [this] { ++m_covers; };
        hooks.hideCover = [this] { ++m_uncovers; };
        hooks.openLoginDialog = [this] { ++m_dialogs; };
        hooks.startReaderPolling = [this] { ++m_polls; };
        hooks.showMailbox = [this](const QPixmap &p) {
            ++m_mailboxes;
            m_mailboxEmpty = p.isNull();
        };
        m_idle = std::make_unique<IdleScreen>(m_cover.get(), hooks);
        m_idle->setSetup({m_program.path() + QLatin1Char('/'), tablet, settings});
        // Zeroed last, so that the tests count only what happens from show() onwards and not calls
        // made during the set-up.
        m_covers = m_uncovers = m_dialogs = m_polls = m_mailboxes = 0;
    }

private Q_SLOTS:
    void init() { trovix::test::failOnQtWarnings(); }
    // Runs once before all tests. Failing here stops the whole run, since the other tests rely on
    // these pictures being there.
    void initTestCase()
    {
        QVERIFY(m_program.isValid());
        // The logo's 500x169 pixels return as plain numbers in the position checks, so both have
        // to change together.
        QVERIFY(writePicture(m_program.filePath(QStringLiteral("Bilder/kv_tx_anmeldung.jpg")), Qt::darkBlue,
                             QSize(500, 169)));
        QImage mailbox(32, 32, QImage::Format_RGB32);
        mailbox.fill(Qt::yellow);
        QVERIFY(mailbox.save(m_program.filePath(QStringLiteral("Bilder/Post_leer.bmp")), "BMP"));
        QVERIFY(writePicture(slides(QStringLiteral("one/only.jpg")), Qt::red));
        // The mixed suffixes check that the listing ignores case, and notes.txt below that it
        // leaves out other files.
        for (const char *name : {"a.jpg", "b.JPG", "c.jpg"})
            QVERIFY(writePicture(slides(QStringLiteral("three/") + QLatin1String(name)), Qt::green));
        QVERIFY(test::writeBytes(slides(QStringLiteral("three/notes.txt")), "not a picture"));
        QVERIFY(QDir().mkpath(slides(QStringLiteral("empty"))));
    }
    // Runs after each test and each data row, even a failed one. The screen goes before the cover
    // it points to.
    void cleanup()
    {
        m_idle.reset();
        m_cover.reset();
    }

    // The first four columns are the input, the last three the expected plan. Slides beat the logo
    // when usable. If they are wanted but unusable, the logo steps in even with useLogo off, and
    // it moves only if useMovingLogo is set. An interval of 0 stands for a plan without timer.
    void plan_data()
    {
        QTest::addColumn<bool>("logo");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("slides");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("showsLogo");
        QTest::addColumn<bool>("showsSlides");
        QTest::addColumn<int>("interval");
        QTest::newRow("nothing") << false << false << false << false << false << false << 0;
        QTest::newRow("still logo") << true << false << false << false << true << false << 0;
        QTest::newRow("moving logo") << true << true << false << false << true << false << 5000;
        QTest::newRow("slides win") << true << true << true << true << false << true << 10000;
        QTest::newRow("slides alone") << false << false << true << true << false << true << 10000;
        QTest::newRow("slides unusable: logo") << false << false << true << false << true << false << 0;
        QTest::newRow("unusable, moving") << false << true << true << false << true << false << 5000;
    }
    void plan()
    {
        QFETCH(bool, logo);
        QFETCH(bool, moving);
        QFETCH(bool, slides);
        QFETCH(bool, usable);
        QFETCH(bool, showsLogo);
        QFETCH(bool, showsSlides);
        QFETCH(int, interval);
        IdleSettings s;
        s.useLogo = logo;
        s.useMovingLogo = moving;
        s.useSlideShow = slides;
        const IdlePlan p = planIdleScreen(s, usable);
        QCOMPARE(p.logo, showsLogo);
        QCOMPARE(p.slideShow, showsSlides);
        QCOMPARE(p.intervalMs, interval);
    }

    void slideShowWithoutPicturesShowsLogo_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty folder") << "empty";
        QTest::newRow("missing folder") << "nowhere";
        QTest::newRow("no setting") << "";
    }
    // Follows the fallback through the real widgets: the logo label exists, no picture box does,
    // and the timer stays idle because a still logo needs no ticks.
    void slideShowWithoutPicturesShowsLogo()
    {
        QFETCH(QString, folder);
        IdleSettings s;
        s.useLogo = false;
        s.useSlideShow = true;
        s.useMovingLogo = false;
        // With an empty name slides() would yield the Bilder folder itself, which does hold a
        // JPEG, so that row passes a null string instead.
        s.slideFolder = folder.isEmpty() ? QString() : slides(folder);
        make(s);
        m_idle->show();
        QVERIFY(m_idle->isShown());
        QCOMPARE(m_covers, 1);
        QVERIFY(m_idle->logo());
        QVERIFY(!m_idle->logo()->pixmap().isNull());
        QVERIFY(!m_idle->pictureBox());
        // Still logo, centred.
        QCOMPARE(m_idle->logo()->pos(), QPoint((1024 - 500) / 2, (768 - 169) / 2));
        QVERIFY(!m_idle->timer()->isActive());
        QCOMPARE(m_mailboxes, 1);
        QVERIFY(!m_mailboxEmpty);
    }

    void onePictureEveryTick_data()
    {
        QTest::addColumn<bool>("random");
        QTest::newRow("in order") << false;
        QTest::newRow("random") << true;
    }
    // With a single file both orders must come back to it on each tick, neither running off the
    // end nor going blank.
    void onePictureEveryTick()
    {
        QFETCH(bool, random);
        IdleSettings s;
        s.useSlideShow = true;
        s.randomOrder = random;
        s.slideFolder = slides(QStringLiteral("one"));
        make(s);
        m_idle->show();
        QVERIFY(m_idle->pictureBox());
        QCOMPARE(m_idle->timer()->interval(), 10000);
        const QString only = QFileInfo(slides(QStringLiteral("one/only.jpg"))).absoluteFilePath();
        QCOMPARE(m_idle->currentPicture(), only);
        for (int i = 0; i < 5; ++i) {
            m_idle->tick();
            QCOMPARE(m_idle->currentPicture(), only);
        }
    }

    // first() already counts as a shown picture, so four ticks after a.jpg give b, c and then a, b
    // again from the start.
    void sequentialOrderWraps()
    {
        SlideSequence seq(slidePictures(slides(QStringLiteral("three"))), false);
        QCOMPARE(seq.files().size(), 3);  // the .txt is not listed, the .JPG is
        QStringList shown{QFileInfo(seq.first()).fileName()};
        for (int i = 0; i < 4; ++i)
            shown << QFileInfo(seq.tick()).fileName();
        QCOMPARE(shown, (QStringList{"a.jpg", "b.JPG", "c.jpg", "a.jpg", "b.JPG"}));
    }

    void randomOrderReachesEveryPicture()
    {
        QList<int> asked;
        int next = 0;
        SlideSequence seq(slidePictures(slides(QStringLiteral("three"))), true, [&](int n) {
            asked << n;
            return next;
        });
        // Changed only after construction, so the draw of 2 belongs to tick() and picks the third
        // file. The single entry in asked also shows that construction drew nothing.
        next = 2;
        QCOMPARE(QFileInfo(seq.tick()).fileName(), QStringLiteral("c.jpg"));
        QCOMPARE(asked, QList<int>{3});  // drawn from all three, the last one included

        // And with the real generator every picture comes up.
        SlideSequence real(slidePictures(slides(QStringLiteral("three"))), true);
        QSet<QString> seen;
        // Stops as soon as all three were seen. With even draws the chance of missing one in 300
        // is about 3 * (2/3)^300, far too small to make the test flicker.
        for (int i = 0; i < 300 && seen.size() < 3; ++i)
            seen.insert(QFileInfo(real.tick()).fileName());
        QCOMPARE(seen.size(), 3);
    }

    void vanishedPictureIsSkipped()
    {
        QTemporaryDir folder;
        QVERIFY(writePicture(folder.filePath(QStringLiteral("1.jpg")), Qt::blue));
        QVERIFY(writePicture(folder.filePath(QStringLiteral("2.jpg")), Qt::blue));
        IdleSettings s;
        s.useSlideShow = true;
        s.randomOrder = false;
        s.slideFolder = folder.path();
        make(s);
        m_idle->show();
        // Expected to be 1.jpg, the first in order, which is why 2.jpg is the one removed below.
        // Both ticks then have just this picture left to show.
        const QString first = m_idle->currentPicture();
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("2.jpg"))));
        m_idle->tick();
        QCOMPARE(m_idle->currentPicture(), first);
        m_idle->tick();
        QCOMPARE(m_idle->currentPicture(), first);
    }

    // The generator is asked for the vertical offset first, below 768 - 169 = 599, then for the
    // horizontal one, below 1024 - 500 = 524. Drawing 0 gives the lower bound (5, 5), drawing n -
    // 1 gives (523, 598).
    void movingLogoStaysInside()
    {
        const QSize panel(1024, 768), logo(500, 169);
        QCOMPARE(movingLogoPosition(panel, logo, [](int) { return 0; }), QPoint(5, 5));
        QList<int> asked;
        const QPoint far = movingLogoPosition(panel, logo, [&](int n) {
            asked << n;
            return n - 1;
        });
        QCOMPARE(asked, (QList<int>{768 - 169, 1024 - 500}));
        QCOMPARE(far, QPoint(1024 - 500 - 1, 768 - 169 - 1));
        // A panel smaller than the logo keeps it at the corner.
        QCOMPARE(movingLogoPosition(QSize(300, 100), logo, systemRandom()), QPoint(5, 5));

        IdleSettings s;
        make(s);
        // Halving the ranges gives 599 / 2 = 299 down and 524 / 2 = 262 across, a position known
        // in advance.
        m_idle->setRandom([](int n) { return n / 2; });
        m_idle->show();
        QCOMPARE(m_idle->timer()->interval(), 5000);
        m_idle->tick();
        QCOMPARE(m_idle->logo()->pos(), QPoint((1024 - 500) / 2, (768 - 169) / 2));
    }

    void tapStartsLogin_data()
    {
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<bool>("logo");
        QTest::newRow("reader, on the logo") << false << true;
        QTest::newRow("reader, plain cover") << false << false;
        QTest::newRow("tablet, on the logo") << true << true;
    }
    void tapStartsLogin()
    {
        QFETCH(bool, tablet);
        QFETCH(bool, logo);
        IdleSettings s;
        s.useLogo = logo;
        s.useMovingLogo = false;
        make(s, tablet);
        m_idle->show();
        // The click goes to the logo label when there is one, so a label that swallowed it would
        // fail the test.
        QWidget *target = logo ? static_cast<QWidget *>(m_idle->logo()) : m_cover.get();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(m_dialogs, tablet ? 1 : 0);
        QCOMPARE(m_polls, tablet ? 0 : 1);
        // Nothing new appears on the cover.
        QCOMPARE(m_cover->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), logo ? 1 : 0);
    }

    void pauseResumeRemove()
    {
        IdleSettings s;
        make(s);
        // Drawing 0 puts the moving logo at (5, 5), clearly apart from the centre (262, 299) where
        // pause() has to leave it.
        m_idle->setRandom([](int) { return 0; });
        m_idle->show();
        QCOMPARE(m_idle->logo()->pos(), QPoint(5, 5));
        m_idle->pause();
        QVERIFY(!m_idle->timer()->isActive());
        QCOMPARE(m_idle->logo()->pos(), QPoint((1024 - 500) / 2, (768 - 169) / 2));
        m_idle->resume();
        QVERIFY(m_idle->timer()->isActive());
        m_idle->show();  // already shown: nothing happens
        QCOMPARE(m_covers, 1);
        m_idle->remove();
        QVERIFY(!m_idle->isShown());
        QVERIFY(!m_idle->timer()->isActive());
        QVERIFY(!m_idle->logo());
        QCOMPARE(m_uncovers, 1);
        QVERIFY(m_cover->findChildren<QLabel *>().isEmpty());
        // A tap on the bare cover after removal starts nothing.
        QTest::mouseClick(m_cover.get(), Qt::LeftButton);
        QCOMPARE(m_polls, 0);
    }

    void notShownWhileAborting()
    {
        IdleSettings s;
        make(s);
        IdleScreen::Hooks hooks;
        hooks.aborting = [] { return true; };
        // Built by hand because make() sets no aborting hook. Being local, it is gone before
        // cleanup() deletes the cover.
        IdleScreen idle(m_cover.get(), hooks);
        idle.setSetup({m_program.path() + QLatin1Char('/'), false, s});
        idle.show();
        QVERIFY(!idle.isShown());
    }
};

// The tests create widgets, so they need the QApplication that this main sets up.
QTEST_MAIN(TestIdleScreen)
#include "tst_idlescreen.moc"
