# The version text printed by --version: the project version, plus the git commit when built from
# a checkout ("1.0 (git d0bfed7)", "-dirty" when the tree has changes). It lives in a header made
# on every build (tq_version_header), so the commit is never stale and no compile definition
# changes the flags of every file. Targets link tq_version and include "version/TqVersion.h".
set(TQ_VERSION_HEADER ${CMAKE_BINARY_DIR}/generated/version/TqVersion.h)
set(tq_version_command ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${TQ_VERSION_HEADER}
  -DPROJECT_VERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/WriteVersionHeader.cmake)
execute_process(COMMAND ${tq_version_command})
add_custom_target(tq_version_header COMMAND ${tq_version_command} BYPRODUCTS ${TQ_VERSION_HEADER} VERBATIM)

add_library(tq_version INTERFACE)
target_include_directories(tq_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
add_dependencies(tq_version tq_version_header)
