#!/usr/bin/env bash
# ON or OFF for -DKINWELL_UNITY: KINWELL_UNITY=1/0 when set, else ON in CI (one clean build
# each, where unity batches halve the time) and OFF for day-to-day builds (one edited file
# rebuilds in seconds).
case "${KINWELL_UNITY:-}" in
  1 | ON | on | true) echo ON ;;
  0 | OFF | off | false) echo OFF ;;
  *) [ "${CI:-}" = "true" ] && echo ON || echo OFF ;;
esac
