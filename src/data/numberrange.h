#pragma once

#include <QString>

namespace trovix::data {

// Numbers that must be unique within a client across all terminals and the main
// program, drawn from the counters of GP_AutoWerte in the client folder.
class NumberRange {
public:
    static constexpr int Messages = 7;
    static constexpr int CareReports = 14;

    // The next number of `range`, or -1 when the table is missing or cannot be
    // written (with the reason in `error`). A range without a record starts at 10000.
    // `waitMs` bounds how long a draw waits for another terminal's draw of the same range.
    static int draw(const QString &clientFolder, int range, QString *error = nullptr, int waitMs = 5000);
};

} // namespace trovix::data
