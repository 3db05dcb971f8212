/*
 * Puts real protocol pages over real logic into the test window and drives them by widget name, as
 * a nurse would by touch and keyboard. A test calls the install method of the page it needs, opens
 * it with openByButton(), then works with touch() and type() and checks with text() or grid(). The
 * nutrition, drinking and balance logic share one demand estimate, created in the constructor and
 * therefore ready before any install call.
 */
#pragma once

// The protocol pages of this subsystem in the terminal's window, each installed as the
// installer does it and opened by its program button; the restraint page's dialogs are
// the real ones, the demand estimate's activity is scripted.
#include "protocolwindow.h"

#include "protocols/balance.h"
#include "protocols/drinking.h"
#include "protocols/micturition.h"
#include "protocols/nutrition.h"
#include "protocols/restraint.h"
#include "protocols/ui/balancepage.h"
#include "protocols/ui/drinkingpage.h"
#include "protocols/ui/micturitionpage.h"
#include "protocols/ui/nutritionpage.h"
#include "protocols/ui/protocolgridview.h"
#include "protocols/ui/protocolhistorypage.h"
#include "protocols/ui/restraintpage.h"
#include "protocols/ui/selcolordialog.h"
#include "protocols/ui/selfixdialog.h"
#include "protocols/ui/uniprotpage.h"
#include "protocols/uniprot.h"
#include "protocols/vitaldemand.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace trovix::test {

// The logic objects belong to this class, while the window in the base class owns the pages.
// Derived members are destroyed before base members, so without the explicit reset in the
// destructor the pages would outlive the logic they refer to.
class ProtocolPagesFixture : public ProtocolWindow {
public:
    ProtocolPagesFixture()
    {
        protocols::VitalDemand::Environment d;
        d.session = &session;
        d.client = &client;
        // The number asked for is ignored: the answer is the current resident's sex and age, so a
        // test changes the person by changing `resident`.
        d.person = [this](int) { return protocols::DemandPerson{resident.geschlecht, resident.aktAlter}; };
        // The count shows whether the question was asked at all, and `activity` may be emptied to
        // answer without a choice.
        d.askActivity = [this] {
            ++activityAsked;
            return activity;
        };
        demand = std::make_unique<protocols::VitalDemand>(d);
    }
    // The window holds the pages, and the pages the logic below: the window goes first.
    ~ProtocolPagesFixture() { window.reset(); }

    // The frame's environment as the installer fills it: the station's shift colours.
    protocols::FrameEnvironment pageEnvironment()
    {
        protocols::FrameEnvironment env = windowEnvironment();
        // A shift name that matches neither case, an empty one included, comes out black.
        env.shiftColorOfName = [](const QString &shift) {
            if (shift == QStringLiteral("Frühschicht"))
                return QColor(Qt::darkGreen);
            if (shift == QStringLiteral("Spätschicht"))
                return QColor(Qt::blue);
            return QColor(Qt::black);
        };
        return env;
    }

    // Installs the recording page first and then the history page that it supplies itself, each
    // under its own tab. `level` is the right given to the program button, so a test of restricted
    // rights passes a lower one than the default 3.
    template <typename P>
    void installWithHistory(P *page, shell::Page entry, shell::Page history, const QString &button, int level)
    {
        shell::ui::PageSetup setup = protocols::ui::protocolPageSetup(page, *window);
        // Ties the recording page to its history tab; this has to be in the setup before
        // installPage() receives it.
        setup.historyTab = history;
        window->installPage(entry, page, setup);
        window->installPage(history, page->history(), protocols::ui::protocolHistorySetup(page));
        window->setButtonRight(button, level);
    }

    void installUniProt(int level = 3)
    {
        // The logic has to exist before the page that is built on it. Call an install method once
        // per fixture: a second call would destroy the logic while the first page is still in the
        // window.
        uni = std::make_unique<protocols::UniversalProtocol>(pageEnvironment());
        uniPage = new protocols::ui::UniProtPage(*uni, bindingEnvironment());
        shell::ui::PageSetup setup = protocols::ui::protocolPageSetup(uniPage, *window);
        // One page serves several buttons, so the kind of protocol is known only on opening, from
        // the button touched. When openKind() declines, the page is cancelled and openByButton()
        // can report that nothing is open.
        setup.opened = [this](const shell::ProgramButton &b, int rightLevel) {
            if (!uniPage->openKind(b.protocolKind, rightLevel))
                window->cancelPage();
        };
        window->installPage(shell::Page::UniProtSheet, uniPage, setup);
        // The three buttons lead to the same page and get the same right.
        for (const char *b : {"PgmBTN11", "MoreBTN1", "MoreBTN3"})
            window->setButtonRight(QString::fromLatin1(b), level);
    }
    void installNutrition(int level = 3)
    {
        nutrition = std::make_unique<protocols::Nutrition>(pageEnvironment(), demand.get());
        nutritionPage = new protocols::ui::NutritionPage(*nutrition, bindingEnvironment());
        installWithHistory(nutritionPage, shell::Page::ErnProtSheet, shell::Page::ErnProtHistorie, QStringLiteral("PgmBTN5"),
                           level);
    }
    void installDrinking(int level = 3)
    {
        drinking = std::make_unique<protocols::Drinking>(pageEnvironment(), demand.get());
        // `lateShift` is read when the page asks, not when it is installed, so a test can move the
        // start of the late shift afterwards.
        drinkingPage = new protocols::ui::DrinkingPage(*drinking, bindingEnvironment(), [this] { return lateShift; });
        installWithHistory(drinkingPage, shell::Page::TrinkTabSheet, shell::Page::TrinkTabHistorie, QStringLiteral("PgmBTN8"),
                           level);
    }
    void installMicturition(int level = 3)
    {
        // Unlike its neighbours this logic takes no demand estimate.
        micturition = std::make_unique<protocols::Micturition>(pageEnvironment());
        micturitionPage = new protocols::ui::MicturitionPage(*micturition, bindingEnvironment());
        installWithHistory(micturitionPage, shell::Page::Mikt_ErfassTAB, shell::Page::Mikt_HistTAB, QStringLiteral("MoreBTN2"),
                           level);
    }
    void installBalance(int level = 3)
    {
        balance = std::make_unique<protocols::Balance>(pageEnvironment(), demand.get());
        balancePage = new protocols::ui::BalancePage(*balance, bindingEnvironment(), [this] { return lateShift; });
        installWithHistory(balancePage, shell::Page::Bilanz_ErfassTAB, shell::Page::Bilanz_HistTAB, QStringLiteral("MoreBTN4"),
                           level);
    }
    void installRestraint(int level = 3)
    {
        protocols::RestraintCourse::Environment env;
        env.frame = pageEnvironment();
        // The dialog lives on the stack for the length of run() and is gone before the window that
        // is its parent. It opens only when the logic asks, so a test has to operate it while
        // run() has not yet returned.
        env.chooseApproval = [this](protocols::SelFixMassnahme &approvals) {
            protocols::ui::TSelFixMassnahme dialog(approvals, context.settingsFolder, window.get());
            return dialog.run();
        };
        // The colour in use goes in as the dialog's starting value, and what run() returns goes
        // back to the logic unchanged.
        env.chooseColour = [this](int current) {
            protocols::ui::TSelColor_Form dialog(current, context.settingsFolder, window.get());
            return dialog.run();
        };
        restraint = std::make_unique<protocols::RestraintCourse>(env);
        restraintPage = new protocols::ui::RestraintPage(*restraint, bindingEnvironment());
        installWithHistory(restraintPage, shell::Page::FixVerlaufSheet, shell::Page::FixVerlaufSheetHistorie,
                           QStringLiteral("MoreBTN5"), level);
    }

    // The program button touched; true when its page is open.
    bool openByButton(const QString &button) { return window->touchButton(button) && window->protocol().isOpen(); }

    void touch(const QString &name) const
    {
        QWidget *w = shown(name);
        // QVERIFY2 returns from this method only. The test is marked as failed, but its next
        // statement still runs, so a missing widget may bring further failures after the first.
        QVERIFY2(w && w->isEnabled(), qPrintable(name));
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Typed on a real keyboard into the field, then the field is left.
    void type(const QString &name, const QString &text) const
    {
        // The cast gives null both for a missing widget and for one that is not a line edit, and
        // either ends the method here.
        auto *edit = qobject_cast<QLineEdit *>(shown(name));
        QVERIFY2(edit, qPrintable(name));
        edit->setFocus();
        // Selecting the old text makes the typing replace it; with "200" in the field, "250" would
        // otherwise be added to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QString text(const QString &name) const
    {
        QWidget *w = shown(name);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->text();
        if (auto *label = qobject_cast<QLabel *>(w))
            return label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            return button->text();
        // Reached for a missing widget and for a kind without text alike, since a cast of null
        // gives null. The name in the result makes a failed comparison explain itself.
        return QStringLiteral("<no %1>").arg(name);
    }
    // The widget of that name on the page in view (every page has its own "NewBTN").
    QWidget *shown(const QString &name) const
    {
        const QList<QWidget *> all = window->findChildren<QWidget *>(name);
        // Visibility decides between widgets of the same name on different pages. When none is
        // visible the first hidden one is returned, so null means that no such widget exists.
        for (QWidget *w : all)
            if (w->isVisible())
                return w;
        return all.isEmpty() ? nullptr : all.first();
    }
    protocols::ui::ProtocolGridView *grid(const QString &name) const
    {
        // Takes the first grid of that name whether it is in view or not, unlike shown().
        return window->findChild<protocols::ui::ProtocolGridView *>(name);
    }

    QTime lateShift = QTime(14, 0);
    std::optional<protocols::Activity> activity = protocols::Activity::Immobil;
    int activityAsked = 0;
    // Stands before the logic objects that hold its bare pointer, so it is destroyed after them.
    std::unique_ptr<protocols::VitalDemand> demand;
    std::unique_ptr<protocols::UniversalProtocol> uni;
    // This and the page pointers below are null until their install method has run; the window
    // owns the pages, so nothing here deletes them.
    protocols::ui::UniProtPage *uniPage = nullptr;
    std::unique_ptr<protocols::Nutrition> nutrition;
    protocols::ui::NutritionPage *nutritionPage = nullptr;
    std::unique_ptr<protocols::Drinking> drinking;
    protocols::ui::DrinkingPage *drinkingPage = nullptr;
    std::unique_ptr<protocols::Micturition> micturition;
    protocols::ui::MicturitionPage *micturitionPage = nullptr;
    std::unique_ptr<protocols::Balance> balance;
    protocols::ui::BalancePage *balancePage = nullptr;
    std::unique_ptr<protocols::RestraintCourse> restraint;
    protocols::ui::RestraintPage *restraintPage = nullptr;
};

} // namespace trovix::test
