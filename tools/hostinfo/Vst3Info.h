// The VST 3 half of zv-hostinfo.
#pragma once

#include <string>

// Loads the module (or the bundle's module for this platform) and prints the report; the exit
// status of the tool.
int printVst3Info(const std::string& path);
