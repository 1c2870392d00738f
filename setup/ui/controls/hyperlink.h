// A static text control turned into a clickable link that opens its target
// through the shell. Part of the control set; no page of the setup program
// creates one.
#pragma once

#include "classlib/classlib.h"
#include "classlib/gdi.h"

#include <string>

class CHyperLink : public classlib::CWnd {
public:
    CHyperLink() = default;
    ~CHyperLink() override;

    void SetTarget(const std::wstring& target);
    std::wstring GetTarget() const { return m_strTarget; }
    // hover (COLORREF)-1 takes the system highlight colour.
    void SetLinkColors(COLORREF normal, COLORREF visited, COLORREF hover = static_cast<COLORREF>(-1));
    COLORREF GetNormalColor() const { return m_crNormal; }
    COLORREF GetVisitedColor() const { return m_crVisited; }
    COLORREF GetHoverColor() const { return m_crHover; }
    void MarkVisited(bool visited = true);
    bool IsMarkedVisited() const { return m_bVisited != 0; }
    // nullptr loads the default hand pointer.
    void SetHoverCursor(HCURSOR cursor);
    HCURSOR GetHoverCursor() const { return m_hCursor; }
    // -1 underlined while hovered, 1 always, 0 never.
    void SetUnderlineMode(int mode);
    int GetUnderlineMode() const { return m_nUnderline; }
    void SetFitToText(bool fit);
    bool GetFitToText() const { return m_bAdjustToFit != 0; }

    // Opens the target; above 32 is success, else the shell's error code.
    static int OpenTarget(const std::wstring& target, int show);
    // The registered browser command with the target in place of its
    // placeholder, within the 520-character buffer it is built in; false
    // (and out untouched) when it would not fit.
    static bool BuildFallbackCommand(const std::wstring& commandTemplate, const std::wstring& target,
                                     std::wstring& out);
    // The explanation shown when opening failed, with its lead-in line.
    static std::wstring OpenErrorText(int code);

    // Relays mouse messages to the tool tip; a hosting dialog calls it from
    // its own PreTranslateMessage.
    BOOL PreTranslateMessage(MSG* msg);
    BOOL DestroyWindow();

    bool IsOver() const { return m_bOverControl != 0; }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void FitToText();
    void LoadDefaultHoverCursor();
    void OnClicked();
    void ShowOpenError(int code);
    void SelectFont(HFONT font);

    COLORREF m_crNormal = RGB(0, 0, 238);
    COLORREF m_crVisited = RGB(85, 26, 139);
    COLORREF m_crHover = RGB(255, 0, 0);
    BOOL m_bOverControl = 0;
    BOOL m_bVisited = 0;
    int m_nUnderline = -1;
    BOOL m_bAdjustToFit = 1;
    std::wstring m_strTarget;
    classlib::CFontHandle m_UnderlineFont;
    classlib::CFontHandle m_StdFont;
    HCURSOR m_hCursor = nullptr;
    bool m_bOwnCursor = false;
    HWND m_hToolTip = nullptr;
    int m_nTimerID = 100;
};
