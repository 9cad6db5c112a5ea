// The platform layer on Linux and other POSIX systems.
#include "Platform.h"
#include "posix/ResourceTable.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace platform {

namespace {
// Any address inside this module serves to find it.
const char moduleAnchor = 0;
} // namespace

void* ownModule()
{
    Dl_info info;
    if (dladdr(&moduleAnchor, &info) == 0)
        return nullptr;
    return info.dli_fbase;
}

bool ownModulePath(char* buffer, std::size_t size)
{
    if (size == 0)
        return false;
    buffer[0] = 0;
    Dl_info info;
    if (dladdr(&moduleAnchor, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == 0)
        return false;
    // The loader keeps the name as the host passed it (or as it found it on its search path):
    // that is the module's path, as on Windows, even where it is a symbolic link to a file in
    // another folder. A relative name is taken from the working folder, links and all.
    std::string path = info.dli_fname;
    if (path[0] != '/') {
        char folder[PATH_MAX];
        if (getcwd(folder, sizeof folder) == nullptr)
            return false;
        while (path.compare(0, 2, "./") == 0)
            path.erase(0, 2);
        path = std::string(folder) + (folder[1] != 0 ? "/" : "") + path;
    }
    std::size_t length = path.size();
    if (length + 1 > size)
        return false;
    std::memcpy(buffer, path.c_str(), length + 1);
    return true;
}

const unsigned char* findResource(const char* type, int id, std::size_t* size)
{
    for (const ResourceEntry* entry = resourceTable; entry->type != nullptr; ++entry) {
        if (entry->id == id && std::strcmp(entry->type, type) == 0) {
            *size = static_cast<std::size_t>(entry->end - entry->begin);
            return entry->begin;
        }
    }
    *size = 0;
    return nullptr;
}

void showMessage(const char* text, const char* caption)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
}

unsigned long tickCount()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<unsigned long>(now.tv_sec) * 1000ul + static_cast<unsigned long>(now.tv_nsec / 1000000);
}

void sleepMilliseconds(int milliseconds)
{
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

} // namespace platform
