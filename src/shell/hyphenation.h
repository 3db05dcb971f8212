#pragma once

#include <QList>
#include <QString>

namespace trovix::shell {

// Where a long German word may be broken with a hyphen when a caption does not fit
// its button. Two kinds of place: the joints of compounds made of words the terminal
// uses ("Bewegungs|förderungs|protokoll", "Medikamenten|nachweis"), and a plain
// syllable rule for the rest (one consonant between vowels goes to the next line,
// of several only the last; "ch", "ck", "ph", "th" and "sch" are never split).
// Good enough for captions; it is no dictionary.
struct HyphenPoint {
    int position = 0;     // the break comes before the character at this index
    bool joint = false;   // a compound joint, which reads better than a syllable break
    bool operator==(const HyphenPoint &) const = default;
};

// The places inside `word`, in ascending order, each leaving at least two letters on
// either side. Words that already carry a hyphen or a slash are broken there by the
// line breaking itself, not here.
QList<HyphenPoint> hyphenationPoints(const QString &word);

} // namespace trovix::shell
