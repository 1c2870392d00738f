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

// The window text of a dialog's control; empty when there is no such control.
std::wstring DlgItemText(HWND dialog, int id);
// Makes a control a square of the given side on the centre of its template
// rectangle (the agreement boxes: a square of the icon's size).
void CentreSquare(HWND control, int side);
// The setup program's main background window, when it has one.
CVrPngBkDlg* MainBackground();
// Opens a document of the distribution with its associated program.
void OpenDocument(const std::wstring& path);
// A picture button of a page: its PNGs, caption and font size.
void SetUpPngButton(CPngButton& button, classlib::CWnd* page, int id, const int (&pngs)[4],
                    const std::wstring& caption, int fontSize);
// The grey text of the light buttons (Exit, Cancel, Back of the licence).
void SetGreyText(CSoftBitmapButton& button);
