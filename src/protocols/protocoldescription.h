#pragma once

#include "data/value.h"
#include "shell/pages.h"

#include <QFlags>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trovix::protocols {

class ProtocolFrame;

// Field name and value, in the order they are written.
using FieldValues = QList<QPair<QString, data::Value>>;

// A data-entry control of a protocol page, by the table field it edits.
struct FrameField {
    QString name;          // the table's field (any case)
    QString caption;       // the label the nurse sees; messages name the field by it
    int tag = 0;           // design number of the control: 9 stays editable on records others wrote
};

// A drop-down whose built-in items a selection list "CBO<tag>.CBO" of the client
// replaces when the page opens.
struct ComboList {
    QString control;       // objectName of the drop-down
    int tag = 0;           // 0: always the built-in items
    QStringList items;     // built-in items
};

// Stamps beyond day, time, resident, author and shift that some tables take on "Neu".
enum class ExtraStamp {
    DietForm = 0x1,        // KostForm: the resident's diet form from the anamnesis
    BalanceRelevant = 0x2, // Einf_Bilanz_Rel and Aus_Bilanz_Rel true
};
Q_DECLARE_FLAGS(ExtraStamps, ExtraStamp)
Q_DECLARE_OPERATORS_FOR_FLAGS(ExtraStamps)

// What a protocol page tells the frame about itself. Everything else (opening, "Neu",
// "Fertig", "Abbruch", stamps, edit guard, own-record rule, navigation, cancellation,
// resident change, writing a record safely beside other writers) is the frame's.
struct ProtocolDescription {
    shell::Page page = shell::Page::PGMSelectSheet;   // the entry page (its history page comes with it)
    QString caption;          // title and "PGM_Start: " line; empty: the page's own caption
    QString programName;      // program name and help title
    QString programCode;      // program code and help topic, four digits
    QString stornoProgram;    // PGMName of a cancellation ("Vitalwerte"); empty: no cancel button

    QString fileName;         // the table in the station folder ("PD_Vital.DB")
    QString contentName;      // names the table in messages ("Vitalwerte")
    bool validOnly = false;   // the filter leaves cancelled records out (" and STORNOID=''")
    QStringList indexFields;  // index order of the view, e.g. {"BNR"}
    QStringList timeFields;   // edited with the mask "!90:00;1;_", shown "hh:nn"

    QList<FrameField> fields;
    QList<ComboList> comboLists;
    QStringList energyControls;   // objectNames hidden while the client's UseEnergie is off
    ExtraStamps extraStamps;

    // The page's own behaviour; every hook may be left empty.

    // Values worked out from the record (not stored) on every read and after every edit;
    // value() and text() of the frame return them by name.
    std::function<void(const ProtocolFrame &frame, FieldValues &calculated)> calculate;
    // "Neu", after the pending-changes question: the values the new record takes besides
    // its stamps (a hook may ask the nurse or read the record shown), or nullopt when
    // nothing is to be appended.
    std::function<std::optional<FieldValues>(ProtocolFrame &frame)> prefill;
    // A value the nurse entered, before it goes into the record: false refuses it, and
    // the hook has told her why.
    std::function<bool(ProtocolFrame &frame, const QString &field, const data::Value &value)> acceptValue;
    // Before a new or changed record is written: false keeps it unsaved (the hook has
    // said why); the hook may normalise values with assign().
    std::function<bool(ProtocolFrame &frame)> beforePost;
};

} // namespace trovix::protocols
