# Helpers that keep the per-layer build files short. A layer library is every
# .cpp below its folders; every tests/**/X_test.cpp is one test program.
#
# Each layer publishes its headers through an include folder of its own in the
# build tree (links to the headers of its folders only). A layer sees its own
# folder and, through what it links, the folders of the layers below it, so an
# include that reaches up a layer names a file the compiler cannot find.

# kelmo_layer(NAME DIRS dir... [EXCLUDE regex] [LIBS lib...] [PRIVATE_LIBS lib...])
# DIRS are relative to src/.
function(kelmo_layer name)
  cmake_parse_arguments(L "" "EXCLUDE" "DIRS;LIBS;PRIVATE_LIBS" ${ARGN})
  set(src ${CMAKE_SOURCE_DIR}/src)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  set(sources)
  foreach(dir ${L_DIRS})
    # Headers are listed too, so the Qt layers' meta-object compiler sees them.
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${src}/${dir}/*.cpp ${src}/${dir}/*.h ${src}/${dir}/*.inc)
    list(APPEND sources ${found})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  foreach(file ${sources})
    if(file MATCHES "\\.(h|inc)$")
      file(RELATIVE_PATH rel ${src} ${file})
      get_filename_component(reldir ${root}/${rel} DIRECTORY)
      file(MAKE_DIRECTORY ${reldir})
      file(CREATE_LINK ${file} ${root}/${rel} SYMBOLIC)
    endif()
  endforeach()
  if(NOT sources)
    set(sources ${src}/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE ${L_PRIVATE_LIBS})
  add_dependencies(${name} kelmo_layer_check)
  set_property(GLOBAL APPEND PROPERTY KELMO_LAYERS ${name})
endfunction()

# kelmo_tests(DIRS dir... LIBS lib... LABEL layer [EXCLUDE regex])
# DIRS are relative to tests/. Each test carries its layer's label; tests under
# tests/platform/NAME/ carry "platform/NAME" (for example "platform/dispatch"),
# so `ctest -L platform` picks every platform suite and `ctest -L dispatch` one
# folder. The target tests_LABEL (slashes as "_") builds every program of a label.
function(kelmo_tests)
  cmake_parse_arguments(T "" "EXCLUDE;LABEL" "DIRS;LIBS" ${ARGN})
  set(tests ${CMAKE_SOURCE_DIR}/tests)
  set(files)
  foreach(dir ${T_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${tests}/${dir}/*_test.cpp)
    list(APPEND files ${found})
  endforeach()
  if(T_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "${T_EXCLUDE}")
  endif()
  foreach(file ${files})
    get_filename_component(stem ${file} NAME_WE)
    file(RELATIVE_PATH rel ${tests} ${file})
    get_filename_component(reldir ${rel} DIRECTORY)
    string(REPLACE "/" "_" prefix "${reldir}")
    set(target test_${prefix}_${stem})
    set(label ${T_LABEL})
    if(reldir MATCHES "^platform/([^/]+)")
      set(label platform/${CMAKE_MATCH_1})
    endif()
    add_executable(${target} ${file})
    target_include_directories(${target} PRIVATE ${tests})
    target_link_libraries(${target} PRIVATE ${T_LIBS} kelmo_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      KELMO_TEST_DATA="${tests}/data"
      KELMO_RESOURCES="${CMAKE_SOURCE_DIR}/resources"
      KELMO_CORPUS="${CMAKE_SOURCE_DIR}/../shared/corpus")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${label}")
    string(MAKE_C_IDENTIFIER "tests_${label}" group)
    if(NOT TARGET ${group})
      add_custom_target(${group})
    endif()
    add_dependencies(${group} ${target})
  endforeach()
endfunction()
