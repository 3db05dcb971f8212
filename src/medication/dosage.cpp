/*
 * Turns the dose texts of orders and preparation records into numbers, codes and display text, and
 * builds the filters that select a resident's orders. One table of administration times ties it
 * together: its position is the index into a Doses array, and its columns say which database field
 * holds that time's text. Dose texts travel from a dataset row through dosesFrom into Doses, and
 * from there to SumDoses, HasDoseAtTime or doseCode. The parsing functions share one pattern, so
 * what counts as a plain number is decided in a single place.
 */
#include "medication/dosage.h"

#include "services/fieldvalues.h"

#include <QRegularExpression>

#include <cmath>

namespace trovix::medication {

using services::textOf;

const std::array<AdministrationTime, kTimeCount> &administrationTimes()
{
    // The position of an entry is its time index, which Doses arrays and timeIndexOf share, so
    // reordering entries changes what stored indexes mean. The fields follow the struct's order:
    // text, order column, prepared column, column name, tag, code.
    static const std::array<AdministrationTime, kTimeCount> times{{
        {QStringLiteral("morgens"), QStringLiteral("Morgens"), QStringLiteral("Morgens"), QStringLiteral("morgens"),
         QStringLiteral("mo"), QStringLiteral("MO")},
        {QStringLiteral("mittags"), QStringLiteral("Mittags"), QStringLiteral("Mittags"), QStringLiteral("mittags"),
         QStringLiteral("mi"), QStringLiteral("MI")},
        {QStringLiteral("abends"), QStringLiteral("Abends"), QStringLiteral("Abends"), QStringLiteral("abends"),
         QStringLiteral("ab"), QStringLiteral("AB")},
        {QStringLiteral("zur Nacht"), QStringLiteral("Nachts"), QStringLiteral("Nachts"), QStringLiteral("nachts"),
         QStringLiteral("zN"), QStringLiteral("NA")},
        {QStringLiteral("Z1"), QStringLiteral("Reserve1"), QStringLiteral("Z1"), QStringLiteral("Z1"),
         QStringLiteral("Z1"), QStringLiteral("Z1")},
        {QStringLiteral("Z2"), QStringLiteral("Reserve2"), QStringLiteral("Z2"), QStringLiteral("Z2"),
         QStringLiteral("Z2"), QStringLiteral("Z2")},
        {QStringLiteral("Z3"), QStringLiteral("Reserve3"), QStringLiteral("Z3"), QStringLiteral("Z3"),
         QStringLiteral("Z3"), QStringLiteral("Z3")},
        {QStringLiteral("Z4"), QStringLiteral("Reserve4"), QStringLiteral("Z4"), QStringLiteral("Z4"),
         QStringLiteral("Z4"), QStringLiteral("Z4")},
    }};
    return times;
}

std::optional<int> timeIndexOf(const QString &textOrColumn)
{
    const QString t = textOrColumn.trimmed();
    const auto &times = administrationTimes();
    // Only text and columnName are compared, so " MORGENS " gives 0 and "nachts" gives 3, while a
    // tag such as "mo" finds nothing.
    for (int i = 0; i < kTimeCount; ++i) {
        if (t.compare(times[size_t(i)].text, Qt::CaseInsensitive) == 0
            || t.compare(times[size_t(i)].columnName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

bool isAll(const QString &text)
{
    return text.trimmed().compare(kAllText, Qt::CaseInsensitive) == 0;
}

QStringList administrationTimeTexts()
{
    QStringList out;
    for (const AdministrationTime &t : administrationTimes())
        out << t.text;
    return out;
}

QStringList preparationTimeTexts()
{
    // "alle" shifts the times by one place: "morgens" is entry 1 here but time index 0. Convert a
    // choice with timeIndexOf, not by its position.
    return QStringList{kAllText} + administrationTimeTexts();
}

QStringList groupTexts()
{
    return {kAllText, QStringLiteral("Medikation allg."), QStringLiteral("Injektionen/Infusionen"),
            QStringLiteral("Tropfen"), QStringLiteral("sonstige")};
}

std::optional<GroupChoice> groupOf(const QString &text)
{
    // The text is upper-cased but not trimmed, so "Tropfen" selects G while "Tropfen " is unknown.
    // The keys below must stay the upper-cased forms of groupTexts(), or a combo entry would
    // select nothing.
    const QString t = text.toUpper();
    if (t == QLatin1String("ALLE"))
        return GroupChoice{true, {}};
    static const QList<QPair<QString, QString>> groups = {
        {QStringLiteral("MEDIKATION ALLG."), QStringLiteral("A")},
        {QStringLiteral("INJEKTIONEN/INFUSIONEN"), QStringLiteral("E")},
        {QStringLiteral("TROPFEN"), QStringLiteral("G")},
        {QStringLiteral("SONSTIGE"), QStringLiteral("I")},
    };
    for (const auto &g : groups) {
        if (t == g.first)
            return GroupChoice{false, g.second};
    }
    return std::nullopt;
}

QString orderFilter(int bnr, const GroupChoice &group)
{
    // An order is live while it has neither the name of a stopping doctor nor a cancellation id;
    // both branches append this same condition.
    const QString live = QStringLiteral(" and ABGESETZTARZTNAME='' and STORNOID=''");
    if (group.all)
        return QStringLiteral("BNR=") + QString::number(bnr) + QStringLiteral(" and VerordGruppe<>'C'") + live;
    return QStringLiteral("BNR=") + QString::number(bnr) + QStringLiteral("and VerordGruppe='") + group.code
           + QLatin1Char('\'') + live;
}

QString asNeededOrderFilter()
{
    return QStringLiteral("VerordGruppe='C' and ABGESETZTARZTNAME='' and STORNOID=''");
}

namespace {

// The member pointer chooses which column name of each time is read, so orders and prepared
// records share one loop although the fifth time is "Reserve1" in one table and "Z1" in the other.
Doses dosesFrom(const data::Dataset &row, QString AdministrationTime::*column)
{
    Doses out;
    const auto &times = administrationTimes();
    for (size_t i = 0; i < times.size(); ++i)
        out[i] = textOf(row, times[i].*column);
    return out;
}

const QRegularExpression &plainNumber()
{
    // Accepts "2", "2,", "0,5" and ",5". The anchors make the whole text count, so "2 Tbl", "-1"
    // and "1e3" do not match.
    static const QRegularExpression re(QStringLiteral("^(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    return re;
}

double plainValue(const QString &t)
{
    QString s = t;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.startsWith(QLatin1Char('.')))
        s.prepend(QLatin1Char('0'));
    return s.toDouble();
}

} // namespace

Doses orderDoses(const data::Dataset &order)
{
    return dosesFrom(order, &AdministrationTime::orderColumn);
}

Doses preparedDoses(const data::Dataset &prepared)
{
    return dosesFrom(prepared, &AdministrationTime::preparedColumn);
}

bool isPlainNumber(const QString &dose)
{
    const QString t = dose.trimmed();
    if (!plainNumber().match(t).hasMatch())
        return false;
    // The pattern sets no limit on the number of digits, so the value is checked as well:
    // "1000000000" still passes, "1000000001" does not.
    const double v = plainValue(t);
    return std::isfinite(v) && v <= kMaxAmount;
}

double DoseToNumber(const QString &dose)
{
    const QString t = dose.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("/"))
        return 0;
    // The three fractions are matched as whole texts because the slash fails the plain number
    // pattern; "1/5" therefore falls through to 0.
    if (t == QLatin1String("1/2"))
        return 1.0 / 2;
    if (t == QLatin1String("1/3"))
        return 1.0 / 3;
    if (t == QLatin1String("1/4"))
        return 1.0 / 4;
    return isPlainNumber(t) ? plainValue(t) : 0;
}

// A text that cannot be read adds 0 without any sign of it: "1", "1/2" and "abc" sum to 1.5. A
// caller that must notice such a text has to ask isPlainNumber or doseCode.
double SumDoses(const Doses &doses)
{
    double sum = 0;
    for (const QString &d : doses)
        sum += DoseToNumber(d);
    return sum;
}

bool HasDoseAtTime(const Doses &doses, const QString &timeText)
{
    // Any non-blank text counts here, even "0" or "-"; this asks whether something is written, not
    // whether the amount is above zero.
    if (isAll(timeText))
        return std::any_of(doses.begin(), doses.end(), [](const QString &d) { return !d.trimmed().isEmpty(); });
    const std::optional<int> index = timeIndexOf(timeText);
    return index && !doses[size_t(*index)].trimmed().isEmpty();
}

int doseCode(const QString &dose, bool strongCheck)
{
    const QString t = dose.trimmed();
    if (t.isEmpty() || t == QLatin1String("0"))
        return DoseNone;
    // Fractions are no plain numbers, so "1/2" gives DoseNotANumber under the strong check
    // although DoseToNumber reads it as 0.5; without the check it is DoseValid.
    if (strongCheck && !isPlainNumber(t))
        return DoseNotANumber;
    return DoseValid;
}

QString amountText(double amount)
{
    // Three decimals are kept and trailing zeros cut: 1.25 goes from "1.250" to "1,25", and 2 from
    // "2.000" over "2." to "2". The loop ends once the point is gone, so 10 stays "10". A tiny
    // negative amount rounds to "-0.000" and is shown as "0".
    QString t = QString::number(amount, 'f', 3);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

} // namespace trovix::medication
