# The libraries the hook tests load, built into build/test-hooks as users' hooks would be:
# C and C++ sources of tests/hooks/fixtures, each compiled against include/quillmap/hook.h.
set(QUILLMAP_TEST_HOOKS_DIR ${CMAKE_BINARY_DIR}/test-hooks)

# quillmap_test_hook(TARGET FILE_NAME SOURCE [ENTRY]): FILE_NAME.so from SOURCE, its entry
# point ENTRY (FILE_NAME when not given).
set(QUILLMAP_TEST_HOOKS)
function(quillmap_test_hook target file source)
  set(entry ${file})
  if(ARGC GREATER 3)
    set(entry ${ARGV3})
  endif()
  add_library(${target} MODULE ${PROJECT_SOURCE_DIR}/tests/hooks/fixtures/${source})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(${target} PRIVATE ENTRY=${entry})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${file}
    LIBRARY_OUTPUT_DIRECTORY ${QUILLMAP_TEST_HOOKS_DIR} C_STANDARD 99 C_EXTENSIONS OFF)
  set(QUILLMAP_TEST_HOOKS ${QUILLMAP_TEST_HOOKS} ${target} PARENT_SCOPE)
endfunction()

quillmap_test_hook(test_hook_recorder RECORDER recorder.c)
quillmap_test_hook(test_hook_lowrec lowrec recorder.c)
quillmap_test_hook(test_hook_mixrec MIXREC recorder.c MixRec)
quillmap_test_hook(test_hook_thrower THROWER thrower.cpp)
quillmap_test_hook(test_hook_throwint THROWINT thrower.cpp)
target_compile_definitions(test_hook_throwint PRIVATE THROW_INT)
quillmap_test_hook(test_hook_noentry NOENTRY noentry.c)
quillmap_test_hook(test_hook_scribble SCRIBBLE scribble.c)
quillmap_test_hook(test_hook_sixparms SIXPARMS sixparms.c)

# NEEDLIB depends on libqmgone.so, which lies in a folder of its own that NEEDLIB does not
# name: loading NEEDLIB fails for a missing dependency.
add_library(test_hook_gone SHARED ${PROJECT_SOURCE_DIR}/tests/hooks/fixtures/gone.c)
set_target_properties(test_hook_gone PROPERTIES OUTPUT_NAME qmgone
  LIBRARY_OUTPUT_DIRECTORY ${QUILLMAP_TEST_HOOKS_DIR}/elsewhere)
quillmap_test_hook(test_hook_needlib NEEDLIB needlib.c)
target_link_libraries(test_hook_needlib PRIVATE test_hook_gone)
set_target_properties(test_hook_needlib PROPERTIES SKIP_BUILD_RPATH TRUE)

target_include_directories(hook_header_test PRIVATE ${PROJECT_SOURCE_DIR}/include)
foreach(test_name module_loading_test example_hooks_test)
  add_dependencies(${test_name} words verbcount ${QUILLMAP_TEST_HOOKS})
  target_compile_definitions(${test_name} PRIVATE
    QUILLMAP_TEST_HOOKS="${QUILLMAP_TEST_HOOKS_DIR}"
    QUILLMAP_EXAMPLE_HOOKS="${CMAKE_BINARY_DIR}/hooks")
endforeach()
