#!/usr/bin/env bash
# Runs one Windows program under Wine: quiet, without Mono, Gecko or menu entries, and never
# for long. The caller chooses the prefix (WINEPREFIX); WINE_LOCALE, when set, is the locale
# the program sees (its interface language).
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
[ -n "${WINE_LOCALE:-}" ] && export LC_ALL="$WINE_LOCALE"
exec timeout "${WINE_TIMEOUT:-60}" wine "$@"
