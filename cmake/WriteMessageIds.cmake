# Writes the header of message names from the string table: one enumerator per line of
# resources/strings.tsv ("number<TAB>Name<TAB>text"), so code fetches a text by its name and a
# number is written only in the table. Run as a script:
#   cmake -DINPUT=strings.tsv -DOUTPUT=MessageId.h -P WriteMessageIds.cmake
# The header is replaced only when its text changes, so an unchanged table rebuilds nothing.
# Only the number and name of each line are taken: a text may hold ";" or "[", which a CMake list
# would take apart.
file(READ ${INPUT} content)
string(REGEX MATCHALL "(^|\n)[0-9]+\t[A-Za-z][A-Za-z0-9]*\t" items "${content}")
string(REGEX MATCHALL "\n" newlines "${content}")
list(LENGTH items count)
list(LENGTH newlines lineCount)
if(NOT count EQUAL lineCount)
  message(FATAL_ERROR "${INPUT}: ${lineCount} lines but ${count} with number, name and text")
endif()
set(body "")
foreach(item IN LISTS items)
  string(REGEX MATCH "([0-9]+)\t([A-Za-z0-9]+)" _ "${item}")
  string(APPEND body "    ${CMAKE_MATCH_2} = ${CMAKE_MATCH_1},\n")
endforeach()
set(text "// Made from resources/strings.tsv by cmake/WriteMessageIds.cmake; edit the table, not this file.
#pragma once

// The numbered message texts by name; LoadMessage(Msg::UploadFailedBox) fetches one.
enum class Msg : int {
${body}};
")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${text}")
