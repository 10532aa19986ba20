# SPDX-License-Identifier: MIT
# Precompiled Qt and standard headers, two for the whole tree: one for what compiles against Qt Core only, one for Qt Widgets.
#
# Most of a translation unit's time here went on parsing Qt's headers over again: each test and
# each library source includes the same few dozen. Each of the two headers is compiled once, in
# the lowest library of its kind, and every other target of that kind reuses it, since GCC takes
# a precompiled header only with the options it was made with and all our targets of a kind
# share theirs. The test drivers, at a level of optimisation of their own, have a pair of their
# own, made in two small hosts of theirs. CMake hands the reusing compiles -Winvalid-pch, which
# the warnings-as-errors build turns into an error, so a target whose options stray is never
# compiled quietly without it; clang (the sanitizer build's compiler) refuses such a header with
# an error of its own in any build. Qt Test stays out: its headers read QT_TESTCASE_SOURCEDIR,
# which each test folder sets differently (and so no test driver can make the drivers' pair: the
# others would find the folder of the one that made it). Shared libraries (their own visibility
# options) and targets with compile options of their own (the WAV reader test, sanitized in
# every build) are left as they were.
#
# A precompiled header lets a file that forgets an include compile all the same; clang-tidy
# compiles each file on its own includes. ZOZEDUV_PCH=OFF builds without them.

set(ZOZEDUV_PCH_CORE
    <QByteArray> <QCoreApplication> <QDateTime> <QDeadlineTimer> <QDir> <QElapsedTimer>
    <QEventLoop> <QFile> <QFileInfo> <QList> <QLocale> <QObject> <QString> <QStringList>
    <QTemporaryDir> <QTimer>
    <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <limits>
    <map> <memory> <optional> <utility> <vector>)
set(ZOZEDUV_PCH_WIDGETS ${ZOZEDUV_PCH_CORE}
    <QAction> <QApplication> <QEvent> <QFontInfo> <QGuiApplication> <QIcon> <QLabel> <QMenu>
    <QMessageBox> <QPainter> <QPixmap> <QPushButton> <QWidget> <QWindow>)

# zozeduv_qt_kind(<target> <out>): widgets when <target> compiles against Qt Widgets, core when
# against Qt Core (or Qt Test) only, empty otherwise; from what it links and what the libraries
# of ours that it links pass on.
function(zozeduv_qt_kind target out)
    get_target_property(queue ${target} LINK_LIBRARIES)
    set(kind "")
    set(seen)
    while(queue)
        list(POP_FRONT queue lib)
        if(lib IN_LIST seen OR lib MATCHES "^\\$<LINK_ONLY:")
            continue()
        endif()
        list(APPEND seen ${lib})
        if(lib STREQUAL "Qt6::Widgets")
            set(kind widgets)
            break()
        elseif(lib MATCHES "^Qt6::(Core|Test)$")
            set(kind core)
        elseif(TARGET ${lib})
            get_target_property(imported ${lib} IMPORTED)
            get_target_property(passed ${lib} INTERFACE_LINK_LIBRARIES)
            if(NOT imported AND passed)
                list(APPEND queue ${passed})
            endif()
        endif()
    endwhile()
    set(${out} ${kind} PARENT_SCOPE)
endfunction()

# zozeduv_skip_empty_mocs(<target>): the file in which moc's output for a target's headers is
# gathered is compiled without the precompiled header when no header of the target declares a
# QObject (a test's classes are its source's own, which includes their .moc): loading the header
# for an empty file would cost more than the file itself.
function(zozeduv_skip_empty_mocs target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(headers)
    foreach(source IN LISTS sources)
        get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
        string(REGEX REPLACE "\\.(cpp|h)$" ".h" header ${source})
        if(EXISTS ${header})
            list(APPEND headers ${header})
        endif()
    endforeach()
    foreach(header IN LISTS headers)
        file(STRINGS ${header} declarations REGEX "^[ \t]*(Q_OBJECT|Q_GADGET|Q_NAMESPACE)")
        if(declarations)
            return()
        endif()
    endforeach()
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# zozeduv_precompile_headers(<core host> <widgets host> [<core host> <widgets host>]...): each
# pair's two headers made in its two hosts, then reused by every target of the tree that has
# the pair's compile options.
function(zozeduv_precompile_headers)
    set(hosts ${ARGN})
    set(pairs)
    while(hosts)
        list(POP_FRONT hosts core_host widgets_host)
        foreach(kind core widgets)
            zozeduv_qt_kind(${${kind}_host} host_kind)
            if(NOT host_kind STREQUAL kind)
                message(FATAL_ERROR "${${kind}_host} cannot hold the ${kind} precompiled header")
            endif()
        endforeach()
        target_precompile_headers(${core_host} PRIVATE ${ZOZEDUV_PCH_CORE})
        target_precompile_headers(${widgets_host} PRIVATE ${ZOZEDUV_PCH_WIDGETS})
        zozeduv_skip_empty_mocs(${core_host})
        zozeduv_skip_empty_mocs(${widgets_host})
        zozeduv_option_set(${core_host} core_options)
        zozeduv_option_set(${widgets_host} widgets_options)
        if(NOT core_options STREQUAL widgets_options)
            message(FATAL_ERROR "${core_host} and ${widgets_host} differ in their compile options")
        endif()
        list(LENGTH pairs pair)
        set(pair_core_${pair} ${core_host})
        set(pair_widgets_${pair} ${widgets_host})
        set(pair_options_${pair} "${core_options}")
        list(APPEND pairs ${pair})
        list(APPEND all_hosts ${core_host} ${widgets_host})
    endwhile()
    # Every other target: the first pair with its options, or none.
    zozeduv_header_candidates(${PROJECT_SOURCE_DIR} candidates)
    list(REMOVE_ITEM candidates ${all_hosts})
    foreach(target IN LISTS candidates)
        zozeduv_option_set(${target} options)
        zozeduv_qt_kind(${target} kind)
        foreach(pair IN LISTS pairs)
            if(options STREQUAL pair_options_${pair})
                target_precompile_headers(${target} REUSE_FROM ${pair_${kind}_${pair}})
                zozeduv_skip_empty_mocs(${target})
                break()
            endif()
        endforeach()
    endforeach()
endfunction()

# zozeduv_option_set(<target> <out>): the target's compile options, each once, in order.
function(zozeduv_option_set target out)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
        set(options "")
    endif()
    list(REMOVE_DUPLICATES options)
    list(SORT options)
    set(${out} "${options}" PARENT_SCOPE)
endfunction()

# zozeduv_header_candidates(<dir> <out>): the targets of <dir> and below that could take one of
# the headers: executables and static or object libraries with C++ sources of ours (the resource
# compiler's output includes no Qt) that compile against Qt.
function(zozeduv_header_candidates dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        # Not a target that defines a macro of Qt's or of the standard library's (QT_..., _...)
        # for itself, which could change what the headers declare: clang, unlike GCC, takes a
        # precompiled header without a word when the command line defines a macro that it was
        # made without. Qt Test's own (QT_TESTCASE_...) concern only its headers, which stay out.
        get_target_property(definitions ${target} COMPILE_DEFINITIONS)
        set(header_macros OFF)
        foreach(definition IN LISTS definitions)
            if(definition MATCHES "^(QT_|_)" AND NOT definition MATCHES "^QT_TESTCASE_")
                set(header_macros ON)
            endif()
        endforeach()
        if(header_macros)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        set(own_cpp OFF)
        foreach(source IN LISTS sources)
            string(FIND "${source}" "${CMAKE_BINARY_DIR}/" generated)
            if(source MATCHES "\\.cpp$" AND NOT generated EQUAL 0)
                set(own_cpp ON)
            endif()
        endforeach()
        zozeduv_qt_kind(${target} kind)
        if(own_cpp AND kind)
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        zozeduv_header_candidates(${subdirectory} below)
        list(APPEND found ${below})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
