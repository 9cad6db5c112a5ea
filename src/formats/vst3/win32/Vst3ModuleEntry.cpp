// Windows hosts call these after loading and before unloading the module. Nothing to set up:
// the plug-in's resources are found through the module itself.
extern "C" bool InitDll()
{
    return true;
}

extern "C" bool ExitDll()
{
    return true;
}
