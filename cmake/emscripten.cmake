# Building for the browser and for node with Debian's emscripten: its own platform file, then
# what this project needs of it. Programs built this way run under node (`node program.js`),
# which CROSSCOMPILING_EMULATOR lets CTest use.
find_program(QUORVEL_NODE NAMES node nodejs REQUIRED)
# Node's own fetch kept away from the loader twice over: also for a program linked without
# node_without_fetch.js (below).
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVEL_NODE} --no-experimental-fetch
  CACHE STRING "How programs built here run")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Throwing must work: without -fexceptions a throw aborts.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")

# The linker runs the JS optimizer under node, which needs Debian's node-acorn: a node from
# elsewhere does not search /usr/share/nodejs on its own.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Programs run under node on the machine's own files (tests, quorvel-replay) unless they say
# otherwise, as the web page does; they end when main returns, with its status.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1"
  " --pre-js ${CMAKE_CURRENT_LIST_DIR}/node_without_fetch.js")
