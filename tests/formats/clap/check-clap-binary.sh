#!/bin/sh
# Checks what the CLAP module shows the world: clap_entry is its one export, and (on Windows) it
# imports only system DLLs, so it loads without any compiler runtime beside it.
# Usage: check-clap-binary.sh OBJDUMP MODULE
objdump=$1
module=$2
fail=0
case "$module" in
*.clap) ;;
*) echo "the module must be named .clap: $module"; exit 1 ;;
esac
if "$objdump" -f "$module" | grep -q "file format pe"; then
  dump=$("$objdump" -p "$module") || exit 1
  exports=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' | tr '\n' ' ')
  echo "exports: $exports"
  [ "$exports" = "clap_entry " ] || { echo "exports must be exactly clap_entry"; fail=1; }
  imports=$(echo "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z')
  echo "imports:" $imports
  for dll in $imports; do
    case "$dll" in
    KERNEL32.DLL|USER32.DLL|GDI32.DLL|GDIPLUS.DLL|OLE32.DLL|SHLWAPI.DLL|MSVCRT.DLL|ADVAPI32.DLL) ;;
    *) echo "imports a non-system DLL: $dll"; fail=1 ;;
    esac
  done
else
  exports=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
  echo "exports: $exports"
  [ "$exports" = "clap_entry " ] || { echo "exports must be exactly clap_entry"; fail=1; }
fi
exit $fail
