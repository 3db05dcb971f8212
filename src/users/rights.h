#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace trovix::data {
class DatabaseSession;
}

namespace trovix::shell {
class Messages;
}

namespace trovix::users {

// One button whose value the program rights set: its object name, caption and the
// right number it carries at design time (-1: needs no right).
struct ButtonDesign {
    QString name;
    QString caption;
    int right = -1;
};

// PgmBTN1..21, MoreBTN1..24 and DPBtn1..8 in that order.
const QList<ButtonDesign> &buttonDesigns();

// What a button shows for the logged-in user: the value its page gets as right level,
// and, for the buttons the rights enable or disable, whether it is enabled.
struct ButtonState {
    QString name;
    int value = -1;
    std::optional<bool> enabled;    // empty: the rights leave the button as it is
};

// The values of GP_USERID for one user and client, by right number. A right whose
// field is empty is absent; so is one whose field the table does not have.
struct UserRights {
    QHash<int, std::optional<int>> values;   // right -> field value (nullopt: field empty)
    bool has(int right) const { return values.contains(right); }
};

// The program buttons as the rights set them. The widget code copies the states onto
// the real buttons; the pages ask for their right level here.
class ProgramButtons {
public:
    // Level a page gets: 2 view only, 3 record, 4 full.
    static constexpr int ViewOnly = 2;
    static constexpr int Record = 3;
    static constexpr int Full = 4;

    ProgramButtons();

    // At every login after the client check. No rights (GP_USERID missing, or no row
    // for the user and client) disables all. `infoMasterData` and `infoCareData` are
    // the two "Informationen ..." settings of the terminal.
    void apply(const std::optional<UserRights> &rights, bool infoMasterData, bool infoCareData);
    // Every value 1: program buttons 1 to 14 disabled.
    void disableAll();
    // At every logout: the design values come back.
    void restoreDesignValues();

    int value(const QString &button) const;
    std::optional<bool> enabled(const QString &button) const;
    // The right level of the page the button opens: a button without right gives 4,
    // and so does a right whose field was empty (its value is the right number, above
    // 4); values below 0 give 0.
    int pageLevel(const QString &button) const;
    const QList<ButtonState> &states() const { return m_states; }

private:
    void setEnabledByValue();
    ButtonState *find(const QString &name);
    const ButtonState *find(const QString &name) const;

    QList<ButtonState> m_states;
};

// The rights and qualifications of the shared tables: the rights of a user for a
// client, the single-right look-up of the pages, and the qualification a service needs.
class Rights {
public:
    Rights(data::DatabaseSession &session, shell::Messages &messages, bool userIdentifierMode);

    // The user's GP_USERID row for the client; nullopt when the file or the row is
    // missing.
    std::optional<UserRights> userRights(const QString &clientNumber, int userNumber) const;
    // apply() with the user's rights.
    void applyProgramRights(ProgramButtons &buttons, const QString &clientNumber, int userNumber,
                            bool infoMasterData, bool infoCareData) const;

    // The value of one right for a user (found by login name without regard to case)
    // and client; 1 for a right number outside -1..100 and whenever the value cannot
    // be found.
    int singleRight(const QString &loginName, const QString &clientNumber, int right) const;
    // True when the single right is 3 or more; otherwise the refusal message of the
    // right (41, 67, 22) is shown.
    bool requireRight(const QString &loginName, const QString &clientNumber, int right) const;
    // The refusal text of a right the terminal asks for by number; empty for others.
    static QString refusalText(int right);

    // Rank of a qualification in PD_Qualifikationen of the catalogue folder; 0 when the
    // file, the name or the rank is missing.
    int qualificationRank(const QString &name) const;
    // The qualification of the user with that login name; empty when not found.
    QString userQualification(const QString &loginName) const;
    // The qualification a service (catalogue INTNR) requires: empty unless the service
    // exists and its option KZ6 is set.
    QString requiredQualification(int serviceNumber) const;
    // Whether the user's qualification ranks at least as high as the required one.
    // Both names must be given.
    bool qualificationSufficient(const QString &required, const QString &loginName) const;

    static QString signingRefusedText(const QString &serviceName, const QString &required);
    // Before a service record signed by `signer` is saved: true when the signer may
    // sign it. Otherwise the warning is shown and the caller removes the signature.
    bool checkSigning(int serviceNumber, const QString &serviceName, const QString &signer) const;

private:
    QString loginField() const;

    data::DatabaseSession &m_session;
    shell::Messages &m_messages;
    bool m_userIdentifierMode;
};

} // namespace trovix::users
