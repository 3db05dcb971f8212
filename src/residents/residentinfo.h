#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::shell {
struct TerminalSettings;
}

namespace trovix::residents {

// One line of an information list: its caption and the texts of the further columns.
struct InfoLine {
    QString caption;
    QStringList subItems;
    bool operator==(const InfoLine &) const = default;
};

struct Address {
    QString strasse;
    QString plz;
    QString ort;
    QString telefon;
    QString funk;
};

// The seven lists of the page "Informationen zum Betreuten".
struct InfoPanels {
    QList<InfoLine> relatives;     // LV1, always shown
    QList<InfoLine> keyNurses;     // LV2a
    QList<InfoLine> guardians;     // LV2
    QList<InfoLine> doctors;       // LV3
    QList<InfoLine> providers;     // LV4
    QList<InfoLine> payers;        // LV5: insurers, then other cost bearers
    QList<InfoLine> exemptions;    // LV6
    // The care-information panel ("Informationen Pflege- und Betreuungsdaten anzeigen").
    bool careInformation = false;
};

// InfoPanel2Resize: the places of the nine list buttons of the care-information panel
// in a panel `width` wide, row by row: three columns of width / 3 - 40 with 15 pixels
// between them, centred, rows `buttonHeight` high and `rowGap` apart.
QList<QRect> careListButtonPlaces(int width, int buttonHeight, int rowGap);

// The contacts and fee exemptions of a resident, from the master tables of the client.
class ResidentInfo {
public:
    struct Panel {
        QString caption;
        QString name;      // object name of the list
        QString kind;
        QString tableFile;
        int option;
    };
    static const QList<Panel> &panels();

    ResidentInfo(data::DatabaseSession &session, const shell::TerminalSettings &settings);

    // Adds the lines of one contact table for the resident; true when at least one was
    // added. `kind` is "A", "BZ", "B", "C", "D", "E" or "F".
    bool AddUniInfos(const QString &kind, const QString &tableFile, bool clearList, bool dateTest,
                     QList<InfoLine> &list, int option, int intnr);
    bool AddGebBefrei(QList<InfoLine> &list, int intnr);
    std::optional<Address> GetAdressData(const QVariant &number);
    InfoPanels AddAllInfosAboutBTR(int intnr);

    // Whether the terminal's options let the page show group `option` (1 to 6).
    bool optionAllows(int option) const;

private:
    data::DatabaseSession &m_session;
    const shell::TerminalSettings &m_settings;
};

} // namespace trovix::residents
