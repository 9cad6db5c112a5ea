// The INI file beside the plug-in is the one beside the path the host loaded, as on Windows,
// where the module's path is the path it was loaded by. A package that links ~/.vst/X.so to
// the file in a system folder keeps its settings in ~/.vst, named after the link.
#include "PluginLibrary.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(MidiIniPath, BesideTheSymbolicLinkTheHostLoadedNotItsTarget)
{
    const fs::path top = fs::path(PluginLibrary::programFolder()) / "ZvIniLink";
    const fs::path system = top / "system", user = top / "user";
    std::error_code ignored;
    fs::remove_all(top, ignored);
    fs::create_directories(system);
    fs::create_directories(user);
    // A copy of its own, so that the loader does not hand back the plug-in already loaded.
    fs::copy_file(PluginLibrary::defaultPath(), system / "ZvIniTarget.so");
    fs::create_symlink(system / "ZvIniTarget.so", user / "ZvIniLinked.so");
    {
        PluginLibrary library((user / "ZvIniLinked.so").string());
        ASSERT_TRUE(library.loaded()) << library.error();
        TestHost host;
        ASSERT_NE(host.open(library), nullptr);
    }
    EXPECT_EQ(readText(user / "ZvIniLinked.ini"),
              "[midicc]\nVol=7\nBal=10\nMod=41\nBndRng=14\nSens=19\nColor=19\nMix=19\n");
    EXPECT_FALSE(fs::exists(system / "ZvIniTarget.ini"));
    EXPECT_FALSE(fs::exists(system / "ZvIniLinked.ini"));
    fs::remove_all(top, ignored);
}

} // namespace
#endif
