// The page host of the setup program: the pages that the engine's
// sequencing opens, each on the main background window.
#pragma once

#include <string>

#include "engine/engine.h"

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
