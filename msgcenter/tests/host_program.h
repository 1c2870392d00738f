// What the tests that stand in for the host share: pointing the host's
// cloud link at a loopback peer, and a host program's failure line.
#pragma once

#include <cstdio>
#include <string>

#include "vrcloudcomm.h"

namespace hostprog {

// The push service the next CSioManager connects to in public mode.
inline void use_push_service(const std::string& url)
{
    CloudServerLink link;
    link.SocketIoUrl() = CString(std::wstring(url.begin(), url.end()));
    CommunicationMgr::GetInstance()->SetServerLink(link);
}

// Reports what failed and gives the program's exit code for it.
inline int fail(const char* what)
{
    std::fprintf(stderr, "FAILED: %s\n", what);
    return 1;
}

}  // namespace hostprog
