#!/bin/sh
# Writes the user guide as one HTML page, for readers of the archives and packages who have no
# Markdown viewer: cmark's HTML of docs/user-guide.md, each heading given the id that the guide's
# links (#the-knobs) point to, in a page with a title. The pictures stay beside it.
# Usage: sh tools/package/guide-html.sh GUIDE.md OUT.html
set -eu
[ $# -eq 2 ] || { sed -n '2,5s/^# \{0,1\}//p' "$0" >&2; exit 1; }
command -v cmark >/dev/null 2>&1 || { echo "guide-html: cmark is missing (Debian package cmark)" >&2; exit 1; }
title=$(sed -n '1s/^# //p' "$1")
{
  printf '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>%s</title>\n' "$title"
  printf '<style>body{max-width:50em;margin:auto;padding:0 1em;font-family:sans-serif;line-height:1.4}'
  printf 'table{border-collapse:collapse}td,th{border:1px solid #999;padding:.2em .5em}'
  printf 'pre{background:#eee;padding:.5em;overflow:auto}</style>\n</head>\n<body>\n'
  # The id of a heading: its text without tags, lower case, without punctuation, spaces as hyphens.
  cmark "$1" | awk '
    /^<h[1-6]>/ {
      level = substr($0, 3, 1)
      text = $0
      sub(/^<h[1-6]>/, "", text)
      sub(/<\/h[1-6]>$/, "", text)
      id = text
      gsub(/<[^>]*>/, "", id)
      gsub(/&[a-z]+;/, "", id)
      id = tolower(id)
      gsub(/[^a-z0-9 _-]/, "", id)
      gsub(/ /, "-", id)
      printf "<h%s id=\"%s\">%s</h%s>\n", level, id, text, level
      next
    }
    { print }
  '
  printf '</body>\n</html>\n'
} >"$2.tmp"
mv "$2.tmp" "$2"
