// The platform layer on Windows.
#include "Platform.h"

#include <windows.h>

#include <cstring>

// The linker's symbol at the start of this module's image: its HINSTANCE, also in a DLL.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace platform {

void* ownModule()
{
    return reinterpret_cast<void*>(&__ImageBase);
}

bool ownModulePath(char* buffer, std::size_t size)
{
    if (size == 0)
        return false;
    buffer[0] = 0;
    DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), buffer, static_cast<DWORD>(size));
    // A full buffer means the path was cut.
    if (length == 0 || length >= size) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

const unsigned char* findResource(const char* type, int id, std::size_t* size)
{
    *size = 0;
    HMODULE module = reinterpret_cast<HMODULE>(&__ImageBase);
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (info == nullptr)
        return nullptr;
    HGLOBAL handle = LoadResource(module, info);
    if (handle == nullptr)
        return nullptr;
    const void* data = LockResource(handle);
    if (data == nullptr)
        return nullptr;
    *size = SizeofResource(module, info);
    return static_cast<const unsigned char*>(data);
}

void showMessage(const char* text, const char* caption)
{
    MessageBoxA(nullptr, text, caption, MB_OK);
}

unsigned long tickCount()
{
    return GetTickCount();
}

void sleepMilliseconds(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}

} // namespace platform
