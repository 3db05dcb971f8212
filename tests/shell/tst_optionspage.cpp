/*
 * Drives the options page through its own widgets and compares what the control shows, what the
 * shared settings object holds and what the settings file contains. A test builds a Fixture, which
 * puts a settings file into a temporary directory, reads it into the settings and opens the page
 * on them. Clicks and keys go from a control straight into the settings, while the file stays as
 * it was until the page is finished; cancelling puts the settings back. The tests share no state
 * beyond the meta type registered once at the start, so each can run on its own. Data functions
 * supply the rows for the caption and logout tests, and the hooks' two string lists record titles
 * and log lines.
 */
#include "fixtures.h"
#include "common/clock.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/inifile.h"
#include "shell/settings/terminalsettings.h"
#include "shell/ui/keyboard.h"
#include "shell/ui/optionspage.h"
#include "whenshown.h"
#include "qtwarnings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace trovix;
using namespace trovix::shell;
using trovix::test::readBytes;
using trovix::test::writeBytes;

namespace {



// A settings file, the shared settings read from it and the page on top, as the main
// window holds them.
struct Fixture {
    // An empty file argument makes the constructor write the default file with terminal number
    // 00004711; otherwise the given bytes are the whole file, and keys they leave out keep
    // whatever the settings use as default. The order matters: the file has to exist before it is
    // read, the settings have to be filled before the page shows them, and open() comes last
    // because it reports the title and the start line through the hooks.
    explicit Fixture(bool tablet = false, const QByteArray &file = {})
    {
        path = TerminalSettings::filePath(dir.path());
        if (file.isEmpty()) {
            TerminalSettings first;
            first.terminalId = QStringLiteral("00004711");
            first.writeDefaultFile(path);
        } else {
            writeBytes(path, file);
        }
        settings.read(path);
        // The version text and the user name are fixed here so that tests can expect them word for
        // word: the version in the title, SchwA as ByUser in the saved file.
        OptionsPageEnvironment environment{path, QStringLiteral("3.4.1 Build 17"), tablet,
                                           [] { return QStringLiteral("SchwA"); }};
        // Both lambdas keep a pointer to this Fixture, so it must stay at its address for as long
        // as the page lives. Its QWidget member, which can be neither copied nor moved, sees to
        // that.
        OptionsPageHooks hooks{[this](const QString &t) { titles.append(t); },
                               [this](const QString &l) { log.append(l); }};
        // Inside a host, as in the main window's page stack, so that showing it sets no
        // size hints on a top-level window of its own.
        host.resize(1024, 700);
        page = std::make_unique<OptionsPage>(&settings, environment, hooks, &host);
        page->setGeometry(0, 0, 1024, 700);
        page->open();
    }

    // Needed before a test sends mouse clicks or asks whether something is visible; most tests
    // work on the hidden page and skip it. QVERIFY returns from this helper only, so after a
    // failed exposure the calling test still runs on, with the failure recorded.
    void show()
    {
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
    }

    template <typename T = QWidget>
    T *widget(const QString &key) const
    {
        // The cast gives null both for a key without a control and for a control of another type.
        // Callers that use the result directly therefore rely on key and type matching; the ones
        // in doubt check the pointer first.
        return qobject_cast<T *>(page->control(key));
    }
    QCheckBox *box(const QString &key) const { return widget<QCheckBox>(key); }
    template <typename T>
    T *named(const QString &objectName) const
    {
        // Searches the whole tree below the page and gives null when no child has that name and
        // type. This is the way to widgets without a settings key, such as the arrows, and to the
        // single radio buttons of a choice, which are named Opt_, key, underscore and value.
        return page->findChild<T *>(objectName);
    }
    void click(const QString &key) const
    {
        // The base class covers check boxes and radio buttons alike. click() works on a hidden
        // page but does nothing on a disabled button, so a test has to enable a dependent box
        // before clicking it.
        QAbstractButton *button = qobject_cast<QAbstractButton *>(page->control(key));
        QVERIFY2(button, qPrintable(key));
        button->click();
    }

    // Declared first and so destroyed last: the directory with the settings file is removed only
    // after page and settings are gone.
    QTemporaryDir dir;
    QString path;
    TerminalSettings settings;
    QStringList titles;
    QStringList log;
    QWidget host;
    // The page also has host as its Qt parent. Members are destroyed in reverse order, so the page
    // is deleted first and takes itself off the host's child list; declared above host, it would
    // be deleted twice.
    std::unique_ptr<OptionsPage> page;
};

// The captions on screen, written out here once more.
QList<QPair<QString, QString>> expectedCaptions()
{
    // Pairs of settings key and exact caption, for keys whose control is a single check box or
    // radio button. Keys with several values, such as T_23 or T_24_1, are group boxes and belong
    // to choiceCaptions. Captions need not be unique (IP_5 and IP_6 both read "..."), the keys
    // must be, as they also name the test rows. The literals are converted as UTF-8, so the source
    // has to stay in that encoding.
    return {
        {"UseUSB", "USB - Port"},
        {"UseCom", "COM - Port (seriell)"},
        {"ComProt", "COM-Kommunikation protokollieren"},
        {"UseContinueQuestion", "Nachfragen, ob Arbeit in Nachweisen (Leistungen, Medikamente) fortgesetzt werden soll"},
        {"UseStrongMedCheck", "Dosis der Medikamente auf Plausibilität prüfen (1/2 o.ä. nicht erlauben)"},
        {"UseLstTimeSorting", "Leistungen zur Auswahl (Lst-Nachweis lt. Planung) nach Schicht/Uhrzeit/Betreuter sortieren"},
        {"UseModernBTRSelInterface", "Auswahl der Betreuten alternativ"},
        {"ShowBTRImg", "Bild des Betreuten anzeigen"},
        {"AutoCloseBTRSizePanel", "Auswahl des Betreuten automatisch schließen"},
        {"UseScreenSaverLogo", "Bildschirmschoner verwenden"},
        {"UseAniScreenSaver", "Bildschirmschoner animieren"},
        {"UseDiaShow", "Diashow als Bildschirmschoner verwenden"},
        {"UseRandomDiaShow", "zufällige Wiedergabe von Bildern"},
        {"UseStationChange", "Station wechseln an diesem Terminal erlauben"},
        {"UseAutoTimeEntry", "Leistungsnachweis: aktuelle Uhrzeit in Nachweis beim Abzeichnen eintragen"},
        {"UseFullColor", "Darstellung mit max. Farbanzahl"},
        {"UseRestartBTN", "Softwareneustart über Schaltfläche erlauben"},
        {"UseExternalKeyboard", "virtuelle Tastatur: externe Tastatur verwenden"},
        {"UseOldKeyboard", "virtuelle Tastatur: klassische Tastatur verwenden"},
        {"UseAnimatedKeyboard", "virtuelle Tastatur: Tastendruck animieren"},
        {"UseTransKeyboard", "Programmbereich bei sichtbarer Tastatur transparent abdecken"},
        {"Show_Nach", "Hinweis zu evtl. vorhandenen Nachrichten nach dem Anmelden anzeigen"},
        {"Show_NachPerm", "Nachrichteneingang periodisch (alle 2 Minuten) prüfen"},
        {"Show_Term", "Termine nach dem Anmelden anzeigen"},
        {"IS_Main", "Informationen zu den Stammdaten anzeigen"},
        {"IS_2", "Betreuer"},
        {"IS_3", "Ärzte"},
        {"IS_4", "Dienstleister"},
        {"IS_5", "Kostenpflichtige (Krankenkassen, Sozialhilfeträger usw.)"},
        {"IS_6", "Zuzahlungsbefreiungen"},
        {"IP_Main", "Informationen Pflege- und Betreuungsdaten anzeigen"},
        {"IP_1", "aktuelle Pflegeplanung"},
        {"IP_2", "Berichte der letzten 7 Tage"},
        {"IP_3", "Schichtübergaben der letzten 7 Tage"},
        {"IP_4", "akt. ärztliche Verordnungen"},
        {"IP_5", "..."},
        {"IP_6", "..."},
        {"T_1", "Eigene Termine"},
        {"T_2", "Termine Betreute"},
        {"T_3", "Geburtstage Betreute"},
        {"T_9", "Geburtstage Mitarbeiter"},
        {"T_1_1", "Freigegebene Termine"},
        {"T_3_1", "Alter der Betreuten verbergen"},
        {"T_9_1", "Alter der Mitarbeiter verbergen"},
        {"T_4", "Datumswert 1"},
        {"T_5", "Datumswert 2"},
        {"T_6", "Datumswert 3"},
        {"T_7", "Datumswert 4"},
        {"T_8", "Datumswert 5"},
        {"T_10", "Überprüfung Erfassung Atemskala"},
        {"T_11", "Überprüfung Erfassung Dekubitus (Norton)"},
        {"T_12", "Überprüfung Erfassung Dekubitus (Braden)"},
        {"T_13", "Überprüfung Erfassung Wunden allg."},
        {"T_14", "Überprüfung Erf. Sturzrisikoassessment A/B"},
        {"T_15", "Überprüfung Pflegeplanung (Text/Struktur/Tab.)"},
        {"T_16", "Überprüfung Angebote (soziale Betreuung)"},
        {"T_17", "ärztliche Verordnungen"},
        {"T_18", "pflegerische Verordnung"},
        {"T_19", "Hilfsmittel"},
        {"T_20", "Fuhrpark"},
        {"T_21", "Ausweispapieren"},
        {"T_22", "Gebührenbefreiungen"},
        {"T_24", "rückwirkende Terminüberwachung verwenden"},
        {"T_25", "Überprüfung Erfassung Maßn. z. Sturzvermeidung"},
        {"T_30", "Anzeige Abwesenheiten"},
        {"T_31", "Überprüfung Erfassung Bewegungsanalyse"},
        {"T_32", "Überprüfung Genehmigung selbstsch. Maßnahme"},
        {"T_33", "Überprüfung Mini Nutritional Assessment (MNA)"},
        {"T_34", "Überprüfung \"kein Stuhlgang seit x Tagen\""},
        {"T_35", "Überprüfung Demenz - Indiv. Profil f. Wohlbefinden"},
        {"T_36", "Überprüfung Demenz - Mini Mental Status"},
        {"T_37", "Überprüfung Demenz - Cohen-Mansfield Skala"},
        {"T_38", "Überprüfung Demenz - Beurt. v. Schmerzen bei ..."},
        {"T_39", "Überprüfung Demenz - ECPA Schmerzskala"},
        {"T_40", "Überprüfung Demenz - Festst. eingeschr. Alltags..."},
        {"T_41", "Überprüfung Kontinenzanamnese"},
        {"T_42", "Überprüfung Screening und Assessment Ernährun..."},
        {"LRUse", "Anzeige der Lichtrufinformationen aktivieren"},
    };
}

// True only if all six fields are empty; one with text is enough for false. ComProt is left out
// because it is a check box and has no text to blank.
bool portFieldsBlank(const Fixture &f)
{
    for (const char *key : {"ComPort", "ComBaud", "ComDaBit", "ComPari", "ComStBit", "ComPoll"}) {
        if (!f.widget<QComboBox>(key)->currentText().isEmpty())
            return false;
    }
    return true;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, calls initTestCase once at the
// start and init before each test function and each data row. A slot with the suffix _data fills
// the table for the test of the same name, so the two names have to change together.
class TestOptionsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void subPageCaptions_data();
    void subPageCaptions();
    void titleAndStartLine();
    void arrowsNeverLeadToTheSeventhPage();
    void checkBoxCaptions_data();
    void checkBoxCaptions();
    void choiceCaptions();
    void nurseCallCaptions();
    void everyKeyWithAControlIsShown();
    void controlsShowTheFile();
    void screenSaverOptionsFollowTheScreenSaver();
    void animationAndSlideShowExcludeEachOther();
    void keyboardOptions();
    void colourSchemeFollowsFullColour();
    void usbBlanksAndDisablesThePortFields();
    void readingUsbKeepsThePortFields();
    void traceBoxOnlyWithFirstDriver();
    void tabletModeDisablesTheInterface();
    void restartButtonFollowsItsBox();
    void autoLogoutMinutes_data();
    void autoLogoutMinutes();
    void nurseCallRules();
    void textFieldsOpenTheKeyboardAndWrite();
    void classicKeyboardTypesIntoTheField();
    void cancelAfterScreenSaverOffLeavesItOn();
    void finishWritesTheFile();
    void finishWithUnwritableTextStays();
    void clientTermsInCaptions();
};

void TestOptionsPage::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant. Registering the pointer type lets it keep
    // the field sent with textFieldTouched, which textFieldsOpenTheKeyboardAndWrite reads back.
    qRegisterMetaType<QLineEdit *>();
}

void TestOptionsPage::init()
{
    // Set up here rather than in initTestCase so that it is done anew for each test function and
    // each data row.
    trovix::test::failOnQtWarnings();
}

void TestOptionsPage::subPageCaptions_data()
{
    // The page column counts from 0, the row names from 1: row "7" is index 6. Rows 2 and 5 have
    // no hyphen after "Optionen"; the comparison is exact, so that difference is part of what is
    // expected.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("caption");
    QTest::newRow("1") << 0 << "Optionen - System und Layout I";
    QTest::newRow("2") << 1 << "Optionen System und Layout II";
    QTest::newRow("3") << 2 << "Optionen - verfügbare Informationen";
    QTest::newRow("4") << 3 << "Optionen - Termine I";
    QTest::newRow("5") << 4 << "Optionen Termine II";
    QTest::newRow("6") << 5 << "Optionen - Diashow";
    QTest::newRow("7") << 6 << "Optionen - Schnittstelle Schwesternrufanlage";
}

void TestOptionsPage::subPageCaptions()
{
    QFETCH(int, page);
    QFETCH(QString, caption);
    Fixture f;
    // showPage reaches all seven pages directly, the last one included, which the arrow for the
    // next page does not. The caption is checked twice, through the accessor and on the visible
    // label, so that the two cannot drift apart.
    f.page->showPage(page);
    QCOMPARE(f.page->currentPage(), page);
    QCOMPARE(f.page->currentCaption(), caption);
    QCOMPARE(f.named<QLabel>(QStringLiteral("OptionsCaption"))->text(), caption);
}

void TestOptionsPage::titleAndStartLine()
{
    Fixture f;
    // The title joins the version from the environment with the terminal number read from the
    // file. Comparing whole lists also proves that opening reports the title once and logs one
    // line: a second call of either hook would fail here.
    const QString title = QStringLiteral("Optionen (Programmversion 3.4.1 Build 17 - Terminal-Nr.: 00004711)");
    QCOMPARE(f.page->title(), title);
    QCOMPARE(f.titles, QStringList{title});
    QCOMPARE(f.log, QStringList{QStringLiteral("PGM_Start: ") + title});
}

void TestOptionsPage::arrowsNeverLeadToTheSeventhPage()
{
    Fixture f;
    f.show();
    auto *back = f.named<QToolButton>(QStringLiteral("OptBackBTN"));
    auto *next = f.named<QToolButton>(QStringLiteral("OptNextBTN"));
    QCOMPARE(f.page->currentPage(), 0);
    QVERIFY(!back->isEnabled());
    QVERIFY(next->isEnabled());
    // Five clicks lead from index 0 to index 5. From the first click on, the way back has to be
    // open.
    for (int i = 1; i <= 5; ++i) {
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(f.page->currentPage(), i);
        QVERIFY(back->isEnabled());
    }
    QCOMPARE(f.page->currentCaption(), QStringLiteral("Optionen - Diashow"));
    QVERIFY(!next->isEnabled());
    // A disabled button swallows the click, so the page stays at 5 instead of moving on to 6.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(f.page->currentPage(), 5);

    // The seventh page, index 6, is entered through this button. It still takes part in the
    // backward order: one step back gives 5, the next 4.
    QTest::mouseClick(f.named<QPushButton>(QStringLiteral("OptLRSysBTN")), Qt::LeftButton);
    QCOMPARE(f.page->currentPage(), 6);
    QVERIFY(!next->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(f.page->currentPage(), 5);
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(f.page->currentPage(), 4);
}

void TestOptionsPage::checkBoxCaptions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    // The key serves as row name as well, so a failure names the setting concerned. Latin-1 is
    // enough because the keys are plain ASCII.
    for (const auto &row : expectedCaptions())
        QTest::newRow(row.first.toLatin1().constData()) << row.first << row.second;
}

void TestOptionsPage::checkBoxCaptions()
{
    QFETCH(QString, key);
    QFETCH(QString, caption);
    Fixture f;
    // Cast to the common base class because two of the keys are radio buttons and the rest check
    // boxes.
    auto *button = qobject_cast<QAbstractButton *>(f.page->control(key));
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    // Other tests find widgets by this naming scheme, and the keyboard's log line contains the
    // object name.
    QCOMPARE(button->objectName(), QStringLiteral("Opt_") + key);
    // Both directions are checked: UseUSB and UseCom have to be radio buttons, as they exclude
    // each other, and no other key of the table may be one.
    QCOMPARE(bool(qobject_cast<QRadioButton *>(button)), key == QStringLiteral("UseUSB") || key == QStringLiteral("UseCom"));
}

void TestOptionsPage::choiceCaptions()
{
    Fixture f;
    // For a choice, control() returns the surrounding group box. Its buttons carry the stored
    // value at the end of their name, so Opt_T_23_0 is "1 Woche" and stands for T_23=0.
    QCOMPARE(f.widget<QGroupBox>(QStringLiteral("T_23"))->title(), QStringLiteral("Anzeige der Daten ... im voraus"));
    QCOMPARE(f.widget<QGroupBox>(QStringLiteral("T_24_1"))->title(), QStringLiteral("Anzeige der Daten ... rückwirkend"));
    QCOMPARE(f.widget<QGroupBox>(QStringLiteral("T_30_1"))->title(),
             QStringLiteral("Abwesenheiten anzeigen, wenn Dauer mehr als ..."));
    QCOMPARE(f.widget<QGroupBox>(QStringLiteral("T_34_1"))->title(), QStringLiteral("Anzeigen, wenn kein Stuhlgang seit ..."));
    const QStringList lookAhead{"1 Woche", "2 Wochen", "4 Wochen"};
    for (int i = 0; i < lookAhead.size(); ++i)
        QCOMPARE(f.named<QRadioButton>(QStringLiteral("Opt_T_23_%1").arg(i))->text(), lookAhead.at(i));
    // Index 6 is the last button of this choice; the lookup for 7 has to come back empty, which
    // sets the range at 0 to 6.
    QCOMPARE(f.named<QRadioButton>(QStringLiteral("Opt_T_24_1_6"))->text(), QStringLiteral("12 Wochen"));
    QVERIFY(!f.named<QRadioButton>(QStringLiteral("Opt_T_24_1_7")));

    auto *scheme = f.widget<QComboBox>(QStringLiteral("ColorSchema"));
    // Sixteen entries give the indexes 0 to 15. The index itself is the stored value, so inserting
    // an entry in the middle would change the colours of terminals already set up.
    QCOMPARE(scheme->count(), 16);
    QCOMPARE(scheme->itemText(0), QStringLiteral("Standard (weiß/grau)"));
    QCOMPARE(scheme->itemText(14), QStringLiteral("Braun"));
    QCOMPARE(f.widget<QComboBox>(QStringLiteral("ComBaud"))->count(), 8);
    QCOMPARE(f.widget<QComboBox>(QStringLiteral("ComPari"))->itemText(4), QStringLiteral("pSpace"));
    QCOMPARE(f.widget<QComboBox>(QStringLiteral("ComPoll"))->count(), 9);
}

void TestOptionsPage::nurseCallCaptions()
{
    Fixture f;
    QStringList titles;
    // Titles and labels without a name to look them up by are searched for among all children of
    // the page. That proves the text is there, not where it stands.
    for (QGroupBox *group : f.page->findChildren<QGroupBox *>())
        titles.append(group->title());
    QVERIFY(titles.contains(QStringLiteral("Einstellungen ...")));
    QVERIFY(titles.contains(
        QStringLiteral("Speicherort (Verzeichnis) der Lichtrufprotokolldatei (z.B. \\\\LR_Server\\LR_Dir)  ...")));
    QCOMPARE(f.widget<QGroupBox>(QStringLiteral("LRFileUse"))->title(), QStringLiteral("Dateiname der Protokolldatei ist ..."));
    QCOMPARE(f.named<QRadioButton>(QStringLiteral("Opt_LRFileUse_0"))->text(), QStringLiteral("fest"));
    QCOMPARE(f.named<QRadioButton>(QStringLiteral("Opt_LRFileUse_1"))->text(), QStringLiteral("variabel"));
    QStringList labels;
    for (QLabel *label : f.page->findChildren<QLabel *>())
        labels.append(label->text());
    for (const char *text : {"Speicherort", "fester Dateiname", "variabler Dateiname (Name)", "variabler Dateiname (Endung)"})
        QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
    // These two are contents, not captions: the name pattern and the ending that the fields show
    // for a fresh settings file.
    QCOMPARE(f.widget<QLineEdit>(QStringLiteral("LRVari1"))->text(), QStringLiteral("%yy%%mm%%tt%"));
    QCOMPARE(f.widget<QLineEdit>(QStringLiteral("LRVari2"))->text(), QStringLiteral("log"));
}

void TestOptionsPage::everyKeyWithAControlIsShown()
{
    Fixture f;
    for (const TerminalSettingKey &k : TerminalSettings::keys()) {
        // UseAsyncPro is read from the file but has no control. The comparison below demands
        // exactly one of the two: a control, or being this key. ComPort gives true != false and
        // passes, UseAsyncPro gives false != true and passes, and a newly added key without a
        // control fails until the page offers one.
        const bool fileOnly = k.key == QStringLiteral("UseAsyncPro");
        QVERIFY2(bool(f.page->control(k.key)) != fileOnly, qPrintable(k.key));
    }
}

void TestOptionsPage::controlsShowTheFile()
{
    // The values differ from the defaults where that can be seen, so that a control left unset
    // would be noticed. Keys not listed test the defaults instead: T_18 is on and UseCom is chosen
    // although neither is in the file. The backslash in DiaShowDir is a single one in the file and
    // is taken literally.
    Fixture f(false, "[Lock]\r\nComPort=3\r\nComBaud=57600\r\nComPoll=250\r\n"
                     "[Interface]\r\nColorSchema=15\r\nUseRestartBTN=1\r\nDiaShowDir=D:\\Bilder\r\n"
                     "[Check]\r\nT_23=2\r\nT_24_1=-1\r\nT_30_1=7\r\nT_17=0\r\n[LRSys]\r\nLRFileUse=0\r\n");
    QCOMPARE(f.widget<QComboBox>(QStringLiteral("ComPort"))->currentText(), QStringLiteral("3"));
    // A speed the list does not offer is shown (and kept) all the same.
    QCOMPARE(f.widget<QComboBox>(QStringLiteral("ComBaud"))->currentText(), QStringLiteral("57600"));
    QCOMPARE(f.widget<QComboBox>(QStringLiteral("ComPoll"))->currentText(), QStringLiteral("250"));
    QCOMPARE(f.widget<QComboBox>(QStringLiteral("ColorSchema"))->currentText(), TerminalSettings::colorSchemeNames().at(15));
    QCOMPARE(f.box(QStringLiteral("UseRestartBTN"))->isChecked(), true);
    QCOMPARE(f.box(QStringLiteral("T_17"))->isChecked(), false);
    QCOMPARE(f.box(QStringLiteral("T_18"))->isChecked(), true);
    QCOMPARE(f.widget<QLineEdit>(QStringLiteral("DiaShowDir"))->text(), QStringLiteral("D:\\Bilder"));
    QVERIFY(f.named<QRadioButton>(QStringLiteral("Opt_T_23_2"))->isChecked());
    // The file says -1, which matches none of the buttons 0 to 6, so the whole group stays without
    // a selection rather than falling back to the first.
    for (int i = 0; i < 7; ++i)
        QVERIFY(!f.named<QRadioButton>(QStringLiteral("Opt_T_24_1_%1").arg(i))->isChecked());
    QVERIFY(f.named<QRadioButton>(QStringLiteral("Opt_T_30_1_7"))->isChecked());
    QVERIFY(f.named<QRadioButton>(QStringLiteral("Opt_LRFileUse_0"))->isChecked());
    QVERIFY(f.widget<QRadioButton>(QStringLiteral("UseCom"))->isChecked());
    QVERIFY(!f.widget<QRadioButton>(QStringLiteral("UseUSB"))->isChecked());
}

void TestOptionsPage::screenSaverOptionsFollowTheScreenSaver()
{
    Fixture f;
    // There are two levels. UseScreenSaverLogo opens the animation and the slide show; the folder
    // and the random order need the slide show as well. In a fresh file the screen saver is on and
    // the slide show off.
    QVERIFY(f.box(QStringLiteral("UseAniScreenSaver"))->isEnabled());
    QVERIFY(f.box(QStringLiteral("UseDiaShow"))->isEnabled());
    QVERIFY(!f.widget(QStringLiteral("DiaShowDir"))->isEnabled());
    QVERIFY(!f.box(QStringLiteral("UseRandomDiaShow"))->isEnabled());

    f.click(QStringLiteral("UseScreenSaverLogo"));
    QCOMPARE(f.settings.useScreenSaverLogo, false);
    QVERIFY(!f.box(QStringLiteral("UseAniScreenSaver"))->isEnabled());
    QVERIFY(!f.box(QStringLiteral("UseDiaShow"))->isEnabled());

    // The screen saver has to come back on first, since a click on the disabled slide-show box
    // would have no effect.
    f.click(QStringLiteral("UseScreenSaverLogo"));
    f.click(QStringLiteral("UseDiaShow"));
    QVERIFY(f.widget(QStringLiteral("DiaShowDir"))->isEnabled());
    QVERIFY(f.box(QStringLiteral("UseRandomDiaShow"))->isEnabled());

    // With the screen saver off again the slide-show folder is closed as well.
    f.click(QStringLiteral("UseScreenSaverLogo"));
    QVERIFY(!f.widget(QStringLiteral("DiaShowDir"))->isEnabled());
    QVERIFY(!f.box(QStringLiteral("UseRandomDiaShow"))->isEnabled());
    // Disabling does not clear: the slide show stays chosen in the settings and can take effect
    // again once the screen saver is switched on.
    QCOMPARE(f.settings.useDiaShow, true);
}

void TestOptionsPage::animationAndSlideShowExcludeEachOther()
{
    Fixture f;
    // The animation is on in a fresh file. Checking one of the two has to clear the other in the
    // box and in the setting, in both directions, or the file could end up with both set to 1.
    QVERIFY(f.box(QStringLiteral("UseAniScreenSaver"))->isChecked());
    f.click(QStringLiteral("UseDiaShow"));
    QVERIFY(f.box(QStringLiteral("UseDiaShow"))->isChecked());
    QVERIFY(!f.box(QStringLiteral("UseAniScreenSaver"))->isChecked());
    QCOMPARE(f.settings.useAniScreenSaver, false);
    QCOMPARE(f.settings.useDiaShow, true);

    f.click(QStringLiteral("UseAniScreenSaver"));
    QVERIFY(f.box(QStringLiteral("UseAniScreenSaver"))->isChecked());
    QVERIFY(!f.box(QStringLiteral("UseDiaShow"))->isChecked());
    QCOMPARE(f.settings.useDiaShow, false);
}

void TestOptionsPage::keyboardOptions()
{
    Fixture f;
    auto *old = f.box(QStringLiteral("UseOldKeyboard"));
    auto *animated = f.box(QStringLiteral("UseAnimatedKeyboard"));
    auto *trans = f.box(QStringLiteral("UseTransKeyboard"));
    // The starting state is the modern keyboard: the cover applies to it, the key animation does
    // not. Choosing the classic one swaps the two, and an external keyboard closes all three
    // boxes.
    QVERIFY(old->isEnabled());
    QVERIFY(!animated->isEnabled());
    QVERIFY(trans->isEnabled());

    f.click(QStringLiteral("UseOldKeyboard"));
    QVERIFY(animated->isEnabled());
    QVERIFY(!trans->isEnabled());

    f.click(QStringLiteral("UseExternalKeyboard"));
    QCOMPARE(f.settings.useExternalKeyboard, true);
    QVERIFY(!old->isEnabled());
    QVERIFY(!animated->isEnabled());
    QVERIFY(!trans->isEnabled());

    // Turning the external keyboard off does not restore the starting state. UseOldKeyboard is
    // still checked, so the animation is open and the cover stays closed.
    f.click(QStringLiteral("UseExternalKeyboard"));
    QVERIFY(old->isEnabled());
    QVERIFY(animated->isEnabled());
    QVERIFY(!trans->isEnabled());
}

void TestOptionsPage::colourSchemeFollowsFullColour()
{
    Fixture f;
    auto *scheme = f.widget<QComboBox>(QStringLiteral("ColorSchema"));
    QVERIFY(scheme->isEnabled());
    f.click(QStringLiteral("UseFullColor"));
    QVERIFY(!scheme->isEnabled());
    QCOMPARE(f.settings.useFullColor, false);
    f.click(QStringLiteral("UseFullColor"));
    QVERIFY(scheme->isEnabled());

    scheme->setFocus();
    // A key press makes a combo box emit activated as well as the index change, as with a real
    // user; setCurrentIndex would emit only the latter. One step down from index 0 stores 1.
    QTest::keyClick(scheme, Qt::Key_Down);
    QCOMPARE(f.settings.colorSchema, 1);
}

void TestOptionsPage::usbBlanksAndDisablesThePortFields()
{
    Fixture f;
    QVERIFY(f.widget<QRadioButton>(QStringLiteral("UseCom"))->isChecked());
    QVERIFY(f.widget(QStringLiteral("ComPort"))->isEnabled());
    // At least one field has text beforehand, so the blank fields later on are the effect of the
    // click.
    QVERIFY(!portFieldsBlank(f));

    f.click(QStringLiteral("UseUSB"));
    QVERIFY(f.widget<QRadioButton>(QStringLiteral("UseUSB"))->isChecked());
    QVERIFY(!f.widget<QRadioButton>(QStringLiteral("UseCom"))->isChecked());
    for (const char *key : {"ComPort", "ComBaud", "ComDaBit", "ComPari", "ComStBit", "ComPoll", "ComProt"})
        QVERIFY2(!f.widget(key)->isEnabled(), key);
    QVERIFY(portFieldsBlank(f));
    // Blanking goes through to the settings: texts become empty and the number becomes 0, which
    // the poll field shows as blank, not as "0".
    QCOMPARE(f.settings.comBaud, QString());
    QCOMPARE(f.settings.comPoll, 0);
    QCOMPARE(f.settings.useCom, false);

    // Choosing COM again opens the fields and clears the USB setting. The earlier port values are
    // no longer in the settings by then, so the test expects nothing about their text.
    f.click(QStringLiteral("UseCom"));
    QVERIFY(f.widget(QStringLiteral("ComPort"))->isEnabled());
    QVERIFY(f.widget(QStringLiteral("ComProt"))->isEnabled());
    QCOMPARE(f.settings.useUSB, false);
}

void TestOptionsPage::readingUsbKeepsThePortFields()
{
    // The counterpart to the click on USB: reading a file with USB chosen disables the fields but
    // keeps port 2 on screen and in the settings. Blanking on reading would lose the stored values
    // as soon as the page is saved.
    Fixture f(false, "[Lock]\r\nUseUSB=1\r\nUseCom=0\r\nComPort=2\r\n");
    QVERIFY(f.widget<QRadioButton>(QStringLiteral("UseUSB"))->isChecked());
    QVERIFY(!f.widget(QStringLiteral("ComPort"))->isEnabled());
    QCOMPARE(f.widget<QComboBox>(QStringLiteral("ComPort"))->currentText(), QStringLiteral("2"));
    QCOMPARE(f.settings.comPort, QStringLiteral("2"));
}

void TestOptionsPage::traceBoxOnlyWithFirstDriver()
{
    Fixture without;
    // isHidden tells whether the box itself was hidden. isVisible would be false for both
    // fixtures, as neither host is shown.
    QVERIFY(without.box(QStringLiteral("ComProt"))->isHidden());
    Fixture with(false, "[Lock]\r\nUseAsyncPro=1\r\n");
    QVERIFY(!with.box(QStringLiteral("ComProt"))->isHidden());
}

void TestOptionsPage::tabletModeDisablesTheInterface()
{
    Fixture tablet(true);
    auto *group = tablet.named<QGroupBox>(QStringLiteral("OptInterfaceGroup"));
    // Disabling the group disables its children too, so ComPort is closed here although COM is the
    // chosen interface.
    QVERIFY(!group->isEnabled());
    QCOMPARE(group->title(), QStringLiteral("Einstellungen zur Schnittstelle ... (nicht verfügbar im Tablet-Modus)"));
    QVERIFY(!tablet.widget(QStringLiteral("ComPort"))->isEnabled());

    Fixture normal;
    QVERIFY(normal.named<QGroupBox>(QStringLiteral("OptInterfaceGroup"))->isEnabled());
}

void TestOptionsPage::restartButtonFollowsItsBox()
{
    Fixture f;
    // The spy is created after the page was opened and so counts only the two clicks. The argument
    // is the new state of the box: true first, as the box is off in a fresh file, then false.
    QSignalSpy spy(f.page.get(), &OptionsPage::restartAllowedChanged);
    f.click(QStringLiteral("UseRestartBTN"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    f.click(QStringLiteral("UseRestartBTN"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TestOptionsPage::autoLogoutMinutes_data()
{
    QTest::addColumn<bool>("tablet");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("shown");
    // Empty bytes make the Fixture write its default file, so this row shows the value of a new
    // terminal.
    QTest::newRow("tablet, new file") << true << QByteArray() << "0";
    QTest::newRow("tablet, set to 10") << true << QByteArray("[Interface]\r\nAutoLogoutMin=10\r\n") << "10";
    // Set by hand to what the list does not offer: shown, and kept by saving.
    QTest::newRow("tablet, 7 by hand") << true << QByteArray("[Interface]\r\nAutoLogoutMin=7\r\n") << "7";
    // A negative number is not kept like the odd 7 above but shown as 0, which means no automatic
    // logout.
    QTest::newRow("tablet, below 0") << true << QByteArray("[Interface]\r\nAutoLogoutMin=-4\r\n") << "0";
    QTest::newRow("key reader") << false << QByteArray("[Interface]\r\nAutoLogoutMin=10\r\n") << "10";
}

// The minutes of the automatic logout: a choice on the first page, only open to change
// in tablet mode (a key on its reader would log its user in again), written on saving.
void TestOptionsPage::autoLogoutMinutes()
{
    QFETCH(bool, tablet);
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    Fixture f(tablet, file);
    auto *minutes = f.widget<QComboBox>(QStringLiteral("AutoLogoutMin"));
    QVERIFY(minutes);
    QCOMPARE(minutes->objectName(), QStringLiteral("Opt_AutoLogoutMin"));
    QCOMPARE(minutes->currentText(), shown);
    QCOMPARE(minutes->isEnabled(), tablet);
    // The label is found through its buddy, which also proves that it belongs to this combo box.
    // It has to turn grey together with the box.
    QLabel *label = nullptr;
    for (QLabel *candidate : f.page->findChildren<QLabel *>())
        if (candidate->buddy() == minutes)
            label = candidate;
    QVERIFY(label);
    QCOMPARE(label->text(),
             QStringLiteral("Automatisch abmelden nach ... Minuten ohne Eingabe (Tablet-Modus; 0 = nie)"));
    QCOMPARE(label->isEnabled(), tablet);
    QCOMPARE(f.page->currentPage(), 0);
    QVERIFY(f.page->isAncestorOf(minutes));
    // Without tablet mode the box is closed, so there is nothing to choose or save.
    if (!tablet)
        return;

    // The rows start at 0, 10 or 7. Going to "0" first gives them the same starting point, from
    // which one step down is "1".
    minutes->setCurrentIndex(minutes->findText(QStringLiteral("0")));
    minutes->setFocus();
    QTest::keyClick(minutes, Qt::Key_Down);
    QCOMPARE(minutes->currentText(), QStringLiteral("1"));
    QCOMPARE(f.settings.autoLogoutMin, 1);
    f.named<QPushButton>(QStringLiteral("OptFertigBTN"))->click();
    // Loaded with a reader of its own, so that the comparison sees the file and not the settings
    // object in memory.
    IniFile ini;
    QVERIFY(ini.load(f.path));
    QCOMPARE(ini.value(QStringLiteral("Interface"), QStringLiteral("AutoLogoutMin")), QStringLiteral("1"));
    QCOMPARE(f.settings.autoLogoutMin, 1);
}

void TestOptionsPage::nurseCallRules()
{
    Fixture f;
    auto *folderGroup = f.named<QGroupBox>(QStringLiteral("OptLRFolderGroup"));
    // Two rules work together. LRUse opens or closes the whole block; within it LRFileUse decides
    // between the fixed name (0: LRFest) and the variable one (LRVari1 and LRVari2). A fresh file
    // has LRUse off and the variable name chosen, so LRFest is still closed after the first click.
    QVERIFY(!folderGroup->isEnabled());
    QVERIFY(!f.widget(QStringLiteral("LRPath"))->isEnabled());

    f.click(QStringLiteral("LRUse"));
    QCOMPARE(f.settings.lrUse, true);
    QVERIFY(folderGroup->isEnabled());
    QVERIFY(f.widget(QStringLiteral("LRPath"))->isEnabled());
    QVERIFY(f.widget(QStringLiteral("LRFileUse"))->isEnabled());
    QVERIFY(!f.widget(QStringLiteral("LRFest"))->isEnabled());
    QVERIFY(f.widget(QStringLiteral("LRVari1"))->isEnabled());
    QVERIFY(f.widget(QStringLiteral("LRVari2"))->isEnabled());

    f.named<QRadioButton>(QStringLiteral("Opt_LRFileUse_0"))->click();
    QCOMPARE(f.settings.lrFileUse, 0);
    QVERIFY(f.widget(QStringLiteral("LRFest"))->isEnabled());
    QVERIFY(!f.widget(QStringLiteral("LRVari1"))->isEnabled());
    QVERIFY(!f.widget(QStringLiteral("LRVari2"))->isEnabled());

    // Switching LRUse off outranks the choice of file name: LRFest closes although the fixed name
    // is still selected.
    f.click(QStringLiteral("LRUse"));
    QVERIFY(!folderGroup->isEnabled());
    QVERIFY(!f.widget(QStringLiteral("LRFest"))->isEnabled());
}

// A touch on a text field opens the on-screen keyboard; what is typed there reaches
// the field and the setting. With a real keyboard the nurse types into the field.
void TestOptionsPage::textFieldsOpenTheKeyboardAndWrite()
{
    Fixture f;
    // The path field is open only with LRUse on, and its page has to be in front for a mouse click
    // to reach it.
    f.click(QStringLiteral("LRUse"));
    f.page->showPage(6);
    f.show();
    QSignalSpy spy(f.page.get(), &OptionsPage::textFieldTouched);
    auto *path = f.widget<QLineEdit>(QStringLiteral("LRPath"));

    struct Touch {
        bool accept;
        QString expected;
    };
    // The first round accepts the text. The second types "verworfen" and rejects it, so it expects
    // the text from the first round again; the order of the two cannot be swapped.
    for (const Touch &touch : {Touch{true, QStringLiteral("\\\\LR\\Prot")}, Touch{false, QStringLiteral("\\\\LR\\Prot")}}) {
        QString caption;
        // Has to be set up before the click that makes the window appear. The flag behind ran
        // shows that the lambda was called, since otherwise its contents would be skipped
        // unnoticed.
        const auto ran = test::whenShown<KeyboardWindow>([&](KeyboardWindow *window) {
            caption = window->caption();
            if (auto *input = qobject_cast<QLineEdit *>(window->inputField()))
                input->setText(touch.accept ? touch.expected : QStringLiteral("verworfen"));
            touch.accept ? window->accept() : window->reject();
        });
        QTest::mouseClick(path, Qt::LeftButton);
        QTRY_VERIFY(*ran);
        QCOMPARE(caption, QStringLiteral("Eingabe -> Speicherort"));
        // Waits for the line logged when the keyboard is gone, so that the field and the setting
        // are compared only after the window has finished.
        QTRY_COMPARE(f.log.last(), QStringLiteral("Keyboard Hide"));
        QCOMPARE(path->text(), touch.expected);
        QCOMPARE(f.settings.lrPath, touch.expected);
    }
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).value<QLineEdit *>(), path);
    QCOMPARE(f.log.count(QStringLiteral("Keyboard Show: ") + path->objectName()), 2);

    // With an external keyboard no window opens: the nurse types into the field itself.
    f.click(QStringLiteral("UseExternalKeyboard"));
    const auto opened = test::whenShown<KeyboardWindow>([](KeyboardWindow *window) { window->reject(); }, 300);
    QTest::mouseClick(path, Qt::LeftButton);
    QTest::keyClicks(path, QStringLiteral("2"));
    // Keeps the event loop running for a while, so that a window opening late would still be
    // caught before the flag is read.
    QTest::qWait(400);
    QVERIFY(!*opened);
    // The digit is added to the text from the loop, so the caret has to stand behind it after the
    // click.
    QCOMPARE(f.settings.lrPath, QStringLiteral("\\\\LR\\Prot2"));

    // A disabled field does not ask for the keyboard.
    QTest::mouseClick(f.widget<QLineEdit>(QStringLiteral("LRFest")), Qt::LeftButton);
    // Three touches: two in the loop and one with the external keyboard, for which the signal is
    // sent as well although no window opens. The click on LRFest adds none, since the variable
    // file name is chosen and the field is disabled.
    QCOMPARE(spy.count(), 3);
}

// The classic keyboard lies inside the page and types into the touched field.
void TestOptionsPage::classicKeyboardTypesIntoTheField()
{
    Fixture f;
    // Both clicks are needed first: one selects the keyboard lying in the page, the other opens
    // the folder field, which is disabled in a fresh file.
    f.click(QStringLiteral("UseOldKeyboard"));
    f.click(QStringLiteral("UseDiaShow"));
    f.page->showPage(5);
    f.show();
    auto *folder = f.widget<QLineEdit>(QStringLiteral("DiaShowDir"));
    QVERIFY(folder->isEnabled());
    QTest::mouseClick(folder, Qt::LeftButton);
    EmbeddedKeyboard *keys = nullptr;
    // The keyboard may come into being only with the touch, so the search is repeated on each try.
    // The assignment stands inside the condition to leave keys set for the lines below.
    QTRY_VERIFY((keys = f.page->findChild<EmbeddedKeyboard *>()) && keys->isVisible());
    QCOMPARE(keys->target(), folder);
    keys->press(QString(), QStringLiteral("B"));
    keys->press(QString(), QStringLiteral("i"));
    QCOMPARE(folder->text(), QStringLiteral("Bi"));
    // The setting follows the typed text at once, without the field having to lose the focus.
    QCOMPARE(f.settings.diaShowDir, QStringLiteral("Bi"));
    f.named<QPushButton>(QStringLiteral("OptAbbruchBTN"))->click();
    // Leaving the page has to take the keyboard along, or it would still stand there with a field
    // of a closed page as its target.
    QVERIFY(!keys->isVisible());
}

void TestOptionsPage::cancelAfterScreenSaverOffLeavesItOn()
{
    Fixture f;
    // Taken after the Fixture has written the file, as the byte-for-byte reference for cancelling.
    const QByteArray before = readBytes(f.path);
    QSignalSpy closed(f.page.get(), &OptionsPage::closed);
    f.click(QStringLiteral("UseScreenSaverLogo"));
    QCOMPARE(f.settings.useScreenSaverLogo, false);
    QVERIFY(!f.box(QStringLiteral("UseScreenSaverLogo"))->isChecked());

    f.named<QPushButton>(QStringLiteral("OptAbbruchBTN"))->click();
    // The click had already changed the shared settings, so cancelling has to undo it there, in
    // the box and in the boxes depending on it. Otherwise the rest of the program would go on with
    // a discarded value.
    QCOMPARE(f.settings.useScreenSaverLogo, true);
    QVERIFY(f.box(QStringLiteral("UseScreenSaverLogo"))->isChecked());
    QVERIFY(f.box(QStringLiteral("UseAniScreenSaver"))->isEnabled());
    QCOMPARE(readBytes(f.path), before);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), false);
    QCOMPARE(f.log.last(), QStringLiteral("PGM_End(Cancel): ") + f.page->title());
}

void TestOptionsPage::finishWritesTheFile()
{
    // Pins the time that saving writes into the file. As a destructor does the removal, the clock
    // is also taken out when a failed comparison leaves the test early. Its body runs before the
    // clock member is destroyed, so no pointer to a dead clock stays installed. Declared before
    // the Fixture, the pin outlives the page.
    struct ClockPin {
        FixedClock clock{QDateTime(QDate(2013, 3, 5), QTime(9, 30, 0))};
        ClockPin() { Clock::install(&clock); }
        ~ClockPin() { Clock::install(nullptr); }
    } pin;
    Fixture f;
    QSignalSpy closed(f.page.get(), &OptionsPage::closed);
    // One change of each kind: a box switched off, a box switched on, a choice and a list.
    // Together they touch three sections of the file.
    f.click(QStringLiteral("UseScreenSaverLogo"));
    f.click(QStringLiteral("T_25"));
    f.named<QRadioButton>(QStringLiteral("Opt_T_30_1_6"))->click();
    auto *baud = f.widget<QComboBox>(QStringLiteral("ComBaud"));
    baud->setFocus();
    // One step down from the speed of a fresh file gives 19200.
    QTest::keyClick(baud, Qt::Key_Down);
    QCOMPARE(f.settings.comBaud, QStringLiteral("19200"));

    f.named<QPushButton>(QStringLiteral("OptFertigBTN"))->click();

    IniFile ini;
    QVERIFY(ini.load(f.path));
    QCOMPARE(ini.value(QStringLiteral("Interface"), QStringLiteral("UseScreenSaverLogo")), QStringLiteral("0"));
    QCOMPARE(ini.value(QStringLiteral("Check"), QStringLiteral("T_25")), QStringLiteral("1"));
    QCOMPARE(ini.value(QStringLiteral("Check"), QStringLiteral("T_30_1")), QStringLiteral("6"));
    QCOMPARE(ini.value(QStringLiteral("Lock"), QStringLiteral("ComBaud")), QStringLiteral("19200"));
    // Not touched in this test: saving also writes values that were left alone.
    QCOMPARE(ini.value(QStringLiteral("Lock"), QStringLiteral("ComPoll")), QStringLiteral("100"));
    // ByUser comes from the environment's callback and Mod from the pinned clock. The terminal
    // number has to survive the saving unchanged.
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("ByUser")), QStringLiteral("SchwA"));
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("Mod")), QStringLiteral("05.03.2013 09:30:00"));
    QCOMPARE(ini.value(QStringLiteral("System"), QStringLiteral("TerminalID")), QStringLiteral("00004711"));

    // Read again after saving: the page shows what the file now holds.
    QCOMPARE(f.settings.useScreenSaverLogo, false);
    QVERIFY(!f.box(QStringLiteral("UseScreenSaverLogo"))->isChecked());
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toBool(), true);
    QCOMPARE(f.log.last(), QStringLiteral("PGM_End(OK): ") + f.page->title());
}

void TestOptionsPage::finishWithUnwritableTextStays()
{
    Fixture f;
    const QByteArray before = readBytes(f.path);
    QSignalSpy closed(f.page.get(), &OptionsPage::closed);
    QSignalSpy failed(f.page.get(), &OptionsPage::saveFailed);
    f.click(QStringLiteral("UseDiaShow"));
    f.page->showPage(5);
    f.show();
    auto *folder = f.widget<QLineEdit>(QStringLiteral("DiaShowDir"));
    // Sent to the field directly and not by a touch, so no on-screen keyboard comes up.
    QTest::keyClicks(folder, QStringLiteral("C:\\Zdj"));
    // Key presses of the test library know Latin-1 only; the Polish letter comes as text.
    QTest::sendKeyEvent(QTest::Click, folder, Qt::Key_unknown, QStringLiteral("ę"), Qt::NoModifier);
    QTest::keyClicks(folder, QStringLiteral("cia"));

    // Called directly instead of through the button, because only the call gives back the result.
    QVERIFY(!f.page->finish());
    QCOMPARE(failed.count(), 1);
    // After a failed save the page stays open, the file keeps its old bytes and the settings keep
    // the typed text, so the user can correct it. The log must not report an end either.
    QCOMPARE(closed.count(), 0);
    QCOMPARE(readBytes(f.path), before);
    QCOMPARE(f.settings.diaShowDir, QStringLiteral("C:\\Zdjęcia"));
    QVERIFY(!f.log.last().startsWith(QStringLiteral("PGM_End")));
}

void TestOptionsPage::clientTermsInCaptions()
{
    QTemporaryDir dir;
    // The client's file lies in a directory named after its number, which has to exist before the
    // file can be written. It is separate from the Fixture's own directory.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("7"))));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("7/7.INI")),
                       "[Mandant]\r\nCap4=Bewohner\r\nCap6=Bewohner\r\nCap21=Wohnbereich\r\n"));
    ClientSettings client;
    client.read(dir.path(), QStringLiteral("7"));
    Fixture f;
    // Applied to a page that is already open, so the captions have to be replaced afterwards.
    // "Station" turns into the term from Cap21, and the words for the people cared for turn into
    // "Bewohner" in box captions and in a group title alike.
    f.page->applyClientTerms(client);
    QCOMPARE(f.box(QStringLiteral("UseStationChange"))->text(), QStringLiteral("Wohnbereich wechseln an diesem Terminal erlauben"));
    QCOMPARE(f.box(QStringLiteral("T_2"))->text(), QStringLiteral("Termine Bewohner"));
    QCOMPARE(f.box(QStringLiteral("T_3"))->text(), QStringLiteral("Geburtstage Bewohner"));
    QCOMPARE(f.box(QStringLiteral("T_3_1"))->text(), QStringLiteral("Alter der Bewohner verbergen"));
    QCOMPARE(f.named<QGroupBox>(QStringLiteral("OptExtraDatesGroup"))->title(), QStringLiteral("Zusatzinformationen Bewohner ..."));
}

// Supplies a main function with a QApplication, which the widgets need. Because the class with
// Q_OBJECT is defined in a source file, its moc output has to be included after it.
QTEST_MAIN(TestOptionsPage)
#include "tst_optionspage.moc"
