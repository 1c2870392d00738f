// The copy-progress page: the bar and status line of the install worker's
// run, and the slides shown meanwhile.
#pragma once

#include <vector>

#include "engine/texts.h"
#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/controls/static_progress.h"
#include "ui/pages/page_base.h"

// The progress range of one run: 10, one more without the Windows Installer
// automation object, two more on a 64-bit system, two more for an x86
// package, and one per item of every checked package.
int ProgressRange(bool msiAutomation, int nativeX64, int wow64, const std::vector<SetupPackage>& packages);
// The bar position after one more step. It never passes range - 1, so the
// bar cannot fall back to empty before the run is done; the done message
// fills it.
int NextProgressPosition(int position, int range);
// The status line's text for a worker phase.
const TextEntry& StatusText(long phase);
// One slide: its number (1 to 6), its title's text id (the text's id is the
// next one) and their English defaults.
struct Slide {
    int number;
    int titleId;
    const wchar_t* title;
    const wchar_t* text;
};
// The slide shown after slide `shown`, 0 when the page opens. The first
// slide's text has a second default for when the slides come round again.
Slide NextSlide(int shown);

class CVorlCopyFilesDlg : public CWizardPage {
public:
    explicit CVorlCopyFilesDlg(classlib::CWnd* parent);
    ~CVorlCopyFilesDlg() override;
    BOOL OnInitDialog() override;
    void OnCancel() override {}
    BOOL OnCommand(int id, int code) override;
    void OnTimer(UINT_PTR id) override;
    void OnPromptShown(bool open) override;
    bool OnWorkerMessage(UINT msg) override;
    bool OnProgressPosChanged() override;

protected:
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

private:
    void SetPos(int position);
    void Finish(int result);
    int m_nRange = 10;
    int m_nPosition = 0;
    int m_nSlide = 1;
    classlib::CWinThread* m_pWorker = nullptr;
    CLabelEx m_lblHeading, m_lblSubheading;
    CGradientProgressCtrl m_progress;
    CVorlStatic m_stcStatus, m_stcProgressLabel, m_stcSlideTitle, m_stcSlideText;
    CPngButton m_btnCancel;
};
