// The privacy dialog after a Chinese-language install: the user experience
// programme and an e-mail address, stored under the current user.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/controls/buttons.h"
#include "ui/controls/color_buttons.h"
#include "ui/dialog_bases.h"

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

class CPrivacySetDlg : public CArcBitmapDialog {
public:
    // The main background window is its parent and its background; unlike a
    // page it is not attached to it, so its moves leave that window in place.
    explicit CPrivacySetDlg(CVrPngBkDlg* background);
    ~CPrivacySetDlg() override;
    // The screen rectangle the dialog takes when it opens: the finish page's
    // client area.
    void SetPlacement(const RECT& screen) { m_rcPlacement = screen; }
    void SetKeyParts(std::wstring language, std::wstring version, std::wstring product, std::wstring company);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnOK() override;
    // Only OK ends the dialog, and OK stores the answer. The close command
    // (Alt+F4, which reaches the dialog because its keys go through to the
    // e-mail field) would otherwise end it with nothing stored.
    void OnCancel() override {}

protected:
    // The programme's radio buttons stand on the slice of the picture under
    // them; the other controls as on every colour-keyed page.
    HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

private:
    // The key colour, then the picture scaled to the client area.
    void PaintPicture(HDC dc, const RECT& client) const;
    // Centres the heading (IDC_PRIVACY_HEADING) and lines the other texts up
    // on its left edge; the policy link follows the text of IDC_PRIVACY_INTRO.
    void LayOut();
    void SetHeadingFont();
    RECT m_rcPlacement{};
    classlib::CFontHandle m_hHeadingFont;
    std::wstring m_strLanguage, m_strVersion, m_strProduct, m_strCompany, m_strPlaceholder;
    CMyPrivacySetButton m_btnPolicy;
    CPngButton m_btnOK;
    std::unique_ptr<Gdiplus::Image> m_pPicture;
    // The picture as the first paint drew it, for the radio buttons'
    // backgrounds: made on that paint, kept for the dialog's life.
    classlib::CBitmapHandle m_bmpPicture;
    std::optional<classlib::CMemoryDC> m_pictureDC;
    std::optional<classlib::CSelectObject> m_withPicture;
};
