#!/bin/sh
# Checks what the VST 3 module shows the world: exactly the entry names hosts look up
# (GetPluginFactory, and InitDll/ExitDll on Windows, ModuleEntry/ModuleExit on Linux),
# undecorated, and (on Windows) imports of system DLLs only; and the bundle's moduleinfo.json
# beside it names the class the factory makes.
# Usage: check-module.sh OBJDUMP MODULE
objdump=$1
module=$2
fail=0
case "$module" in
*.vst3)
  dump=$("$objdump" -p "$module") || exit 1
  exports=$(echo "$dump" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] \([A-Za-z_@0-9]*\)$/\1/p' | sort | tr '\n' ' ')
  echo "exports: $exports"
  [ "$exports" = "ExitDll GetPluginFactory InitDll " ] || { echo "exports must be exactly GetPluginFactory, InitDll and ExitDll"; fail=1; }
  imports=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z')
  echo "imports:" $imports
  for dll in $imports; do
    case "$dll" in
    KERNEL32.DLL|USER32.DLL|GDI32.DLL|GDIPLUS.DLL|OLE32.DLL|SHLWAPI.DLL|MSVCRT.DLL|ADVAPI32.DLL) ;;
    *) echo "imports a non-system DLL: $dll"; fail=1 ;;
    esac
  done
  ;;
*)
  exports=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TtWw]$/ {print $3}' | sort | tr '\n' ' ')
  echo "exports: $exports"
  [ "$exports" = "GetPluginFactory ModuleEntry ModuleExit " ] || { echo "exports must be exactly GetPluginFactory, ModuleEntry and ModuleExit"; fail=1; }
  ;;
esac
info=$(dirname "$module")/../Resources/moduleinfo.json
grep -q '"CID": "5A6D566356656C6D6F72565354330001"' "$info" || { echo "no moduleinfo.json naming the class at $info"; fail=1; }
exit $fail
