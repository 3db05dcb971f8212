/*
 * Puts a complete plan page on top of PlanFixture, so that tests can drive it by its buttons and
 * look at the tables afterwards. The constructor writes plan and planned services first, then
 * builds records, button grids and transfer, and last the page, which gets raw pointers to them.
 * Tests go to the list of planned services with openAtStep3(), press buttons and read
 * plannedCaptions(). The answer of the line chooser is set beforehand in `chosen`, and the lines
 * it was shown are kept in `offered`.
 */
#pragma once

// The plan page on a station with a small care plan: two residents, a washing in the
// early shift and a shower in the late one, and yesterday's washing never confirmed.
#include "planfixture.h"

#include "data/recordstamp.h"
#include "grids/ui/buttongrid.h"
#include "services/catalogue.h"
#include "services/plantransfer.h"
#include "services/servicerecords.h"
#include "services/ui/planpage.h"

#include <memory>

namespace trovix::test {

using grids::Range;
using services::ui::PlanPage;
using services::PlanResident;
using services::PlanTransfer;
using services::PlanWorkList;
using services::ServiceRecords;


inline const QString kEarly = QStringLiteral("Frühschicht");
inline const QString kLate = QStringLiteral("Spätschicht");

struct PageFixture : PlanFixture {
    PageFixture()
    {
        // The times lie inside the shifts of the station: 07:00 in the early one from 06:00 to
        // 14:00, 16:00 in the late one from 14:00 to 22:00.
        writePlan({{1, 10, 101, 1010, QStringLiteral("Ganzwaschung"), kEarly, QStringLiteral("0"), 0, QTime(7, 0)},
                   {2, 20, 103, 1030, QStringLiteral("Duschen"), kLate, QStringLiteral("0"), 0, QTime(16, 0)}});
        // Yesterday's washing of resident 1 was never confirmed.
        writeYesterdaysWashing();
        // The table of service records starts with no rows, so whatever a test finds there was
        // written by the page.
        QVERIFY(write(stationFolder(), demo::tables::pdPflNachweis(), {}));
        // Reads the clock for each stamp instead of once here, so a stamp carries the time at
        // which it is made.
        stamper.setSource([this] {
            data::RecordStamp s;
            s.now = clock.now();
            s.loginName = QStringLiteral("SCHW");
            s.shiftName = kEarly;
            return s;
        });
        ServiceRecords::Environment r;
        r.session = &session;
        r.messages = &messages;
        r.stamper = &stamper;
        records = std::make_unique<ServiceRecords>(r);
        grids::ui::ButtonGrids::Options o;
        o.progressWindows = false;
        buttons = std::make_unique<grids::ui::ButtonGrids>(o);
        transfer = std::make_unique<PlanTransfer>(environment());
        PlanPage::Environment p;
        p.grids = buttons.get();
        p.station = &station;
        p.transfer = transfer.get();
        p.workList = &work;
        p.records = records.get();
        p.catalogue = &catalogue;
        p.messages = &messages;
        // Number, caption and hint come straight from `residents`, so the page shows the same
        // people the transfer plans for.
        p.buildResidentGrid = [this](grids::ui::ButtonGrids &g, grids::ui::WorkPlace *area) {
            g.beginGrid(Range::Residents, area);
            for (const PlanResident &r : residents)
                g.addItem(Range::Residents, area, QString::number(r.intnr), r.kbz, r.kbz);
            return g.finishGrid(Range::Residents);
        };
        // Stands in for the selection window: keeps the offered lines for the test and answers at
        // once with `chosen`.
        p.chooseLine = [this](const QStringList &lines, QWidget *) {
            offered = lines;
            return chosen;
        };
        page = std::make_unique<PlanPage>(p);
        page->resize(1024, 700);
    }

    // Another planned washing of resident 1 for yesterday; `individual` holds its remarks.
    void writeYesterdaysWashing(const QString &individual = {})
    {
        // Replaces the whole table by this one row, so a further call does not add a second
        // washing. The numbers 101, 10 and 1010 match the first plan row; the duration of 20
        // differs from the 10 minutes in the catalogue.
        demo::NamedRow values = {{QStringLiteral("BNR"), 1},
                               {QStringLiteral("DATUM"), today().addDays(-1)},
                               {QStringLiteral("BEGINN"), QTime(7, 0)},
                               {QStringLiteral("INTLSTNR"), 101},
                               {QStringLiteral("INTBTRLSTNR"), 10},
                               {QStringLiteral("ANZAHL"), 1},
                               {QStringLiteral("LSTNR"), 1010},
                               {QStringLiteral("LSTNAME"), QStringLiteral("Ganzwaschung")},
                               {QStringLiteral("SCHICHT"), kEarly},
                               {QStringLiteral("SCHICHTIDX"), QStringLiteral("1")},
                               {QStringLiteral("Dauer"), 20},
                               {QStringLiteral("KBZ"), QStringLiteral("Müller, Erna")}};
        if (!individual.isEmpty())
            values.append({QStringLiteral("Individual"), individual});
        QVERIFY(write(stationFolder(), demo::tables::pdPflTermine(), {values}));
    }

    // Calls the grid's handler directly, without a mouse event.
    void press(Range range, int number) { buttons->MultiPanelUpDown(buttons->button(range, number)); }
    // Opens the page and goes to its third step with every resident and shift chosen.
    bool openAtStep3()
    {
        // If the page does not open, there are no grids to press, so the method stops here.
        if (!page->PgmBTN1Click())
            return false;
        // Each choice must be made before its step is left: residents on the first, shifts on the
        // second. The step is checked at the end, as a refused step would leave the page further
        // back.
        press(Range::Residents, 0);
        page->PlanStepNextBtnClick();
        press(Range::Shifts, 0);
        page->PlanStepNextBtnClick();
        return page->step() == 3;
    }
    QStringList plannedCaptions()
    {
        QStringList out;
        // Skips the buttons 0 and 1 and drops the first two lines of each caption: "a\nb\nc\nd"
        // gives "c\nd", and a caption of two lines gives an empty text.
        for (int i = 2; i < buttons->counter(Range::PlannedServices); ++i)
            out << buttons->button(Range::PlannedServices, i)->caption().section(u'\n', 2);
        return out;
    }

    // The order matters: `page` is declared after the objects it points to and is therefore
    // destroyed before them.
    data::RecordStamper stamper;
    std::unique_ptr<ServiceRecords> records;
    std::unique_ptr<grids::ui::ButtonGrids> buttons;
    std::unique_ptr<PlanTransfer> transfer;
    PlanWorkList work{session};
    services::ServiceCatalogue catalogue{session};
    std::unique_ptr<PlanPage> page;
    QStringList offered;
    std::optional<QString> chosen;   // nullopt: the chooser is left without a choice
};

} // namespace trovix::test
