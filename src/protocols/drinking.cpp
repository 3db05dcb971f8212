/*
 * Keeps the drinking protocol of a resident: drinks offered, amounts taken in and daily limits.
 * Showing a record that is not cancelled resets the sums panel to question marks;
 * Trink_SummeBTNClick fills it with the day and shift totals and, when the energy controls are
 * visible, may fetch a recommended amount. fluidTarget then sets the stored day total against that
 * demand and the record's own minimum, so it has nothing to give until the sums were made for the
 * record in view.
 */
#include "protocols/drinking.h"

#include "common/clock.h"
#include "protocols/vitaldemand.h"
#include "services/fieldvalues.h"

namespace trovix::protocols {

namespace {

const QString kQuestion = QStringLiteral("?");

// "Neu" goes to the last record and carries its daily limits over; a first record has
// none.
std::optional<FieldValues> carryLimitsOver(ProtocolFrame &frame)
{
    // This moves the frame to the last record as a side effect. An empty set, not nullopt, is
    // returned when there is none.
    if (!frame.MoveTable(QStringLiteral("LAST")) || !frame.hasRecord())
        return FieldValues();
    FieldValues values;
    for (const char *field : {"MTM", "HTM"}) {
        const data::Value v = frame.value(QString::fromLatin1(field));
        // A limit left null is not carried: with MTM 1500 and HTM null, the new record receives
        // MTM alone.
        if (!data::isNull(v))
            values.append({QString::fromLatin1(field), v});
    }
    return values;
}

} // namespace

QStringList Drinking::drinks()
{
    return {QStringLiteral("Cola"), QStringLiteral("Kaffee"),        QStringLiteral("Limonade"),
            QStringLiteral("Mineralwasser"), QStringLiteral("Saft"), QStringLiteral("Sondennahrung"),
            QStringLiteral("sonstiges"), QStringLiteral("Tee")};
}

QList<GridColumn> Drinking::gridColumns()
{
    return {{QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit"), true, CellKind::Time},
            {QStringLiteral("Kuerzel"), QStringLiteral("Kürzel")},
            {QStringLiteral("Angebot"), QStringLiteral("Angebot (was)")},
            {QStringLiteral("Einfuhr"), QStringLiteral("Einfuhr (ml)")},
            {QStringLiteral("Schicht"), QString(), false},
            {QStringLiteral("STORNOID"), QString(), false}};
}

ProtocolDescription Drinking::description()
{
    ProtocolDescription d;
    d.page = shell::Page::TrinkTabSheet;
    d.caption = QStringLiteral("Trinkprotokoll");
    d.programName = QStringLiteral("Trinkprotokoll");
    d.programCode = QStringLiteral("0011");
    d.stornoProgram = QStringLiteral("Trinkprotokoll");
    d.fileName = fileName();
    d.contentName = QStringLiteral("Trinkprotokoll");
    d.timeFields = {QStringLiteral("Uhrzeit")};
    d.richTextFields = {QStringLiteral("Bemerkung")};
    d.fields = {{QStringLiteral("Uhrzeit"), QStringLiteral("Uhrzeit")},
                {QStringLiteral("Angebot"), QStringLiteral("Angebot (was)")},
                {QStringLiteral("Einfuhr"), QStringLiteral("Einfuhr (ml)")},
                {QStringLiteral("MTM"), QStringLiteral("Tagesmindesttrinkmenge")},
                {QStringLiteral("HTM"), QStringLiteral("Tageshöchsttrinkmenge")},
                {QStringLiteral("Bemerkung"), QStringLiteral("Bemerkung")}};
    d.comboLists = {{QStringLiteral("Trink_Was"), 0, drinks()}};
    d.energyControls = {QStringLiteral("Trink_QuestBTN1"), QStringLiteral("Trink_Empfehlung")};
    d.prefill = carryLimitsOver;
    return d;
}

Drinking::Drinking(FrameEnvironment environment, VitalDemand *demand)
    : m_demand(demand), m_frame(std::move(environment), [this] {
          // The callback holds this, so the object must not move while the frame lives.
          ProtocolDescription d = description();
          d.recordShown = [this](const ProtocolFrame &f) { recordShown(f); };
          return d;
      }())
{
}

void Drinking::recordShown(const ProtocolFrame &frame)
{
    // Dropped before the early returns, so a total of the previous record cannot reach fluidTarget
    // whichever branch follows.
    m_dayIntake.reset();
    if (!frame.hasRecord())
        return;
    if (frame.state().cancelled) {
        // A cancelled record switches the panel off but leaves its old texts in place.
        m_sums.enabled = false;
        return;
    }
    m_sums = SumsPanel();
    m_sums.date = frame.text(u"Datum");
    m_sums.shiftHeadings = {services::textOf(frame.value(u"SCHICHT"))};
    m_sums.dayHeadings = {QStringLiteral("Tagessumme")};
    m_sums.shiftValues = m_sums.dayValues = {kQuestion};
}

void Drinking::Trink_SummeBTNClick(bool fromButton)
{
    const QDate day = recordDay(m_frame);
    if (m_frame.energyVisible()) {
        m_recommendation = kQuestion;
        if (fromButton && day.isValid() && m_demand) {
            const QString dayText = day.toString(QStringLiteral("dd.MM.yyyy"));
            const QString ml = m_demand->FluidDemandValue(QString::number(m_frame.residentNumber()), dayText);
            // Cleared before the answer is looked at, so that -1, which counts as no demand here,
            // leaves no older amount behind.
            m_fluidDemand.reset();
            if (ml != QLatin1String("-1")) {
                m_recommendation = QStringLiteral("empf. ml/Tag per ") + dayText + QStringLiteral(": ") + ml;
                m_fluidDemand = ml.toInt();
                m_demandDay = day;
                m_demandResident = m_frame.residentNumber();
            }
        }
    }
    const std::optional<DayShiftSums> sums = sumDayAndShift(m_frame, {QStringLiteral("Einfuhr")});
    // Without sums the panel and the stored total stay as they are; the recommendation above does
    // not depend on them.
    if (!sums)
        return;
    // An empty panel is set up first. recordShown also clears m_dayIntake, so the total must be
    // stored after this call.
    if (m_sums.dayValues.isEmpty())
        recordShown(m_frame);
    m_sums.dayValues = {QString::number(sums->day.first()) + QStringLiteral(" ml")};
    m_sums.shiftValues = {QString::number(sums->shift.first()) + QStringLiteral(" ml")};
    m_dayIntake = sums->day.first();
    m_sumDay = day;
}

QString Drinking::Trink_QuestBTN1Click()
{
    return showDemandForDay(m_frame, m_demand, recordDay(m_frame));
}

std::optional<FluidTarget> Drinking::fluidTarget(const QTime &lateShiftStart) const
{
    if (!m_dayIntake)
        return std::nullopt;
    // A demand worked out for another day or resident says nothing about this one.
    const bool demandFits = m_demandDay == m_sumDay && m_demandResident == m_frame.residentNumber();
    // A demand worked out for 3 May is dropped when the total is of 4 May, and the minimum MTM of
    // the record in view remains. The qualified name reaches the free function that this member
    // hides.
    return protocols::fluidTarget(*m_dayIntake, demandFits ? m_fluidDemand : std::nullopt, services::intOf(m_frame.value(u"MTM")), m_sumDay,
                                  Clock::instance().now(), lateShiftStart);
}

QList<GridRow> Drinking::gridRows(qsizetype from, qsizetype count)
{
    return protocols::gridRows(m_frame, gridColumns(), from, count);
}

} // namespace trovix::protocols
