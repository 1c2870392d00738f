// Layered background windows that show a PNG of the resource library, and the
// uninstall splash.
#pragma once

#include <memory>

#include "classlib/classlib.h"
#include "ui/controls/labels.h"
#include "engine/window_messages.h"
#include "res/resource_ids.h"

namespace Gdiplus {
class Image;
}

// What a minimised window of the skin paints: its icon in the middle of the
// client area, over the icon background.
void PaintMinimisedIcon(HWND hwnd, HDC dc, HICON icon);

// Decodes a PNG resource of the resource library; nullptr when missing.
std::unique_ptr<Gdiplus::Image> LoadPngResource(UINT id);

class CVrPngBkDlg : public classlib::CDialog {
public:
    explicit CVrPngBkDlg(classlib::CWnd* parent, UINT templateId = IDD_MAIN_BACKGROUND,
                         bool defaultSize = true);
    ~CVrPngBkDlg() override;
    int SetImage(UINT id) { return DrawPng(id, m_nWidth, m_nHeight); }
    int SetImageAndSize(UINT id, int width, int height) { return DrawPng(id, width, height); }
    int DrawPng(UINT id, int width, int height);
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    HICON m_hIcon = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    UINT m_nImageId = 0;
    HWND m_hOwner = nullptr;
    // Draws the image shown last again at the stored size.
    int RedrawImage() { return DrawPng(m_nImageId, m_nWidth, m_nHeight); }
};

class CVrPngMainBKDlg : public CVrPngBkDlg {
public:
    CVrPngMainBKDlg() : CVrPngBkDlg(nullptr) {}
};

class CVrPngTipBKDlg : public CVrPngBkDlg {
public:
    explicit CVrPngTipBKDlg(classlib::CWnd* parent) : CVrPngBkDlg(parent, IDD_MAIN_BACKGROUND, false) {}
    BOOL OnInitDialog() override;
};

class CVorlInitUninstallDlg : public classlib::CDialog {
public:
    explicit CVorlInitUninstallDlg(classlib::CWnd* parent);
    BOOL OnInitDialog() override;
    // Minimised, the splash shows its icon; dragged, the same icon.
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    CLabelEx m_label;
    HICON m_hIcon = nullptr;
};

// Invisible host of the uninstall splash while the uninstall steps run.
class CPngTransparentWndDlg : public classlib::CDialog {
public:
    explicit CPngTransparentWndDlg(classlib::CWnd* parent);
    ~CPngTransparentWndDlg() override;
    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;

    HICON m_hIcon = nullptr;

private:
    std::unique_ptr<CVorlInitUninstallDlg> m_pSplash;
};
