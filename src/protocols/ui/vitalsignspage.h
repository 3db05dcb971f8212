#pragma once

#include "protocols/ui/protocolpage.h"
#include "protocols/vitalsigns.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace trovix::protocols::ui {

class VitalSummaryView;

// "Vitalwerte" (`VitalMainTAB`): the protocol frame on PD_Vital with its three inner
// pages. The first two hold the measurement's fields, the third the latest values with
// their trend marks, the demand estimate and the charts.
class VitalSignsPage : public ProtocolPage {
    Q_OBJECT

public:
    VitalSignsPage(VitalSigns &vital, ProtocolBinding::Environment environment, QWidget *parent = nullptr);

    VitalSummaryView *summary() const { return m_summary; }
    VitalSigns &vital() const { return m_vital; }

    // `PgmBTN14Click`; "Fertig" and "Abbruch" drop the latest values as well.
    bool open(int rightLevel) override;
    bool finish() override;
    void cancel() override;
    void residentChanged() override;
    // `VitalPageControlChange`; false when the page stays (the record could not be written).
    bool showInnerPage(VitalPage page);
    VitalPage innerPage() const { return m_vital.innerPage(); }

private:
    QWidget *buildHeader();
    QWidget *buildValues1();
    QWidget *buildValues2();
    void showExtras();
    void showInnerTab();

    VitalSigns &m_vital;
    QPushButton *m_tabs[3] = {nullptr, nullptr, nullptr};
    QWidget *m_header = nullptr;
    QStackedWidget *m_pages = nullptr;
    VitalSummaryView *m_summary = nullptr;
    QLabel *m_bloodSugar = nullptr;
    QLabel *m_urineSugar = nullptr;
};

} // namespace trovix::protocols::ui
