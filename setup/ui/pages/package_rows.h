// The package rows of the welcome and options pages: a check box and a
// description for every package that Setup.ini shows.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>

#include "ui/controls/labels.h"
#include "ui/controls/shade_button.h"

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
