#!/bin/sh
# Checks what a plug-in binary shows the world: it exports VSTPluginMain and main, undecorated,
# and (on Windows) imports only system DLLs, so it loads without any compiler runtime beside it.
# Usage: check-binary.sh OBJDUMP BINARY
objdump=$1
binary=$2
fail=0
case "$binary" in
*.dll)
  dump=$("$objdump" -p "$binary") || exit 1
  for name in VSTPluginMain main; do
    echo "$dump" | grep -Eq "^[[:space:]]*\[[[:space:]]*[0-9]+\] $name\$" || { echo "missing export $name"; fail=1; }
  done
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
  exports=$(nm -D --defined-only "$binary" | awk '$2 ~ /^[TtWw]$/ {print $3}' | sort | tr '\n' ' ')
  echo "exports: $exports"
  [ "$exports" = "VSTPluginMain main " ] || { echo "exports must be exactly VSTPluginMain and main"; fail=1; }
  ;;
esac
exit $fail
