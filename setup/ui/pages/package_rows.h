// The package rows of the welcome and options pages: a check box and a
// description for every package that Setup.ini shows.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>

#include "ui/controls/labels.h"
#include "ui/controls/shade_button.h"

// Where the rows go: the tops of the package labels, one per shown package
// in order. Each check box stands as far above its label as the check-box
// template stands above the label template.
//
// The welcome page's rows stand in equal steps up from the control below
// them (bottom), the last one a step above it; the step is the span from the
// check-box template down to that control shared by shown + 1 rows.
std::vector<int> RowsAbove(int checkTop, int bottom, int shown);
// The options page's rows go down in equal steps from the control above them
// (top) to the label template, which stands for row shown + 1.
std::vector<int> RowsBelow(int top, int labelTop, int shown);
// The rectangle of a page's control in the page's client area; empty when
// there is no such control.
RECT ControlRectOnPage(HWND page, int id);
// How many packages Setup.ini shows.
int ShownPackages();

class CPackageRows {
public:
    // Creates a check box and a label per shown package, sized as the two
    // templates, the labels' tops at labelTops.
    void Create(HWND page, int checkTemplateId, int labelTemplateId, const std::vector<int>& labelTops);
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
