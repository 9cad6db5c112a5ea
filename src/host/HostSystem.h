// What the host layer needs from the system, one implementation per system (win32/, posix/):
// loading a plug-in module and finding its entry points, the running program's own path, and
// pages of memory that fault when touched.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// The module at `path`, or null with the system's reason in `error`.
void* openModule(const std::string& path, std::string& error);
void closeModule(void* module);
// The exported function of that name, or null.
void* findSymbol(void* module, const char* name);

// The folder of the running program, with a trailing separator; empty when the system does not say.
std::string programFolder();

std::size_t pageSize();
// `size` bytes of readable and writable pages (a multiple of pageSize()), or null.
void* mapPages(std::size_t size);
// The page at `page` faults from now on when read or written.
void protectPage(void* page);
void unmapPages(void* region, std::size_t size);

} // namespace host
