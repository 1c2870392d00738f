/*
 * Runs the wizard's pages as modal dialogs; RunPage attaches a page to the main background window,
 * waits for its DoModal and hands the result back as an int.
 */
#include "ui/pages/page_host.h"

#include "ui/browser_dialogs.h"
#include "ui/pages/copy_progress_page.h"
#include "ui/pages/finish_page.h"
#include "ui/pages/license_page.h"
#include "ui/pages/maintenance_page.h"
#include "ui/pages/options_page.h"
#include "ui/pages/page_base.h"
#include "ui/pages/welcome_page.h"

namespace {
template <class Page>
int RunPage(Page& page)
{
    CVrPngBkDlg* background = MainBackground();
    // Attaching has to come before DoModal, which returns only once the page has closed.
    page.AttachToBackground(background);
    int result = static_cast<int>(page.DoModal());
    // Hidden, not destroyed, so the window is still there for a later page. A missing background,
    // or one without a window, is skipped.
    if (background && background->m_hWnd) ShowWindow(background->m_hWnd, SW_HIDE);
    return result;
}

template <class Page>
int RunNewPage()
{
    Page page(MainBackground());
    return RunPage(page);
}
}  // namespace

int CWizardPages::Welcome()
{
    return RunNewPage<CVorlWelcomeDlg>();
}

int CWizardPages::Options()
{
    return RunNewPage<CVorlFeatureDlg>();
}

int CWizardPages::License()
{
    // A plain dialog over the background window, not standing on it.
    CVorlLicenseDlg page(MainBackground());
    return static_cast<int>(page.DoModal());
}

int CWizardPages::Progress()
{
    return RunNewPage<CVorlCopyFilesDlg>();
}

int CWizardPages::Finish()
{
    return RunNewPage<CVorlFinishDlg>();
}

int CWizardPages::Maintenance(int& choice)
{
    CVRUninstallWelcomeDialog page(MainBackground());
    // The page object outlives its window, so the choice can still be read after the dialog has
    // closed.
    int result = RunPage(page);
    // The last pick whatever the result, so that a cancelled page still
    // sets the mode.
    choice = page.GetChoice();
    return result;
}

void CWizardPages::ShowInformationPage(const std::wstring& address)
{
    CInfoImportDlg page(nullptr);
    page.SetUrl(address);
    page.DoModal();
}
