# The plugin scmcrash.asi: a DLL whose one export is its watcher's entry, importing from system DLLs only.

configure_file(plugin/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)

# The plugin's own code, compiled once for the plugin and for the benchmark's plugin without the
# game's function table (bench/).
add_library(scmcrash_plugin_objects OBJECT
    plugin/Startup.cpp
    plugin/SitePatch.cpp
    plugin/ScriptCommandHook.cpp
    plugin/WatcherStart.cpp)
target_compile_options(scmcrash_plugin_objects PRIVATE ${SCMCRASH_SMALL_CODE})
target_link_libraries(scmcrash_plugin_objects PRIVATE scmcrash_win scmcrash_watch)

# A plugin image named NAME.asi from the plugin's code on win/ and the core; further sources go
# first, so that what they define is not taken from the core's archive.
function(scmcrash_plugin_image target name)
    add_library(${target} SHARED ${ARGN} $<TARGET_OBJECTS:scmcrash_plugin_objects> ${PROJECT_BINARY_DIR}/version.rc)
    target_link_libraries(${target} PRIVATE scmcrash_win scmcrash_watch)
    # DllMain is the entry itself: the C runtime's DLL start-up code has nothing to do here, so a
    # global with a dynamic initializer would never be constructed (the image test checks that
    # there is none).
    target_link_options(${target} PRIVATE
        -static -s -nostartfiles -Wl,-e,_DllMain@12 -Wl,--exclude-all-symbols -Wl,--kill-at -Wl,--gc-sections
        -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name}
        PREFIX ""
        SUFFIX .asi
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lib)
endfunction()

scmcrash_plugin_image(scmcrash_plugin scmcrash)
