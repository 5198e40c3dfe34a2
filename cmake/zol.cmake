# Helpers that keep every folder's CMakeLists.txt to a few lines.
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
find_path(TL_EXPECTED_INCLUDE tl/expected.hpp REQUIRED)
find_path(NODE_API_INCLUDE node_api.h PATHS /usr/include/node /usr/local/include/node REQUIRED)
find_program(NODE_EXECUTABLE node REQUIRED)
include(GoogleTest)
find_package(Threads REQUIRED)

# OpenSSL's libcrypto, linked into add-ons statically with its symbols hidden so that they never
# bind to the copy that the Node host exports.
find_library(ZOL_LIBCRYPTO_STATIC NAMES libcrypto.a REQUIRED)

add_library(zol_expected INTERFACE)
target_include_directories(zol_expected INTERFACE ${TL_EXPECTED_INCLUDE})

# zol_library(NAME SOURCES ... [DEPS ...] [PUBLIC_DEPS ...]): a static library of ours whose
# headers sit in its folder's include/.
function(zol_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE ${A_DEPS} PUBLIC ${A_PUBLIC_DEPS})
endfunction()

# zol_addon(NAME SOURCES ... [DEPS ...] [CRYPTO]): a Node-API add-on, NAME.node in build/addons.
function(zol_addon name)
  cmake_parse_arguments(A "CRYPTO" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".node"
    LIBRARY_OUTPUT_DIRECTORY ${ZOL_ADDON_DIR})
  target_link_libraries(${name} PRIVATE addon_frame ${A_DEPS})
  if(A_CRYPTO)
    target_include_directories(${name} PRIVATE ${OPENSSL_INCLUDE_DIR})
    target_link_libraries(${name} PRIVATE ${ZOL_LIBCRYPTO_STATIC})
  endif()
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined -Wl,-z,defs)
  set_property(GLOBAL APPEND PROPERTY ZOL_ADDONS ${name})
endfunction()

# zol_executable(NAME SOURCES ... [DEPS ...]): a program, in build/bin.
function(zol_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} OpenSSL::Crypto)
endfunction()

# zol_gtest(NAME SOURCES ... [DEPS ...]): a GoogleTest binary; each test is its own ctest entry,
# labelled "native" so that the sanitizer build can run exactly these. An entry of a table is named
# after its case (sim/testing/case_name.h), never after the printed parameter, whose bytes can hold
# addresses that change from build to build.
function(zol_gtest name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main sim_testing
    OpenSSL::Crypto)
  gtest_discover_tests(${name} NO_PRETTY_VALUES PROPERTIES LABELS native TIMEOUT 120
    ENVIRONMENT "ZOL_BUILD_DIR=${CMAKE_BINARY_DIR}" DISCOVERY_TIMEOUT 30)
endfunction()

# zol_node_test(NAME FILE file.mjs [DEPENDS targets...]): a `node --test` file, labelled "js".
function(zol_node_test name)
  cmake_parse_arguments(A "" "FILE" "DEPENDS" ${ARGN})
  add_test(NAME ${name}
    COMMAND ${NODE_EXECUTABLE} --test --test-reporter=spec ${CMAKE_CURRENT_SOURCE_DIR}/${A_FILE})
  set_tests_properties(${name} PROPERTIES LABELS js TIMEOUT 300
    ENVIRONMENT "ZOL_BUILD_DIR=${CMAKE_BINARY_DIR};ZOL_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
