/*
 * Keeps one module open from construction to destruction; a failed open leaves a null handle and
 * the reason in lastError, and entry() then answers null.
 */
#include "PluginLibrary.h"

#include "HostSystem.h"

#include <cstdlib>

PluginLibrary::PluginLibrary(const std::string& path) : filePath(path)
{
    handle = host::openModule(path, lastError);
}

PluginLibrary::~PluginLibrary()
{
    if (handle != nullptr)
        host::closeModule(handle);
}

PluginEntry PluginLibrary::entry(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<PluginEntry>(host::findSymbol(handle, name));
}

std::string PluginLibrary::programFolder()
{
    return host::programFolder();
}

std::string PluginLibrary::defaultPath()
{
    // An unset or empty variable falls through to the built file's name.
    if (const char* chosen = std::getenv("ZV_PLUGIN"))
        if (chosen[0] != 0)
            return chosen;
    // The build names the plug-in's file: MyZumvoce.dll or MyZumvoce.so.
    return programFolder() + ZV_PLUGIN_FILE;
}
