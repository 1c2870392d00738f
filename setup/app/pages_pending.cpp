// Page host of the program until the wizard pages are built: every page
// fails to open, which the sequencing takes as cancelled.
#include "../engine/engine.h"

namespace {
class CPendingPages : public CPageHost {
public:
    int Welcome() override { return -1; }
    int Options() override { return -1; }
    int License() override { return -1; }
    int Progress() override { return -1; }
    int Finish() override { return -1; }
    int Maintenance(int& choice) override
    {
        choice = -1;
        return -1;
    }
    void ShowInformationPage(const std::wstring&) override {}
};
}  // namespace

CPageHost& PageHost()
{
    static CPendingPages pages;
    return pages;
}
