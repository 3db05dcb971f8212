#pragma once

#include "shell/inputrules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace trovix::shell {

class IniFile;
struct TerminalContext;
struct TerminalSettings;

// One key of "DuzirUreduzid.INI": where it lives, which member holds it and what the
// options page shows for it. Reading, writing and the options page all walk this one
// list, so a key cannot be read but forgotten on saving.
struct TerminalSettingKey {
    // What goes into a file the terminal creates on its first start.
    enum class NewFile {
        ReadDefault,   // the read default
        Zero,          // 0 although missing means 1: the reminders new in later versions
        NotWritten,    // left out; the read default applies until the page saves it
        NeverWritten,  // only ever set by editing the file, not even on saving
    };
    using Member = std::variant<bool TerminalSettings::*, int TerminalSettings::*,
                                QString TerminalSettings::*>;

    QString section;
    QString key;
    Member member;
    NewFile newFile = NewFile::ReadDefault;
    QString caption;   // as on screen; empty where the page has no control of its own
};

// The terminal's own settings file "DuzirUreduzid.INI" in the settings folder. Members
// are named after the keys; their initial values are the read defaults.
struct TerminalSettings {
    // [System]
    QString terminalId;        // the identifier in use: never empty after reading
    QString byUser;            // written on saving, never read
    QString mod;               // written on saving, never read

    // [Lock] the key reader
    bool useUSB = false;
    bool useCom = true;
    QString comPort = QStringLiteral("1");
    QString comBaud = QStringLiteral("9600");
    QString comDaBit = QStringLiteral("8");
    QString comPari = QStringLiteral("pNone");
    QString comStBit = QStringLiteral("1");
    int comPoll = 100;         // ms; 0 while the field is blank (USB chosen)
    bool comProt = false;
    bool useAsyncPro = false;

    // [Interface]
    bool useContinueQuestion = false;
    bool useStrongMedCheck = false;
    bool useLstTimeSorting = false;
    bool useModernBTRSelInterface = false;
    bool showBTRImg = false;
    bool autoCloseBTRSizePanel = false;
    bool useScreenSaverLogo = true;
    bool useAniScreenSaver = true;
    bool useDiaShow = false;
    bool useRandomDiaShow = true;
    QString diaShowDir;
    bool useStationChange = true;
    bool useAutoTimeEntry = false;
    bool useFullColor = true;
    int colorSchema = 0;
    bool useRestartBTN = false;
    bool useExternalKeyboard = false;
    bool useOldKeyboard = false;
    bool useAnimatedKeyboard = true;
    bool useTransKeyboard = true;
    // Tablet mode: minutes without a touch after which the login ends by itself (with a
    // warning first); 0 = never. Not in a new file, so that an installation only gets
    // it by asking for it.
    int autoLogoutMin = 0;

    // [AfterLogin]
    bool showNach = false;
    bool showNachPerm = false;
    bool showTerm = false;

    // [Usage] what the resident information page offers
    bool isMain = true;
    bool is2 = true, is3 = true, is4 = true, is5 = true, is6 = true;
    bool ipMain = false;
    bool ip1 = false, ip2 = false, ip3 = false, ip4 = false, ip5 = false, ip6 = false;

    // [Check] what the appointment overview looks for
    bool t1 = true, t1_1 = true, t2 = true, t3 = true, t3_1 = false;
    bool t4 = false, t5 = false, t6 = false, t7 = false, t8 = false;
    bool t9 = true, t9_1 = false;
    bool t10 = true, t11 = true, t12 = true, t13 = true, t14 = true, t15 = true, t16 = true;
    bool t17 = true, t18 = true, t19 = true, t20 = true, t21 = true, t22 = true;
    int t23 = 0;               // look-ahead: 0 = 1 week, 1 = 2 weeks, 2 = 4 weeks
    bool t24 = true;
    int t24_1 = 0;             // look-back: 0..6 = 1, 2, 4, 6, 8, 10, 12 weeks
    bool t25 = true;
    bool t30 = true;
    int t30_1 = 5;             // absences longer than: 0..7 = 3, 4, 5, 6, 7, 14, 21, 28 days
    bool t31 = true, t32 = true, t33 = true, t34 = true;
    int t34_1 = 0;             // no bowel movement since: 0..5 = 2..7 days
    bool t35 = true, t36 = true, t37 = true, t38 = true, t39 = true, t40 = true;
    bool t41 = true, t42 = true;

    // [LRSys] the nurse-call display
    bool lrUse = false;
    QString lrPath;
    int lrFileUse = 1;         // 0 fixed name, 1 name from today's date
    QString lrFest;
    QString lrVari1 = QStringLiteral("%yy%%mm%%tt%");
    QString lrVari2 = QStringLiteral("log");

    static QString fileName() { return QStringLiteral("DuzirUreduzid.INI"); }
    static QString filePath(const QString &settingsFolder);
    static const QList<TerminalSettingKey> &keys();
    static const TerminalSettingKey *findKey(const QString &key);
    // The 16 colour schemes `colorSchema` indexes.
    static QStringList colorSchemeNames();
    // 8 digits, left-padded with "0".
    static QString randomTerminalId();

    // Fills every member from the file; a missing, empty or garbled file gives the
    // read defaults. Also applies the rule that an external keyboard switches the
    // three on-screen keyboard options off.
    void read(const QString &path);
    void readFrom(const IniFile &ini);

    // The file of a first start: the values of a new file, the identifier in use
    // (generated now when there is none yet), no user, the time of writing.
    bool writeDefaultFile(const QString &path, QString *error = nullptr);

    // Writes every key from the current values, with the user who saved and the time.
    // Keys of the file that we do not know stay as they are.
    bool save(const QString &path, const QString &loginName, QString *error = nullptr);

    // Start-up: writes the default file when there is none (or an empty one), then
    // reads it. Returns false when the file could not be written; the values are read
    // all the same.
    bool loadOrCreate(const QString &settingsFolder, QString *error = nullptr);

    // Start-up opens the serial port only when none of the six fields is blank.
    bool portSettingsComplete() const;

private:
    // Kept across readings, so that a file without identifier does not give this
    // terminal a new one every time the options page is left.
    QString m_generatedId;
};

// What the options page enables, derived from the settings alone so that the page
// only has to show it.
struct OptionsEnabled {
    bool interfaceGroup = true;    // the key reader group; off in tablet mode
    bool portFields = true;        // the six port fields and their buttons
    bool comProt = true;
    bool comProtVisible = false;   // only with the first serial driver
    bool aniScreenSaver = true;
    bool diaShow = true;
    bool diaShowDir = true;
    bool randomDiaShow = true;
    bool colorSchema = true;
    bool restartButton = false;    // the restart button of the utilities page
    bool oldKeyboard = true;
    bool animatedKeyboard = true;
    bool transKeyboard = true;
    bool lrGroup = true;           // folder group, folder field and name-kind radios
    bool lrFixedName = true;
    bool lrVariableName = true;
    bool autoLogout = false;       // only a tablet logs out by itself: a key stays on its reader
};

// The rules between the controls of the options page.
class OptionsRules {
public:
    static constexpr int PageCount = 7;
    // The arrows stop at the sixth page: the nurse-call page has its own way in.
    static constexpr int LastArrowPage = 5;

    static QStringList subPageCaptions();
    static QString pageTitle(const QString &buildText, const QString &terminalId);
    static QString interfaceGroupTitle(bool tabletMode);

    static OptionsEnabled enabled(const TerminalSettings &s, bool tabletMode);

    // After every reading: the two port radios cannot both be chosen; COM wins, as it
    // is set after USB.
    static void afterRead(TerminalSettings &s);
    // Choosing USB blanks the six port fields, except while the file is being read.
    static void chooseUsb(TerminalSettings &s, bool reading = false);
    static void chooseCom(TerminalSettings &s);
    static void setAniScreenSaver(TerminalSettings &s, bool on);
    static void setDiaShow(TerminalSettings &s, bool on);

    static bool canGoBack(int page) { return page > 0; }
    static bool canGoNext(int page) { return page < LastArrowPage; }
    static int back(int page) { return canGoBack(page) ? page - 1 : page; }
    static int next(int page) { return canGoNext(page) ? page + 1 : page; }

    // Items of the choice controls, in index order.
    static QStringList lookAheadItems();     // T_23
    static QStringList lookBackItems();      // T_24_1
    static QStringList absenceItems();       // T_30_1
    static QStringList stoolItems();         // T_34_1
    // The days those choices stand for. Nothing chosen (an index outside the list)
    // gives 0 days ahead and back, 14 days of absence and 2 days without stool.
    static int lookAheadDays(int index);     // 7, 14, 30
    static int lookBackDays(int index);      // 7, 14, 30, 44, 60, 74, 90
    static int absenceDays(int index);       // 3, 4, 5, 6, 7, 14, 21, 28
    static int stoolDays(int index);         // 2 .. 7
    static QStringList portItems();
    static QStringList baudItems();
    static QStringList dataBitItems();
    static QStringList parityItems();
    static QStringList stopBitItems();
    static QStringList pollItems();
    static QStringList autoLogoutItems();    // AutoLogoutMin, minutes; 0 = never
};

// How text is typed at this terminal: the keyboard switches of the settings file, with
// the pictures, picture set and close signal of the terminal.
KeyboardOptions keyboardOptionsFor(const TerminalSettings &settings, const TerminalContext &context);

} // namespace trovix::shell
