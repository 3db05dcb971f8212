/*
 * Describes the voiding record to the shared frame and tidies its end time before a save. The
 * frame takes description() once, when the page object is built, and keeps a copy; gridColumns()
 * is asked for separately with each batch of grid rows. MiktionTABBeforePost travels inside the
 * description as its beforePost hook, so it works on whatever frame it is given. These functions
 * are static and hold no state of their own.
 */
#include "protocols/micturition.h"

#include <QDateTime>

namespace trovix::protocols {

QList<GridColumn> Micturition::gridColumns()
{
    return {{QStringLiteral("Datum"), QStringLiteral("Datum")},
            {QStringLiteral("Kuerzel"), QStringLiteral("Kürzel")},
            {QStringLiteral("VON"), QStringLiteral("von"), true, CellKind::Time},
            {QStringLiteral("BIS"), QStringLiteral("bis"), true, CellKind::Time},
            {QStringLiteral("TM"), QStringLiteral("Trinkmenge (ml)")},
            {QStringLiteral("UM"), QStringLiteral("Urinmenge Katheter (ml)")},
            {QStringLiteral("UV"), QStringLiteral("Urinmenge (verbal)")},
            {QStringLiteral("Inko"), QStringLiteral("Inkontinenzmittel")},
            {QStringLiteral("ToilSteck"), QStringLiteral("Toilettengang ...")},
            {QStringLiteral("Schicht"), QString(), false},
            {QStringLiteral("STORNOID"), QString(), false}};
}

bool Micturition::MiktionTABBeforePost(ProtocolFrame &frame)
{
    // The value is handled by its type, because BIS may arrive as a plain time or as a date with
    // time. A null or differently typed value falls through both branches and lets the save go on.
    const data::Value end = frame.value(u"BIS");
    if (end.typeId() == QMetaType::QTime) {
        const QTime t = end.toTime();
        // A time already on the full minute is not assigned again. 14:30:25 becomes 14:30:00; if
        // assign() fails, its false keeps the record unsaved.
        if (t.isValid() && (t.second() != 0 || t.msec() != 0))
            return frame.assign(QStringLiteral("BIS"), QTime(t.hour(), t.minute()));
    } else if (end.typeId() == QMetaType::QDateTime) {
        const QDateTime t = end.toDateTime();
        // For an invalid t, hour() and minute() give -1 and this time is invalid too; the
        // isValid() test below keeps it out of the record.
        const QTime minute(t.time().hour(), t.time().minute());
        if (t.isValid() && t.time() != minute)
            return frame.assign(QStringLiteral("BIS"), QDateTime(t.date(), minute));
    }
    return true;
}

ProtocolDescription Micturition::description()
{
    ProtocolDescription d;
    d.page = shell::Page::Mikt_ErfassTAB;
    d.caption = QStringLiteral("Miktionsprotokoll");
    d.programName = QStringLiteral("Miktionsprotokoll");
    d.programCode = QStringLiteral("0037");
    d.stornoProgram = QStringLiteral("Miktionsprotokoll");
    d.fileName = fileName();
    d.contentName = QStringLiteral("Miktionsprotokoll");
    d.timeFields = {QStringLiteral("VON"), QStringLiteral("BIS")};
    d.richTextFields = {QStringLiteral("Bemerkung")};
    // No entry gives a tag, so each has tag 0 and none gets the exemption of tag 9 on records
    // others wrote. The frame finds these names without regard to case, so INKO here also answers
    // for Inko.
    d.fields = {{QStringLiteral("VON"), QStringLiteral("von")},
                {QStringLiteral("BIS"), QStringLiteral("bis")},
                {QStringLiteral("TM"), QStringLiteral("Trinkmenge (ml)")},
                {QStringLiteral("UM"), QStringLiteral("Urinmenge Katheter (ml)")},
                {QStringLiteral("UV"), QStringLiteral("Urinmenge (verbal)")},
                {QStringLiteral("INKO"), QStringLiteral("Inkontinenzmittel")},
                {QStringLiteral("ToilSteck"), QStringLiteral("Toilettengang / Steckbecken")},
                {QStringLiteral("SONSTIGES"), QStringLiteral("Sonstiges")},
                {QStringLiteral("Bemerkung"), QStringLiteral("Bemerkung")}};
    d.comboLists = {
        {QStringLiteral("Mikt_UV"), 0, {QStringLiteral("wenig"), QStringLiteral("mittel"), QStringLiteral("viel")}},
        {QStringLiteral("Mikt_Inko"), 0,
         {QStringLiteral("Einlage naß"), QStringLiteral("Einlage trocken"), QStringLiteral("Stuhlgang")}},
        {QStringLiteral("Mikt_ToilSteck"), 0, {QStringLiteral("spontan"), QStringLiteral("verzögert")}},
        {QStringLiteral("Mikt_Sonstiges"), 0,
         {QStringLiteral("Bett eingenässt"), QStringLiteral("Kleidungswechsel erforderlich")}},
    };
    d.beforePost = MiktionTABBeforePost;
    return d;
}

} // namespace trovix::protocols
