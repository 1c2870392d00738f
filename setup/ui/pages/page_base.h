// What every wizard and maintenance page shares: the page on the main
// background window, and the small set-up helpers of its controls.
#pragma once

#include <string>

#include "engine/engine.h"
#include "ui/controls/buttons.h"
#include "ui/controls/labels.h"
#include "ui/dialog_bases.h"
#include "ui/prompt_box.h"

// A page on the main background window: the background follows the page and
// shows the page's image around and behind it. Most pages stand on the
// colour-keyed base; the finish page on the resizing one.
template <class Base>
class CWizardPageOn : public Base {
public:
    CWizardPageOn(UINT templateId, UINT imageId, classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override {}
    // Routes the messages a page handles to the typed handlers below; what a
    // handler does not take goes on to the dialog base.
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) final;
    // Returns TRUE when the command was taken.
    virtual BOOL OnCommand(int id, int code)
    {
        (void)id, (void)code;
        return FALSE;
    }
    // Paints the page itself; true when it did (the dialog base paints otherwise).
    virtual bool OnPaint() { return false; }
    // A timer of the page went off; the dialog base sees the message as well.
    virtual void OnTimer(UINT_PTR id) { (void)id; }
    // The page's window is being destroyed; the dialog base sees the message as well.
    virtual void OnDestroy() {}
    // A prompt opened over the page (true) or closed again; the page base
    // keeps m_bPromptOpen itself.
    virtual void OnPromptShown(bool open) { (void)open; }
    // A message of the install worker (WM_INSTALL_...) or of the run's
    // progress (WM_PROGRESS_CYCLE, WM_PROGRESS_ADVANCE); true when taken.
    virtual bool OnWorkerMessage(UINT msg)
    {
        (void)msg;
        return false;
    }
    // The page's progress bar is about to move (WM_PROGRESS_POS_CHANGED); true when taken.
    virtual bool OnProgressPosChanged() { return false; }
    void SetSkin(UINT imageId);
    // A prompt box over this page; IDOK, IDCANCEL or -1.
    int Prompt(int kind, const std::wstring& text);

protected:
    void ShowItem(int id, bool show) const;
    void SetItemText(int id, const std::wstring& text) const;
    // The label draws the text; the window text stays in step for readers
    // of the control.
    void SetStaticText(CVorlStatic& label, const std::wstring& text) const;
};

using CWizardPage = CWizardPageOn<CArcBitmapDialog>;
using CResizingWizardPage = CWizardPageOn<CXResizingDialog>;

// Makes a control a square of the given side on the centre of its template
// rectangle (the agreement boxes: a square of the icon's size).
void CentreSquare(HWND control, int side);
// The setup program's main background window, when it has one.
CVrPngBkDlg* MainBackground();
// Opens a document of the distribution with its associated program.
void OpenDocument(const std::wstring& path);
// The licence and privacy links beside a page's agreement box: subclassed,
// drawn in the colour given and underlined in blue, with the hand pointer;
// wordWrap false keeps each on one line.
void SetUpAgreementLinks(classlib::CWnd* page, CLabelEx& license, CLabelEx& privacy, COLORREF colour,
                         bool wordWrap);
// Opens the licence or the privacy policy when id is the link's; false for
// any other control.
bool OpenAgreementLink(int id);
// A picture button of a page: its PNGs, caption and font size.
void SetUpPngButton(CPngButton& button, classlib::CWnd* page, int id, const int (&pngs)[4],
                    const std::wstring& caption, int fontSize);
// The grey text of the light buttons (Exit, Cancel, Back of the licence).
void SetGreyText(CSoftBitmapButton& button);
