// The one small interface between the plug-in and the operating system.
// Two implementations: win32/Win32Platform.cpp and posix/PosixPlatform.cpp.
#pragma once

#include <cstddef>

namespace platform {

// Handle of the module (DLL or shared object) that holds this code, never the host's executable.
void* ownModule();

// Full path of that module's file; false (and an empty text) when it cannot be told or does not fit.
bool ownModulePath(char* buffer, std::size_t size);

// A resource built into this module: type is "FXB" or "PNG", id the integer id.
// Gives the bytes and their count, or null and 0 when there is no such resource.
const unsigned char* findResource(const char* type, int id, std::size_t* size);

// The processor's SSE level: 0 none, 1 SSE, 2 SSE2, 3 SSE3.
int processorSseLevel();

// The start-up message to the user (a message box on Windows, stderr elsewhere).
void showMessage(const char* text, const char* caption);

// Sets flush-to-zero in the calling thread's SSE control register, and denormals-are-zero when
// the processor has SSE2. The previous mode is not restored.
void setFlushToZero(bool denormalsAreZero);

// Milliseconds since some fixed moment; wraps.
unsigned long tickCount();

// Suspends the calling thread.
void sleepMilliseconds(int milliseconds);

// Private-profile INI files, with the rules of the Windows functions GetPrivateProfileIntA and
// WritePrivateProfileStringA: section and key names without regard to case, the integer read
// from the value's leading text, other sections, keys and comments kept on write, the file
// created on first write.
int getProfileInt(const char* section, const char* key, int defaultValue, const char* path);
bool writeProfileString(const char* section, const char* key, const char* value, const char* path);

} // namespace platform
