/*
 * Builds the demo tables around a resident: address book, relatives, key nurses, guardians,
 * doctors, service providers, insurers, cost bearers and pictures. Small functions return fixed
 * rows as lists of column name and value, the functions in tables give the matching file name and
 * column list, and buildResidentInfoTables() hands each pair to createTable(). Rows and
 * definitions are tied by column name, so a name changed in one must change in the other. In these
 * rows BNR holds the INTNR of a resident, and BetreuerNr holds the INTNR of an address entry.
 */
#include "demotree/common.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace trovix::demo {

using data::Value;

namespace {

// The address book: relatives, guardians, doctors, services and payers of the house.
struct AddressEntry {
    // The number that other tables store as BetreuerNr. It must stay unique, and a change here has
    // to be repeated in the rows that use it.
    int intnr;
    const char *name;
    const char *strasse;
    const char *plz;
    const char *ort;
    const char *telefon;
    // An entry without one has an empty string, not a null pointer.
    const char *funk;
};

QList<AddressEntry> addresses()
{
    // Numbers run in blocks by kind: 501 to 504 relatives, 510 and 511 guardians, 520 to 522
    // doctors, 530 and 531 services, 540 to 543 payers.
    return {
        {501, "Müller, Thomas", "Am Rain 3", "34131", "Kassel", "0561 312244", "0171 4402211"},
        {502, "Becker, Sabine", "Ahnatalstraße 18", "34128", "Kassel", "0561 889012", ""},
        {503, "Richter, Jörg", "Bergstraße 5", "34225", "Baunatal", "0561 491177", "0160 2219834"},
        {504, "Zimmermann, Petra", "Lindenallee 40", "37073", "Göttingen", "0551 774410", ""},
        {510, "Betreuungsverein Kassel e.V.", "Kölnische Straße 42", "34117", "Kassel", "0561 7396650", ""},
        {511, "RA Dr. Jansen", "Ständeplatz 11", "34117", "Kassel", "0561 1095820", ""},
        {520, "Dr. med. Vogel", "Wilhelmsstraße 21", "34117", "Kassel", "0561 15001", "0172 3308812"},
        {521, "Dr. med. Albrecht", "Friedrich-Ebert-Straße 95", "34119", "Kassel", "0561 711820", ""},
        {522, "Dr. med. Sommer", "Holländische Straße 61", "34127", "Kassel", "0561 874231", ""},
        {530, "Sanitätshaus Kramer", "Leipziger Straße 210", "34123", "Kassel", "0561 574400", ""},
        {531, "Fußpflege Hahn", "Goethestraße 30", "34119", "Kassel", "0561 777651", "0151 22334455"},
        {540, "AOK Hessen", "Friedrichsplatz 14", "34117", "Kassel", "0561 7891", ""},
        {541, "Techniker Krankenkasse", "Obere Königsstraße 8", "34117", "Kassel", "0800 2858585", ""},
        {542, "Sozialamt Stadt Kassel", "Obere Königsstraße 8", "34117", "Kassel", "0561 7870", ""},
        {543, "Landeswohlfahrtsverband Hessen", "Kölnische Straße 30", "34117", "Kassel", "0561 10040", ""},
    };
}

QList<NamedRow> addressRows()
{
    QList<NamedRow> rows;
    // ADRART, KBZ and GEBDAT are declared in gpAdress() but get no value here.
    for (const AddressEntry &a : addresses())
        rows << NamedRow{{QStringLiteral("INTNR"), a.intnr},         {QStringLiteral("NAME"), text(a.name)},
                         {QStringLiteral("Strasse"), text(a.strasse)}, {QStringLiteral("PLZ"), text(a.plz)},
                         {QStringLiteral("Ort"), text(a.ort)},         {QStringLiteral("Telefon"), text(a.telefon)},
                         {QStringLiteral("Funk"), text(a.funk)}};
    return rows;
}

// Gives the five columns that relatives, guardians, doctors and providers share; the callers
// append their own to the returned row. Name and phone are passed in and not looked up through
// addressNr, so a change in the address book has to be repeated in the callers.
NamedRow contact(int intnr, int bnr, const char *name, const char *phone, int addressNr)
{
    // An addressNr of 501 is stored as 501, while 0 or less leaves BetreuerNr as an empty Value.
    return {{QStringLiteral("INTNR"), intnr},
            {QStringLiteral("BNR"), bnr},
            {QStringLiteral("BetreuerKBZ"), text(name)},
            {QStringLiteral("Telefon"), text(phone)},
            {QStringLiteral("BetreuerNr"), addressNr > 0 ? Value(addressNr) : Value()}};
}

QList<NamedRow> relativeRows()
{
    QList<NamedRow> rows;
    auto add = [&](int n, int bnr, const char *name, const char *phone, int addressNr, const char *relation) {
        NamedRow row = contact(n, bnr, name, phone, addressNr);
        row.append({QStringLiteral("Verhaeltnis"), text(relation)});
        rows << row;
    };
    add(1, 1, "Müller, Thomas", "0561 312244", 501, "Sohn");
    add(2, 3, "Becker, Sabine", "0561 889012", 502, "Tochter");
    add(3, 8, "Richter, Jörg", "0561 491177", 503, "Neffe");
    add(4, 10, "Zimmermann, Petra", "0551 774410", 504, "Tochter");
    // The 0 leaves BetreuerNr empty, even though the phone number is the same as that of entry
    // 501.
    add(5, 1, "Müller, Karin", "0561 312244", 0, "Schwiegertochter");   // not in the address book
    add(6, 15, "Schmitz, Bernd", "0561 223311", 0, "Sohn");
    return rows;
}

QList<NamedRow> keyNurseRows()
{
    // Nurses have neither phone nor address number and gpBtrPflegePers() has no such columns, so
    // contact() does not fit here.
    auto row = [](int n, int bnr, const char *name, const char *status) {
        return NamedRow{{QStringLiteral("INTNR"), n}, {QStringLiteral("BNR"), bnr},
                        {QStringLiteral("BetreuerKBZ"), text(name)}, {QStringLiteral("Status"), text(status)}};
    };
    // Resident 1 has two rows, told apart by Status, and one nurse may look after several
    // residents.
    return {row(1, 1, "Schmidt, Birgit", "Bezugspflegekraft"), row(2, 1, "Krämer, Monika", "Vertretung"),
            row(3, 3, "Schmidt, Birgit", "Bezugspflegekraft"), row(4, 8, "Yilmaz, Aylin", "Bezugspflegekraft")};
}

QList<NamedRow> guardianRows()
{
    QList<NamedRow> rows;
    NamedRow a = contact(1, 3, "Betreuungsverein Kassel e.V.", "0561 7396650", 510);
    // The pair type is spelled out because a braced list cannot be the right operand of <<;
    // append() in relativeRows() takes the braces directly.
    a << QPair<QString, Value>(QStringLiteral("Betreuungsart"), QStringLiteral("Gesundheitssorge"))
      << QPair<QString, Value>(QStringLiteral("BestallungsNr"), QStringLiteral("XVII 1187/19"));
    NamedRow b = contact(2, 8, "RA Dr. Jansen", "0561 1095820", 511);
    b << QPair<QString, Value>(QStringLiteral("Betreuungsart"), QStringLiteral("Vermögenssorge"))
      << QPair<QString, Value>(QStringLiteral("BestallungsNr"), QStringLiteral("XVII 0422/21"));
    rows << a << b;
    return rows;
}

QList<NamedRow> doctorRows()
{
    QList<NamedRow> rows;
    auto add = [&](int n, int bnr, const char *name, const char *phone, int nr, const char *status, const char *field) {
        NamedRow row = contact(n, bnr, name, phone, nr);
        row << QPair<QString, Value>(QStringLiteral("Status"), text(status))
            << QPair<QString, Value>(QStringLiteral("Fachrichtung"), text(field));
        rows << row;
    };
    // Address entry 520 serves residents 1 and 8, so BetreuerNr may repeat while INTNR may not.
    add(1, 1, "Dr. med. Vogel", "0561 15001", 520, "Hausarzt", "Allgemeinmedizin");
    add(2, 1, "Dr. med. Sommer", "0561 874231", 522, "Facharzt", "Neurologie");
    add(3, 3, "Dr. med. Albrecht", "0561 711820", 521, "Hausarzt", "Innere Medizin");
    add(4, 8, "Dr. med. Vogel", "0561 15001", 520, "Hausarzt", "Allgemeinmedizin");
    add(5, 10, "Dr. med. Albrecht", "0561 711820", 521, "Hausarzt", "Innere Medizin");
    return rows;
}

QList<NamedRow> providerRows()
{
    QList<NamedRow> rows;
    auto add = [&](int n, int bnr, const char *name, const char *phone, int nr, const char *field) {
        NamedRow row = contact(n, bnr, name, phone, nr);
        row << QPair<QString, Value>(QStringLiteral("Fachrichtung"), text(field));
        rows << row;
    };
    add(1, 1, "Fußpflege Hahn", "0561 777651", 531, "Podologie");
    add(2, 3, "Sanitätshaus Kramer", "0561 574400", 530, "Hilfsmittel");
    return rows;
}

// Insurers and cost bearers with validity: one ran out at the end of last year and is
// no longer shown, one has no dates at all and always counts.
QList<NamedRow> payerRows(const QDate &today, bool insurers)
{
    // The two tables differ in three column names, so the flag picks these once. They must match
    // gpBtrKK() for insurers and gpBtrKost() for cost bearers.
    const QString nameField = insurers ? QStringLiteral("KKNAME") : QStringLiteral("KstpfName");
    const QString from = insurers ? QStringLiteral("KKVON") : QStringLiteral("KstpfVON");
    const QString to = insurers ? QStringLiteral("KKBIS") : QStringLiteral("KstpfBIS");
    auto row = [&](int n, int bnr, const char *name, const char *phone, int nr, const QDate &von, const QDate &bis) {
        // An invalid QDate() stands for a missing bound and goes through date() like a real one.
        // The address number is stored as given, without the rule for 0 in contact().
        return NamedRow{{QStringLiteral("INTNR"), n},        {QStringLiteral("BNR"), bnr},
                        {nameField, text(name)},             {QStringLiteral("Telefon"), text(phone)},
                        {QStringLiteral("BetreuerNr"), nr},  {from, date(von)},
                        {to, date(bis)}};
    };
    // Follows the year of today, so the expired row is expired whenever the tree is built.
    const QDate lastYearEnd(today.year() - 1, 12, 31);
    if (insurers)
        return {row(1, 1, "AOK Hessen", "0561 7891", 540, QDate(2019, 1, 1), QDate()),
                row(2, 3, "Techniker Krankenkasse", "0800 2858585", 541, QDate(2015, 7, 1), QDate()),
                row(3, 8, "AOK Hessen", "0561 7891", 540, QDate(), QDate())};
    // Resident 1 changes cost bearer without gap or overlap: with a today in 2024 the first row
    // ends on 31 December 2023 and the second starts on 1 January 2024.
    return {row(1, 1, "Sozialamt Stadt Kassel", "0561 7870", 542, QDate(2020, 1, 1), lastYearEnd),
            row(2, 1, "Landeswohlfahrtsverband Hessen", "0561 10040", 543, lastYearEnd.addDays(1), QDate()),
            row(3, 3, "Sozialamt Stadt Kassel", "0561 7870", 542, QDate(), QDate())};
}

QList<NamedRow> pictureRows()
{
    QList<NamedRow> rows;
    // Only these residents get a picture; the others have no row at all. Each number appears once,
    // so nobody has two.
    for (int intnr : {1, 2, 3, 5, 8, 10, 12, 17, 29})
        rows << NamedRow{{QStringLiteral("BNR"), intnr}, {QStringLiteral("Img1"), residentPicture(intnr)}};
    return rows;
}

} // namespace

// Draws in memory and returns the JPEG bytes; the colours depend on the number alone. It stands
// outside the unnamed namespace, and pictureRows() above relies on the header for its declaration.
QByteArray residentPicture(int intnr)
{
    // A plain face in the resident's own colours: enough to tell two apart on the bar.
    QImage image(120, 150, QImage::Format_RGB32);
    // The hue steps by 47 degrees per number and wraps at 360: resident 1 gets 47, resident 8 gets
    // 376 - 360 = 16. As 47 and 360 share no factor, a hue comes back only after 360 numbers.
    image.fill(QColor::fromHsv((intnr * 47) % 360, 60, 235));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half a turn on the colour wheel sets the shoulders off from the background: 227 against 47
    // for resident 1.
    p.setBrush(QColor::fromHsv((intnr * 47 + 180) % 360, 90, 150));
    // The ellipse reaches down to 175 in a picture 150 high, so its lower part is cut off. The
    // face is painted later and covers the overlap.
    p.drawEllipse(QRectF(15, 95, 90, 80));                 // shoulders
    p.setBrush(QColor(0xF1, 0xC2, 0x9A));
    p.drawEllipse(QRectF(30, 25, 60, 75));                 // face
    // Odd numbers get light grey hair, even ones brown, as a second mark besides the hue.
    p.setBrush(QColor(intnr % 2 ? 0xDD : 0x88, intnr % 2 ? 0xDD : 0x77, intnr % 2 ? 0xDD : 0x66));
    // Qt counts angles in sixteenths of a degree, so 180 * 16 is half a turn: the upper half of
    // the ellipse, from y 15 to 40.
    p.drawChord(QRectF(26, 15, 68, 50), 0, 180 * 16);      // hair
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(48, 60), 3, 3);
    p.drawEllipse(QPointF(72, 60), 3, 3);
    // Outlines were switched off for the filled shapes, but an arc is drawn by the pen alone and
    // would not show without one.
    p.setPen(QPen(QColor(0x99, 0x44, 0x44), 2));
    // Runs from 200 to 340 degrees, the lower side of the ellipse, which makes a smile.
    p.drawArc(QRectF(48, 70, 24, 14), 200 * 16, 140 * 16);
    p.end();
    QByteArray bytes;
    // The buffer writes straight into bytes, which must outlive it and is therefore declared
    // first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

namespace tables {

// BNR leads here in place of INTNR, as the picture rows have no number of their own.
TableDef gpBtrImg() { return {QStringLiteral("GP_BTRImg.DB"), QStringLiteral("BNR:I,Img1:B10"), 1}; }

TableDef gpBtrAngeh()
{
    return {QStringLiteral("GP_BTRAngeh.DB"),
            QStringLiteral("INTNR:I,BNR:I,BetreuerKBZ:A40,Telefon:A30,BetreuerNr:I,Verhaeltnis:A40"), 1};
}

TableDef gpBtrPflegePers()
{
    return {QStringLiteral("GP_BTRPflegePers.DB"), QStringLiteral("INTNR:I,BNR:I,BetreuerKBZ:A40,Status:A40"), 1};
}

TableDef gpBtrBetreu()
{
    return {QStringLiteral("GP_BTRBetreu.DB"),
            QStringLiteral("INTNR:I,BNR:I,BetreuerKBZ:A40,Telefon:A30,BetreuerNr:I,Betreuungsart:A40,BestallungsNr:A30"),
            1};
}

TableDef gpBtrArzt()
{
    return {QStringLiteral("GP_BTRArzt.DB"),
            QStringLiteral("INTNR:I,BNR:I,BetreuerKBZ:A40,Telefon:A30,BetreuerNr:I,Status:A40,Fachrichtung:A40"), 1};
}

TableDef gpBtrDienst()
{
    return {QStringLiteral("GP_BTRDienst.DB"),
            QStringLiteral("INTNR:I,BNR:I,BetreuerKBZ:A40,Telefon:A30,BetreuerNr:I,Fachrichtung:A40"), 1};
}

TableDef gpBtrKK()
{
    return {QStringLiteral("GP_BTRKK.DB"),
            QStringLiteral("INTNR:I,BNR:I,KKNAME:A40,Telefon:A30,BetreuerNr:I,KKVON:D,KKBIS:D"), 1};
}

TableDef gpBtrKost()
{
    return {QStringLiteral("GP_BTRKost.DB"),
            QStringLiteral("INTNR:I,BNR:I,KstpfName:A40,Telefon:A30,BetreuerNr:I,KstpfVON:D,KstpfBIS:D"), 1};
}

TableDef gpAdress()
{
    return {QStringLiteral("GP_Adress.DB"),
            QStringLiteral("INTNR:I,NAME:A40,Strasse:A40,PLZ:A5,Ort:A40,Telefon:A30,Funk:A30,ADRART:A1,KBZ:A40,GEBDAT:D"), 1};
}

} // namespace tables

bool buildResidentInfoTables(const QString &folder, const DemoTreeOptions &options, QString *error,
                             QStringList *created)
{
    // Resolved once, so both payer tables count from the same day.
    const QDate today = resolvedToday(options);
    // The chain stops at the first createTable() that returns false. The rows after it are not
    // even built, and this function does not take back the tables before it.
    return createTable(folder, tables::gpAdress(), addressRows(), options, error, created)
           && createTable(folder, tables::gpBtrAngeh(), relativeRows(), options, error, created)
           && createTable(folder, tables::gpBtrPflegePers(), keyNurseRows(), options, error, created)
           && createTable(folder, tables::gpBtrBetreu(), guardianRows(), options, error, created)
           && createTable(folder, tables::gpBtrArzt(), doctorRows(), options, error, created)
           && createTable(folder, tables::gpBtrDienst(), providerRows(), options, error, created)
           && createTable(folder, tables::gpBtrKK(), payerRows(today, true), options, error, created)
           && createTable(folder, tables::gpBtrKost(), payerRows(today, false), options, error, created)
           && createTable(folder, tables::gpBtrImg(), pictureRows(), options, error, created);
}

} // namespace trovix::demo
