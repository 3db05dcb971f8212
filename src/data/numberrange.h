#pragma once

#include <QString>

namespace trovix::data {

class DatabaseSession;

// Numbers that must be unique within a client across all terminals and the main
// program, drawn from the counters of GP_AutoWerte in the client folder.
class NumberRange {
public:
    static constexpr int Messages = 7;
    static constexpr int CareReports = 14;

    // The next number of `range` from the session's client folder, the table opened
    // with the installation's table password; -1 when the table is missing or cannot be
    // opened (`error` gets the user's message, the session logs the engine's text) or
    // written (`error` gets the engine's text). A range without a record starts at 10000. `waitMs` bounds
    // how long a draw waits for another terminal's draw of the same range.
    static int draw(DatabaseSession &session, int range, QString *error = nullptr, int waitMs = 5000);

    // What the user is told when a draw gave -1, with the range's name ("Berichte").
    static QString failedText(const QString &rangeName);
};

} // namespace trovix::data
