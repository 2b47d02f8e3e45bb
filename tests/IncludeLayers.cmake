# Keeps every include pointing down. Each folder under src has a rank; a file may
# include its own folder or a folder of lower rank, and a folder without a rank fails.
# Run as: cmake -DSOURCE_DIR=<src> -P IncludeLayers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# Lowest first: the process-wide core, the drive link, the parameter catalogue, the
# application model, the feature models, the tuning assistant (it records through the
# scope) and the commissioning report (it reads what the feature models know), the
# report's PDF writer (QtGui over the report), the command-line twin, the window kit, the windows (those of the second
# group stand on those of the first, the tuning window on the scope's), the main
# window, and the programs' main files.
set(rank_core 0)
set(rank_link 1)
set(rank_params 2)
set(rank_app 3)
foreach(folder views files scope setup auto download diag connection)
  set(rank_${folder} 4)
endforeach()
set(rank_linelog 4)
set(rank_tuning 5)
set(rank_report 5)
set(rank_report/print 6)
set(rank_cli 7)
set(rank_kit/ui 8)
foreach(folder views files connection auto download report linelog)
  set(rank_${folder}/ui 9)
endforeach()
foreach(folder editor scope setup diag)
  set(rank_${folder}/ui 10)
endforeach()
set(rank_tuning/ui 11)
set(rank_shell/ui 12)
set(rank_. 13)

# The folder of a path relative to SOURCE_DIR: "scope/ui/Oscillo.h" -> "scope/ui".
function(folder_of path out)
  get_filename_component(dir "${path}" DIRECTORY)
  if(dir STREQUAL "")
    set(dir ".")
  endif()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(LENGTH files file_count)
if(file_count EQUAL 0)
  message(FATAL_ERROR "No sources found under ${SOURCE_DIR}")
endif()

set(failures "")
foreach(file ${files})
  folder_of("${file}" from)
  if(NOT DEFINED rank_${from})
    list(APPEND failures "${file}: the folder ${from} has no rank")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" target "${line}")
    if(NOT target MATCHES "/")
      continue() # a header beside the file
    endif()
    folder_of("${target}" to)
    if(to STREQUAL from)
      continue()
    endif()
    if(NOT DEFINED rank_${to})
      list(APPEND failures "${file}: includes ${target}, whose folder ${to} has no rank")
    elseif(NOT rank_${to} LESS rank_${from})
      list(APPEND failures "${file}: includes ${target} (rank ${rank_${to}} over ${from}'s ${rank_${from}})")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Includes that do not point down:\n${text}")
endif()
message(STATUS "Includes point down in ${file_count} files")
