/*
 * Defines the fixture's shared library pointers, which stay empty until SetUpTestSuite loads them.
 */
#include "ClapFixture.h"

std::unique_ptr<PluginLibrary> ClapFixture::clapLibrary;
std::unique_ptr<PluginLibrary> ClapFixture::vstLibrary;
