# make_midi_files: the example songs of the "MIDI files" folder of editions 1 and 3, made from the song sources
# (tools/midifiles; the format: tools/songs/SongSource.h).
#   make_midi_files <edition 1|3> <output folder> <sources folder>
# writes that edition's ".mid" files (and, for edition 3, "playlist.lst") into the output folder.
add_executable(make_midi_files ${PROJECT_SOURCE_DIR}/tools/midifiles/make_midi_files.cpp
               ${PROJECT_SOURCE_DIR}/src/documents/InstallList.cpp)
target_include_directories(make_midi_files PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(make_midi_files PRIVATE tqseq_static)
set_target_properties(make_midi_files PROPERTIES AUTOMOC OFF)
# The song sources: bundle/songs/*.karaoke.
set(ZEL_MIDI_SOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/songs)
