// The program's page host: the wizard, maintenance and privacy pages.
#include "../ui/pages.h"

CPageHost& PageHost()
{
    static CWizardPages pages;
    return pages;
}
