/*
 * Asks for an answer on the experience programme and for an optional e-mail address, and stores
 * both in the registry under HKEY_CURRENT_USER. The key parts and the placement are set from
 * outside before the dialog opens; OnInitDialog then lays out the controls and loads the picture.
 * The first paint caches the scaled picture in a memory DC, from which OnCtlColor copies the
 * slices behind the radio buttons. OnOK gathers the answer, drops the placeholder and passes the
 * rest to WritePrivacyAnswer.
 */
#include "ui/pages/privacy_dialog.h"

#include "engine/texts.h"
#include "ui/pages/page_base.h"
#include "ui/skin.h"

#include <objbase.h>
#include <objidl.h>
#include <gdiplus.h>

namespace {

bool IsChecked(HWND page, int id)
{
    return SendDlgItemMessageW(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace

// Stores the answer under two keys: the programme key gets the choice alone, the settings key the
// choice, a yes/no flag and the address. A failure on the first key is kept in ok and does not
// stop the second from being written.
bool WritePrivacyAnswer(const PrivacyAnswer& answer, const std::wstring& company, const std::wstring& product,
                        const std::wstring& version, const std::wstring& language)
{
    bool ok = true;
    std::wstring programme =
        L"Software\\" + company + L"\\Experience\\" + product + L"\\" + version + L"\\" + language;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, programme.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        ok = RegSetValueExW(key, L"UserExperiencePattern", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&answer.choice),
                            sizeof answer.choice) == ERROR_SUCCESS;
        RegCloseKey(key);
    } else {
        ok = false;
    }
    std::wstring settings = L"Software\\" + company + L"\\" + product + L"\\" + version + L"\\" + language;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settings.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // Choices 1 and 2 both give 1 and choice 0 gives 0; the exact choice stays in
    // UserExperiencePattern.
    DWORD set = answer.choice != 0 ? 1 : 0;
    // The chain stops at the first value that fails. An empty address counts as success and leaves
    // a UserEmailSet already stored untouched. The size of a REG_SZ is in bytes with its
    // terminator: 5 characters take (5 + 1) * 2 = 12.
    bool written =
        RegSetValueExW(key, L"UserExperiencePattern", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&answer.choice),
                       sizeof answer.choice) == ERROR_SUCCESS &&
        RegSetValueExW(key, L"UserExperienceSet", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&set),
                       sizeof set) == ERROR_SUCCESS &&
        (answer.email.empty() ||
         RegSetValueExW(key, L"UserEmailSet", 0, REG_SZ, reinterpret_cast<const BYTE*>(answer.email.c_str()),
                        static_cast<DWORD>((answer.email.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS);
    RegCloseKey(key);
    return ok && written;
}

CPrivacySetDlg::CPrivacySetDlg(CVrPngBkDlg* background) : CArcBitmapDialog(IDD_PRIVACY, background)
{
    m_pBackground = background;
    m_nImageId = IDP_PRIVACY;
    m_crKey = 0xFAFFFF;
}

CPrivacySetDlg::~CPrivacySetDlg() = default;

// Must be called before OK is pressed, since OnOK builds the registry paths from these parts.
// Underscores in the language become hyphens, so zh_CN is stored under zh-CN. The order is the
// reverse of WritePrivacyAnswer's, and as all four are strings the compiler would not notice a
// swap.
void CPrivacySetDlg::SetKeyParts(std::wstring language, std::wstring version, std::wstring product,
                                 std::wstring company)
{
    m_strLanguage = ReplaceAll(std::move(language), L"_", L"-");
    m_strVersion = std::move(version);
    m_strProduct = std::move(product);
    m_strCompany = std::move(company);
}

BOOL CPrivacySetDlg::OnInitDialog()
{
    CArcBitmapDialog::OnInitDialog();
    CheckRadioButton(m_hWnd, IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER, IDC_PROGRAMME_JOIN);
    m_strPlaceholder = Text(texts::kEmailPlaceholder);
    SetDlgItemTextW(m_hWnd, IDC_EMAIL, m_strPlaceholder.c_str());
    SetDlgItemTextW(m_hWnd, IDOK, Text(texts::kOk).c_str());
    SetUpPngButton(m_btnOK, this, IDOK, {IDP_NEXT, IDP_NEXT_PRESSED, IDP_NEXT_HOVER, 0}, Text(texts::kOk),
                   21);
    m_btnOK.SetTextColors(RGB(255, 255, 255));
    m_btnPolicy.SubclassDlgItem(IDC_PRIVACY_POLICY_BUTTON, this);
    m_btnPolicy.SetTextColor(RGB(36, 177, 183));
    SetHeadingFont();
    // Runs while the window still has its template size: the centring is worked out against that
    // width, and the controls keep their client positions when the window is moved and resized
    // below.
    LayOut();
    if (!IsRectEmpty(&m_rcPlacement))
        MoveWindow(m_hWnd, m_rcPlacement.left, m_rcPlacement.top, m_rcPlacement.right - m_rcPlacement.left,
                   m_rcPlacement.bottom - m_rcPlacement.top, TRUE);
    m_pPicture = LoadPngResource(m_nImageId);
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(m_hWnd);
    return TRUE;
}

void CPrivacySetDlg::PaintPicture(HDC dc, const RECT& client) const
{
    FillRect(dc, &client, m_brush);
    Gdiplus::Graphics graphics(dc);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    graphics.DrawImage(m_pPicture.get(), 0, 0, static_cast<INT>(client.right),
                       static_cast<INT>(client.bottom));
}

// The base's brush stands for every control but the three radio buttons. Those get a null brush,
// so that nothing covers the slice copied here.
HBRUSH CPrivacySetDlg::OnCtlColor(UINT msg, HDC dc, HWND control)
{
    HBRUSH brush = CArcBitmapDialog::OnCtlColor(msg, dc, control);
    int id = GetDlgCtrlID(control);
    if (id != IDC_PROGRAMME_JOIN && id != IDC_PROGRAMME_OTHER && id != IDC_PRIVACY_DECLINE) return brush;
    SetBkMode(dc, TRANSPARENT);
    // A radio button repaints alone when it is clicked or focused: without
    // the picture under it, its old look would stay behind the new one.
    if (m_pictureDC) {
        RECT r;
        GetWindowRect(control, &r);
        // A null source window means screen coordinates, and a count of 2 converts both corners. A
        // button of 200 x 20 at client (40, 120) then gets the block of that size at (40, 120) in
        // the picture.
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, *m_pictureDC, r.left, r.top, SRCCOPY);
    }
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void CPrivacySetDlg::SetHeadingFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    RECT client{};
    GetClientRect(GetDlgItem(m_hWnd, IDC_PRIVACY_EMAIL_LABEL), &client);
    LOGFONTW font{};
    // Two thirds of the label's height, as a positive cell height: a label 24 pixels high gives
    // 16.
    font.lfHeight = 2 * client.bottom / 3;
    font.lfWeight = 600;
    font.lfPitchAndFamily = FF_SWISS;
    lstrcpynW(font.lfFaceName, metrics.lfMenuFont.lfFaceName, LF_FACESIZE);
    // A control does not own the font it gets by WM_SETFONT, so the handle is a member and lives
    // as long as the dialog object.
    m_hHeadingFont.Reset(CreateFontIndirectW(&font));
    for (int id : {IDC_PRIVACY_EMAIL_LABEL, IDC_PRIVACY_LATER})
        SendDlgItemMessageW(m_hWnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(m_hHeadingFont.Get()), TRUE);
}

namespace {

// The width of a control's text in the dialog's font.
int TextWidth(HWND dialog, HWND control)
{
    // The extra character is for the terminator that GetWindowTextW writes; the resize then cuts
    // the string to what was really copied.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    classlib::CClientDC dc(dialog);
    classlib::CSelectObject withFont(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Moves a control to a new left edge and width (screen measures), keeping
// its top and height.
void PlaceAt(HWND dialog, HWND control, int left, int width)
{
    if (!control) return;
    RECT r;
    GetWindowRect(control, &r);
    if (width < 0) width = r.right - r.left;
    POINT corner{left, r.top};
    ScreenToClient(dialog, &corner);
    MoveWindow(control, corner.x, corner.y, width, r.bottom - r.top, TRUE);
}

}  // namespace

// Works in screen measures, which PlaceAt converts. With the window at 100, 600 wide, and a
// heading text of 200, x is 100 + (600 - 200) / 2 = 300, which is then the left edge for the other
// texts.
void CPrivacySetDlg::LayOut()
{
    RECT window;
    GetWindowRect(m_hWnd, &window);
    HWND heading = GetDlgItem(m_hWnd, IDC_PRIVACY_HEADING);
    int w = TextWidth(m_hWnd, heading);
    int x = window.left + ((window.right - window.left) - w) / 2;
    PlaceAt(m_hWnd, heading, x, w);
    HWND intro = GetDlgItem(m_hWnd, IDC_PRIVACY_INTRO);
    PlaceAt(m_hWnd, GetDlgItem(m_hWnd, IDC_PRIVACY_LATER), x, -1);
    PlaceAt(m_hWnd, intro, x, -1);
    HWND policy = GetDlgItem(m_hWnd, IDC_PRIVACY_POLICY_BUTTON);
    if (intro && policy) {
        int textWidth = TextWidth(m_hWnd, intro);
        PlaceAt(m_hWnd, intro, x, textWidth);
        RECT link;
        GetWindowRect(policy, &link);
        // The space between the end of the text and the link. With x 300, a text of 240 and the
        // link at 560 it is 20: the link moves to 540, and the loose text shifts by the same 20
        // and so keeps its distance from the link.
        int gap = link.left - (x + textWidth);
        // The text without an id of its own goes with the link.
        for (HWND follower : {policy, GetDlgItem(m_hWnd, -1)}) {
            if (!follower) continue;
            RECT r;
            GetWindowRect(follower, &r);
            PlaceAt(m_hWnd, follower, r.left - gap, -1);
        }
    }
    for (int id : {IDC_PRIVACY_PROGRAMME, IDC_PROGRAMME_JOIN, IDC_PROGRAMME_OTHER, IDC_PRIVACY_DECLINE,
                   IDC_EMAIL, IDC_PRIVACY_EMAIL_LABEL, IDC_PRIVACY_LATER})
        PlaceAt(m_hWnd, GetDlgItem(m_hWnd, id), x, -1);
}

BOOL CPrivacySetDlg::PreTranslateMessage(MSG* msg)
{
    // Keys reach the dialog and its e-mail field; only Esc (which would
    // leave without an answer) and F1 stay swallowed by the base.
    return CArcBitmapDialog::PreTranslateMessage(msg);
}

// Results go through DWLP_MSGRESULT with TRUE as the return value, as the dialog manager expects;
// the WM_CTLCOLOR messages are the exception and return their brush directly.
INT_PTR CPrivacySetDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled)
{
    switch (msg) {
        case WM_ERASEBKGND:
            // The paint covers the whole client area.
            handled = true;
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_PAINT:
            if (!m_pPicture) break;
            handled = true;
            PaintWindow(m_hWnd, [this](HDC dc, const RECT& client) {
                if (!m_pictureDC) {
                    // Made once, at the client size of the first paint, so the window must have
                    // its final size by then. The bitmap is based on the paint's DC because one
                    // based on a fresh memory DC would be monochrome. The class declares the
                    // selection last, so it is destroyed before the DC and the bitmap it ties
                    // together.
                    m_bmpPicture.Reset(CreateCompatibleBitmap(dc, client.right, client.bottom));
                    m_pictureDC.emplace(dc);
                    m_withPicture.emplace(*m_pictureDC, m_bmpPicture);
                    SetBkMode(*m_pictureDC, TRANSPARENT);
                    PaintPicture(*m_pictureDC, client);
                }
                PaintPicture(dc, client);
            });
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_EMAIL) {
                std::wstring text(256, L'\0');
                text.resize(static_cast<size_t>(GetDlgItemTextW(m_hWnd, IDC_EMAIL, text.data(), 256)));
                // The placeholder is real text in the field: it is cleared on focus and put back
                // when the field is left empty.
                if (HIWORD(wParam) == EN_SETFOCUS && text == m_strPlaceholder)
                    SetDlgItemTextW(m_hWnd, IDC_EMAIL, L"");
                if (HIWORD(wParam) == EN_KILLFOCUS && text.empty())
                    SetDlgItemTextW(m_hWnd, IDC_EMAIL, m_strPlaceholder.c_str());
            } else if (LOWORD(wParam) == IDC_PRIVACY_POLICY_BUTTON && HIWORD(wParam) == BN_CLICKED) {
                OpenDocument(SetupState.privacyPolicyPath);
                handled = true;
                return TRUE;
            }
            break;
        case WM_CTLCOLORBTN:
            // The link button draws no face: the picture shows through.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_PRIVACY_POLICY_BUTTON) {
                handled = true;
                return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
            }
            break;
        case WM_CTLCOLOREDIT:
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_EMAIL) {
                std::wstring text(256, L'\0');
                text.resize(static_cast<size_t>(GetDlgItemTextW(m_hWnd, IDC_EMAIL, text.data(), 256)));
                if (text == m_strPlaceholder) SetTextColor(reinterpret_cast<HDC>(wParam), RGB(211, 211, 211));
                handled = true;
                return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
            }
            break;
        default:
            break;
    }
    return CArcBitmapDialog::OnMessage(msg, wParam, lParam, handled);
}

void CPrivacySetDlg::OnOK()
{
    // The struct starts with choice 1, which is what gets stored if none of the three buttons is
    // checked. The dialog closes whether or not the write succeeds.
    PrivacyAnswer answer;
    if (IsChecked(m_hWnd, IDC_PROGRAMME_JOIN))
        answer.choice = 1;
    else if (IsChecked(m_hWnd, IDC_PROGRAMME_OTHER))
        answer.choice = 2;
    else if (IsChecked(m_hWnd, IDC_PRIVACY_DECLINE))
        answer.choice = 0;
    std::wstring email(256, L'\0');
    email.resize(static_cast<size_t>(GetDlgItemTextW(m_hWnd, IDC_EMAIL, email.data(), 256)));
    answer.email = email == m_strPlaceholder ? std::wstring() : email;
    WritePrivacyAnswer(answer, m_strCompany, m_strProduct, m_strVersion, m_strLanguage);
    CArcBitmapDialog::OnOK();
}
