/*
 * Turns a client's INI files and selection lists into settings, a care model and choice lists,
 * with built-in values standing in where a file or key is absent. A client number is checked
 * first, then used as both folder and file name below the program folder, and paths are looked up
 * without regard to case. Both readers reset their object before loading, so nothing of the
 * previous client survives a failed read. Colour texts run through one parser, which the marker
 * defaults use too. Reading a care model can also write: it copies missing templates into the
 * client folder.
 */
#include "shell/settings/clientsettings.h"

#include "shell/settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace trovix::shell {

namespace {

const QString kMandant = QStringLiteral("Mandant");
const QString kSignale = QStringLiteral("Signale");
const QString kPModell = QStringLiteral("PModell");

// Red sits in the lowest byte, the reverse of QRgb: 0x800000 (clNavy) gives red 0, green 0, blue
// 128.
QColor fromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

struct NamedColor {
    const char *name;
    quint32 value;   // as the VCL stores it: 0x00BBGGRR, or 0xFF0000nn for system colours
};

// The colour names Delphi's StringToColor knows.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080},      {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},       {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},        {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},      {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0xFF000000},           {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},       {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},                {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},         {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},          {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},        {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},        {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},       {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},           {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},             {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},        {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},             {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},              {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B}, {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},       {"clMenuBar", 0xFF00001E},
    {"clNone", 0x1FFFFFFF},                {"clDefault", 0x20000000},
};

// System colours have no value of their own; these are the ones of a standard Windows
// desktop, which is what the marker colours were chosen against.
std::optional<QColor> systemColor(int index)
{
    // The position in the table is the low byte of the system colour value, so entries may not be
    // moved or dropped: 0xFF00000F (clBtnFace) reads entry 15, which is 240, 240, 240.
    static const QRgb table[] = {
        qRgb(200, 200, 200), qRgb(0, 0, 0),       qRgb(153, 180, 209), qRgb(191, 205, 219),
        qRgb(240, 240, 240), qRgb(255, 255, 255), qRgb(100, 100, 100), qRgb(0, 0, 0),
        qRgb(0, 0, 0),       qRgb(0, 0, 0),       qRgb(180, 180, 180), qRgb(244, 247, 252),
        qRgb(171, 171, 171), qRgb(51, 153, 255),  qRgb(255, 255, 255), qRgb(240, 240, 240),
        qRgb(160, 160, 160), qRgb(109, 109, 109), qRgb(0, 0, 0),       qRgb(67, 78, 84),
        qRgb(255, 255, 255), qRgb(105, 105, 105), qRgb(227, 227, 227), qRgb(0, 0, 0),
        qRgb(255, 255, 225), qRgb(0, 0, 0),       qRgb(0, 102, 204),   qRgb(185, 209, 234),
        qRgb(215, 228, 242), qRgb(51, 153, 255),  qRgb(240, 240, 240)};
    // Entry 25 is only a filler that keeps 26 to 30 in place; no name in kNamedColors uses that
    // number. The bounds check is needed because a number from a file can carry a low byte up to
    // 255.
    if (index < 0 || index >= int(std::size(table)) || index == 25)
        return std::nullopt;
    return QColor(table[index]);
}

std::optional<QColor> colorFromValue(quint32 value)
{
    // The top byte tells the kind of value. 0x1FFFFFFF (clNone) yields 0x1F and 0x20000000
    // (clDefault) yields 0x20, so both end in the default branch.
    switch (value >> 24) {
    case 0x00:
    case 0x02:   // palette-relative RGB: the colour itself is in the low bytes
        return fromBgr(value & 0xFFFFFF);
    case 0xFF:
        return systemColor(int(value & 0xFF));
    default:     // clNone, clDefault and palette indexes name no colour
        return std::nullopt;
    }
}

QStringList splitLinesLikeDelphi(const QString &text)
{
    // "\r\n" stands first in the pattern so that a Windows line end counts as one break and not as
    // two with an empty line between.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A final line break ends the last line and starts no new one: "a\r\nb\r\n" splits into "a",
    // "b" and "", and the last is dropped. Just one is removed, so "a\n\n" keeps its empty second
    // line. Empty text becomes an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool copyInto(const QString &source, const QString &target)
{
    // The source is empty when the lookup of the template found nothing. QFile::copy refuses to
    // overwrite, so an existing target is left as it is and the result is false.
    if (source.isEmpty() || !QFile::copy(source, target))
        return false;
    // The source is often read-only on the server; the client's copy is the main
    // program's to edit.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
    return true;
}

} // namespace

// Names are tried before numbers, without regard to case or surrounding blanks. A known name that
// stands for no colour, such as clNone, ends the search with nullopt, which lets callers fall back
// to their own default.
std::optional<QColor> parseDelphiColor(const QString &text)
{
    const QString name = text.trimmed();
    for (const NamedColor &named : kNamedColors) {
        if (name.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return colorFromValue(named.value);
    }
    const auto number = parseDelphiInt(name);
    if (!number)
        return std::nullopt;
    // The cast keeps the bit pattern of a negative number, which is how system colours look in
    // decimal: -16777201 becomes 0xFF00000F and so entry 15 of the system table.
    return colorFromValue(quint32(*number));
}

// Compares the stored value and not the resulting colour: clNone has a name here although it
// parses to no colour, while 0x02 in the top byte finds none even if the low bytes match a named
// colour.
std::optional<QString> delphiColorName(quint32 value)
{
    // The first name of a value wins, as Delphi's ColorToIdent has it: clSilver, not clLtGray.
    for (const NamedColor &named : kNamedColors)
        if (named.value == value)
            return QString::fromLatin1(named.name);
    return std::nullopt;
}

// The number becomes part of a path, so a slash, a backslash or a dot makes it fail, and with them
// "..". An empty number fails as well, because the pattern needs at least one character.
bool isPlainClientNumber(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(name).hasMatch();
}

// ---------------------------------------------------------------------------------

QMap<int, QString> ClientSettings::defaultCaps()
{
    // The keys are the numbers of the "CapN" entries, and readFile asks the INI file for just
    // these; a term without a default here is not read.
    QMap<int, QString> caps;
    // Numbers the terms consecutively from the first one: range(10, ...) with its nine terms fills
    // 10 to 18. A term inserted in the middle would shift every later one of that call to another
    // Cap key.
    auto range = [&caps](int from, const QStringList &terms) {
        for (int i = 0; i < terms.size(); ++i)
            caps.insert(from + i, terms.at(i));
    };
    for (int n : {2, 3, 4, 40})
        caps.insert(n, QStringLiteral("Betreute"));
    for (int n = 5; n <= 8; ++n)
        caps.insert(n, QStringLiteral("Betreuten"));
    caps.insert(9, QStringLiteral("Betreuter"));
    range(10, {QStringLiteral("Betreutenstamm"), QStringLiteral("Verlegebericht"),
               QStringLiteral("Verlegung"), QStringLiteral("Verlegen"), QStringLiteral("verlegen"),
               QStringLiteral("Verlegeassistent"), QStringLiteral("verlegende"),
               QStringLiteral("Verlegedaten"), QStringLiteral("verlegt")});
    caps.insert(21, QStringLiteral("Station"));
    range(22, {QStringLiteral("Pflegebedürftigkeit"), QStringLiteral("Pflegevisite"),
               QStringLiteral("Pflegeplan"), QStringLiteral("Pflegeplanung"),
               QStringLiteral("pflegerische"), QStringLiteral("pflegerischer"),
               QStringLiteral("Pflegemodell"), QStringLiteral("Pflegemodells"),
               QStringLiteral("Pflegetermine"), QStringLiteral("Pflegedokumentation"),
               QStringLiteral("Pflegestandard"), QStringLiteral("Pflegeassistent"),
               QStringLiteral("Pflegedienst-/Heimleitung"), QStringLiteral("Pflegediagnose"),
               QStringLiteral("Pflegeziele"), QStringLiteral("Pflegedienstleitung"),
               QStringLiteral("Pflegeanamnese"), QStringLiteral("Pflege-/Betreuungsdaten")});
    caps.insert(41, QStringLiteral("Pflege"));
    range(52, {QStringLiteral("Bezugspflegekraft"), QStringLiteral("Brief Pain Inventory (BPI)")});
    range(54, {QStringLiteral("keine Übernahme (K)"), QStringLiteral("Unterstützung (U)"),
               QStringLiteral("Beaufsichtigung (B)"), QStringLiteral("Anleitung (A)"),
               QStringLiteral("teilweise Übernahme (TÜ)"), QStringLiteral("vollständige Übernahme (VÜ)"),
               QStringLiteral("k.A.")});
    range(73, {QStringLiteral("ärztliche Verordnungen"), QStringLiteral("Gruppen"),
               QStringLiteral("Kategorien"), QStringLiteral("Einheiten")});
    return caps;
}

// The order is that of markers 1 to 8. Both users index the list from 0 to 7, so it has to keep
// eight entries.
QStringList ClientSettings::defaultSignalColorNames()
{
    return {QStringLiteral("clRed"),     QStringLiteral("clLime"), QStringLiteral("clYellow"),
            QStringLiteral("clBlue"),    QStringLiteral("clFuchsia"), QStringLiteral("clAqua"),
            QStringLiteral("clTeal"),    QStringLiteral("clMaroon")};
}

std::array<QColor, 8> ClientSettings::defaultSignalColors()
{
    std::array<QColor, 8> colors;
    const QStringList names = defaultSignalColorNames();
    for (int i = 0; i < 8; ++i)
        colors[i] = parseDelphiColor(names.at(i)).value_or(QColor(Qt::black));
    return colors;
}

// Text that names no colour gives the marker its default: "clNone" for marker 3 yields clYellow.
// Black is left for a marker outside 1 to 8.
QColor ClientSettings::signalColorFromText(const QString &text, int marker)
{
    if (const auto color = parseDelphiColor(text))
        return *color;
    if (marker >= 1 && marker <= 8)
        return defaultSignalColors()[marker - 1];
    return QColor(Qt::black);
}

QColor ClientSettings::signalColor(int marker) const
{
    // Markers count from 1 and the array from 0; the range check comes first so that a marker such
    // as 0 gives black instead of reading outside the array.
    return marker >= 1 && marker <= 8 ? signalColors[marker - 1] : QColor(Qt::black);
}

QString ClientSettings::filePath(const QString &programFolder, const QString &enr)
{
    if (!isPlainClientNumber(enr))
        return {};
    const QString relative = enr + u'/' + enr + QStringLiteral(".INI");
    const QString found = findPathNoCase(programFolder, relative);
    // An existing file is returned as the lookup found it. Otherwise the result is the path it
    // would have, for client 101 "101/101.INI" below the program folder, so a path returned here
    // does not prove that the file exists.
    return found.isEmpty() ? QDir(programFolder).filePath(relative) : found;
}

void ClientSettings::read(const QString &programFolder, const QString &enr)
{
    if (!isPlainClientNumber(enr)) {
        *this = ClientSettings();
        return;
    }
    // When no file is found the path is empty, and readFile then leaves the defaults in place.
    readFile(findPathNoCase(programFolder, enr + u'/' + enr + QStringLiteral(".INI")));
}

void ClientSettings::readFile(const QString &path)
{
    *this = ClientSettings();
    IniFile ini;
    if (path.isEmpty() || !ini.load(path))
        return;

    auto isOn = [&ini](const char *key, const char *fallback) {
        // Just the exact text "T" switches an option on; "t" or "1" counts as off, even for the
        // options whose fallback is "T".
        return ini.value(kMandant, QLatin1String(key), QLatin1String(fallback)) == u'T';
    };
    lstKatalog = isOn("LstKatalog", "F");
    lockNachweise = isOn("LockNachweise", "T");
    useEnergie = isOn("UseEnergie", "T");
    notUseRichText = isOn("NotUseRichText", "F");
    // The member is its own fallback. This works because the reset above has just restored its
    // initial value; without it the unit of the previous client would be carried over.
    zEinheit = ini.value(kMandant, QStringLiteral("Z_Einheit"), zEinheit);
    bmiEinheit = ini.value(kMandant, QStringLiteral("BMI_Einheit"), bmiEinheit);

    const QStringList colorNames = defaultSignalColorNames();
    for (int i = 0; i < 8; ++i) {
        const QString text = ini.value(kSignale, QStringLiteral("SignalColor%1").arg(i + 1), colorNames.at(i));
        signalColors[i] = signalColorFromText(text, i + 1);
    }

    const QMap<int, QString> defaults = defaultCaps();
    // Older files name the station word "Station"; the newer Cap21 is read after it and
    // wins wherever it is present.
    const QString stationWord = ini.value(kMandant, QStringLiteral("Station"), defaults.value(21));
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const QString key = QStringLiteral("Cap%1").arg(it.key());
        const QString fallback = it.key() == 21 ? stationWord : it.value();
        QString term = ini.value(kMandant, key, fallback);
        // An empty term would leave a gap in every text built with it, so the built-in term takes
        // its place.
        if (term.isEmpty())
            term = it.value();
        m_caps.insert(it.key(), term);
    }
}

// ---------------------------------------------------------------------------------

void CareModel::read(const QString &programFolder, const QString &enr)
{
    *this = CareModel();
    if (!isPlainClientNumber(enr))
        return;
    // The client folder has to exist already: the copies below go into it and do not create it.
    const QString clientFolder = findPathNoCase(programFolder, enr);
    if (clientFolder.isEmpty())
        return;

    QString modelPath = findPathNoCase(clientFolder, fileName(enr));
    if (modelPath.isEmpty()) {
        const QString target = QDir(clientFolder).filePath(fileName(enr));
        // On the first read the client gets its own copy of the template, which later reads then
        // find. The path is set only after a successful copy; if that fails, the model stays
        // empty.
        if (copyInto(findPathNoCase(programFolder, QStringLiteral("SourceDB/PModelle/101.INI")), target))
            modelPath = target;
    }
    const QString gpotName = enr + QStringLiteral("GPOT.INI");
    // This file is merely put in place for the client when it is missing; its content is not read
    // here, and a failed copy does not keep the model from loading.
    if (findPathNoCase(clientFolder, gpotName).isEmpty()) {
        copyInto(findPathNoCase(programFolder, QStringLiteral("SourceDB/PModelle/GPOT.INI")),
                 QDir(clientFolder).filePath(gpotName));
    }
    if (!modelPath.isEmpty())
        readFile(modelPath);
}

void CareModel::readFile(const QString &path)
{
    *this = CareModel();
    IniFile ini;
    if (!ini.load(path))
        return;
    // Read before the section check, so these two are assigned even when the file turns out to
    // have no model section and the items stay empty.
    caption = ini.value(kPModell, QStringLiteral("Caption"));
    byLine = ini.value(kPModell, QStringLiteral("ByLine"));
    // A file without the section is no care model: no items rather than 13 blank ones.
    if (!ini.hasSection(kPModell))
        return;
    for (int i = 1; i <= 13; ++i) {
        CareModelItem item;
        item.v = ini.value(kPModell, QStringLiteral("KV_V%1").arg(i));
        item.k = ini.value(kPModell, QStringLiteral("KV_K%1").arg(i));
        item.p = ini.intValue(kPModell, QStringLiteral("KV_P%1").arg(i), 0);
        items.append(item);
    }
    // The short model has no sixth item; positions behind it move up by one.
    for (int i = 0; i < items.size(); ++i) {
        // Index 5 is the sixth item. Leaving it out gives 12 short items from the 13 full ones.
        if (i == 5)
            continue;
        CareModelItem item = items.at(i);
        // Positions up to 5 stay, 6 becomes 5 and 12 becomes 11. The change is made on a copy, so
        // the full list keeps its positions.
        if (item.p > 5)
            --item.p;
        shortItems.append(item);
    }
}

// ---------------------------------------------------------------------------------

std::optional<QStringList> loadSelectionList(const QString &clientFolder, int number)
{
    // Drops the problem text, so a caller cannot tell a missing list from a rejected one;
    // readSelectionList keeps that difference.
    return readSelectionList(clientFolder, number).items;
}

// There are three outcomes. Without a usable number or a file, the result is returned untouched; a
// file that is rejected sets its name and a problem text for the user; a good one sets its name
// and the items. An empty file is a good one: it sets an empty list.
SelectionListRead readSelectionList(const QString &clientFolder, int number)
{
    SelectionListRead out;
    if (number <= 0)
        return out;
    const QString path = findPathNoCase(clientFolder, QStringLiteral("CBO%1.CBO").arg(number));
    if (path.isEmpty())
        return out;
    out.fileName = QFileInfo(path).fileName();
    QFile file(path);
    // A list of a few hundred items is some kilobytes; a file of megabytes is none.
    constexpr qint64 kLargest = 1 << 20;
    // The size is checked before opening, so an oversized file is not loaded into memory. Exactly
    // 1048576 bytes still pass.
    if (file.size() > kLargest) {
        out.problem = QStringLiteral("Die Auswahlliste %1 ist zu groß und wird nicht verwendet; die Auswahl zeigt "
                                     "ihre eingebauten Einträge.")
                          .arg(out.fileName);
        return out;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        out.problem = QStringLiteral("Die Auswahlliste %1 kann nicht gelesen werden; die Auswahl zeigt ihre "
                                     "eingebauten Einträge.")
                          .arg(out.fileName);
        return out;
    }
    const QByteArray bytes = file.readAll();
    for (const char c : bytes) {
        // Plain char may be signed, and then a Windows-1252 umlaut such as 0xE4 would be negative,
        // fall below 0x20 and have the whole list rejected as damaged.
        const auto u = uchar(c);
        if ((u < 0x20 && u != '\t' && u != '\r' && u != '\n') || u == 0x7F) {
            out.problem = QStringLiteral("Die Auswahlliste %1 ist beschädigt und wird nicht verwendet; die Auswahl "
                                         "zeigt ihre eingebauten Einträge.")
                              .arg(out.fileName);
            return out;
        }
    }
    // The bytes are decoded only after the check, which works on the raw single-byte text.
    out.items = splitLinesLikeDelphi(decodeWindows1252(bytes));
    return out;
}

} // namespace trovix::shell
