// The host layer's system functions on Linux.
#include "HostSystem.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/mman.h>
#include <unistd.h>

namespace host {

void* openModule(const std::string& path, std::string& error)
{
    // RTLD_NOW resolves the module's symbols before dlopen returns, so an unresolved function
    // fails here, with a message in error, and not at its first call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* message = dlerror();
        error = message ? message : "dlopen failed";
    }
    return module;
}

void closeModule(void* module)
{
    dlclose(module);
}

void* findSymbol(void* module, const char* name)
{
    return dlsym(module, name);
}

std::string programFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so the path takes its length from n; on failure it is
    // empty, and so is the folder.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    std::string path(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    std::size_t slash = path.find_last_of('/');
    // The slash is kept: "/opt/a/host" gives "/opt/a/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::size_t pageSize()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void* mapPages(std::size_t size)
{
    void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // MAP_FAILED is not null, so it is turned into the null that callers can test for.
    return region == MAP_FAILED ? nullptr : region;
}

void protectPage(void* page)
{
    mprotect(page, pageSize(), PROT_NONE);
}

void unmapPages(void* region, std::size_t size)
{
    munmap(region, size);
}

} // namespace host
