# kilvar_core_library(NAME DEPENDENCIES...)
# A subsystem's core library: every .cpp file of the calling folder. A folder without sources yet
# gives an interface library, so that later subsystems can already name it.
function(kilvar_core_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")  # a program's entry, built by its own target
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# kilvar_test_link_options(NAME)
# A test program keeps every shared library it names, as the sanitizer builds do: GoogleTest's
# library may take a string function that the compiler also emitted into a member of a core library
# listed after it, and that member may reach libusb-0.1, which the simulated logger's library,
# listed earlier, provides.
function(kilvar_test_link_options name)
  target_link_options(${name} PRIVATE -Wl,--no-as-needed)
endfunction()

# kilvar_test(NAME DEPENDENCIES...)
# One GoogleTest program from every .cpp file of the calling folder, its cases registered with ctest.
# A parameterised case is listed by the name its suite's name generator gives it, never by its value
# (a value prints as bytes that change with every build).
function(kilvar_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  kilvar_test_link_options(${name})
  target_compile_definitions(${name} PRIVATE KILVAR_BUILD_DIR="${PROJECT_BINARY_DIR}"
                                             KILVAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300)
endfunction()

# kilvar_gui_test(NAME DEPENDENCIES...)
# A GoogleTest program for widgets: every .cpp file of the calling folder, run headless on Qt's
# offscreen platform with a QApplication made by tests/support/GuiTestMain.cpp. Qt Test's input
# functions (QTest::mouseClick, QTest::keyClick, ...) drive the widgets.
function(kilvar_gui_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/GuiTestMain.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARGN} Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock
                                        Threads::Threads)
  kilvar_test_link_options(${name})
  target_compile_definitions(${name} PRIVATE KILVAR_BUILD_DIR="${PROJECT_BINARY_DIR}"
                                             KILVAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(environment QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
                  "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300 ENVIRONMENT "${environment}")
endfunction()
