/*
 * Loads a plug-in binary, keeps it loaded for as long as the object lives and looks up functions
 * in it by name. A failed load does not throw: the handle stays null, the reason is kept as text
 * and later lookups return null.
 */
#include "PluginLibrary.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

PluginLibrary::PluginLibrary(const std::string& path) : filePath(path)
{
#if defined(_WIN32)
    handle = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    if (handle == nullptr)
        lastError = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
    // RTLD_NOW resolves the symbols here, so an unresolved function shows as a load error and not
    // at its first call.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        lastError = message ? message : "dlopen failed";
    }
#endif
}

PluginLibrary::~PluginLibrary()
{
    if (handle == nullptr)
        return;
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
}

// The pointer must not be called after this object is destroyed, as the destructor releases the
// library.
PluginEntry PluginLibrary::entry(const char* name) const
{
    if (handle == nullptr)
        return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<PluginEntry>(
        reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name)));
#else
    return reinterpret_cast<PluginEntry>(dlsym(handle, name));
#endif
}

std::string PluginLibrary::programFolder()
{
    std::string path;
#if defined(_WIN32)
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A result of MAX_PATH means the path was cut, so it is dropped.
    path.assign(buffer, n < MAX_PATH ? n : 0);
    std::size_t slash = path.find_last_of("\\/");
#else
    char buffer[PATH_MAX];
    // readlink writes no closing NUL, so the length comes from its result.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    path.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    std::size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string PluginLibrary::defaultPath()
{
    // An empty variable counts as unset.
    if (const char* chosen = std::getenv("ZV_PLUGIN"))
        if (chosen[0] != 0)
            return chosen;
#if defined(_WIN32)
    return programFolder() + "MyZumvoce.dll";
#else
    return programFolder() + "MyZumvoce.so";
#endif
}
