// Linux hosts call these after dlopen and before dlclose, with the module's handle.
extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void* handle)
{
    (void)handle;
    return true;
}

extern "C" __attribute__((visibility("default"))) bool ModuleExit()
{
    return true;
}
