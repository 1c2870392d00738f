// The page host of the test programs that open no wizard page: every page
// reports that it could not be opened.
#include "../engine/engine.h"

CPageHost& PageHost()
{
    struct NoPages : CPageHost {
        int Welcome() override { return -1; }
        int Options() override { return -1; }
        int License() override { return -1; }
        int Progress() override { return -1; }
        int Finish() override { return -1; }
        int Maintenance(int& choice) override { return choice = -1; }
        void ShowInformationPage(const std::wstring&) override {}
    };
    static NoPages pages;
    return pages;
}
