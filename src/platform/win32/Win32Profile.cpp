// The private-profile INI functions on Windows: the system's own.
#include "Platform.h"

#include <windows.h>

namespace platform {

int getProfileInt(const char* section, const char* key, int defaultValue, const char* path)
{
    // The value is a signed integer handed back as UINT.
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, path));
}

bool writeProfileString(const char* section, const char* key, const char* value, const char* path)
{
    return WritePrivateProfileStringA(section, key, value, path) != FALSE;
}

} // namespace platform
