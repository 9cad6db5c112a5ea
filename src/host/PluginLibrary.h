// Loads a plug-in binary (DLL or shared object) and finds its entry points, as a host does.
#pragma once

#include "AEffect.h"

#include <string>

typedef AEffect*(VSTCALLBACK* PluginEntry)(audioMasterCallback audioMaster);

class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool loaded() const { return handle != nullptr; }
    const std::string& error() const { return lastError; }
    const std::string& path() const { return filePath; }
    // The exported function of that name, or null.
    PluginEntry entry(const char* name = "VSTPluginMain") const;

    // The plug-in built beside the running program, unless ZV_PLUGIN names another file.
    static std::string defaultPath();
    // The folder of the running program, with a trailing separator.
    static std::string programFolder();

private:
    void* handle = nullptr;
    std::string filePath;
    std::string lastError;
};
