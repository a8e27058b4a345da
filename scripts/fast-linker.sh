#!/usr/bin/env bash
# Prints the fastest installed linker that the build knows (VELKOR_LINKER):
# mold, else lld, else nothing (the compiler's default linker).
if command -v mold >/dev/null; then
  echo mold
elif command -v ld.lld >/dev/null; then
  echo lld
fi
