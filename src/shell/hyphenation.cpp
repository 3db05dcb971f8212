#include "shell/hyphenation.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>

namespace trovix::shell {

namespace {

constexpr int kMinPart = 2;
// Shorter words are never broken: a hyphen would save next to nothing.
constexpr int kMinWord = 5;

// Second parts of the compounds in the terminal's captions and in the words that
// come with the installation's data (service groups, medications, protocols). A break
// before one of them inside a word is a compound joint.
const QStringList &knownParts()
{
    static const QStringList parts{
        QStringLiteral("abwesenheit"), QStringLiteral("anwesenheit"), QStringLiteral("aufnahme"),
        QStringLiteral("ausfuhr"),     QStringLiteral("bedarf"),      QStringLiteral("bericht"),
        QStringLiteral("betreut"),     QStringLiteral("bewegung"),    QStringLiteral("breite"),
        QStringLiteral("dokumentation"), QStringLiteral("einfuhr"),   QStringLiteral("einstellung"),
        QStringLiteral("erfassung"),   QStringLiteral("ernährung"),   QStringLiteral("förderung"),
        QStringLiteral("gabe"),        QStringLiteral("hygiene"),     QStringLiteral("information"),
        QStringLiteral("katalog"),     QStringLiteral("kontrolle"),   QStringLiteral("lagerung"),
        QStringLiteral("leistung"),    QStringLiteral("liste"),       QStringLiteral("maßnahme"),
        QStringLiteral("medikament"),  QStringLiteral("miktion"),     QStringLiteral("nachweis"),
        QStringLiteral("pflege"),      QStringLiteral("planung"),     QStringLiteral("programm"),
        QStringLiteral("protokoll"),   QStringLiteral("schicht"),     QStringLiteral("station"),
        QStringLiteral("stuhlgang"),   QStringLiteral("termin"),      QStringLiteral("übergabe"),
        QStringLiteral("verlauf"),     QStringLiteral("versorgung"),  QStringLiteral("wechsel"),
        QStringLiteral("werte"),       QStringLiteral("zeit"),
    };
    return parts;
}

bool isVowel(QChar c)
{
    static const QString vowels = QStringLiteral("aeiouyäöü");
    return vowels.contains(c.toLower());
}

// The consonant group between two vowels: where in it the second syllable starts.
int syllableStart(const QString &lower, int from, int to)
{
    const int length = to - from;
    if (length <= 1)
        return from;
    const QStringView group = QStringView(lower).mid(from, length);
    if (group.endsWith(QLatin1String("sch")))
        return to - 3;
    for (const char *pair : {"ch", "ck", "ph", "th"})
        if (group.endsWith(QLatin1String(pair)))
            return to - 2;
    return to - 1;
}

void addSyllablePoints(const QString &lower, int begin, int end, std::map<int, bool> &points)
{
    // Vowel groups of the letter run; between two of them the consonants decide.
    int previousVowelEnd = -1;
    int i = begin;
    while (i < end) {
        if (!isVowel(lower.at(i))) {
            ++i;
            continue;
        }
        const int vowelStart = i;
        while (i < end && isVowel(lower.at(i)))
            ++i;
        if (previousVowelEnd >= 0 && vowelStart > previousVowelEnd)
            points.emplace(syllableStart(lower, previousVowelEnd, vowelStart), false);
        previousVowelEnd = i;
    }
}

} // namespace

QList<HyphenPoint> hyphenationPoints(const QString &word)
{
    const QString lower = word.toLower();
    std::map<int, bool> points;   // position -> joint

    // Letter runs only: digits and punctuation neither break nor count as letters.
    int i = 0;
    while (i < lower.size()) {
        if (!lower.at(i).isLetter()) {
            ++i;
            continue;
        }
        const int begin = i;
        while (i < lower.size() && lower.at(i).isLetter())
            ++i;
        const int end = i;
        if (end - begin < kMinWord)
            continue;
        addSyllablePoints(lower, begin, end, points);
        // Known parts found inside the run; one that lies within a longer one
        // ("gabe" in "übergabe") is no joint of its own.
        QList<QPair<int, int>> found;
        for (const QString &part : knownParts()) {
            for (qsizetype at = lower.indexOf(part, begin + 1); at >= 0 && at < end; at = lower.indexOf(part, at + 1))
                if (at + part.size() <= end)
                    found.append({int(at), int(at + part.size())});
        }
        for (const auto &[from, to] : found) {
            const bool inside = std::any_of(found.begin(), found.end(), [&](const QPair<int, int> &other) {
                return other.first < from && other.second >= to;
            });
            if (!inside)
                points[from] = true;
        }
        // A syllable break right beside a joint would leave a single letter.
        for (auto it = points.begin(); it != points.end();) {
            const int at = it->first;
            const bool nearJoint = !it->second && std::any_of(points.begin(), points.end(), [at](const auto &p) {
                return p.second && p.first != at && std::abs(p.first - at) < kMinPart;
            });
            it = nearJoint ? points.erase(it) : std::next(it);
        }
        // Breaks too near either end of the run leave a lonely letter behind.
        for (auto it = points.begin(); it != points.end();) {
            const bool inRun = it->first >= begin && it->first <= end;
            if (inRun && (it->first - begin < kMinPart || end - it->first < kMinPart))
                it = points.erase(it);
            else
                ++it;
        }
    }

    QList<HyphenPoint> out;
    for (const auto &[position, joint] : points)
        out.append({position, joint});
    return out;
}

} // namespace trovix::shell
