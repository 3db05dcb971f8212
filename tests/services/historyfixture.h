/*
 * Turns a short list of records into station tables on disk and then builds a history page over
 * them. The constructor writes an empty cancellation table and one service row per record, then
 * creates the cancellation object, and last the page, which receives a raw pointer to it. Both
 * share the session, messages and station that come from the base fixture.
 */
#pragma once

// The service history page on a station with the service records `Rec` describes, the
// cancellation table at hand and the logged-in user "SCHW".
#include "planfixture.h"

#include "services/servicehistory.h"
#include "services/storno.h"
#include "services/ui/historypage.h"

#include <memory>

namespace trovix::test {

using services::ServiceHistory;
using services::Storno;
using services::ui::ServiceHistoryPage;
using services::ui::TLstgInfoScreen;


struct Rec {
    int bnr;
    // Added to today(), so -1 dates the record yesterday and 0 today.
    int dayOffset;
    QString author;
    QString mark;
    QString schicht = QStringLiteral("Frühschicht");
    bool signedByAuthor = true;
};

struct HistoryFixture : PlanFixture {
    HistoryFixture(const QList<Rec> &recs)
    {
        QVERIFY(write(stationFolder(), demo::tables::pdStornoInfo(), {}));
        QList<demo::NamedRow> rows;
        for (const Rec &r : recs) {
            demo::NamedRow row{{QStringLiteral("BNR"), r.bnr},
                               {QStringLiteral("DATUM"), today().addDays(r.dayOffset)},
                               {QStringLiteral("KBZ"), QStringLiteral("Bewohner %1").arg(r.bnr)},
                               {QStringLiteral("Anzahl"), 1},
                               {QStringLiteral("Lstnr"), 1010},
                               {QStringLiteral("LstName"), QStringLiteral("Ganzwaschung")},
                               {QStringLiteral("Schicht"), r.schicht},
                               {QStringLiteral("KUERZEL"), r.author}};
            // KUERZEL carries the author in every row; without signedByAuthor the row simply has
            // no Erledvon value.
            if (r.signedByAuthor)
                row.append({QStringLiteral("Erledvon"), r.author});
            // An empty mark leaves STORNOID out of the row instead of writing an empty string.
            if (!r.mark.isEmpty())
                row.append({QStringLiteral("STORNOID"), r.mark});
            rows << row;
        }
        QVERIFY(write(stationFolder(), demo::tables::pdPflNachweis(), rows));
        Storno::Environment env;
        env.session = &session;
        env.messages = &messages;
        env.loginName = [] { return QStringLiteral("SCHW"); };
        // Answers at once with a fixed reason, so a cancellation needs no input from the test.
        env.askReason = [] { return std::optional<QString>(QStringLiteral("falsch erfasst")); };
        storno = std::make_unique<Storno>(env);
        ServiceHistoryPage::Environment p;
        p.history = &history;
        p.storno = storno.get();
        p.station = &station;
        p.loginName = [] { return QStringLiteral("SCHW"); };
        // Reads level at each call, so a test can change it after construction; both rights share
        // the one value.
        p.catalogueLevel = [this] { return level; };
        p.rightLevel = [this] { return level; };
        p.infoSetup = [this] {
            TLstgInfoScreen::Setup setup;
            setup.messages = &messages;
            return setup;
        };
        page = std::make_unique<ServiceHistoryPage>(p);
        page->resize(1024, 700);
    }

    QPushButton *button(const char *name) { return page->findChild<QPushButton *>(QString::fromLatin1(name)); }

    // Members are destroyed in reverse order: the page goes first, then storno, then history, so
    // the page's raw pointers outlive it.
    ServiceHistory history{session};
    std::unique_ptr<Storno> storno;
    std::unique_ptr<ServiceHistoryPage> page;
    int level = 3;
};

} // namespace trovix::test
