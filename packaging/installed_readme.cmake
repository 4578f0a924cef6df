# The README as installed beside the program: each link to a file of the sources leads to that
# file's installed copy in the documentation folder, and a link to anything not installed keeps
# only its text, so that no link of the installed README leads nowhere.
#   cmake -DSOURCE=README.md -DOUTPUT=FILE -DLINKS="docs/faithfulness.md=faithfulness.md.gz;..."
#         -P installed_readme.cmake
# LINKS pairs a source path with its installed path, relative to the documentation folder;
# addresses (http:, https:, mailto:) and links within the page (#...) stay as they are.
file(READ "${SOURCE}" text)
# The links' targets, one by one (the text's brackets would confuse a CMake list of the links).
set(targets "")
set(rest "${text}")
while(rest MATCHES "\\]\\(([^)#]*)[^)]*\\)")
  list(APPEND targets "${CMAKE_MATCH_1}")
  string(FIND "${rest}" "${CMAKE_MATCH_0}" at)
  string(LENGTH "${CMAKE_MATCH_0}" length)
  math(EXPR next "${at} + ${length}")
  string(SUBSTRING "${rest}" ${next} -1 rest)
endwhile()
list(REMOVE_DUPLICATES targets)
foreach(target IN LISTS targets)
  if(target STREQUAL "" OR target MATCHES "^(https?|mailto):")
    continue()
  endif()
  set(installed "")
  foreach(pair IN LISTS LINKS)
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 from)
    list(GET parts 1 to)
    if(from STREQUAL target)
      set(installed "${to}")
    endif()
  endforeach()
  string(REGEX REPLACE "([.+*?^$|()\\[\\]])" "\\\\\\1" escaped "${target}")
  if(installed)
    string(REGEX REPLACE "\\]\\(${escaped}(#[^)]*)?\\)" "](${installed})" text "${text}")
  else()
    string(REGEX REPLACE "!?\\[([^]]*)\\]\\(${escaped}(#[^)]*)?\\)" "\\1" text "${text}")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${text}")
