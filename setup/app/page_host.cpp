// The program's page host: the wizard, maintenance and privacy pages.
#include "ui/pages/page_host.h"

CPageHost& PageHost()
{
    static CWizardPages pages;
    return pages;
}
