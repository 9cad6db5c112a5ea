#!/bin/sh
# Prints the release version: the VERSION of project() in the root CMakeLists.txt, the one place
# it is set. Usage: sh tools/package/version.sh
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$top/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "version.sh: no project(... VERSION x.y.z ...) line in CMakeLists.txt" >&2
  exit 1
fi
echo "$version"
