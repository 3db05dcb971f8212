#pragma once

#include <QList>
#include <QString>

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::shell {
class Messages;
}

namespace trovix::stations {

constexpr int kStationButtons = 16;

// One of the sixteen station buttons of "Dienstprogramme".
struct StationButton {
    QString caption = QStringLiteral("...");
    QString inr;              // empty: the button does nothing
    bool enabled = false;
};

// The labels of STNChangeBTN1..16: every station of GP_Stationen with a number whose
// folder exists, in table order; the current one disabled. A seventeenth station is
// reported once (warning) and left out. Sixteen blank buttons when the change is not
// allowed or there is no station table.
QList<StationButton> SetSTNButtons(data::DatabaseSession &session, bool allowed, const QString &currentInr,
                                   shell::Messages *messages);

QString stationLimitText();
QString stationChangeStartedText(const QString &from, const QString &to);
QString stationChangedText(const QString &to);

} // namespace trovix::stations
