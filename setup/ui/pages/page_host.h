// The page host of the setup program: the pages that the roads of the
// application object open, each on the main background window.
#pragma once

#include <string>

#include "engine/engine.h"
#include "res/resource_ids.h"

// How the copy page ends: its install run finished, or failed (and was
// rolled back).
enum ProgressResult { PROGRESS_FINISHED = 1, PROGRESS_FAILED = 2 };

// The pages as the roads see them: the application object only follows their
// results. The test programs put scripted pages in their place.
// A page ends with the id of the button that ended it.
class CPageHost {
public:
    virtual ~CPageHost() = default;
    virtual int Welcome() = 0;   // IDC_INSTALL, IDC_OPTIONS, IDC_LICENSE_LINK, else cancelled
    virtual int Options() = 0;   // IDC_BACK, IDC_NEXT, IDC_LICENSE_LINK, else cancelled
    virtual int License() = 0;   // IDC_NEXT, IDC_BACK, else cancelled
    virtual int Progress() = 0;  // PROGRESS_FINISHED, else not
    virtual int Finish() = 0;
    virtual int Maintenance(int& choice) = 0;  // 1 OK with choice 0 modify, 1 repair, 2 uninstall
    virtual void ShowInformationPage(const std::wstring& address) = 0;
};
// Supplied by the program that runs the roads.
CPageHost& PageHost();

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
