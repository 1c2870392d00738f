// The wizard, maintenance and privacy pages, and the page host that the
// setup engine's sequencing drives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../engine/engine.h"
#include "controls/labels.h"
#include "controls/static_progress.h"
#include "controls/buttons.h"
#include "controls/color_buttons.h"
#include "controls/shade_button.h"
#include "controls/text_buttons.h"
#include "prompt_box.h"

// ---- rules of the pages that do not need a window ----

// The progress range of one run: 10, one more without the Windows Installer
// automation object, two more on a 64-bit system, two more for an x86
// package, and one per item of every checked package.
int ProgressRange(bool msiAutomation, int nativeX64, int wow64, const std::vector<SetupPackage>& packages);
// The bar position after one more step. It never passes range - 1, so the
// bar cannot fall back to empty before the run is done; the done message
// fills it.
int NextProgressPosition(int position, int range);
// Status line text id for a worker phase.
int StatusTextId(long phase);
// The folder check of the welcome and options pages: 0 when the folder can
// be used (tidied in place), else the text id of the complaint (2027, 2028
// or 2029).
int ValidateFolder(std::wstring& folder);
// Where the folder browser's choice lands: trimmed, and the product's folder
// name appended unless the folder already names it.
std::wstring FolderFromBrowser(std::wstring chosen, const std::wstring& productName);
// The shell's folder browser over the owner, opened on start, with the
// selected path as status text; false when cancelled or the choice is no
// file-system folder.
bool BrowseForFolder(HWND owner, const std::wstring& start, UINT flags, std::wstring& chosen);
// True when the information page has reached the address that asks it to close.
bool InformationPageShouldClose(const std::wstring& address);
// The privacy dialog's answer as stored: programme choice 1, 2 or 0, and the
// e-mail text without the placeholder.
struct PrivacyAnswer {
    DWORD choice = 1;
    std::wstring email;
};
// Writes the privacy answer under the current user; false when a key could
// not be opened or a value not written.
bool WritePrivacyAnswer(const PrivacyAnswer& answer, const std::wstring& company, const std::wstring& product,
                        const std::wstring& version, const std::wstring& language);

// ---- pages ----

// A page on the main background window: the background follows the page and
// shows the page's image around and behind it. Most pages stand on the
// colour-keyed base; the finish page on the resizing one.
template <class Base>
class CWizardPageOn : public Base {
public:
    CWizardPageOn(UINT templateId, UINT imageId, classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // Returns TRUE when the command was taken.
    virtual BOOL OnCommand(int id, int code) { (void)id, (void)code; return FALSE; }
    void SetSkin(UINT imageId);
    // A prompt box over this page; IDOK, IDCANCEL or -1.
    int Prompt(int kind, const std::wstring& text);

protected:
    std::wstring ItemText(int id) const;
    void ShowItem(int id, bool show) const;
    void SetItemText(int id, const std::wstring& text) const;
    // The label draws the text; the window text stays in step for readers
    // of the control.
    void SetStaticText(CVorlStatic& label, const std::wstring& text) const;
};

using CWizardPage = CWizardPageOn<CArcBitmapDialog>;
using CResizingWizardPage = CWizardPageOn<CXResizingDialog>;

// The package rows of the welcome and options pages.
class CPackageRows {
public:
    void Create(HWND page, int topAnchorId, int labelAnchorId, int bottomAnchorId);
    void Show(bool show) const;
    // Keeps the package record in step with a click on its box; false when
    // the id is no package row.
    bool OnClicked(HWND page, int id, bool modify);

private:
    std::vector<std::unique_ptr<CVorlShadeButtonST>> m_boxes;
    std::vector<HWND> m_checks, m_labels;
    std::vector<std::unique_ptr<CLabelEx>> m_labelObjects;
    std::vector<int> m_installedCheck;
};

class CVorlWelcomeDlg : public CWizardPage {
public:
    explicit CVorlWelcomeDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;

private:
    void ShowOptions(bool show);
    void ShowPathEdit();
    std::wstring PathText();
    bool ValidatePath();
    void Install();
    void Browse();
    void OnAgreeClicked();
    CPackageRows m_rows;
    CPngButton m_btnOptions, m_btnInstall, m_btnBrowse, m_btnExit;
    CVorlShadeButtonST m_chkAgree;
    bool m_bOptionsShown = false;
    std::wstring m_strBrowseStart;
    CLabelEx m_linkSystemRequire, m_lblPanel, m_linkLicense, m_linkPrivacy, m_lblAgreement;
    CLabelPath m_lblPath;  // kept with its defaults: the template has no control for it
};

class CVorlFeatureDlg : public CWizardPage {
public:
    explicit CVorlFeatureDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;

private:
    // Validates SetupState.targetDir, with the page's prompt on failure.
    bool ValidateOrComplain();
    void ShowPath();
    CPackageRows m_rows;
    std::wstring m_strPath;
    CLabelEx m_linkLicense, m_linkPrivacy, m_lblAgreement;
    CVorlStatic m_stcCaption;
    CLabelPath m_lblPath;  // kept with its defaults: the template has no control for it
    BTextButton m_btnFolder;
    CPngButton m_btnBack, m_btnNext, m_btnCancel;
    CVorlShadeButtonST m_chkAgree;
};

class CVorlLicenseDlg : public CWizardPage {
public:
    explicit CVorlLicenseDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;

private:
    CLabelEx m_lblCaption, m_linkSystemRequire;
    CVorlShadeButtonST m_chkAgree, m_chkDecline;
    CSoftBitmapButton m_btnBack, m_btnNext, m_btnCancel;
};

class CVorlCopyFilesDlg : public CWizardPage {
public:
    explicit CVorlCopyFilesDlg(classlib::CWnd* parent);
    ~CVorlCopyFilesDlg() override;
    BOOL OnInitDialog() override;
    void OnCancel() override {}
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void SetPos(int position);
    void Finish(int result);
    int m_nRange = 10;
    int m_nPosition = 0;
    int m_nSlide = 1;
    classlib::CWinThread* m_pWorker = nullptr;
    CLabelEx m_lbl1032, m_lbl1033;
    CGradientProgressCtrl m_progress;
    CVorlStatic m_stcStatus, m_stc2104, m_stcSlideTitle, m_stcSlideText;
    CPngButton m_btnCancel;
};

class CVorlFinishDlg : public CResizingWizardPage {
public:
    explicit CVorlFinishDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    bool RunRegistration();
    void ShowWorkspace();
    bool m_bFinishOnly = false;
    CLabelEx m_lbl1032;
    CVorlStatic m_stcTitle, m_stcClassic, m_stc2D, m_stcQuestion;
    CFinishPngButton m_btn2D, m_btnClassic;
    CPngButton m_btnNext;
};

class CVRUninstallWelcomeDialog : public CWizardPage {
public:
    explicit CVRUninstallWelcomeDialog(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(int id, int code) override;
    void OnCancel() override;
    int m_nChoice = -1;

private:
    CVorlStatic m_stcCaption;
    SelectBitmapButton m_btnChoices[3];
    CPngButton m_btnOK, m_btnCancel;
};

class CPrivacySetDlg : public CArcBitmapDialog {
public:
    explicit CPrivacySetDlg(classlib::CWnd* parent);
    void SetKeyParts(std::wstring language, std::wstring version, std::wstring product, std::wstring company);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnOK() override;
    void OnCancel() override {}

private:
    std::wstring m_strLanguage, m_strVersion, m_strProduct, m_strCompany, m_strPlaceholder;
    CMyPrivacySetButton m_btnPolicy;
    CPngButton m_btnOK;
};

// The page host of the setup program.
class CWizardPages : public CPageHost {
public:
    int Welcome() override;
    int Options() override;
    int License() override;
    int Progress() override;
    int Finish() override;
    int Maintenance(int& choice) override;
    void ShowInformationPage(const std::wstring& address) override;
};
