#pragma once

#include "medication/administration.h"
#include "medication/medbuttons.h"
#include "medication/medenvironment.h"
#include "medication/stock.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace trovix::data {
class MemTable;
class PxTable;
} // namespace trovix::data

namespace trovix::medication {

// As-needed medication ("Bedarfsmedikamente verabreichen"): every live as-needed order
// (group C) of the station's residents for the day as buttons; one administration
// record per ticked button, flagged as given as needed and, with a stock, deducted
// from it at once.
class AsNeeded {
public:
    explicit AsNeeded(MedEnvironment env);
    ~AsNeeded();
    AsNeeded(const AsNeeded &) = delete;
    AsNeeded &operator=(const AsNeeded &) = delete;

    static QString programName() { return QStringLiteral("Bedarfsmedikamente verabreichen"); }
    static QString programCode() { return QStringLiteral("0031"); }
    static QString noneText();
    static QString notRecordedText(const QStringList &which);

    // MedBedarfWorkTAB: the orders whose VON is set and not later than the day and
    // whose BIS is empty or not earlier, with KBZ and Abwesend of the resident; no
    // repetition rule. False (told) when the orders are missing.
    bool BuildAsNeededList(const QDate &day);
    data::MemTable *workTable() const { return m_work.get(); }

    // The buttons of the residents present on the administration day.
    MedButtonList GenMedBedarfSelectButtons(const AdministrationSettings &settings);
    const MedButtonList &buttons() const { return m_buttons; }

    struct Saved {
        int written = 0;
        int booked = 0;
        QStringList declined;       // the nurse kept them back at the maximum question
        QStringList notBooked;      // with why
        QStringList failed;         // with why
    };
    // One record per ticked order, each then booked from stock (BookAsNeededStock). An
    // order whose daily maximum (or maximum per administration) the dose would pass is
    // recorded only when the nurse confirms it.
    Saved SaveBedarfsMedNach(const QList<int> &keys);
    // The current record of `given` (just posted) deducted from stock once.
    MedStock::Booking BookAsNeededStock(data::PxTable &given, QString *message = nullptr);

    // The maxima an as-needed order carries: per administration in Mittags, per day in
    // Abends; nothing where the text is no plain number.
    struct Limits {
        std::optional<double> perAdministration;
        std::optional<double> perDay;
    };
    static Limits limitsOf(const data::Dataset &order);
    // The day's uncancelled as-needed doses of the order so far.
    double givenToday(data::PxTable &given, int orderIntnr, int bnr) const;
    // The question with the figures; empty when nothing is exceeded.
    static QString limitQuestion(const QString &kbz, const QString &medication, const QString &unit, double dose,
                                 double given, const Limits &limits);

    void close();

private:
    bool openGiven();

    MedEnvironment m_env;
    AdministrationSettings m_settings;
    std::shared_ptr<data::MemTable> m_work;
    std::shared_ptr<data::PxTable> m_given;
    MedStock m_stock;
    MedButtonList m_buttons;
};

} // namespace trovix::medication
