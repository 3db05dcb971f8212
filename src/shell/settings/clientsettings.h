#pragma once

#include "common/paths.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace trovix::shell {

// A VCL colour text: a standard colour name ("clRed", "clBtnFace" ...) compared without
// regard to case, or a number in the Windows form 0x00BBGGRR, decimal ("255") or
// Delphi hexadecimal ("$0000FF"). Anything else gives nullopt.
std::optional<QColor> parseDelphiColor(const QString &text);
// The standard name of a VCL colour value (0x00BBGGRR, 0xFF0000nn for a system colour,
// clNone, clDefault); nothing for a value without one.
std::optional<QString> delphiColorName(quint32 value);

// One item of the client's care model.
struct CareModelItem {
    QString v;   // KV_V
    QString k;   // KV_K
    int p = 0;   // KV_P
    bool operator==(const CareModelItem &) const = default;
};

// The client's care model, file client folder + ENR + "KV.INI", section PModell.
struct CareModel {
    QString caption;
    QString byLine;
    QList<CareModelItem> items;         // the 13 items; empty without a file
    QList<CareModelItem> shortItems;    // items 1-5 and 7-13, KV_P above 5 lowered by one

    // Copies the model from the program folder's "SourceDB/PModelle" when the client has
    // none (101.INI, and GPOT.INI as ENR + "GPOT.INI"), then reads it.
    void read(const QString &programFolder, const QString &enr);
    void readFile(const QString &path);

    static QString fileName(const QString &enr) { return enr + QStringLiteral("KV.INI"); }
};

// The client settings file of the main program: program folder + ENR + "/" + ENR + ".INI".
// The terminal only reads it and takes only the keys below.
struct ClientSettings {
    // [Mandant] switches, "T" or "F"; only the exact "T" is on
    bool lstKatalog = false;
    bool lockNachweise = true;
    bool useEnergie = true;
    bool notUseRichText = false;
    QString zEinheit;
    QString bmiEinheit = QStringLiteral("kg/m²");

    // [Signale] SignalColor1..8, the colours of the resident markers W1..W8
    std::array<QColor, 8> signalColors = defaultSignalColors();

    // Client terms Cap2..Cap76 (only the numbers that have a default); `Cap21` also
    // holds the word for station.
    QString cap(int number) const { return m_caps.value(number); }
    QString station() const { return cap(21); }
    QColor signalColor(int marker) const;   // 1..8; black outside

    // Resets to the defaults and reads the client's file; a missing file, an ENR that
    // is no plain folder name or a garbled file gives the defaults.
    void read(const QString &programFolder, const QString &enr);
    void readFile(const QString &path);

    // The file as it is on disk, or where it would be; empty for an ENR that is no
    // plain folder name.
    static QString filePath(const QString &programFolder, const QString &enr);
    static QMap<int, QString> defaultCaps();
    static std::array<QColor, 8> defaultSignalColors();
    // The names of the defaults, as the main program writes them.
    static QStringList defaultSignalColorNames();
    // A marker colour text that is neither a name nor a number keeps the marker's own
    // default colour, so that the eight markers stay apart.
    static QColor signalColorFromText(const QString &text, int marker);

private:
    QMap<int, QString> m_caps = defaultCaps();
};

// A client number is used as a folder name: plain digits or letters, never a path.
bool isPlainClientNumber(const QString &name);

// A selection list "CBO" + number + ".CBO" of the client folder: one item per line,
// Windows-1252. nullopt when the number is not above 0 or the file does not exist, so
// that the drop-down keeps its built-in items.
std::optional<QStringList> loadSelectionList(const QString &clientFolder, int number);
// The same, with why a file that is there was not taken: larger than a selection list
// can be, or holding bytes no text file holds (a damaged or foreign file), so that the
// drop-down keeps its items rather than showing garbage.
struct SelectionListRead {
    std::optional<QStringList> items;
    QString fileName;      // "CBO30.CBO" as found
    QString problem;       // for the user; empty when the file was taken or is not there
};
SelectionListRead readSelectionList(const QString &clientFolder, int number);

} // namespace trovix::shell
