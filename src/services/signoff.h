#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace trovix::data {
class DatabaseSession;
class Dataset;
} // namespace trovix::data

namespace trovix::users {
class Rights;
}

namespace trovix::services {

class ServiceCatalogue;

// The checks that run before a signed service record is written: a service may demand
// a vital-sign record of the signer on that day (option KZ2, area Strg5) and a
// qualification (option KZ6 with the catalogue's Qualifikation). Only services of the
// catalogue copy that have an options row are checked.
class SignOffCheck {
public:
    SignOffCheck(data::DatabaseSession &session, ServiceCatalogue &catalogue, const users::Rights &rights);

    // Empty when `signer` may sign the service `intLstNr` (named `lstName`) on `day`;
    // otherwise the warning to show, and the record is to be saved unsigned.
    QString refusal(int intLstNr, const QString &lstName, const QDate &day, const QString &signer);

    // What the signer's vital records of `day` lack for area `code` ("A".."H"): empty
    // when the value is there, the area's name when it is missing, "kein" when there
    // is no record (or the code is unknown).
    QString vitalShortfall(const QString &code, const QDate &day, const QString &signer);

    static QString noVitalRecordText();
    static QString vitalValueMissingText(const QString &areaName);

private:
    // nullopt when the signer has no (valid) row of that day in the table; otherwise
    // whether one of them satisfies `has`.
    std::optional<bool> anyRow(const QString &fileName, const QDate &day, const QString &signer,
                               const std::function<bool(const data::Dataset &)> &has);

    data::DatabaseSession &m_session;
    ServiceCatalogue &m_catalogue;
    const users::Rights &m_rights;
};

} // namespace trovix::services
