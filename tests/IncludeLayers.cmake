# Keeps the layers pointing down: the drive link includes nothing above it, the
# process-wide core includes nothing but itself, and no logic file includes a
# window header. Run as: cmake -DSOURCE_DIR=<src> -P IncludeLayers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(failures "")

function(check_files files forbidden_regex what)
  foreach(file ${files})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      if(line MATCHES "${forbidden_regex}")
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        string(STRIP "${line}" line)
        list(APPEND failures "${name}: ${line} (${what})")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

file(GLOB link_files "${SOURCE_DIR}/link/*.h" "${SOURCE_DIR}/link/*.cpp")
check_files("${link_files}" "\"(app|params|views|files|scope|diag|setup|auto|download)/" "the link stands below every other layer")

file(GLOB core_files "${SOURCE_DIR}/core/*.h" "${SOURCE_DIR}/core/*.cpp")
check_files("${core_files}" "\"(link|app|params|views|files|scope|diag|setup|auto|download)/" "core includes only itself")

file(GLOB logic_files "${SOURCE_DIR}/*/*.h" "${SOURCE_DIR}/*/*.cpp")
check_files("${logic_files}" "\"[a-z]+/ui/" "logic never includes a window header")

list(LENGTH link_files link_count)
list(LENGTH logic_files logic_count)
if(link_count EQUAL 0 OR logic_count EQUAL 0)
  message(FATAL_ERROR "No sources found under ${SOURCE_DIR}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "Includes that point up a layer:\n${text}")
endif()
message(STATUS "Include layers held in ${logic_count} logic files (${link_count} in the link)")
