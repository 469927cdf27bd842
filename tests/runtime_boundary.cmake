# The game reaches the services beneath it only through their service headers: game code (brix, structs, menu,
# progtools, sound, key, time, web) includes no header of runtime/internal/, no test header of the runtime, and
# no library header. Fails with the offending lines listed.
#   cmake -DSOURCE_DIR=<project> -P runtime_boundary.cmake
set(SERVICE_HEADERS clock error_hook files http keyboard pack preferences sound_engine speech_output update_package
    window)
set(GAME_MODULES brix structs menu progtools sound key time web)

set(files ${SOURCE_DIR}/src/main.cpp)
foreach(module ${GAME_MODULES})
    file(GLOB_RECURSE found ${SOURCE_DIR}/src/${module}/*.h ${SOURCE_DIR}/src/${module}/*.cpp)
    list(APPEND files ${found})
endforeach()

set(offences "")
foreach(path ${files})
    file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
        if(line MATCHES "\"runtime/([^\"]*)\\.h\"")
            list(FIND SERVICE_HEADERS "${CMAKE_MATCH_1}" at)
            if(at EQUAL -1)
                string(APPEND offences "  ${path}: ${line}\n")
            endif()
        elseif(line MATCHES "<(gtk|gdk|glib|gio|atk|atspi|AL|curl|vorbis|ogg|libspeechd|speech-dispatcher|sodium|elfutils|dwarf|X11)[/.]")
            string(APPEND offences "  ${path}: ${line}\n")
        endif()
    endforeach()
endforeach()
list(LENGTH files count)
if(count LESS 20)
    message(FATAL_ERROR "only ${count} game source files found under ${SOURCE_DIR}/src: wrong folder?")
endif()
if(offences)
    message(FATAL_ERROR "game code must include only the runtime's service headers (${SERVICE_HEADERS}):\n${offences}")
endif()
message(STATUS "${count} game source files keep to the runtime's service headers")
