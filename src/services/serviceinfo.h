#pragma once

#include <QString>

#include <optional>

namespace trovix::data {
class Dataset;
}

namespace trovix::services {

// What the service information window shows and lets the author change of one planned
// ("A") or recorded ("B") service.
struct ServiceInfoValues {
    std::optional<int> lstnr;
    QString lstName;
    std::optional<int> anzahl;
    std::optional<int> dauer;
    std::optional<int> grad;     // 0..6
    QString individual;

    static ServiceInfoValues of(const data::Dataset &record);
    bool operator==(const ServiceInfoValues &) const = default;
};

QString serviceInfoWindowTitle();                        // "Informationen zu einer Leistung ..."
QString serviceInfoCaption(const QString &loginName);    // "Informationen Leistung - Benutzer " + login
QString serviceInfoTabCaption(const QString &mode, const QString &kbz, bool readOnly);
// A record opened from the history: the nurse who signed it (or anyone while it is not
// signed yet) may change it; everybody else only reads it, and so does a user whose
// right level for the page only allows viewing (2 or less).
bool recordedServiceReadOnly(const QString &erledVon, const QString &loginName, int rightLevel);
// "Anzahl" × "Dauer" when both are set.
std::optional<int> dauerGesamt(const ServiceInfoValues &values);

// Writes the values into the record (editing it in place). False, nothing changed and
// the reason in `message`, when a text does not fit or the table refuses.
bool saveServiceInfo(data::Dataset &record, const ServiceInfoValues &values, QString *message);

} // namespace trovix::services
