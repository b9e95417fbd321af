# The data files of editions 1 to 3, made by our own generators at build time:
#   make_instruments  (tools/instruments)  the instrument definition files "vrn.ins", "gm.ins", "xg.ins", "vor.ins"
#   make_loops        (tools/loops)        "midiloops.mid" from bundle/loops/midiloops.txt
#   make_landscapes   (tools/landscapes)   the pictures "Tenerife1.jpg" to "Tenerife5.jpg"
#   make_midi_files   (MidiFiles.cmake, when present)  the MIDI songs of editions 1 and 3
# Included from bundle/CMakeLists.txt once ZEL_TOOL_ENV, ZEL_TOOLS_DIR and tqseq_static exist.
#
# zel_edition_files(<edition> <files_dir> <midi_dir> <stamp_var>) adds the commands that fill <files_dir> with the
# edition's instrument files (1: vrn.ins gm.ins xg.ins; 2: vor.ins and midiloops.mid) and <midi_dir> with its
# "MIDI files" folder (1 and 3: the songs and the five pictures), and sets <stamp_var> in the caller's scope to
# the stamp that follows them (empty for an edition without such files). Each edition is made in a build folder
# of its own, "edition<N>/", and copied from there file by file only when its bytes changed (CopyChanged.cmake).

include(${CMAKE_CURRENT_LIST_DIR}/MidiFiles.cmake OPTIONAL)
if(NOT DEFINED ZEL_MIDI_SOURCES_DIR)
  set(ZEL_MIDI_SOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/midifiles)
endif()
set(ZEL_EDITION_FILES_DIR ${CMAKE_CURRENT_LIST_DIR})

add_executable(make_instruments ${ZEL_TOOLS_DIR}/instruments/make_instruments.cpp
                                ${ZEL_TOOLS_DIR}/instruments/InsTables.cpp)
add_executable(make_loops ${ZEL_TOOLS_DIR}/loops/make_loops.cpp)
target_link_libraries(make_loops PRIVATE tqseq_static)
target_include_directories(make_loops PRIVATE ${PROJECT_SOURCE_DIR}/src)
add_executable(make_landscapes ${ZEL_TOOLS_DIR}/landscapes/make_landscapes.cpp)
target_link_libraries(make_landscapes PRIVATE Qt6::Gui)
set_target_properties(make_instruments make_loops make_landscapes PROPERTIES AUTOMOC OFF)

# zel_edition_copy(<stamp> <stage folder> <target folder> DEPENDS <built>): copies the stage folder's files that
# changed into the target folder once <built> is made.
function(zel_edition_copy stamp stage target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} "-DFROM=${stage}" "-DTO=${target}" "-DKEEP=${stage}.installed"
            -P ${ZEL_EDITION_FILES_DIR}/CopyChanged.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARG_DEPENDS} ${ZEL_EDITION_FILES_DIR}/CopyChanged.cmake
    VERBATIM)
endfunction()

function(zel_edition_files edition files_dir midi_dir stamp_var)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/edition${edition})
  set(stamps)

  # Instrument files and the loops file, into the edition's "Files" stage.
  if(edition EQUAL 1)
    set(ins_files vrn.ins gm.ins xg.ins)
  elseif(edition EQUAL 2)
    set(ins_files vor.ins)
  else()
    set(ins_files)
  endif()
  if(ins_files)
    set(stage ${base}/Files)
    set(built ${base}/files.stamp)
    set(commands COMMAND ${ZEL_TOOL_ENV} $<TARGET_FILE:make_instruments> ${stage} ${ins_files})
    set(depends make_instruments)
    if(edition EQUAL 2)
      list(APPEND commands COMMAND ${ZEL_TOOL_ENV} $<TARGET_FILE:make_loops>
           ${ZEL_EDITION_FILES_DIR}/loops/midiloops.txt ${stage}/midiloops.mid)
      list(APPEND depends make_loops ${ZEL_EDITION_FILES_DIR}/loops/midiloops.txt)
    endif()
    add_custom_command(
      OUTPUT ${built}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
      ${commands}
      COMMAND ${CMAKE_COMMAND} -E touch ${built}
      DEPENDS ${depends}
      COMMENT "Making the instrument files of edition ${edition}"
      VERBATIM)
    zel_edition_copy(${base}/files.installed.stamp ${stage} ${files_dir} DEPENDS ${built})
    list(APPEND stamps ${base}/files.installed.stamp)
  endif()

  # The "MIDI files" folder: the songs and the pictures.
  if(edition EQUAL 1 OR edition EQUAL 3)
    set(stage "${base}/MIDI files")
    set(built ${base}/midi.stamp)
    set(commands COMMAND ${ZEL_TOOL_ENV} $<TARGET_FILE:make_landscapes> ${stage})
    set(depends make_landscapes)
    if(TARGET make_midi_files)
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ZEL_MIDI_SOURCES_DIR}/*)
      list(APPEND commands COMMAND ${ZEL_TOOL_ENV} $<TARGET_FILE:make_midi_files> ${edition} ${stage}
           ${ZEL_MIDI_SOURCES_DIR})
      list(APPEND depends make_midi_files ${sources})
    endif()
    add_custom_command(
      OUTPUT ${built}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
      ${commands}
      COMMAND ${CMAKE_COMMAND} -E touch ${built}
      DEPENDS ${depends}
      COMMENT "Making the MIDI files and pictures of edition ${edition}"
      VERBATIM)
    zel_edition_copy(${base}/midi.installed.stamp ${stage} ${midi_dir} DEPENDS ${built})
    list(APPEND stamps ${base}/midi.installed.stamp)
  endif()

  if(stamps)
    set(stamp ${base}/edition.stamp)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${stamps}
      VERBATIM)
    set(${stamp_var} ${stamp} PARENT_SCOPE)
  else()
    set(${stamp_var} "" PARENT_SCOPE)
  endif()
endfunction()
