/*
 * Loads, creates and saves the settings file of one terminal and holds the rules its options page
 * follows. A single key list ties each INI key to a struct member, and reading, first creation and
 * saving all loop over it; the identifier, user and time stamp of [System] are handled apart from
 * it. At start-up loadOrCreate writes a default file if needed and then always reads, so the
 * members end up as the file gives them. OptionsRules keeps no state: it changes the settings
 * passed in, derives which controls are enabled, and turns list indexes into days.
 */
#include "shell/settings/terminalsettings.h"

#include "common/clock.h"
#include "shell/settings/inifile.h"
#include "shell/terminalcontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace trovix::shell {

namespace {

using S = TerminalSettings;
using NF = TerminalSettingKey::NewFile;

// The [System] keys are not in the key list, so reading and saving have to name them one by one.
const QString kSystem = QStringLiteral("System");
const QString kLock = QStringLiteral("Lock");

// Section and name pass through fromLatin1 and so must stay within Latin-1; captions are QString
// and may hold any character. The braces fill TerminalSettingKey by position, which is why newFile
// comes before caption there although the parameters have them the other way round.
TerminalSettingKey key(const char *section, const char *name, TerminalSettingKey::Member member,
                       const QString &caption = {}, NF newFile = NF::ReadDefault)
{
    return {QString::fromLatin1(section), QString::fromLatin1(name), member, newFile, caption};
}

// The type of the member pointer decides how a key is read and written: as bool, int or text.
// NF::Zero suits bool members only, because writeDefaultFile writes such a key with setBool. A new
// setting needs its member with the read default and one line here; reading and saving then pick
// it up.
QList<TerminalSettingKey> buildKeys()
{
    return {
        key("Lock", "UseUSB", &S::useUSB, QStringLiteral("USB - Port")),
        key("Lock", "UseCom", &S::useCom, QStringLiteral("COM - Port (seriell)")),
        key("Lock", "ComPort", &S::comPort),
        key("Lock", "ComBaud", &S::comBaud),
        key("Lock", "ComDaBit", &S::comDaBit),
        key("Lock", "ComPari", &S::comPari),
        key("Lock", "ComStBit", &S::comStBit),
        key("Lock", "ComPoll", &S::comPoll, {}, NF::NotWritten),
        key("Lock", "ComProt", &S::comProt, QStringLiteral("COM-Kommunikation protokollieren"), NF::NotWritten),
        key("Lock", "UseAsyncPro", &S::useAsyncPro, {}, NF::NeverWritten),

        key("Interface", "UseContinueQuestion", &S::useContinueQuestion,
            QStringLiteral("Nachfragen, ob Arbeit in Nachweisen (Leistungen, Medikamente) fortgesetzt werden soll")),
        key("Interface", "UseStrongMedCheck", &S::useStrongMedCheck,
            QStringLiteral("Dosis der Medikamente auf Plausibilität prüfen (1/2 o.ä. nicht erlauben)")),
        key("Interface", "UseLstTimeSorting", &S::useLstTimeSorting,
            QStringLiteral("Leistungen zur Auswahl (Lst-Nachweis lt. Planung) nach Schicht/Uhrzeit/Betreuter sortieren")),
        key("Interface", "UseModernBTRSelInterface", &S::useModernBTRSelInterface,
            QStringLiteral("Auswahl der Betreuten alternativ")),
        key("Interface", "ShowBTRImg", &S::showBTRImg, QStringLiteral("Bild des Betreuten anzeigen")),
        key("Interface", "AutoCloseBTRSizePanel", &S::autoCloseBTRSizePanel,
            QStringLiteral("Auswahl des Betreuten automatisch schließen")),
        key("Interface", "UseScreenSaverLogo", &S::useScreenSaverLogo, QStringLiteral("Bildschirmschoner verwenden")),
        key("Interface", "UseAniScreenSaver", &S::useAniScreenSaver, QStringLiteral("Bildschirmschoner animieren")),
        key("Interface", "UseDiaShow", &S::useDiaShow, QStringLiteral("Diashow als Bildschirmschoner verwenden")),
        key("Interface", "UseRandomDiaShow", &S::useRandomDiaShow, QStringLiteral("zufällige Wiedergabe von Bildern")),
        key("Interface", "DiaShowDir", &S::diaShowDir),
        // The caption carries the client's word for station (Cap21) once a client is known.
        key("Interface", "UseStationChange", &S::useStationChange,
            QStringLiteral("Station wechseln an diesem Terminal erlauben")),
        key("Interface", "UseAutoTimeEntry", &S::useAutoTimeEntry,
            QStringLiteral("Leistungsnachweis: aktuelle Uhrzeit in Nachweis beim Abzeichnen eintragen")),
        key("Interface", "UseFullColor", &S::useFullColor, QStringLiteral("Darstellung mit max. Farbanzahl")),
        key("Interface", "ColorSchema", &S::colorSchema),
        key("Interface", "UseRestartBTN", &S::useRestartBTN,
            QStringLiteral("Softwareneustart über Schaltfläche erlauben")),
        key("Interface", "UseExternalKeyboard", &S::useExternalKeyboard,
            QStringLiteral("virtuelle Tastatur: externe Tastatur verwenden")),
        key("Interface", "UseOldKeyboard", &S::useOldKeyboard,
            QStringLiteral("virtuelle Tastatur: klassische Tastatur verwenden")),
        key("Interface", "UseAnimatedKeyboard", &S::useAnimatedKeyboard,
            QStringLiteral("virtuelle Tastatur: Tastendruck animieren")),
        key("Interface", "UseTransKeyboard", &S::useTransKeyboard,
            QStringLiteral("Programmbereich bei sichtbarer Tastatur transparent abdecken")),
        key("Interface", "AutoLogoutMin", &S::autoLogoutMin,
            QStringLiteral("Automatisch abmelden nach ... Minuten ohne Eingabe (Tablet-Modus; 0 = nie)"), NF::NotWritten),

        key("AfterLogin", "Show_Nach", &S::showNach,
            QStringLiteral("Hinweis zu evtl. vorhandenen Nachrichten nach dem Anmelden anzeigen")),
        key("AfterLogin", "Show_NachPerm", &S::showNachPerm,
            QStringLiteral("Nachrichteneingang periodisch (alle 2 Minuten) prüfen")),
        key("AfterLogin", "Show_Term", &S::showTerm, QStringLiteral("Termine nach dem Anmelden anzeigen")),

        key("Usage", "IS_Main", &S::isMain, QStringLiteral("Informationen zu den Stammdaten anzeigen")),
        key("Usage", "IS_2", &S::is2, QStringLiteral("Betreuer")),
        key("Usage", "IS_3", &S::is3, QStringLiteral("Ärzte")),
        key("Usage", "IS_4", &S::is4, QStringLiteral("Dienstleister")),
        key("Usage", "IS_5", &S::is5, QStringLiteral("Kostenpflichtige (Krankenkassen, Sozialhilfeträger usw.)")),
        key("Usage", "IS_6", &S::is6, QStringLiteral("Zuzahlungsbefreiungen")),
        key("Usage", "IP_Main", &S::ipMain, QStringLiteral("Informationen Pflege- und Betreuungsdaten anzeigen")),
        key("Usage", "IP_1", &S::ip1, QStringLiteral("aktuelle Pflegeplanung")),
        key("Usage", "IP_2", &S::ip2, QStringLiteral("Berichte der letzten 7 Tage")),
        key("Usage", "IP_3", &S::ip3, QStringLiteral("Schichtübergaben der letzten 7 Tage")),
        key("Usage", "IP_4", &S::ip4, QStringLiteral("akt. ärztliche Verordnungen")),
        key("Usage", "IP_5", &S::ip5, QStringLiteral("...")),
        key("Usage", "IP_6", &S::ip6, QStringLiteral("...")),

        key("Check", "T_1", &S::t1, QStringLiteral("Eigene Termine")),
        key("Check", "T_1_1", &S::t1_1, QStringLiteral("Freigegebene Termine"), NF::NotWritten),
        key("Check", "T_2", &S::t2, QStringLiteral("Termine Betreute")),
        key("Check", "T_3", &S::t3, QStringLiteral("Geburtstage Betreute")),
        key("Check", "T_3_1", &S::t3_1, QStringLiteral("Alter der Betreuten verbergen")),
        key("Check", "T_4", &S::t4, QStringLiteral("Datumswert 1")),
        key("Check", "T_5", &S::t5, QStringLiteral("Datumswert 2")),
        key("Check", "T_6", &S::t6, QStringLiteral("Datumswert 3")),
        key("Check", "T_7", &S::t7, QStringLiteral("Datumswert 4")),
        key("Check", "T_8", &S::t8, QStringLiteral("Datumswert 5")),
        key("Check", "T_9", &S::t9, QStringLiteral("Geburtstage Mitarbeiter")),
        key("Check", "T_9_1", &S::t9_1, QStringLiteral("Alter der Mitarbeiter verbergen")),
        key("Check", "T_10", &S::t10, QStringLiteral("Überprüfung Erfassung Atemskala")),
        key("Check", "T_11", &S::t11, QStringLiteral("Überprüfung Erfassung Dekubitus (Norton)")),
        key("Check", "T_12", &S::t12, QStringLiteral("Überprüfung Erfassung Dekubitus (Braden)")),
        key("Check", "T_13", &S::t13, QStringLiteral("Überprüfung Erfassung Wunden allg.")),
        key("Check", "T_14", &S::t14, QStringLiteral("Überprüfung Erf. Sturzrisikoassessment A/B")),
        key("Check", "T_15", &S::t15, QStringLiteral("Überprüfung Pflegeplanung (Text/Struktur/Tab.)")),
        key("Check", "T_16", &S::t16, QStringLiteral("Überprüfung Angebote (soziale Betreuung)")),
        key("Check", "T_17", &S::t17, QStringLiteral("ärztliche Verordnungen")),
        key("Check", "T_18", &S::t18, QStringLiteral("pflegerische Verordnung")),
        key("Check", "T_19", &S::t19, QStringLiteral("Hilfsmittel")),
        key("Check", "T_20", &S::t20, QStringLiteral("Fuhrpark")),
        key("Check", "T_21", &S::t21, QStringLiteral("Ausweispapieren")),
        key("Check", "T_22", &S::t22, QStringLiteral("Gebührenbefreiungen")),
        key("Check", "T_23", &S::t23, QStringLiteral("Anzeige der Daten ... im voraus")),
        key("Check", "T_24", &S::t24, QStringLiteral("rückwirkende Terminüberwachung verwenden")),
        key("Check", "T_24_1", &S::t24_1, QStringLiteral("Anzeige der Daten ... rückwirkend")),
        key("Check", "T_25", &S::t25, QStringLiteral("Überprüfung Erfassung Maßn. z. Sturzvermeidung"), NF::Zero),
        key("Check", "T_30", &S::t30, QStringLiteral("Anzeige Abwesenheiten"), NF::Zero),
        key("Check", "T_30_1", &S::t30_1, QStringLiteral("Abwesenheiten anzeigen, wenn Dauer mehr als ...")),
        key("Check", "T_31", &S::t31, QStringLiteral("Überprüfung Erfassung Bewegungsanalyse"), NF::Zero),
        key("Check", "T_32", &S::t32, QStringLiteral("Überprüfung Genehmigung selbstsch. Maßnahme"), NF::Zero),
        key("Check", "T_33", &S::t33, QStringLiteral("Überprüfung Mini Nutritional Assessment (MNA)"), NF::Zero),
        key("Check", "T_34", &S::t34, QStringLiteral("Überprüfung \"kein Stuhlgang seit x Tagen\""), NF::Zero),
        key("Check", "T_34_1", &S::t34_1, QStringLiteral("Anzeigen, wenn kein Stuhlgang seit ...")),
        key("Check", "T_35", &S::t35, QStringLiteral("Überprüfung Demenz - Indiv. Profil f. Wohlbefinden"), NF::NotWritten),
        key("Check", "T_36", &S::t36, QStringLiteral("Überprüfung Demenz - Mini Mental Status"), NF::NotWritten),
        key("Check", "T_37", &S::t37, QStringLiteral("Überprüfung Demenz - Cohen-Mansfield Skala"), NF::NotWritten),
        key("Check", "T_38", &S::t38, QStringLiteral("Überprüfung Demenz - Beurt. v. Schmerzen bei ..."), NF::NotWritten),
        key("Check", "T_39", &S::t39, QStringLiteral("Überprüfung Demenz - ECPA Schmerzskala"), NF::NotWritten),
        key("Check", "T_40", &S::t40, QStringLiteral("Überprüfung Demenz - Festst. eingeschr. Alltags..."), NF::NotWritten),
        key("Check", "T_41", &S::t41, QStringLiteral("Überprüfung Kontinenzanamnese"), NF::NotWritten),
        key("Check", "T_42", &S::t42, QStringLiteral("Überprüfung Screening und Assessment Ernährun..."), NF::NotWritten),

        key("LRSys", "LRUse", &S::lrUse, QStringLiteral("Anzeige der Lichtrufinformationen aktivieren")),
        key("LRSys", "LRPath", &S::lrPath, QStringLiteral("Speicherort")),
        key("LRSys", "LRFileUse", &S::lrFileUse, QStringLiteral("Dateiname der Protokolldatei ist ...")),
        key("LRSys", "LRFest", &S::lrFest, QStringLiteral("fester Dateiname")),
        key("LRSys", "LRVari1", &S::lrVari1, QStringLiteral("variabler Dateiname (Name)")),
        key("LRSys", "LRVari2", &S::lrVari2, QStringLiteral("variabler Dateiname (Endung)")),
    };
}

// Recognises ComPoll by its member pointer, not by its name. The holds_alternative test has to
// come first, since std::get throws when the variant holds a pointer of another type.
bool isPoll(const TerminalSettingKey &k)
{
    return std::holds_alternative<int S::*>(k.member) && std::get<int S::*>(k.member) == &S::comPoll;
}

// ComPoll is a text in the file: blank is a state of its own (the USB port was chosen),
// a missing key or a text that is no positive number gives the 100 ms of a new terminal.
int readPoll(const IniFile &ini, int fallback)
{
    // A missing key and a blank one must be told apart here, because value() alone would not show
    // which of the two it was.
    if (!ini.contains(kLock, QStringLiteral("ComPoll")))
        return fallback;
    const QString text = ini.value(kLock, QStringLiteral("ComPoll"));
    if (text.isEmpty())
        return 0;
    // With the fallback 100, the text 250 gives 250, while 0, -5 or letters give 100. The result 0
    // therefore stands for a blank field alone.
    const auto ms = parseDelphiInt(text);
    return ms && *ms > 0 ? *ms : fallback;
}

// Writes one key so that readFrom gets the same value back; used for the defaults of a new file as
// well as for the current values.
void writeKey(IniFile &ini, const TerminalSettingKey &k, const TerminalSettings &from)
{
    if (isPoll(k)) {
        // The counterpart of readPoll: 0 goes out as blank text. Written as the number 0 it would
        // come back as the fallback of 100 ms, and the blank field would be lost.
        ini.setValue(k.section, k.key, from.comPoll > 0 ? QString::number(from.comPoll) : QString());
        return;
    }
    // The visitor is compiled once for each pointer type in the variant. decay_t strips the const
    // and the reference that from.*member carries; without it no is_same_v test would match and a
    // bool would end up in the text branch.
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(from.*member)>;
            if constexpr (std::is_same_v<T, bool>)
                ini.setBool(k.section, k.key, from.*member);
            else if constexpr (std::is_same_v<T, int>)
                ini.setInt(k.section, k.key, from.*member);
            else
                ini.setValue(k.section, k.key, from.*member);
        },
        k.member);
}

// Local time as the terminal's Clock gives it, in 24-hour form, for example 05.03.2024 14:07:09.
QString stamp()
{
    return Clock::instance().now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

// Only joins folder and file name; whether the file exists is for loadOrCreate to find out.
QString TerminalSettings::filePath(const QString &settingsFolder)
{
    return QDir(settingsFolder).filePath(fileName());
}

// The list is built on the first call and lives until the program ends, so references and pointers
// to its entries stay valid.
const QList<TerminalSettingKey> &TerminalSettings::keys()
{
    static const QList<TerminalSettingKey> list = buildKeys();
    return list;
}

// Compares the key name alone, without the section and regardless of case, and takes the first
// match. Key names must therefore stay unique across all sections. An unknown name gives nullptr,
// which the caller has to check.
const TerminalSettingKey *TerminalSettings::findKey(const QString &name)
{
    for (const TerminalSettingKey &k : keys()) {
        if (k.key.compare(name, Qt::CaseInsensitive) == 0)
            return &k;
    }
    return nullptr;
}

// The position in this list is the number kept in colorSchema, with 0 for the first entry. Moving
// an entry would give terminals already set up a different name for their stored number; a new one
// belongs at the end.
QStringList TerminalSettings::colorSchemeNames()
{
    // The list of the other program names fifteen schemes and one more; the sixteenth
    // adds the one hue the others leave out.
    return {QStringLiteral("Standard (weiß/grau)"), QStringLiteral("Grau/Blau"),
            QStringLiteral("helles Blau"),          QStringLiteral("dunkles Blau"),
            QStringLiteral("helles Grün"),          QStringLiteral("mittleres Grün"),
            QStringLiteral("dunkles Grün"),         QStringLiteral("Olivgrün"),
            QStringLiteral("helles Orange"),        QStringLiteral("Orange"),
            QStringLiteral("Gold"),                 QStringLiteral("helles Gelb"),
            QStringLiteral("Metall"),               QStringLiteral("Creme"),
            QStringLiteral("Braun"),                QStringLiteral("Violett")};
}

QString TerminalSettings::randomTerminalId()
{
    // bounded() yields 0 to 99999999, and the field width of 8 with the fill character 0 keeps the
    // length fixed: 4711 becomes 00004711.
    return QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(100000000), 8, 10, QChar(u'0'));
}

void TerminalSettings::read(const QString &path)
{
    IniFile ini;
    ini.load(path);
    readFrom(ini);
}

// Starts from a fresh object, fills it from the key list and then applies the rules that concern
// more than the single key. byUser and mod are empty afterwards, since nothing here reads them.
void TerminalSettings::readFrom(const IniFile &ini)
{
    // The assignment below resets the private member too, so the generated identifier is carried
    // around it. The reset itself is needed because each member's present value serves as the
    // fallback in the loop; without it a key missing from the file would keep the value of the
    // previous reading.
    const QString generated = m_generatedId;
    *this = TerminalSettings();
    m_generatedId = generated;

    for (const TerminalSettingKey &k : keys()) {
        // Without the continue, the visit below would read ComPoll a second time as a plain int
        // and replace what readPoll worked out.
        if (isPoll(k)) {
            comPoll = readPoll(ini, comPoll);
            continue;
        }
        // The same choice by type as in writeKey. The member's own value, at this point still the
        // read default, is passed as the fallback.
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    this->*member = ini.boolValue(k.section, k.key, this->*member);
                else if constexpr (std::is_same_v<T, int>)
                    this->*member = ini.intValue(k.section, k.key, this->*member);
                else
                    this->*member = ini.value(k.section, k.key, this->*member);
            },
            k.member);
    }

    // An identifier in the file wins. Otherwise the generated one is used, and it is drawn only
    // once per object, so that two readings of a file without TerminalID give the same number.
    terminalId = ini.value(kSystem, QStringLiteral("TerminalID"));
    if (terminalId.isEmpty()) {
        if (m_generatedId.isEmpty())
            m_generatedId = randomTerminalId();
        terminalId = m_generatedId;
    }

    // A time below nothing is no time: never, as 0.
    if (autoLogoutMin < 0)
        autoLogoutMin = 0;

    // Has to follow the loop, which would otherwise set the three switches again from the file. As
    // save writes the current values, the next saving also stores them as off.
    if (useExternalKeyboard) {
        useOldKeyboard = false;
        useAnimatedKeyboard = false;
        useTransKeyboard = false;
    }
}

// Begins with an empty IniFile and does not load the old one, so the new file holds nothing but
// what is set here. The current values of this object do not go into it, except the identifier.
bool TerminalSettings::writeDefaultFile(const QString &path, QString *error)
{
    // The number is also kept in m_generatedId. If writing fails, the reading that follows in
    // loadOrCreate finds no TerminalID and falls back to this same number.
    if (terminalId.isEmpty()) {
        if (m_generatedId.isEmpty())
            m_generatedId = randomTerminalId();
        terminalId = m_generatedId;
    }
    IniFile ini;
    ini.setValue(kSystem, QStringLiteral("TerminalID"), terminalId);
    // A blank user goes with a file the terminal wrote by itself; save puts the login name here.
    ini.setValue(kSystem, QStringLiteral("ByUser"), QString());
    ini.setValue(kSystem, QStringLiteral("Mod"), stamp());

    // A separate object supplies the read defaults, because this one may already hold other
    // values.
    const TerminalSettings defaults;
    for (const TerminalSettingKey &k : keys()) {
        switch (k.newFile) {
        case NF::ReadDefault:
            writeKey(ini, k, defaults);
            break;
        // These members start as true, so leaving the key out would switch the reminder on. T_25,
        // for instance, is written as 0 and then read as false.
        case NF::Zero:
            ini.setBool(k.section, k.key, false);
            break;
        // Reading such a file gives the member's initial value: a missing ComPoll gives 100, a
        // missing T_35 gives true.
        case NF::NotWritten:
        case NF::NeverWritten:
            break;
        }
    }
    return ini.save(path, error);
}

// Changes the file in place: the old contents are loaded, the known keys are set over them and the
// whole is written back. The return value and the error text come from that last step.
bool TerminalSettings::save(const QString &path, const QString &loginName, QString *error)
{
    IniFile ini;
    // Loading first is what keeps foreign keys, and also a UseAsyncPro set by hand, which the loop
    // below leaves out.
    ini.load(path);
    // Needed when nothing has been read before; after readFrom the identifier is already filled.
    if (terminalId.isEmpty())
        terminalId = m_generatedId.isEmpty() ? (m_generatedId = randomTerminalId()) : m_generatedId;
    ini.setValue(kSystem, QStringLiteral("TerminalID"), terminalId);
    byUser = loginName;
    mod = stamp();
    ini.setValue(kSystem, QStringLiteral("ByUser"), byUser);
    ini.setValue(kSystem, QStringLiteral("Mod"), mod);
    for (const TerminalSettingKey &k : keys()) {
        // Unlike for a new file, NotWritten keys are included here, so after the first saving
        // ComPoll, AutoLogoutMin and the like stand in the file.
        if (k.newFile != NF::NeverWritten)
            writeKey(ini, k, *this);
    }
    return ini.save(path, error);
}

// Writing comes before reading so that the values of a new file take effect at once: T_25 is true
// in a fresh object, but false after the default file has been written and read. The result and
// the error text speak of the writing only.
bool TerminalSettings::loadOrCreate(const QString &settingsFolder, QString *error)
{
    const QString path = filePath(settingsFolder);
    bool written = true;
    // An empty file is what a full disk may have left of it: it counts as none.
    if (!QFile::exists(path) || QFileInfo(path).size() == 0)
        written = writeDefaultFile(path, error);
    read(path);
    return written;
}

// Counts a comPoll of 0 as blank, so the result is false after chooseUsb has emptied the fields.
// It checks only that something is entered, not that the port can use it.
bool TerminalSettings::portSettingsComplete() const
{
    return !comPort.isEmpty() && !comBaud.isEmpty() && !comDaBit.isEmpty() && !comPari.isEmpty()
        && !comStBit.isEmpty() && comPoll > 0;
}

// ---------------------------------------------------------------------------------

QStringList OptionsRules::subPageCaptions()
{
    // In page order, one caption for each of the PageCount pages. Index 6, the last one, lies
    // beyond LastArrowPage, so next() stops at index 5 and does not lead to it.
    return {QStringLiteral("Optionen - System und Layout I"),
            QStringLiteral("Optionen System und Layout II"),
            QStringLiteral("Optionen - verfügbare Informationen"),
            QStringLiteral("Optionen - Termine I"),
            QStringLiteral("Optionen Termine II"),
            QStringLiteral("Optionen - Diashow"),
            QStringLiteral("Optionen - Schnittstelle Schwesternrufanlage")};
}

// Build text 7.1 and identifier 00004711 give "Optionen (Programmversion 7.1 - Terminal-Nr.:
// 00004711)".
QString OptionsRules::pageTitle(const QString &buildText, const QString &terminalId)
{
    return QStringLiteral("Optionen (Programmversion ") + buildText + QStringLiteral(" - Terminal-Nr.: ")
         + terminalId + u')';
}

// The wording for tablet mode matches enabled(), which switches the same group off there.
QString OptionsRules::interfaceGroupTitle(bool tabletMode)
{
    return tabletMode ? QStringLiteral("Einstellungen zur Schnittstelle ... (nicht verfügbar im Tablet-Modus)")
                      : QStringLiteral("Einstellungen zur Schnittstelle ...");
}

// Works out every flag from the values passed in and remembers nothing, so it has to be called
// again after a setting has changed. It leaves the settings alone: a disabled control keeps its
// stored value.
OptionsEnabled OptionsRules::enabled(const TerminalSettings &s, bool tabletMode)
{
    OptionsEnabled e;
    e.interfaceGroup = !tabletMode;
    e.portFields = !s.useUSB;
    e.comProt = !s.useUSB;
    // Visibility and enabling are separate: with useAsyncPro on and USB chosen, the control is
    // visible but disabled.
    e.comProtVisible = s.useAsyncPro;
    e.aniScreenSaver = s.useScreenSaverLogo;
    e.diaShow = s.useScreenSaverLogo;
    // Folder and random order need both switches, since the picture show runs as a kind of screen
    // saver.
    e.diaShowDir = s.useScreenSaverLogo && s.useDiaShow;
    e.randomDiaShow = e.diaShowDir;
    e.colorSchema = s.useFullColor;
    e.restartButton = s.useRestartBTN;
    e.oldKeyboard = !s.useExternalKeyboard;
    // Without an external keyboard exactly one of these two is enabled: animation with the classic
    // keyboard, the transparent cover without it. With an external keyboard both are off.
    e.animatedKeyboard = !s.useExternalKeyboard && s.useOldKeyboard;
    e.transKeyboard = !s.useExternalKeyboard && !s.useOldKeyboard;
    e.lrGroup = s.lrUse;
    // A value other than 0 or 1 enables neither name field. lrUse does not enter here; it governs
    // lrGroup alone.
    e.lrFixedName = s.lrFileUse == 0;
    e.lrVariableName = s.lrFileUse == 1;
    e.autoLogout = tabletMode;
    return e;
}

// Both can be true without a contradiction in the file: useCom starts as true, so a file with
// UseUSB=1 and no UseCom line ends up here and gets COM. If neither is set, that stays as it is.
void OptionsRules::afterRead(TerminalSettings &s)
{
    if (s.useUSB && s.useCom)
        s.useUSB = false;
}

void OptionsRules::chooseUsb(TerminalSettings &s, bool reading)
{
    s.useUSB = true;
    s.useCom = false;
    // While reading, the port values from the file must survive, so only the two switches change.
    if (reading)
        return;
    s.comPort.clear();
    s.comBaud.clear();
    s.comDaBit.clear();
    s.comPari.clear();
    s.comStBit.clear();
    // 0 is the blank state of this int member; writeKey turns it into blank text and readPoll
    // turns that back into 0.
    s.comPoll = 0;
}

// Does not refill the port fields. After a change to USB and back they remain blank, and
// portSettingsComplete stays false until they are filled in again.
void OptionsRules::chooseCom(TerminalSettings &s)
{
    s.useCom = true;
    s.useUSB = false;
}

// Animation and picture show exclude each other. Switching one on switches the other off, but
// switching it off does not bring the other back, so both may be off.
void OptionsRules::setAniScreenSaver(TerminalSettings &s, bool on)
{
    s.useAniScreenSaver = on;
    if (on)
        s.useDiaShow = false;
}

// The mirror image of setAniScreenSaver; a change to the rule has to be made in both.
void OptionsRules::setDiaShow(TerminalSettings &s, bool on)
{
    s.useDiaShow = on;
    if (on)
        s.useAniScreenSaver = false;
}

// Runs parallel to the numbers in lookAheadDays: index 2 is shown as "4 Wochen" and counts as 30
// days. Items and numbers must be changed together.
QStringList OptionsRules::lookAheadItems()
{
    return {QStringLiteral("1 Woche"), QStringLiteral("2 Wochen"), QStringLiteral("4 Wochen")};
}

// Seven items for the seven numbers in lookBackDays, in the same order; T_24_1 stores the index.
QStringList OptionsRules::lookBackItems()
{
    return {QStringLiteral("1 Woche"),  QStringLiteral("2 Wochen"),  QStringLiteral("4 Wochen"),
            QStringLiteral("6 Wochen"), QStringLiteral("8 Wochen"),  QStringLiteral("10 Wochen"),
            QStringLiteral("12 Wochen")};
}

// The days here repeat those in absenceDays. The initial t30_1 of 5 selects the sixth item, "14
// Tage".
QStringList OptionsRules::absenceItems()
{
    QStringList out;
    for (int days : {3, 4, 5, 6, 7, 14, 21, 28})
        out.append(QStringLiteral("%1 Tage").arg(days));
    return out;
}

// Index 0 is "2 Tagen" and index 5 is "7 Tagen", matching the numbers in stoolDays.
QStringList OptionsRules::stoolItems()
{
    QStringList out;
    for (int days = 2; days <= 7; ++days)
        out.append(QStringLiteral("%1 Tagen").arg(days));
    return out;
}

namespace {
// Checks the index on both sides before using it, because an initializer_list has no bounds check
// of its own. Both -1 and an index equal to the size give none, so a strange number from the file
// does no harm to the lookup.
int pick(std::initializer_list<int> days, int index, int none)
{
    return index >= 0 && index < int(days.size()) ? *(days.begin() + index) : none;
}
} // namespace

// Four weeks are 30 days and the look-back's weeks are not multiples of 7: these are
// the values the main program uses.
int OptionsRules::lookAheadDays(int index) { return pick({7, 14, 30}, index, 0); }
// Index 3, shown as 6 weeks, gives 44 days and not 42; index 7 or -1 gives 0.
int OptionsRules::lookBackDays(int index) { return pick({7, 14, 30, 44, 60, 74, 90}, index, 0); }
// The value for no choice equals that of index 5, which is also the initial t30_1.
int OptionsRules::absenceDays(int index) { return pick({3, 4, 5, 6, 7, 14, 21, 28}, index, 14); }
// No choice gives the same 2 days as index 0.
int OptionsRules::stoolDays(int index) { return pick({2, 3, 4, 5, 6, 7}, index, 2); }

// Texts and not numbers, as comPort is a QString; its initial value "1" is the first item.
QStringList OptionsRules::portItems()
{
    QStringList out;
    for (int port = 1; port <= 8; ++port)
        out.append(QString::number(port));
    return out;
}

// Contains "9600", the initial value of comBaud, in the same spelling.
QStringList OptionsRules::baudItems()
{
    return {QStringLiteral("150"),  QStringLiteral("300"),  QStringLiteral("600"),
            QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
            QStringLiteral("9600"), QStringLiteral("19200")};
}

QStringList OptionsRules::dataBitItems()
{
    return {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
            QStringLiteral("8")};
}

// comPari holds such a text, not an index; its initial value is "pNone", so the spelling here has
// to agree with it.
QStringList OptionsRules::parityItems()
{
    return {QStringLiteral("pNone"), QStringLiteral("pOdd"), QStringLiteral("pEven"),
            QStringLiteral("pMark"), QStringLiteral("pSpace")};
}

QStringList OptionsRules::stopBitItems()
{
    return {QStringLiteral("1"), QStringLiteral("2")};
}

// Milliseconds, including the 100 of a new terminal. There is no item for the blank state that
// comPoll keeps as 0.
QStringList OptionsRules::pollItems()
{
    QStringList out;
    for (int ms : {50, 100, 200, 250, 500, 750, 1000, 1250, 1500})
        out.append(QString::number(ms));
    return out;
}

// Here the minutes themselves are stored, unlike the indexes of T_23 or T_30_1. readFrom raises
// only negative values to 0, so a 7 entered in the file is kept although this list does not offer
// it.
QStringList OptionsRules::autoLogoutItems()
{
    QStringList out;
    for (int minutes : {0, 1, 2, 3, 5, 10, 15, 20, 30, 45, 60})
        out.append(QString::number(minutes));
    return out;
}

// Joins two sources: the switches come from the settings, the mode, folders and picture set from
// the context. The switches are passed on unchecked; that an external keyboard turns the others
// off has already been settled by readFrom.
KeyboardOptions keyboardOptionsFor(const TerminalSettings &settings, const TerminalContext &context)
{
    KeyboardOptions keys;
    keys.useExternalKeyboard = settings.useExternalKeyboard;
    keys.useOldKeyboard = settings.useOldKeyboard;
    keys.useAnimatedKeyboard = settings.useAnimatedKeyboard;
    keys.useTransKeyboard = settings.useTransKeyboard;
    keys.tabletMode = context.tabletMode;
    keys.programFolder = context.programFolder;
    keys.imageSet = context.imageSet;
    keys.settingsFolder = context.settingsFolder;
    return keys;
}

} // namespace trovix::shell
