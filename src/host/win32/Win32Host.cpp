// The host layer's system functions on Windows.
#include "HostSystem.h"

#include <windows.h>

namespace host {

void* openModule(const std::string& path, std::string& error)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}

void closeModule(void* module)
{
    FreeLibrary(reinterpret_cast<HMODULE>(module));
}

void* findSymbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

std::string programFolder()
{
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // GetModuleFileNameA returns 0 on failure and the buffer's size when the path was cut, so both
    // give an empty path instead of a partial one.
    std::string path(buffer, n < MAX_PATH ? n : 0);
    std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::size_t pageSize()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

void* mapPages(std::size_t size)
{
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void protectPage(void* page)
{
    DWORD old;
    // VirtualProtect fails without a place for the old protection, so old is passed though nothing
    // reads it.
    VirtualProtect(page, pageSize(), PAGE_NOACCESS, &old);
}

void unmapPages(void* region, std::size_t)
{
    // MEM_RELEASE demands a size of 0 and the address VirtualAlloc returned; it frees the whole
    // region, so the size parameter stays unnamed.
    VirtualFree(region, 0, MEM_RELEASE);
}

} // namespace host
