// The page host of the setup program: the pages that the roads of the
// application object open, each on the main background window.
#pragma once

#include <string>

#include "engine/engine.h"

// The pages as the roads see them: the application object only follows their
// results. The test programs put scripted pages in their place.
class CPageHost {
public:
    virtual ~CPageHost() = default;
    virtual int Welcome() = 0;   // 1018 Install, 1017 Options, 1038 licence, else cancelled
    virtual int Options() = 0;   // 1000 Back, 1001 Next, 1038 licence, else cancelled
    virtual int License() = 0;   // 1001 Next, 1000 Back, else cancelled
    virtual int Progress() = 0;  // 1 finished, else not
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
