# Warnings and sanitizers applied to every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
if(CORVA_WERROR)
  add_compile_options(-Werror)
endif()

if(CORVA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(CORVA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CORVA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CORVA_SANITIZE must be empty, 'address' or 'thread'")
endif()

# One static library per layer, built from the .cpp files of its folder
# (and of its subfolders with RECURSE); main.cpp belongs to the executable.
# corva_layer(<target> <folder> [RECURSE [EXCEPT <subfolders...>]] [DEPS <targets...>] [PRIVATE <targets...>])
# RECURSE takes the subfolders' files too, but for the EXCEPT subfolders,
# which are layers of their own. DEPS are the layers and libraries that the layer's files include, headers
# among them; PRIVATE the libraries only its .cpp files include, which stay
# out of the layers above. scripts/check-layers.py holds the includes to them.
function(corva_layer target folder)
  cmake_parse_arguments(ARG "RECURSE" "" "EXCEPT;DEPS;PRIVATE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    foreach(subfolder IN LISTS ARG_EXCEPT)
      list(FILTER sources EXCLUDE REGEX "/${folder}/${subfolder}/")
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  endif()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE})
  else()
    # A layer that holds only headers so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Coverage instrumentation for libFuzzer throughout; only the fuzz targets
# link the fuzzer itself.
if(CORVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CORVA_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()
