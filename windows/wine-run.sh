#!/usr/bin/env bash
# Runs one Windows program under Wine: quiet, without Mono, Gecko or menu entries, and never
# for long.
# The caller chooses the prefix (WINEPREFIX).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
exec timeout "${WINE_TIMEOUT:-60}" wine "$@"
