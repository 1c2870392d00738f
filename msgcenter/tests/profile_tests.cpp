// Profile files as the connection manager reads them, on both systems: a
// line the reader cannot take costs that line only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform.h"
#include "rig.h"

namespace fs = std::filesystem;

TEST(ProfileFile, BrokenLineCostsThatLineOnly)
{
    struct Broken {
        const char* name;
        std::string line;
    };
    const Broken broken[] = {
        {"no equals sign", "this line has no equals sign"},
        {"overlong", std::string(250, 'x')},
        {"overlong setting", "NOTE=" + std::string(300, 'n')},
        // Cut at the reader's limit, its tail would read as a line of its own.
        {"overlong, a setting in its tail", std::string(199, 'x') + "MODE=0"},
    };
    const std::vector<std::string> good = {"[linkurl]", "MODE=1", "SOCKETIO=http://127.0.0.1:9", "[VDN]",
                                           "REGION=en-GB"};
    struct Place {
        const char* name;
        size_t before;  // index into `good`
    };
    // The middle is inside the section, ahead of the value that is asked for.
    const Place places[] = {{"start", 0}, {"middle", 1}, {"end", good.size()}};

    const std::string dir = rig::make_temp_dir();
    const std::wstring ini = (fs::path(dir) / "server_private.ini").wstring();
    for (const Broken& b : broken) {
        for (const Place& p : places) {
            SCOPED_TRACE(std::string(b.name) + " at the " + p.name);
            std::vector<std::string> lines = good;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(p.before), b.line);
            std::string text;
            for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
            std::ofstream(fs::path(dir) / "server_private.ini", std::ios::binary | std::ios::trunc) << text;

            EXPECT_EQ(vrplatform::ReadProfileInt(ini, L"linkurl", L"MODE", 0), 1);
            EXPECT_EQ(vrplatform::ReadProfileString(ini, L"linkurl", L"SOCKETIO", L"d"),
                      L"http://127.0.0.1:9");
            EXPECT_EQ(vrplatform::ReadProfileString(ini, L"VDN", L"REGION", L"zh-CN"), L"en-GB");
        }
    }
    rig::remove_tree(dir);
}
