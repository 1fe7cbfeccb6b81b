# The plugin scmcrash.asi: a DLL with no exports that imports from system DLLs only.

# No C++ runtime support is used: no exceptions, RTTI or unwind tables, and unused code is dropped;
# no object carries the compiler's name, data is aligned only as far as the ABI asks, and a function
# called once stays a call. Arguments are pushed rather than stored: that needs no stack probes,
# which only a frame of a page or more would take, and the build refuses such a frame.
set(SCMCRASH_SMALL_CODE -Os -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
                        -ffunction-sections -fdata-sections -fno-ident -malign-data=abi
                        -fno-inline-functions-called-once -mno-accumulate-outgoing-args -mno-stack-arg-probe
                        -Wframe-larger-than=4096)
# MinGW's GCC gives each zero-filled static its own initialized .data$ section under -fdata-sections:
# the static buffers of the core and the filter (the snapshot, the section's text) would then fill
# the file.
target_compile_options(scmcrash_core PRIVATE ${SCMCRASH_SMALL_CODE} -fno-data-sections)

configure_file(plugin/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/version.rc @ONLY)

# The plugin's own code, compiled once for the plugin and for the benchmark's plugin without the
# game's function table (bench/).
add_library(scmcrash_plugin_objects OBJECT
    plugin/Startup.cpp
    plugin/SitePatch.cpp
    plugin/ScriptCommandHook.cpp
    win/CheckedRead.cpp
    win/TakeSnapshot.cpp
    win/TakeScriptSnapshot.cpp
    win/ThrowType.cpp
    win/AddressSpace.cpp
    win/HostCodeFile.cpp
    win/ExportNames.cpp
    win/TakeCrashDetail.cpp
    win/LoaderLock.cpp
    win/Minidump.cpp
    win/CrashPath.cpp
    win/DebugSymbols.cpp
    win/FaultGuard.cpp
    win/ReportFile.cpp
    win/BoxOwner.cpp
    win/CrashBox.cpp
    win/FilterKeeper.cpp
    win/CrashFilter.cpp)
target_compile_options(scmcrash_plugin_objects PRIVATE ${SCMCRASH_SMALL_CODE} -fno-data-sections)
target_link_libraries(scmcrash_plugin_objects PRIVATE scmcrash_core)

# A plugin image named NAME.asi from the plugin's code and the core; further sources go first, so
# that what they define is not taken from the core's archive.
function(scmcrash_plugin_image target name)
    add_library(${target} SHARED ${ARGN} $<TARGET_OBJECTS:scmcrash_plugin_objects> ${PROJECT_BINARY_DIR}/version.rc)
    target_link_libraries(${target} PRIVATE scmcrash_core kernel32 user32 ntdll)
    # DllMain is the entry itself: the C runtime's DLL start-up code has nothing to do here.
    target_link_options(${target} PRIVATE
        -static -s -nostartfiles -Wl,-e,_DllMain@12 -Wl,--exclude-all-symbols -Wl,--gc-sections
        -Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name}
        PREFIX ""
        SUFFIX .asi
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lib)
endfunction()

scmcrash_plugin_image(scmcrash_plugin scmcrash)
