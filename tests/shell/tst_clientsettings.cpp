/*
 * Checks how the INI file of a client becomes colours, switches, units and terms, and how the care
 * model and the selection lists are loaded from disk. Files are built in a temporary folder that
 * stands in for the program folder, with the client number naming the subfolder and the file in
 * it. Tests that need just a few keys go through readClient(), and the page captions are then
 * derived from the settings it returns. Two rules run through the tables: names of files, sections
 * and keys are matched without regard to case, and missing or unreadable input leads to defaults
 * or empty results instead of an error.
 */
#include "fixtures.h"
#include "shell/settings/clientsettings.h"
#include "shell/settings/clientterms.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trovix::shell;
using trovix::findPathNoCase;
using trovix::test::readBytes;
using trovix::test::writeBytes;

namespace {



// A care model of 13 items whose KV_P runs 1..13, so that the lowering shows.
QByteArray careModelFile()
{
    // The bytes are Windows-1252 with CRLF line ends, so \xE4 is the single byte for "ä". The
    // reader has to convert it for byLine to compare equal.
    QByteArray out = "[PModell]\r\nCaption=AEDL nach Krohwinkel\r\nByLine=13 Aktivit\xE4ten\r\n";
    // The keys count from 1 while the lists they are read into count from 0, so KV_V1 ends up at
    // index 0.
    for (int i = 1; i <= 13; ++i) {
        out += "KV_V" + QByteArray::number(i) + "=V" + QByteArray::number(i) + "\r\n";
        out += "KV_K" + QByteArray::number(i) + "=K" + QByteArray::number(i) + "\r\n";
        out += "KV_P" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    }
    return out;
}

// Writes an INI file for client 101, reads it back and returns the result. The folder is deleted
// on return, so the settings are all that is left of the file. Several keys go into one argument,
// separated by CRLF.
ClientSettings readClient(const QByteArray &mandant, const QByteArray &signale = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("101/101.INI"));
    QByteArray bytes = "[Mandant]\r\n" + mandant + "\r\n";
    // Without signal lines the whole section is left out, so the callers that pass only client
    // keys also cover a file that lacks it.
    if (!signale.isEmpty())
        bytes += "[Signale]\r\n" + signale + "\r\n";
    writeBytes(path, bytes);
    ClientSettings settings;
    settings.read(dir.path(), QStringLiteral("101"));
    return settings;
}

} // namespace

// Nothing is shared between the slots: each one builds its own folder and objects, so they can run
// alone or in any order.
class TestClientSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void delphiColours_data();
    void delphiColours();
    void notColours_data();
    void notColours();
    void signalColours_data();
    void signalColours();
    void switches_data();
    void switches();
    void units();
    void defaultTerms_data();
    void defaultTerms();
    void termsFromFile_data();
    void termsFromFile();
    void captionsWithClientTerms_data();
    void captionsWithClientTerms();
    void servicePageTermsOfTheClient_data();
    void servicePageTermsOfTheClient();
    void stationWord_data();
    void stationWord();
    void missingOrBadFileGivesDefaults_data();
    void missingOrBadFileGivesDefaults();
    void fileFoundWithoutRegardToCase();
    void pathsNoCase_data();
    void pathsNoCase();
    void careModelLists();
    void careModelWithoutFile();
    void careModelCopiedFromSource();
    void careModelFilesAlreadyThereAreKept();
    void careModelWithoutSectionHasNoItems();
    void selectionLists_data();
    void selectionLists();
    void selectionListMissing();
};

void TestClientSettings::delphiColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    // Colour names follow Delphi, with the cl prefix, and are compared without regard to case, as
    // the next row shows.
    QTest::newRow("clRed") << "clRed" << QColor(255, 0, 0);
    QTest::newRow("upper case name") << "CLRED" << QColor(255, 0, 0);
    QTest::newRow("clLime") << "clLime" << QColor(0, 255, 0);
    QTest::newRow("clYellow") << "clYellow" << QColor(255, 255, 0);
    QTest::newRow("clBlue") << "clBlue" << QColor(0, 0, 255);
    QTest::newRow("clFuchsia") << "clFuchsia" << QColor(255, 0, 255);
    QTest::newRow("clAqua") << "clAqua" << QColor(0, 255, 255);
    QTest::newRow("clTeal") << "clTeal" << QColor(0, 128, 128);
    QTest::newRow("clMaroon") << "clMaroon" << QColor(128, 0, 0);
    QTest::newRow("clNavy") << "clNavy" << QColor(0, 0, 128);
    QTest::newRow("clOlive") << "clOlive" << QColor(128, 128, 0);
    QTest::newRow("clSilver") << "clSilver" << QColor(192, 192, 192);
    QTest::newRow("clMoneyGreen") << "clMoneyGreen" << QColor(192, 220, 192);
    QTest::newRow("clSkyBlue") << "clSkyBlue" << QColor(166, 202, 240);
    // Delphi numbers hold red in the lowest byte, then green, then blue, the reverse of the HTML
    // order. So 255 is red, 65280 (0x00FF00) green and 16711680 (0xFF0000) blue.
    QTest::newRow("decimal 255 is red") << "255" << QColor(255, 0, 0);
    QTest::newRow("decimal green") << "65280" << QColor(0, 255, 0);
    QTest::newRow("decimal blue") << "16711680" << QColor(0, 0, 255);
    QTest::newRow("delphi hex red") << "$0000FF" << QColor(255, 0, 0);
    QTest::newRow("delphi hex blue") << "$FF0000" << QColor(0, 0, 255);
    // Green is the middle byte in either order, so this row is about the 0x prefix alone.
    QTest::newRow("0x hex") << "0x00FF00" << QColor(0, 255, 0);
    // Three different bytes show the order: 0x33 is blue, 0x66 green and 0x99 red. Reading it the
    // HTML way would swap the first and last channel.
    QTest::newRow("mixed") << "$00336699" << QColor(0x99, 0x66, 0x33);
    // Zero is a valid colour and must not be mistaken for a failed conversion.
    QTest::newRow("zero is black") << "0" << QColor(0, 0, 0);
    // System colours give fixed values here and do not follow the theme of the machine.
    QTest::newRow("system colour by name") << "clBtnFace" << QColor(240, 240, 240);
    // The high byte FF marks a system colour and the low byte is its index, here 15, the button
    // face.
    QTest::newRow("system colour in hex") << "$FF00000F" << QColor(240, 240, 240);
    // The same 32 bits as $FF00000F read as a signed number: 4278190095 - 4294967296 = -16777201.
    // A file may hold either form.
    QTest::newRow("system colour in decimal") << "-16777201" << QColor(240, 240, 240);
    QTest::newRow("info background") << "clInfoBk" << QColor(255, 255, 225);
    QTest::newRow("blanks around") << " clRed " << QColor(255, 0, 0);
}

void TestClientSettings::delphiColours()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    const auto parsed = parseDelphiColor(text);
    // QVERIFY leaves the function when it fails, so the optional is not dereferenced while empty.
    QVERIFY(parsed.has_value());
    // Compares the packed channel values. QColor's own comparison also takes in how the colour is
    // stored, which doesn't matter here.
    QCOMPARE(parsed->rgb(), color.rgb());
}

void TestClientSettings::notColours_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("German word") << "rot";
    QTest::newRow("misspelt") << "clRedd";
    // The colour exists, but the name only counts with its cl prefix.
    QTest::newRow("no prefix") << "Red";
    // Delphi knows this name and clDefault, but neither stands for a colour of its own, so there
    // is no value to return.
    QTest::newRow("clNone") << "clNone";
    QTest::newRow("clDefault") << "clDefault";
    // The high byte 01 makes the number an index into a palette, so its low bytes are not red,
    // green and blue.
    QTest::newRow("palette index") << "$01000005";
    // Marked as a system colour by its high byte, but index 255 lies beyond the known ones.
    QTest::newRow("system colour out of range") << "$FF0000FF";
    // Larger than 4294967295, the most that 32 bits can hold. It has to be refused and not cut
    // down to some other colour.
    QTest::newRow("too large") << "99999999999";
    // The # notation is not one of the accepted forms. Hexadecimal needs $ or 0x in front.
    QTest::newRow("html") << "#FF0000";
}

void TestClientSettings::notColours()
{
    QFETCH(QString, text);
    QVERIFY(!parseDelphiColor(text).has_value());
}

void TestClientSettings::signalColours_data()
{
    QTest::addColumn<QByteArray>("signale");
    QTest::addColumn<int>("marker");
    QTest::addColumn<QColor>("color");
    QTest::newRow("SignalColor3 holding 255 is red") << QByteArray("SignalColor3=255") << 3 << QColor(255, 0, 0);
    // The rows with an empty first column look up the built-in colour of each of the eight
    // markers.
    QTest::newRow("defaults: 1 red") << QByteArray() << 1 << QColor(255, 0, 0);
    QTest::newRow("defaults: 2 lime") << QByteArray() << 2 << QColor(0, 255, 0);
    QTest::newRow("defaults: 3 yellow") << QByteArray() << 3 << QColor(255, 255, 0);
    QTest::newRow("defaults: 4 blue") << QByteArray() << 4 << QColor(0, 0, 255);
    QTest::newRow("defaults: 5 fuchsia") << QByteArray() << 5 << QColor(255, 0, 255);
    QTest::newRow("defaults: 6 aqua") << QByteArray() << 6 << QColor(0, 255, 255);
    QTest::newRow("defaults: 7 teal") << QByteArray() << 7 << QColor(0, 128, 128);
    QTest::newRow("defaults: 8 maroon") << QByteArray() << 8 << QColor(128, 0, 0);
    QTest::newRow("name in file") << QByteArray("SignalColor8=clNavy") << 8 << QColor(0, 0, 128);
    QTest::newRow("hex in file") << QByteArray("SignalColor1=$00FF00") << 1 << QColor(0, 255, 0);
    // "grün" in Windows-1252 is no colour name. The fallback is lime, the colour of marker 2
    // itself, and not one colour common to all markers.
    QTest::newRow("unreadable keeps the marker's own colour") << QByteArray("SignalColor2=gr\xFCn") << 2
                                                              << QColor(0, 255, 0);
    QTest::newRow("empty keeps the marker's own colour") << QByteArray("SignalColor6=") << 6 << QColor(0, 255, 255);
    QTest::newRow("clNone keeps the marker's own colour") << QByteArray("SignalColor4=clNone") << 4
                                                          << QColor(0, 0, 255);
    // Black is not the default of marker 5, which is fuchsia, so the row passes only if the key
    // was found.
    QTest::newRow("key without regard to case") << QByteArray("signalcolor5=clBlack") << 5 << QColor(0, 0, 0);
}

void TestClientSettings::signalColours()
{
    QFETCH(QByteArray, signale);
    QFETCH(int, marker);
    QFETCH(QColor, color);
    // An empty column becomes a line with an unrelated key. The section is then present but sets
    // no colour, and the default has to come from the missing key.
    const ClientSettings settings = readClient("ENR=101", signale.isEmpty() ? QByteArray("X=1") : signale);
    QCOMPARE(settings.signalColor(marker).rgb(), color.rgb());
    // Markers count from 1 and the array from 0: marker 3 is signalColors[2]. Both ways of access
    // must agree.
    QCOMPARE(settings.signalColors[marker - 1].rgb(), color.rgb());
}

void TestClientSettings::switches_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("lstKatalog");
    QTest::addColumn<bool>("lockNachweise");
    QTest::addColumn<bool>("useEnergie");
    QTest::addColumn<bool>("notUseRichText");
    // The defaults differ: LockNachweise and UseEnergie are on without a key, the other two are
    // off. The rows below have to be read against this one.
    QTest::newRow("defaults") << QByteArray("X=1") << false << true << true << false;
    QTest::newRow("T") << QByteArray("LstKatalog=T\r\nNotUseRichText=T") << true << true << true << true;
    // Names just the two switches that are on by default, so F is seen to have an effect.
    QTest::newRow("F") << QByteArray("LockNachweise=F\r\nUseEnergie=F") << false << false << false << false;
    // A switch is on for a capital T and for no other value in this table: "t", "True" and "1" all
    // mean off.
    QTest::newRow("lower case t is off") << QByteArray("LstKatalog=t") << false << true << true << false;
    QTest::newRow("True is off") << QByteArray("LstKatalog=True") << false << true << true << false;
    // UseEnergie is on by default and goes off here, so "1" is really read as off and not passed
    // over as unknown.
    QTest::newRow("1 is off") << QByteArray("LstKatalog=1\r\nUseEnergie=1") << false << true << false << false;
    // A key with an empty value counts as set and turns the switch off, although its default is
    // on. Terms behave differently: an empty one gets its default.
    QTest::newRow("empty is off") << QByteArray("LockNachweise=") << false << false << true << false;
    // Blanks are cut off on both sides of the equals sign, before the value is compared with T.
    QTest::newRow("blanks around T") << QByteArray("LstKatalog =  T ") << true << true << true << false;
    QTest::newRow("key case") << QByteArray("lstkatalog=T") << true << true << true << false;
}

void TestClientSettings::switches()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, lstKatalog);
    QFETCH(bool, lockNachweise);
    QFETCH(bool, useEnergie);
    QFETCH(bool, notUseRichText);
    const ClientSettings s = readClient(line);
    QCOMPARE(s.lstKatalog, lstKatalog);
    QCOMPARE(s.lockNachweise, lockNachweise);
    QCOMPARE(s.useEnergie, useEnergie);
    QCOMPARE(s.notUseRichText, notUseRichText);
}

void TestClientSettings::units()
{
    // With no key in the file, zEinheit stays empty while bmiEinheit has a built-in text.
    const ClientSettings defaults = readClient("X=1");
    QCOMPARE(defaults.zEinheit, QString());
    QCOMPARE(defaults.bmiEinheit, QStringLiteral("kg/m²"));
    // \xB2 and \xF6 are "²" and "ö" in Windows-1252. The value runs to the end of the line, with
    // its slash, blanks and parentheses.
    const ClientSettings set = readClient("Z_Einheit=mg/dl\r\nBMI_Einheit=kg/m\xB2 (K\xF6rper)");
    QCOMPARE(set.zEinheit, QStringLiteral("mg/dl"));
    QCOMPARE(set.bmiEinheit, QStringLiteral("kg/m² (Körper)"));
}

void TestClientSettings::defaultTerms_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("term");
    // A number without a default gives an empty string, here and in the other rows named "has
    // none".
    QTest::newRow("Cap1 has none") << 1 << "";
    // German inflects the word, so each form has its own number, and several numbers share a text
    // only because the default forms coincide. A client can set each of them separately.
    QTest::newRow("Cap2") << 2 << "Betreute";
    QTest::newRow("Cap3") << 3 << "Betreute";
    QTest::newRow("Cap4") << 4 << "Betreute";
    QTest::newRow("Cap5") << 5 << "Betreuten";
    QTest::newRow("Cap6") << 6 << "Betreuten";
    QTest::newRow("Cap7") << 7 << "Betreuten";
    QTest::newRow("Cap8") << 8 << "Betreuten";
    QTest::newRow("Cap9") << 9 << "Betreuter";
    QTest::newRow("Cap10") << 10 << "Betreutenstamm";
    QTest::newRow("Cap11") << 11 << "Verlegebericht";
    QTest::newRow("Cap12") << 12 << "Verlegung";
    QTest::newRow("Cap13") << 13 << "Verlegen";
    QTest::newRow("Cap14") << 14 << "verlegen";
    // Differs from Cap14 only in the capital letter, so the two must not be merged.
    QTest::newRow("Cap15") << 15 << "Verlegeassistent";
    QTest::newRow("Cap16") << 16 << "verlegende";
    QTest::newRow("Cap17") << 17 << "Verlegedaten";
    QTest::newRow("Cap18") << 18 << "verlegt";
    QTest::newRow("Cap19 has none") << 19 << "";
    QTest::newRow("Cap20 has none") << 20 << "";
    QTest::newRow("Cap21") << 21 << "Station";
    QTest::newRow("Cap22") << 22 << "Pflegebedürftigkeit";
    QTest::newRow("Cap23") << 23 << "Pflegevisite";
    QTest::newRow("Cap24") << 24 << "Pflegeplan";
    QTest::newRow("Cap25") << 25 << "Pflegeplanung";
    QTest::newRow("Cap26") << 26 << "pflegerische";
    QTest::newRow("Cap27") << 27 << "pflegerischer";
    QTest::newRow("Cap28") << 28 << "Pflegemodell";
    QTest::newRow("Cap29") << 29 << "Pflegemodells";
    QTest::newRow("Cap30") << 30 << "Pflegetermine";
    QTest::newRow("Cap31") << 31 << "Pflegedokumentation";
    QTest::newRow("Cap32") << 32 << "Pflegestandard";
    QTest::newRow("Cap33") << 33 << "Pflegeassistent";
    QTest::newRow("Cap34") << 34 << "Pflegedienst-/Heimleitung";
    QTest::newRow("Cap35") << 35 << "Pflegediagnose";
    QTest::newRow("Cap36") << 36 << "Pflegeziele";
    QTest::newRow("Cap37") << 37 << "Pflegedienstleitung";
    QTest::newRow("Cap38") << 38 << "Pflegeanamnese";
    QTest::newRow("Cap39") << 39 << "Pflege-/Betreuungsdaten";
    QTest::newRow("Cap40") << 40 << "Betreute";
    QTest::newRow("Cap41") << 41 << "Pflege";
    // The rows without a term sit at the edges of the gaps: 42 and 51 enclose the gap between
    // Cap41 and Cap52, 61 and 72 the one between Cap60 and Cap73. A default list shifted by one
    // would show up here.
    QTest::newRow("Cap42 has none") << 42 << "";
    QTest::newRow("Cap51 has none") << 51 << "";
    QTest::newRow("Cap52") << 52 << "Bezugspflegekraft";
    QTest::newRow("Cap53") << 53 << "Brief Pain Inventory (BPI)";
    QTest::newRow("Cap54") << 54 << "keine Übernahme (K)";
    QTest::newRow("Cap55") << 55 << "Unterstützung (U)";
    QTest::newRow("Cap56") << 56 << "Beaufsichtigung (B)";
    QTest::newRow("Cap57") << 57 << "Anleitung (A)";
    QTest::newRow("Cap58") << 58 << "teilweise Übernahme (TÜ)";
    QTest::newRow("Cap59") << 59 << "vollständige Übernahme (VÜ)";
    QTest::newRow("Cap60") << 60 << "k.A.";
    QTest::newRow("Cap61 has none") << 61 << "";
    QTest::newRow("Cap72 has none") << 72 << "";
    QTest::newRow("Cap73") << 73 << "ärztliche Verordnungen";
    QTest::newRow("Cap74") << 74 << "Gruppen";
    QTest::newRow("Cap75") << 75 << "Kategorien";
    QTest::newRow("Cap76") << 76 << "Einheiten";
    // One past the last term that has a default. The lookup must answer with an empty string.
    QTest::newRow("Cap77 has none") << 77 << "";
}

void TestClientSettings::defaultTerms()
{
    QFETCH(int, number);
    QFETCH(QString, term);
    // The defaults must be in place before anything is read, and the next line demands that
    // reading a file without terms leaves them as they are.
    QCOMPARE(ClientSettings().cap(number), term);
    QCOMPARE(readClient("X=1").cap(number), term);
}

void TestClientSettings::termsFromFile_data()
{
    QTest::addColumn<QByteArray>("mandant");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("term");
    QTest::newRow("resident word") << QByteArray("Cap9=Bewohner") << 9 << "Bewohner";
    // \xFC is "ü" in Windows-1252. Text behind the word, such as the parentheses, belongs to the
    // term.
    QTest::newRow("Windows-1252 text") << QByteArray("Cap22=Pflegebed\xFCrftigkeit (SGB XI)") << 22
                                       << "Pflegebedürftigkeit (SGB XI)";
    // An empty value counts as not set, and so does one made of blanks in the next row. A caption
    // would otherwise lose its noun.
    QTest::newRow("empty gets its default") << QByteArray("Cap4=") << 4 << "Betreute";
    QTest::newRow("blank gets its default") << QByteArray("Cap60=   ") << 60 << "k.A.";
    QTest::newRow("key without regard to case") << QByteArray("CAP7=Bewohner") << 7 << "Bewohner";
    // Only numbers that have a default are taken from the file, so Cap50 stays empty although the
    // line is well formed.
    QTest::newRow("a term without default is not taken") << QByteArray("Cap50=irgendwas") << 50 << "";
    // Setting Cap9 does not carry over to Cap8, even though both words mean the same people.
    QTest::newRow("other terms stay") << QByteArray("Cap9=Bewohner") << 8 << "Betreuten";
}

void TestClientSettings::termsFromFile()
{
    QFETCH(QByteArray, mandant);
    QFETCH(int, number);
    QFETCH(QString, term);
    QCOMPARE(readClient(mandant).cap(number), term);
}

// Every place of the login's relabelling, with the defaults and with a client that
// calls its residents "Bewohner".
void TestClientSettings::captionsWithClientTerms_data()
{
    QTest::addColumn<QByteArray>("mandant");
    QTest::addColumn<QStringList>("captions");
    // An empty argument gives a section without keys. The captions stand in the order in which the
    // test gathers them, so a new caption has to go to the same place in both rows and in that
    // list.
    QTest::newRow("defaults") << QByteArray()
                              << QStringList{"1. Betreute auswählen ...",
                                             "Informationen zum Betreuten",
                                             "Leistungsnachweis (aus Katalog des Betreuten)",
                                             "Informationen zum Betreuten",
                                             "Verhältnis zum Betreuten",
                                             "Betreuter",
                                             "Termine Betreute",
                                             "Geburtstage Betreute",
                                             "Alter der Betreuten verbergen",
                                             "Zusatzinformationen Betreute ...",
                                             "Überprüfung Pflegeplanung",
                                             "pflegerische Verordnungen",
                                             "aktueller Pflegeplan Tabellarisch",
                                             "Berichte der letzten 7 Tage",
                                             "Schichtübergabe (alle Betreuten)",
                                             "Schichtübergabe (akt. Betreuter)",
                                             " Bezugspflegekraft",
                                             "Betreuer/Bezugspflegekraft",
                                             "Station wechseln an diesem Terminal erlauben"};
    // The defaults of Cap5, Cap6 and Cap8 are all "Betreuten", which would hide a mix-up. Here
    // Cap5 alone ends in s, so "Bewohners" may appear only in the caption with the catalogue.
    // Terms are put in as written: the capital of "Pflegerische" stays, and "(SIS)" lands in the
    // middle of its caption.
    QTest::newRow("Bewohner") << QByteArray("Cap4=Bewohner\r\nCap5=Bewohners\r\nCap6=Bewohner\r\nCap8=Bewohner\r\n"
                                            "Cap9=Bewohner\r\nCap21=Wohnbereich\r\nCap24=Pflegeplan (SIS)\r\n"
                                            "Cap25=Ma\xDFnahmenplanung\r\nCap26=Pflegerische\r\nCap52=Bezugsperson")
                              << QStringList{"1. Bewohner auswählen ...",
                                             "Informationen zum Bewohner",
                                             "Leistungsnachweis (aus Katalog des Bewohners)",
                                             "Informationen zum Bewohner",
                                             "Verhältnis zum Bewohner",
                                             "Bewohner",
                                             "Termine Bewohner",
                                             "Geburtstage Bewohner",
                                             "Alter der Bewohner verbergen",
                                             "Zusatzinformationen Bewohner ...",
                                             "Überprüfung Maßnahmenplanung",
                                             "Pflegerische Verordnungen",
                                             "aktueller Pflegeplan (SIS) Tabellarisch",
                                             "Berichte der letzten 7 Tage",
                                             "Schichtübergabe (alle Bewohner)",
                                             "Schichtübergabe (akt. Bewohner)",
                                             " Bezugsperson",
                                             "Betreuer/Bezugsperson",
                                             "Wohnbereich wechseln an diesem Terminal erlauben"};
}

void TestClientSettings::captionsWithClientTerms()
{
    QFETCH(QByteArray, mandant);
    QFETCH(QStringList, captions);
    const ClientTermCaptions c = clientTermCaptions(readClient(mandant));
    // Nineteen captions in the order of the table. The reports caption holds no client term and
    // reads the same in both rows, and the key carer caption keeps its leading blank.
    const QStringList got{c.residentStep,         c.infoButton,           c.residentCatalogueButton,
                          c.infoPageTitle,        c.relationColumn,       c.medicationResidentColumn,
                          c.residentAppointments, c.residentBirthdays,    c.hideResidentAge,
                          c.extraResidentDates,   c.carePlanReview,       c.nursingOrders,
                          c.carePlanPrint,        c.reportsPrint,         c.handoverAllPrint,
                          c.handoverCurrentPrint, c.keyCarer,             c.carerAndKeyCarer,
                          c.stationChange};
    QCOMPARE(got, captions);
}

void TestClientSettings::stationWord_data()
{
    QTest::addColumn<QByteArray>("mandant");
    QTest::addColumn<QString>("word");
    // Both keys can name the ward. Cap21 wins, and the next row swaps the lines to show that this
    // does not depend on which comes last in the file.
    QTest::newRow("Cap21 wins over Station") << QByteArray("Station=Wohnbereich\r\nCap21=Wohngruppe") << "Wohngruppe";
    QTest::newRow("Cap21 wins, whatever the order") << QByteArray("Cap21=Wohngruppe\r\nStation=Wohnbereich")
                                                    << "Wohngruppe";
    QTest::newRow("Station alone") << QByteArray("Station=Wohnbereich") << "Wohnbereich";
    QTest::newRow("Cap21 alone") << QByteArray("Cap21=Etage") << "Etage";
    QTest::newRow("neither") << QByteArray("X=1") << "Station";
    // An empty Cap21 still counts as present: it hides the Station key, and the result is the
    // built-in "Station" instead of "Wohnbereich".
    QTest::newRow("empty Cap21 gets the default") << QByteArray("Station=Wohnbereich\r\nCap21=") << "Station";
}

void TestClientSettings::stationWord()
{
    QFETCH(QByteArray, mandant);
    QFETCH(QString, word);
    const ClientSettings s = readClient(mandant);
    // The word can be asked for by name or as term 21, and both have to give the same, whichever
    // key it came from.
    QCOMPARE(s.station(), word);
    QCOMPARE(s.cap(21), word);
}

void TestClientSettings::missingOrBadFileGivesDefaults_data()
{
    QTest::addColumn<QString>("enr");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("write");
    // The last column says whether a file is written at all, which keeps a missing file apart from
    // an empty one.
    QTest::newRow("missing") << "101" << QByteArray() << false;
    QTest::newRow("empty") << "101" << QByteArray() << true;
    QByteArray binary;
    // Since 37 is odd, the values run through all 256 bytes before they repeat, starting with 5,
    // 42 and 79. The 3000 bytes thus include zero bytes, line ends and brackets, and the data is
    // the same in each run.
    for (int i = 0; i < 3000; ++i)
        binary.append(char((i * 37 + 5) & 0xFF));
    QTest::newRow("binary") << "101" << binary << true;
    // The name merely begins like the right one. Sections must match as a whole, so neither the
    // term nor the switch may be taken from here.
    QTest::newRow("wrong section") << "101" << QByteArray("[Mandanten]\r\nCap9=Bewohner\r\nLstKatalog=T\r\n") << true;
    QTest::newRow("no client number") << "" << QByteArray() << false;
    // The file holds "Bewohner", yet the test expects "Betreuter": a client number with a path
    // separator is refused and not resolved. The next row asks the same for a backslash.
    QTest::newRow("client number with a path") << "../101" << QByteArray("[Mandant]\r\nCap9=Bewohner\r\n") << true;
    QTest::newRow("client number with a backslash") << "101\\101" << QByteArray("[Mandant]\r\nCap9=Bewohner\r\n")
                                                     << true;
}

void TestClientSettings::missingOrBadFileGivesDefaults()
{
    QFETCH(QString, enr);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, write);
    QTemporaryDir dir;
    // The program folder lies one level down, so a number with ".." leads to a place that is still
    // inside the temporary folder.
    const QString programFolder = dir.filePath(QStringLiteral("prog"));
    QVERIFY(QDir().mkpath(programFolder));
    if (write) {
        // For the path-like numbers the file sits where a careless join would find it.
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("101/101.INI")), bytes));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("prog/101/101.INI")), bytes));
    }
    ClientSettings s;
    s.read(programFolder, enr);
    // A fresh object serves as the measure for some fields. Others are compared with literal
    // values, so a change of those defaults is noticed as well.
    const ClientSettings defaults;
    QCOMPARE(s.lstKatalog, defaults.lstKatalog);
    QCOMPARE(s.lockNachweise, true);
    QCOMPARE(s.useEnergie, true);
    QCOMPARE(s.bmiEinheit, QStringLiteral("kg/m²"));
    QCOMPARE(s.cap(9), QStringLiteral("Betreuter"));
    QCOMPARE(s.station(), QStringLiteral("Station"));
    for (int marker = 1; marker <= 8; ++marker)
        QCOMPARE(s.signalColor(marker), defaults.signalColor(marker));

    // The care model has its own file, which none of the rows provides. Both lists must therefore
    // stay empty for each client number, including the refused ones.
    CareModel model;
    model.read(programFolder, enr);
    QVERIFY(model.items.isEmpty());
    QVERIFY(model.shortItems.isEmpty());
}

void TestClientSettings::fileFoundWithoutRegardToCase()
{
    QTemporaryDir dir;
    // The request for "a7" differs in case from the folder name, and the section differs from the
    // usual spelling "Mandant".
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("A7/a7.ini")), "[MANDANT]\r\nCap9=Gast\r\n"));
    ClientSettings s;
    s.read(dir.path(), QStringLiteral("a7"));
    QCOMPARE(s.cap(9), QStringLiteral("Gast"));
    // The path comes back as it is spelt on disk and not as it was asked for.
    QCOMPARE(ClientSettings::filePath(dir.path(), QStringLiteral("a7")), dir.filePath(QStringLiteral("A7/a7.ini")));
    // With no such file the result is still a usable path, in the standard spelling with a capital
    // .INI.
    QCOMPARE(ClientSettings::filePath(dir.path(), QStringLiteral("102")), dir.filePath(QStringLiteral("102/102.INI")));
    // A number that would lead out of the program folder gives an empty path, which differs from
    // the answer for a file that is merely missing.
    QCOMPARE(ClientSettings::filePath(dir.path(), QStringLiteral("../A7")), QString());
}

void TestClientSettings::pathsNoCase_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("found");
    QTest::newRow("exact") << "SourceDB/PModelle/101.INI" << "SourceDB/PModelle/101.INI";
    QTest::newRow("all lower") << "sourcedb/pmodelle/101.ini" << "SourceDB/PModelle/101.INI";
    // Backslashes separate folders here on any platform, so relative paths in Windows notation can
    // be passed in unchanged.
    QTest::newRow("backslashes") << "SOURCEDB\\PMODELLE\\101.Ini" << "SourceDB/PModelle/101.INI";
    QTest::newRow("folder only") << "sourcedb" << "SourceDB";
    // An empty second column stands for "not found". The folders exist in this case, so the search
    // has to fail at the last step.
    QTest::newRow("missing file") << "SourceDB/PModelle/GPOT.INI" << "";
    QTest::newRow("missing folder") << "Quelle/101.INI" << "";
    // The path would lead to an existing file, but ".." is refused wherever it occurs.
    QTest::newRow("dot dot") << "SourceDB/../SourceDB/PModelle/101.INI" << "";
    // With nothing to look for, the base folder itself is the answer. The "." turns into that
    // folder once the expected path is cleaned.
    QTest::newRow("empty gives the base") << "" << ".";
}

void TestClientSettings::pathsNoCase()
{
    QFETCH(QString, relative);
    QFETCH(QString, found);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("SourceDB/PModelle/101.INI")), "x"));
    const QString result = findPathNoCase(dir.path(), relative);
    // The empty case is compared as it stands, because building a path from an empty name would
    // give the base folder instead of "nothing found".
    if (found.isEmpty())
        QCOMPARE(result, QString());
    else
        QCOMPARE(QDir::cleanPath(result), QDir::cleanPath(dir.filePath(found)));
    // The base folder has to exist too. Otherwise the result is empty, whatever is looked for
    // below it.
    QCOMPARE(findPathNoCase(dir.filePath(QStringLiteral("fehlt")), QStringLiteral("x")), QString());
}

void TestClientSettings::careModelLists()
{
    QTemporaryDir dir;
    // The care model lies in the client's folder, named after the client number with KV.INI behind
    // it.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("101/101KV.INI")), careModelFile()));
    CareModel model;
    model.read(dir.path(), QStringLiteral("101"));
    QCOMPARE(model.caption, QStringLiteral("AEDL nach Krohwinkel"));
    QCOMPARE(model.byLine, QStringLiteral("13 Aktivitäten"));
    QCOMPARE(model.items.size(), 13);
    for (int i = 0; i < 13; ++i) {
        // V, K and P of one item come from three keys with the same number, so comparing whole
        // items also shows values that got into the wrong row.
        const CareModelItem expected{QStringLiteral("V%1").arg(i + 1), QStringLiteral("K%1").arg(i + 1), i + 1};
        QCOMPARE(model.items.at(i), expected);
    }
    // Items 1-5 and 7-13; every position above 5 one lower.
    const QList<int> shortSources{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
    // The sixth item is left out and the positions close up: item 7 moves from 7 to 6 and item 13
    // from 13 to 12, so the short list runs from 1 to 12 without a gap.
    const QList<int> shortPositions{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QCOMPARE(model.shortItems.size(), 12);
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(model.shortItems.at(i).v, QStringLiteral("V%1").arg(shortSources.at(i)));
        QCOMPARE(model.shortItems.at(i).k, QStringLiteral("K%1").arg(shortSources.at(i)));
        QCOMPARE(model.shortItems.at(i).p, shortPositions.at(i));
    }
}

void TestClientSettings::careModelWithoutFile()
{
    QTemporaryDir dir;
    // The client's folder exists, so a copy could be written there. What is missing is the source
    // to copy from.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("101"))));
    CareModel model;
    model.read(dir.path(), QStringLiteral("101"));
    QVERIFY(model.items.isEmpty());
    QVERIFY(model.shortItems.isEmpty());
    QVERIFY(model.caption.isEmpty());
    // A failed search for the source must leave nothing behind, not even an empty file, which a
    // later read would take for the client's own model.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("101"))).entryList(QDir::Files), QStringList());
}

void TestClientSettings::careModelCopiedFromSource()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("101"))));
    QByteArray source = careModelFile();
    // Item 7 gets a position of 5 or less, so the test can tell whether lowering depends on the
    // position or on the place in the list.
    source.replace("KV_P7=7", "KV_P7=3");
    // Folders and files are spelt differently from "SourceDB/PModelle/101.INI", so the source must
    // be found without regard to case.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("sourcedb/PMODELLE/101.ini")), source));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("sourcedb/PMODELLE/gpot.ini")), "[GPOT]\r\nA=1\r\n"));
    // QFile::copy() hands the permissions on, so a copy of a read-only source would be read-only
    // as well. The check for a writable file below depends on this line.
    QFile::setPermissions(dir.filePath(QStringLiteral("sourcedb/PMODELLE/101.ini")), QFile::ReadOwner);

    CareModel model;
    model.read(dir.path(), QStringLiteral("101"));
    // The client's file is an exact copy under a new name: 101.INI becomes 101KV.INI, and gpot.ini
    // becomes 101GPOT.INI.
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("101/101KV.INI"))), source);
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("101/101GPOT.INI"))), QByteArray("[GPOT]\r\nA=1\r\n"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("101/101KV.INI"))).isWritable());
    // The same call that made the copy also reads it, so no second read() is needed.
    QCOMPARE(model.items.size(), 13);
    // A position of 5 or less stays as it is, even behind the sixth item.
    QCOMPARE(model.shortItems.at(5).v, QStringLiteral("V7"));
    // Item 7 moved up to index 5 when the sixth was dropped, yet its position stays 3 and does not
    // become 2.
    QCOMPARE(model.shortItems.at(5).p, 3);
}

void TestClientSettings::careModelFilesAlreadyThereAreKept()
{
    QTemporaryDir dir;
    // The names are in lower case, unlike those a copy would get. They must still count as
    // present, or the client's own model would be passed over.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("101/101kv.ini")), "[PModell]\r\nCaption=eigenes\r\n"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("101/101gpot.ini")), "eigen"));
    // A complete source is at hand, so only the rule that existing files are kept can prevent a
    // copy.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("SourceDB/PModelle/101.INI")), careModelFile()));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("SourceDB/PModelle/GPOT.INI")), "vorlage"));
    CareModel model;
    model.read(dir.path(), QStringLiteral("101"));
    QCOMPARE(model.caption, QStringLiteral("eigenes"));
    // On a file system that tells case apart, a copy would appear as an additional file beside the
    // existing one, so the whole listing is compared.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("101"))).entryList(QDir::Files),
             (QStringList{"101gpot.ini", "101kv.ini"}));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("101/101gpot.ini"))), QByteArray("eigen"));
    // Items the file lacks are empty, the lists are there.
    QCOMPARE(model.items.size(), 13);
    // The section exists but holds only a caption. That gives 13 default items, while a file
    // without the section gives none at all.
    QCOMPARE(model.items.at(0), CareModelItem());
}

void TestClientSettings::careModelWithoutSectionHasNoItems()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("101KV.INI"));
    // The key is right but stands in another section, so it must not produce an item. The
    // unreadable first line must not stop the reader either.
    QVERIFY(writeBytes(path, "\x01\x02garbage\r\n[Andere]\r\nKV_V1=x\r\n"));
    CareModel model;
    // Reads one given file and takes no client number, so no search and no copying come into this
    // test.
    model.readFile(path);
    QVERIFY(model.items.isEmpty());
    QVERIFY(model.shortItems.isEmpty());
}

void TestClientSettings::selectionLists_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("items");
    // The break behind the last line ends that line and does not start another, so there is no
    // empty fourth item.
    QTest::newRow("CRLF") << "CBO5.CBO" << 5 << QByteArray("oral\r\nrektal\r\nsubkutan\r\n")
                          << QStringList{"oral", "rektal", "subkutan"};
    QTest::newRow("LF, no final break") << "CBO5.CBO" << 5 << QByteArray("oral\nrektal")
                                        << QStringList{"oral", "rektal"};
    // The literal is split because the "c" that follows would be read as one more hex digit of
    // \xFC.
    QTest::newRow("Windows-1252") << "CBO12.CBO" << 12 << QByteArray("R\xFC" "ckenlage\r\nSitzen im Stuhl\r\n")
                                  << QStringList{"Rückenlage", "Sitzen im Stuhl"};
    // Dropping the empty line would move the items behind it to other positions.
    QTest::newRow("empty line inside stays") << "CBO3.CBO" << 3 << QByteArray("a\r\n\r\nb\r\n")
                                             << QStringList{"a", "", "b"};
    QTest::newRow("found without regard to case") << "cbo30.cbo" << 30 << QByteArray("x\r\n") << QStringList{"x"};
    // An empty file gives a list without items, which is not the same as no list: the test demands
    // a value here too.
    QTest::newRow("empty file") << "CBO4.CBO" << 4 << QByteArray() << QStringList{};
}

void TestClientSettings::selectionLists()
{
    QFETCH(QString, fileName);
    QFETCH(int, number);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, items);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(fileName), bytes));
    const auto list = loadSelectionList(dir.path(), number);
    // Tells "loaded" from "no list" and guards the dereference in the next line.
    QVERIFY(list.has_value());
    QCOMPARE(*list, items);
}

void TestClientSettings::selectionListMissing()
{
    QTemporaryDir dir;
    // Files with these names exist, so the empty answers for 0 and -1 come from the number being
    // refused and not from a missing file.
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("CBO0.CBO")), "a\r\n"));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("CBO-1.CBO")), "a\r\n"));
    QVERIFY(!loadSelectionList(dir.path(), 0).has_value());
    QVERIFY(!loadSelectionList(dir.path(), -1).has_value());
    // A valid number whose file does not exist gives no list. The next line asks the same for a
    // folder that is missing altogether.
    QVERIFY(!loadSelectionList(dir.path(), 7).has_value());
    QVERIFY(!loadSelectionList(dir.filePath(QStringLiteral("fehlt")), 7).has_value());
}

// The words of the plan page and the service history, as the pages take them at login.
void TestClientSettings::servicePageTermsOfTheClient_data()
{
    QTest::addColumn<QByteArray>("mandant");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("defaults") << QByteArray()
                              << QStringList{"Betreuten", "Betreuten", "Betreuter", "1. Betreute auswählen ...",
                                             "Betreute", "Pflegetermine"};
    // Most words differ here, so it shows which number each one uses: the header takes Cap6, the
    // single resident Cap7, the column Cap9 and the planned services Cap30. Cap4 serves twice,
    // inside the numbered step and by itself.
    QTest::newRow("Bewohner") << QByteArray("Cap4=Bewohner\r\nCap6=Bewohnerinnen und Bewohner\r\nCap7=Bewohner\r\n"
                                            "Cap9=Bewohner/in\r\nCap30=Pflegetermine (SIS)")
                              << QStringList{"Bewohnerinnen und Bewohner", "Bewohner", "Bewohner/in",
                                             "1. Bewohner auswählen ...", "Bewohner", "Pflegetermine (SIS)"};
}

void TestClientSettings::servicePageTermsOfTheClient()
{
    QFETCH(QByteArray, mandant);
    QFETCH(QStringList, terms);
    const ServicePageTerms t = servicePageTerms(readClient(mandant));
    // The outer parentheses keep the commas in the braces from being read as separators between
    // the arguments of the macro.
    QCOMPARE((QStringList{t.residentsHeader, t.oneResident, t.residentColumn, t.residentStep, t.residents,
                          t.plannedServices}),
             terms);
}

// QColor is a plain value and needs no GUI application, so these tests run with a core application
// object and without a display.
QTEST_GUILESS_MAIN(TestClientSettings)
#include "tst_clientsettings.moc"
