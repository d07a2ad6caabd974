# Run as a script (cmake -P) on every build: writes the version header, touching it only when the
# text changed, so a new commit rebuilds only the few files that print the version.
#   -DSOURCE_DIR=... -DOUTPUT=.../TqVersion.h -DPROJECT_VERSION=1.0
set(commit "")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  # Only the source tree's own repository counts, not one it happens to be unpacked into.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-toplevel
    OUTPUT_VARIABLE toplevel RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    file(REAL_PATH "${toplevel}" toplevel)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(toplevel STREQUAL source)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=7
        OUTPUT_VARIABLE commit ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
  endif()
endif()

set(text "${PROJECT_VERSION}")
if(commit)
  string(APPEND text " (git ${commit})")
endif()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT [=[
#pragma once

// Generated at build time from the project version and the git commit; do not edit.
#define TQ_PROJECT_VERSION "@PROJECT_VERSION@"
#define TQ_VERSION "@text@"
]=] @ONLY)
