#pragma once

#include "medication/dosage.h"
#include "medication/medbuttons.h"
#include "medication/medenvironment.h"
#include "medication/stock.h"

#include "data/value.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace trovix::data {
class Dataset;
class MemTable;
class PxTable;
} // namespace trovix::data

namespace trovix::medication {

// Medication preparation ("Medikamente stellen"): the day's list of medications to
// prepare, built from the doctor's orders of every present resident of the station
// under the station's MS lock; the buttons of what is still to prepare; signing the
// prepared ones, each once, and booking them from stock where the station keeps one.
class MedPreparation {
public:
    enum BuildResult { Prepared = 0, Aborted = -1, NothingToPrepare = -2 };

    explicit MedPreparation(MedEnvironment env);
    ~MedPreparation();
    MedPreparation(const MedPreparation &) = delete;
    MedPreparation &operator=(const MedPreparation &) = delete;

    MedEnvironment &environment() { return m_env; }
    const MedEnvironment &environment() const { return m_env; }

    // The values chosen in step 1; BuildMedStellList works with them.
    void setSettings(const QDate &day, const QString &group, const QString &time);
    QDate day() const { return m_day; }
    QString groupText() const { return m_group; }
    QString timeText() const { return m_time; }

    // 0: something is still to prepare; -1: aborted (lock held elsewhere, a table
    // missing or not written; the nurse has been told); -2: nothing to prepare.
    // Preparation records are appended in one write at the end: all of them or none.
    int BuildMedStellList();
    // Preparation records appended by the last build.
    int appendedCount() const { return m_appended; }

    // Against the shadow copy of the day taken before the build: the current order of
    // `order` was prepared for this day (for "alle" in any way, for one time with that
    // time's dose unchanged), not cancelled.
    bool IsAlreadyPrepared(const data::Dataset &order) const;

    // The day's records still to prepare (the table's view after the build) into the
    // work table the buttons are made from.
    bool FillMedStellWorkTab();
    data::MemTable *workTable() const { return m_work.get(); }

    // The buttons of the records with at least one valid time, in KBZ order, a new row
    // per resident; errorCount() then holds how many records were left out for a dose
    // that is no number.
    MedButtonList GenMedStellSelectButtons();
    int errorCount() const { return m_errors; }
    // On the current record of the work table.
    QString GetDosisString() const;
    int WrongDB(const QString &fieldName) const;

    struct Saved {
        int signedCount = 0;
        int booked = 0;
        QStringList signedElsewhere;      // "KBZ: Medikament (von X)"
        QStringList cancelledMeanwhile;
        QStringList notSigned;            // the table could not be written, with why
        QStringList notBooked;            // stock that could not be booked, with why
    };
    // Signs the records of the selected buttons (keys in creation order; "alle" and
    // records without stock are passed over) with the login and books each from stock.
    // A record signed meanwhile on another terminal is not signed again; the nurse is
    // told which.
    Saved SaveGestMed(const QList<int> &keys);

    // The preparation table as the build left it (the day's records still to prepare).
    data::PxTable *preparedTable() const { return m_prepared.get(); }
    // Closes the tables and work tables and gives the MS lock back.
    void close();

    static QString invalidSettingsText();
    static QString nothingToPrepareText();
    static QString brokenDosesText(int count);
    static QString stockHintText();
    static QString waitText();
    static QString signedElsewhereText(const QStringList &which);
    static QString cancelledMeanwhileText(const QStringList &which);
    static QString notBookedText(const QStringList &which);
    static QString notSignedText(const QStringList &which);
    static QString stockTableMissingText();

private:
    struct ShadowRow {
        qint64 intnr = -1;
        QString medikament;
        Doses doses;
    };

    bool openPrepared();
    void loadShadow();
    const ShadowRow *preparedRow(const data::Dataset &order) const;
    void buildResident(const StationResident &resident, const GroupChoice &group, QList<data::Record> *pending);
    void confirmStock(const ShadowRow &row, const data::Dataset &order, const QString &kbz);
    bool stockTest(const data::Dataset &order, const Doses &recordDoses) const;
    bool finishBuild(int *result);
    void tell(const QStringList &problems) const;

    MedEnvironment m_env;
    QDate m_day;
    QString m_group;
    QString m_time;
    std::shared_ptr<data::PxTable> m_prepared;
    std::shared_ptr<data::PxTable> m_orders;
    std::shared_ptr<data::MemTable> m_shadow;
    std::shared_ptr<data::MemTable> m_work;
    QHash<QString, QList<ShadowRow>> m_shadowByResident;   // BNR as text
    MedStock m_stock;
    int m_errors = 0;
    int m_appended = 0;
    QStringList m_problems;
};

} // namespace trovix::medication
