#pragma once

#include "data/value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace trovix::data {
class DatabaseSession;
}

// The text block dialog "Textbaustein wählen ..." (TSelectTBS) without its window: the
// categories and text blocks of PD_TextBausteine, one table holding both kinds.
namespace trovix::reports {

struct TextBlockCategory {
    QString name;
    int intnr = -1;                // -1: "alle", every category
};

struct TextBlock {
    int intnr = 0;
    int parent = 0;                // the INTNR of its category
    QString category;              // the category's name, as the list shows the number
    QString name;
    data::Value text;              // TEXTE as stored (plain or rich text)
    QString plainText;             // what the list shows of it
};

struct ChosenTextBlock {
    QString name;
    data::Value text;
};

class TextBlockChoice {
public:
    static QString caption() { return QStringLiteral("Textbaustein wählen ..."); }
    static QString prompt()
    {
        return QStringLiteral("Bitte wählen Sie den entsprechenden Textbaustein aus der Übersicht aus.");
    }
    static QString allCategories() { return QStringLiteral("alle"); }
    // The category list holds at most this many entries, "alle" included. The blocks of
    // categories beyond it are still listed under "alle".
    static constexpr int kMaxCategories = 1000;
    // Category, "Name des Textbausteins", "Textbaustein".
    static QStringList columnHeaders();

    // FormActivate: the previous result cleared, categories and blocks read in INTNR
    // order, "alle" chosen. False when PD_TextBausteine.DB is missing (the dialog closes
    // at once) or cannot be read (`message` says why).
    bool FormActivate(data::DatabaseSession &session, QString *message = nullptr);

    const QList<TextBlockCategory> &categories() const { return m_categories; }
    // Categories the list could not hold.
    int categoriesLeftOut() const { return m_leftOut; }
    // A category chosen ("Parent=" its INTNR), or "alle" at 0 ("PARENT > 0").
    bool selectCategory(qsizetype index);
    qsizetype currentCategory() const { return m_category; }

    // The blocks the chosen category shows.
    QList<TextBlock> blocks() const;
    bool selectBlock(qsizetype row);
    qsizetype currentBlock() const { return m_block; }

    // "Fertig": the selected block's NAME and TEXTE; nothing without one. "Abbruch"
    // returns nothing.
    std::optional<ChosenTextBlock> finish() const;
    // Closing clears the filter.
    void close();

private:
    QList<TextBlockCategory> m_categories;
    QList<TextBlock> m_all;            // every block, in INTNR order
    int m_leftOut = 0;
    qsizetype m_category = -1;
    qsizetype m_block = -1;
};

} // namespace trovix::reports
