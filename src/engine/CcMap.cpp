#include "CcMap.h"

#include "Platform.h"

#include <cstdio>
#include <cstring>

namespace {
const char kSection[] = "midicc";
}

bool CcMap::iniPathFor(const char* modulePath, char* path)
{
    path[0] = 0;
    std::size_t length = std::strlen(modulePath);
    // Only a dot in the file name itself starts the extension; a dot in a folder name does not,
    // or the file would land outside the plug-in's folder.
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < length; ++i)
        if (modulePath[i] == '/' || modulePath[i] == '\\')
            nameStart = i + 1;
    const char* dot = std::strrchr(modulePath + nameStart, '.');
    std::size_t stem = dot ? static_cast<std::size_t>(dot - modulePath) : length;
    if (stem + 4 + 1 > static_cast<std::size_t>(kPathSize))
        return false;
    std::memcpy(path, modulePath, stem);
    std::memcpy(path + stem, ".ini", 5);
    return true;
}

CcMap::CcMap(const Assignable* table, int tableCount)
    : parameters(nullptr), count(tableCount > 0 ? tableCount : 0), ccNumbers(nullptr), paramIndices(nullptr)
{
    parameters = new Assignable[count];
    for (int i = 0; i < count; ++i)
        parameters[i] = table[i];
    ccNumbers = new int[count];
    paramIndices = new int[count];
    for (int j = 0; j < count; ++j) {
        ccNumbers[j] = kEmpty;
        paramIndices[j] = -1;
    }
    char modulePath[kPathSize];
    if (!platform::ownModulePath(modulePath, sizeof(modulePath)) || !iniPathFor(modulePath, iniPath))
        iniPath[0] = 0; // no file: the defaults hold and nothing is written
    for (int i = 0; i < count; ++i) {
        int controller = parameters[i].defaultCc;
        if (iniPath[0] != 0)
            controller = platform::getProfileInt(kSection, parameters[i].name, controller, iniPath);
        insertAssignment(controller, i);
    }
}

CcMap::~CcMap()
{
    if (iniPath[0] != 0) {
        for (int i = 0; i < count; ++i) {
            int controller = 0; // no slot: no controller
            for (int j = 0; j < count; ++j) {
                if (paramIndices[j] == i) {
                    controller = ccNumbers[j];
                    break;
                }
            }
            char text[80];
            std::snprintf(text, sizeof(text), "%d", controller);
            // A file that cannot be written simply keeps what it had.
            platform::writeProfileString(kSection, parameters[i].name, text, iniPath);
        }
    }
    delete[] ccNumbers;
    delete[] paramIndices;
    delete[] parameters;
}

void CcMap::insertAssignment(int controller, int param)
{
    int j = 0;
    while (j < count && ccNumbers[j] <= controller)
        ++j;
    if (j == count)
        return;
    for (int k = count - 1; k > j; --k) {
        ccNumbers[k] = ccNumbers[k - 1];
        paramIndices[k] = paramIndices[k - 1];
    }
    ccNumbers[j] = controller;
    paramIndices[j] = param;
}
