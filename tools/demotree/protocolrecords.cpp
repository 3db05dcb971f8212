// Two years of the intake, universal and restraint protocols for some residents of the
// first station: drinks, meals, balance, positioning, hygiene, stool, micturition, the
// approvals of protective measures and their course. Some records are cancelled, the
// shifts follow the time of day, and now and then the balance of a day counts nothing.

#include "demotree/common.h"

#include "common/rtfwriter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTime>

namespace trovix::demo {

using data::Value;

namespace {

// How far back most of the protocols go. Their loops count down from here, so rows come out with
// the oldest day first. Those that stop at 0 include today, those that stop at 1 end yesterday.
constexpr int kDays = 730;
// stamp() picks from these with a fixed count of 4, which has to change along with the list.
const char *const kUsers[] = {"SB", "MK", "AH", "TW"};

// The mixing step of SplitMix64: it spreads inputs that differ by one over the whole range. The
// arithmetic is unsigned, so overflow wraps and is well defined. Changing a constant changes every
// drawn value in the protocols.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// 0 .. n-1, fixed by its arguments.
int pick(int resident, int day, int what, int n)
{
    // Has no state, so a value doesn't depend on how many were drawn before, and adding a protocol
    // leaves the others as they are. `what` tells apart the draws for the same resident and day;
    // the same number gives the same draw again. n must be greater than zero.
    return int(mix(quint64(resident) * 7919u + quint64(day) * 104729u + quint64(what)) % quint64(n));
}

// The station's shifts: early 06:00-14:00, late 14:00-22:00, night.
QPair<QString, QString> shiftAt(const QTime &t)
{
    // The ranges include their start and exclude their end: 14:00 is already the late shift and
    // 22:00 the night. The night runs over midnight, so it is simply what remains after the other
    // two.
    if (t >= QTime(6, 0) && t < QTime(14, 0))
        return {QStringLiteral("Frühschicht"), QStringLiteral("clGreen")};
    if (t >= QTime(14, 0) && t < QTime(22, 0))
        return {QStringLiteral("Spätschicht"), QStringLiteral("clBlue")};
    return {QStringLiteral("Nachtschicht"), QStringLiteral("clMaroon")};
}

// What the main program stores for eaten button 1..5: its caption, and the energy eaten
// as a share of the meal's in whole numbers (three quarters of 250 kcal are 62 * 3).
// tst_protocolsdemo holds these to the nutrition page's own rule.
QString eatenCaption(int eaten)
{
    // `eaten` must be 1 to 5, as it is used as an index less one.
    static const char *const captions[] = {"(fast) nichts", "wenig (ca. 1/4)", "ca. die Hälfte",
                                           "fast alles (ca. 3/4)", "alles"};
    return QString::fromUtf8(captions[eaten - 1]);
}

int eatenKcal(int eaten, int kcalMeal)
{
    // A finished meal is returned as it is, since four rounded quarters can fall short: for 450
    // kcal they add up to 448.
    if (eaten >= 5)
        return kcalMeal;
    // Quarters are rounded down before they are multiplied, the half is taken from the whole meal.
    // For 450 kcal this gives 0, 112, 225 and 336 for buttons 1 to 4.
    return eaten == 3 ? kcalMeal / 2 : (kcalMeal / 4) * (eaten - 1);
}

// A plate with what was left on it, as the graphic field keeps a Windows bitmap. Drawn
// from shapes only: the builder runs without a display and fonts.
QByteArray platePicture(int eaten)
{
    QImage image(32, 32, QImage::Format_RGB888);
    // A new QImage holds undefined pixels, so the background has to be filled before anything is
    // drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    // Button 1 leaves 4 quarters, a full disc; button 5 leaves none, and then nothing is drawn on
    // the plate.
    const int left = 5 - eaten;               // quarters of the meal still on the plate
    if (left > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x8C, 0x30));
        // Qt counts angles in sixteenths of a degree, from three o'clock and counterclockwise. The
        // pie therefore starts at twelve o'clock; two quarters left span 2 * 90 * 16 = 2880, half
        // the plate.
        p.drawPie(QRectF(5, 5, 22, 22), 90 * 16, left * 90 * 16);
    }
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`. It has no file name to take a format from, so
    // save() has to be told BMP.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Builds a remark of two runs, the second in bold. Nothing is put between them, so the first text
// has to bring its own trailing space.
QString rtfRemark(const QString &plain, const QString &bold)
{
    richtext::Document doc;
    doc.append(plain, {});
    richtext::CharFormat b;
    b.bold = true;
    doc.append(bold, b);
    return richtext::writeRtfText(doc);
}

// What the main program's own editor leaves: its font table and a \'xx escape.
const QString kEditorRemark = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 M\\'f6chte lieber \\i "
    "warmen\\i0  Tee, \\cf1 Becher mit Griff\\cf0 .\\par\r\n}\r\n");

// Makes the rows of all protocols for one station. The methods share only the day they count back
// from and the list of cancellations, to which stamp() adds; the latter makes the sequence in
// which they are called matter for the STORNOID numbers.
class Builder {
public:
    // The list stays the caller's: it must not be null and has to outlive the builder.
    Builder(const QDate &today, QList<ProtocolCancellation> *cancellations) : m_today(today), m_cancellations(cancellations) {}

    // A record of `resident` at `time` on the day `ago` days back, stamped as the frame
    // does; every 97th one of a table is cancelled as a mistake.
    NamedRow stamp(int resident, int ago, const QTime &time, const QString &dayField, const QString &timeField,
                   const QString &program, int *counter, bool timeAsText = false)
    {
        // A negative `ago` would give a day in the future; the callers pass 0 or more.
        const QDate day = m_today.addDays(-ago);
        const auto [shift, colour] = shiftAt(time);
        // The names of the day and time columns differ between the tables, so the caller passes
        // them. The time is stored as a time or, with timeAsText, as text such as "21:30". The
        // user depends on resident, day and hour, so entries of one resident within the same hour
        // get the same one.
        NamedRow row{{QStringLiteral("BNR"), resident},
                     {dayField, day},
                     {timeField, timeAsText ? Value(time.toString(QStringLiteral("hh:mm"))) : Value(time)},
                     {QStringLiteral("KUERZEL"), QString::fromLatin1(kUsers[pick(resident, ago, time.hour(), 4)])},
                     {QStringLiteral("SCHICHT"), shift},
                     {QStringLiteral("SCHICHTCOLOR"), colour}};
        // The counter is raised first and belongs to one table, so its records 17, 114, 211 and so
        // on are cancelled. STORNOID is the size of the list after appending, thus the entry's
        // position counted from 1. Other code must not reorder or shorten the list, or the numbers
        // point to the wrong entries.
        if (++*counter % 97 == 17) {
            m_cancellations->append({day, program});
            row.append({QStringLiteral("STORNOID"), QString::number(m_cancellations->size())});
        }
        return row;
    }

    // Seven drinks a day for three residents. With 7 rows each, the first cancelled record, number
    // 17, is the third drink of resident 4 on the oldest day, at 11:30.
    QList<NamedRow> drinking()
    {
        QList<NamedRow> rows;
        int n = 0;
        // Tee is listed twice and so takes two of the six places in the draw.
        const QStringList drinks = {QStringLiteral("Tee"), QStringLiteral("Mineralwasser"), QStringLiteral("Kaffee"),
                                    QStringLiteral("Saft"), QStringLiteral("Tee"), QStringLiteral("Limonade")};
        const QList<QTime> times = {QTime(7, 30), QTime(9, 30), QTime(11, 30), QTime(14, 30), QTime(16, 30),
                                    QTime(18, 30), QTime(20, 30)};
        for (int ago = kDays; ago >= 0; --ago)
            for (int resident : {1, 2, 4})
                for (const QTime &t : times) {
                    // Today has only the entries of 07:30 and 09:30, so its total stays below that
                    // of a full day.
                    if (ago == 0 && t > QTime(9, 30))
                        continue;
                    NamedRow r = stamp(resident, ago, t, QStringLiteral("Datum"), QStringLiteral("Uhrzeit"),
                                       QStringLiteral("Trinkprotokoll"), &n);
                    // The minimum was raised a year ago.
                    const int mtm = resident == 4 ? 1200 : (ago > 365 ? 1300 : 1500);
                    r.append({QStringLiteral("MTM"), mtm});
                    // Always 1000 above MTM, so it moves along when that changes: 1300 gives 2300,
                    // and 1500 gives 2500.
                    r.append({QStringLiteral("HTM"), mtm + 1000});
                    r.append({QStringLiteral("Angebot"), drinks.at(pick(resident, ago, t.hour(), drinks.size()))});
                    // 100 to 250 in steps of 25, so seven drinks add up to between 700 and 1750 a
                    // day. The 50 added to the hour keeps this draw apart from that of the drink.
                    r.append({QStringLiteral("Einfuhr"), 100 + 25 * pick(resident, ago, t.hour() + 50, 7)});
                    // About one drink in 40 gets a remark. Which of the two it is depends on
                    // resident and day only, so two remarks on the same day have the same text.
                    if (pick(resident, ago, t.hour() + 90, 40) == 0)
                        r.append({QStringLiteral("Bemerkung"),
                                  pick(resident, ago, 3, 2) ? kEditorRemark
                                                            : rtfRemark(QStringLiteral("Trinkt nur mit Ermunterung, "),
                                                                        QStringLiteral("bitte öfter anbieten"))});
                    rows << r;
                }
        return rows;
    }

    // Four meals a day for three residents, up to yesterday. What was eaten is drawn once per
    // meal, and caption, index, picture and energy all follow from it.
    QList<NamedRow> nutrition()
    {
        QList<NamedRow> rows;
        int n = 0;
        struct Meal {
            const char *name;
            QTime at;
            int kcal;
        };
        // The five pictures are drawn once and then reused for all the meals, since they depend on
        // nothing but the button.
        QList<QByteArray> plates;
        for (int eaten = 1; eaten <= 5; ++eaten)
            plates << platePicture(eaten);
        const Meal meals[] = {{"Frühstück", QTime(7, 45), 450}, {"Mittagessen", QTime(12, 0), 700},
                              {"Kaffee", QTime(15, 0), 250}, {"Abendessen", QTime(18, 0), 550}};
        for (int ago = kDays; ago >= 1; --ago)
            for (int resident : {1, 2, 4})
                for (const Meal &m : meals) {
                    NamedRow r = stamp(resident, ago, m.at, QStringLiteral("Datum"), QStringLiteral("Uhrzeit"),
                                       QStringLiteral("Ernährungsprotokoll"), &n);
                    // Shifted to 1 to 5, the range that eatenCaption, eatenKcal and the index into
                    // `plates` expect.
                    const int eaten = 1 + pick(resident, ago, m.at.hour(), 5);
                    r.append({QStringLiteral("Mahlzeit"), QString::fromUtf8(m.name)});
                    r.append({QStringLiteral("Kostform"), resident == 1 ? QStringLiteral("Diabeteskost") : QStringLiteral("normal")});
                    r.append({QStringLiteral("Gegessen"), eatenCaption(eaten)});
                    r.append({QStringLiteral("GegessenIMGIndex"), eaten});
                    r.append({QStringLiteral("Gegessen_IMG"), plates.at(eaten - 1)});
                    // Resident 2's meals carry no energy values: only what was eaten.
                    if (resident != 2) {
                        r.append({QStringLiteral("kcal_M"), m.kcal});
                        // For a lunch of 700 kcal with button 4 this stores 175 * 3 = 525.
                        r.append({QStringLiteral("kcal_G"), eatenKcal(eaten, m.kcal)});
                    }
                    rows << r;
                }
        return rows;
    }

    // Two intakes and two outputs a day for residents 2 and 16. The records are written on days
    // that don't count as well; only their flags differ.
    QList<NamedRow> balance()
    {
        QList<NamedRow> rows;
        int n = 0;
        for (int ago = kDays; ago >= 1; --ago)
            for (int resident : {2, 16}) {
                // Every 23rd day nothing of it counts for the balance: 0,00 ml.
                const bool relevant = (ago + resident) % 23 != 0;
                // Writes either the intake or the output columns and leaves the other side out of
                // the row. It is called four times for each resident and day, with that day's
                // value of `relevant`.
                auto add = [&](const QTime &t, bool intake, int ml) {
                    NamedRow r = stamp(resident, ago, t, QStringLiteral("Datum"), QStringLiteral("ZEIT"),
                                       QStringLiteral("Ein- und Ausfuhr"), &n);
                    if (intake) {
                        r.append({QStringLiteral("Einfuhr"), double(ml)});
                        // Only the morning intake, 800 to 950, lies above the limit. The midday
                        // one reaches 700 at most, so the comparison has to stay a strict "greater
                        // than" for it to count as tea.
                        r.append({QStringLiteral("Einf_Art"), ml > 700 ? QStringLiteral("Sondennahrung") : QStringLiteral("allgemein")});
                        r.append({QStringLiteral("Einf_Was"), ml > 700 ? QStringLiteral("Sondennahrung") : QStringLiteral("Tee")});
                    } else {
                        r.append({QStringLiteral("Ausfuhr"), double(ml)});
                        r.append({QStringLiteral("Aus_Art"), QStringLiteral("Urin")});
                    }
                    // Both flags are set on every record, also the one for the side that has no
                    // amount.
                    r.append({QStringLiteral("Einf_Bilanz_Rel"), relevant});
                    r.append({QStringLiteral("Aus_Bilanz_Rel"), relevant});
                    rows << r;
                };
                // A day's intake comes to between 1300 and 1650 and its output to between 1050 and
                // 1300, so the balance runs from 0 to 600 and never goes below zero. Changing one
                // of the ranges can upset this.
                add(QTime(6, 30), true, 800 + 50 * pick(resident, ago, 1, 4));
                add(QTime(7, 0), false, 450 + 25 * pick(resident, ago, 2, 5));
                add(QTime(12, 30), true, 500 + 50 * pick(resident, ago, 3, 5));
                add(QTime(19, 0), false, 600 + 25 * pick(resident, ago, 4, 7));
            }
        return rows;
    }

    // A change of position every four hours, round the clock, for residents 4 and 17.
    QList<NamedRow> positioning()
    {
        QList<NamedRow> rows;
        int n = 0;
        // The client's own schemes (CBO30.CBO).
        const QStringList schemes = {QStringLiteral("Rückenlage"), QStringLiteral("30°-Lagerung rechts"),
                                     QStringLiteral("30°-Lagerung links"), QStringLiteral("Oberkörper hoch")};
        for (int ago = kDays; ago >= 0; --ago)
            for (int resident : {4, 17})
                for (int hour = 0; hour < 24; hour += 4) {
                    const QTime t(hour, 0);
                    // Today ends with the 08:00 entry, after those of 00:00 and 04:00.
                    if (ago == 0 && hour > 8)
                        continue;
                    NamedRow r = stamp(resident, ago, t, QStringLiteral("DATUM"), QStringLiteral("Zeit"),
                                       QStringLiteral("Bewegungsförderungsprotokoll"), &n);
                    r.append({QStringLiteral("BIS"), t.addSecs(10 * 60)});
                    // The scheme moves on by one with each slot, and adding the day shifts where
                    // it begins. Over midnight it jumps by two places, from (5 + ago) to (ago -
                    // 1), so the same position never comes twice running.
                    r.append({QStringLiteral("Art"), schemes.at((hour / 4 + ago) % schemes.size())});
                    if (pick(resident, ago, hour, 50) == 0)
                        r.append({QStringLiteral("Bemerkung"),
                                  rtfRemark(QStringLiteral("Haut an der Ferse gerötet, "), QStringLiteral("Ärztin informiert"))});
                    rows << r;
                }
        return rows;
    }

    // One entry a day for residents 1 to 4, ten minutes apart by resident number, so that they
    // follow one another.
    QList<NamedRow> hygiene()
    {
        QList<NamedRow> rows;
        int n = 0;
        const QStringList measures = {QStringLiteral("Vollkörperpflege"), QStringLiteral("Duschen"),
                                      QStringLiteral("Haarwäsche"), QStringLiteral("Mundpflege")};
        for (int ago = kDays; ago >= 1; --ago)
            for (int resident : {1, 2, 3, 4}) {
                // Every third day the care is in the evening, by the late shift.
                const QTime at = QTime(ago % 3 == 0 ? 19 : 7, 0).addSecs(600 * resident);
                NamedRow r = stamp(resident, ago, at, QStringLiteral("DATUM"), QStringLiteral("Zeit"),
                                   QStringLiteral("Hygieneprotokoll"), &n);
                // 25 minutes after the start: resident 2 in the morning is cared for from 07:20 to
                // 07:45.
                r.append({QStringLiteral("BIS"), at.addSecs(25 * 60)});
                // Every seventh day is a shower. Otherwise the integer division turns 0, 1 and 2
                // into index 0 and 3 into index 2, so full body care comes up about three times as
                // often as hair washing.
                r.append({QStringLiteral("Art"), measures.at(ago % 7 == 0 ? 1 : pick(resident, ago, 5, 4) / 3 * 2)});
                rows << r;
            }
        return rows;
    }

    // An entry every other day: residents 1, 5 and 15 on the odd days back, resident 2 on the even
    // ones, the last of them six days ago.
    QList<NamedRow> stool()
    {
        QList<NamedRow> rows;
        int n = 0;
        const QStringList kinds = {QStringLiteral("normal"), QStringLiteral("weich"), QStringLiteral("sehr fest"),
                                   QStringLiteral("wenig")};
        for (int ago = kDays; ago >= 1; --ago)
            for (int resident : {1, 2, 5, 15}) {
                // Heinrich Schäfer's last days come from the due-dates builder: the overview
                // finds his last bowel movement three days ago.
                if ((ago + resident) % 2 || (resident == 2 && ago <= 5))
                    continue;
                // A quarter past a full hour between 08:00 and 17:00, so the night shift has no
                // entries here.
                const QTime t(8 + pick(resident, ago, 6, 10), 15);
                NamedRow r = stamp(resident, ago, t, QStringLiteral("Datum"), QStringLiteral("Uhrzeit"),
                                   QStringLiteral("Stuhlgangprotokoll"), &n);
                r.append({QStringLiteral("Beschreibung"), kinds.at(pick(resident, ago, 7, kinds.size()))});
                if (pick(resident, ago, 8, 9) == 0)
                    r.append({QStringLiteral("Bemerkungen"), QStringLiteral("Bauchschmerzen geäußert")});
                rows << r;
            }
        return rows;
    }

    // Five entries a day for residents 2 and 4, each at half past the hour and ten minutes long.
    QList<NamedRow> micturition()
    {
        QList<NamedRow> rows;
        int n = 0;
        const QStringList amounts = {QStringLiteral("wenig"), QStringLiteral("mittel"), QStringLiteral("viel")};
        const QStringList aids = {QStringLiteral("Einlage naß"), QStringLiteral("Einlage trocken"), QStringLiteral("Stuhlgang")};
        for (int ago = kDays; ago >= 1; --ago)
            for (int resident : {2, 4})
                for (int hour : {6, 10, 14, 18, 22}) {
                    const QTime t(hour, 30);
                    NamedRow r = stamp(resident, ago, t, QStringLiteral("Datum"), QStringLiteral("VON"),
                                       QStringLiteral("Miktionsprotokoll"), &n);
                    r.append({QStringLiteral("BIS"), t.addSecs(10 * 60)});
                    // 150 to 250 in steps of 25. The numbers added to the hour in the draws below
                    // keep the values within one record independent of each other.
                    r.append({QStringLiteral("TM"), 150 + 25 * pick(resident, ago, hour, 5)});
                    r.append({QStringLiteral("UV"), amounts.at(pick(resident, ago, hour + 1, 3))});
                    r.append({QStringLiteral("INKO"), aids.at(pick(resident, ago, hour + 2, 3))});
                    r.append({QStringLiteral("ToilSteck"), pick(resident, ago, hour + 3, 4) ? QStringLiteral("spontan")
                                                                                             : QStringLiteral("verzögert")});
                    // Only resident 4 has this value, between 200 and 325; the rows of resident 2
                    // leave the column out.
                    if (resident == 4)
                        r.append({QStringLiteral("UM"), 200 + 25 * pick(resident, ago, hour + 4, 6)});
                    rows << r;
                }
        return rows;
    }

    // Approvals of resident 4 (past, today until 08:00, today until 22:00, tomorrow, one
    // cancelled) and resident 1 (today).
    QList<NamedRow> approvals() const
    {
        // All the approvals share this one text, and course() copies it from the first of them.
        const QString reason = rtfRemark(QStringLiteral("Sturzgefahr nachts, steht ohne Hilfe auf; "),
                                         QStringLiteral("Einwilligung der Betreuerin liegt vor"));
        // These rows don't pass through stamp(): they have no user and no shift, and a cancelled
        // one carries its own mark without adding to the list of cancellations. A negative daysAgo
        // lies in the future, so -1 is tomorrow.
        auto row = [&](int bnr, int daysAgo, const QTime &from, const QTime &to, const char *art, const char *by,
                       const char *kind, const char *mark = "") {
            // Grund has to stay the sixth entry, because course() reads it by its position.
            return NamedRow{{QStringLiteral("BNR"), bnr},
                            {QStringLiteral("Datum"), m_today.addDays(-daysAgo)},
                            {QStringLiteral("ART"), QString::fromUtf8(art)},
                            {QStringLiteral("Zeit"), from},
                            {QStringLiteral("Bis"), to},
                            {QStringLiteral("Grund"), reason},
                            {QStringLiteral("Genehmigt_Durch"), QString::fromUtf8(by)},
                            {QStringLiteral("Genehmigungs_Art"), QString::fromUtf8(kind)},
                            {QStringLiteral("StornoID"), text(mark)}};
        };
        // The bed rails of 400 days ago have to come first, as course() continues that approval.
        // Its end, 06:00, is earlier than its start, 21:00, because it runs over midnight.
        return {row(4, 400, QTime(21, 0), QTime(6, 0), "Bettgitter beidseits", "Amtsgericht Kassel", "richterlich"),
                row(4, 0, QTime(6, 0), QTime(8, 0), "Sitzgurt im Rollstuhl", "Dr. Weber", "ärztlich"),
                row(4, 0, QTime(13, 0), QTime(22, 0), "Bettgitter beidseits", "Amtsgericht Kassel", "richterlich"),
                row(4, -1, QTime(8, 0), QTime(20, 0), "Therapietisch", "Amtsgericht Kassel", "richterlich"),
                row(4, 30, QTime(8, 0), QTime(20, 0), "Fixiergurt", "Dr. Weber", "ärztlich", "4713"),
                row(1, 0, QTime(20, 0), QTime(23, 30), "Bettgitter einseitig", "Einwilligung", "Einwilligung")};
    }

    // The course of resident 4's bed rails, one entry each evening since the approval.
    QList<NamedRow> course()
    {
        QList<NamedRow> rows;
        int n = 0;
        // First approval, sixth entry, value: the text of Grund. It is fetched once, before the
        // loop, since approvals() builds all its rows anew on each call.
        const QString reason = approvals().first().at(5).second.toString();
        // Begins on the day of the first approval, so 400 here, in FixiDatum below and in
        // approvals() has to stay the same number.
        for (int ago = 400; ago >= 1; --ago) {
            // The last argument makes this table store its time as text; FixiVon and FixiBis below
            // remain real times.
            NamedRow r = stamp(4, ago, QTime(21, 30), QStringLiteral("Datum"), QStringLiteral("Zeit"),
                               QStringLiteral("Verlauf selbstschützende Maßnahme"), &n, true);
            // About one night in six. Short description, report and signal colour all follow this
            // one draw, so they cannot contradict each other.
            const bool restless = pick(4, ago, 9, 6) == 0;
            r.append({QStringLiteral("Kurzbeschreibung"), restless ? QStringLiteral("unruhig, mehrfach geweckt")
                                                                   : QStringLiteral("ruhig, Gitter ohne Beschwerden")});
            r.append({QStringLiteral("Bericht"), rtfRemark(QStringLiteral("Gitter um 21:30 hochgestellt. "),
                                                           restless ? QStringLiteral("Rütteln am Gitter, beruhigt")
                                                                    : QStringLiteral("schläft durch"))});
            if (restless)
                r.append({QStringLiteral("SignalColor"), 255});
            // The Fixi columns repeat the first approval: measure, date, times, reason, who
            // approved it and how. Apart from the reason they are typed in again here, so a change
            // in approvals() has to be made in both places.
            r.append({QStringLiteral("FixiMassnahme"), QStringLiteral("Bettgitter beidseits")});
            r.append({QStringLiteral("FixiDatum"), m_today.addDays(-400)});
            r.append({QStringLiteral("FixiVon"), QTime(21, 0)});
            r.append({QStringLiteral("FixiBis"), QTime(6, 0)});
            r.append({QStringLiteral("FixiGrund"), reason});
            r.append({QStringLiteral("FixiGenVon"), QStringLiteral("Amtsgericht Kassel")});
            r.append({QStringLiteral("FixiGenArt"), QStringLiteral("richterlich")});
            rows << r;
        }
        return rows;
    }

private:
    QDate m_today;
    QList<ProtocolCancellation> *m_cancellations;
};

} // namespace

// Returns the records of one station and appends their cancellations to the caller's list, which
// may already have entries: the numbering then goes on from its size.
ProtocolRecords protocolRecords(int inr, const QDate &today, QList<ProtocolCancellation> *cancellations)
{
    ProtocolRecords out;
    // Stations other than the first get an empty result, and the list of cancellations stays
    // untouched.
    if (inr != demoStations().first())
        return out;
    Builder b(today, cancellations);
    // The sequence of these calls fixes the STORNOID numbers: starting from an empty list, the
    // first cancelled drink is number 1. Moving a call renumbers the cancellations after it,
    // though records and list still fit together. Only approvals() adds none and could stand
    // anywhere.
    out.drinking = b.drinking();
    out.nutrition = b.nutrition();
    out.balance = b.balance();
    out.positioning = b.positioning();
    out.hygiene = b.hygiene();
    out.stool = b.stool();
    out.micturition = b.micturition();
    out.approvals = b.approvals();
    out.course = b.course();
    return out;
}

} // namespace trovix::demo
