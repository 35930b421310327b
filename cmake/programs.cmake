# The programs of the release, in one list. The install rules, the manual
# pages (man/NAME.1) and their test, the package contents and the Windows
# version resources all follow it, so adding or renaming a program is an
# edit here and of its own target. A name whose target is not in the tree
# is left out of each of them with a note.
set(VP_PROGRAMS tallygen modconv notepack olbmake olbquery pairview)

# What each program does, for its Windows version resource.
set(VP_DESCRIPTION_tallygen "Word and verse-map index builder for Online Bible databases")
set(VP_DESCRIPTION_modconv "Online Bible V6 text module converter")
set(VP_DESCRIPTION_notepack "Commentary record-file pair compactor")
set(VP_DESCRIPTION_olbmake "Online Bible database builder from a TSV of verses")
set(VP_DESCRIPTION_olbquery "Online Bible database reader and search")
set(VP_DESCRIPTION_pairview "Record-file pair viewer")

# VP_BUILT_PROGRAMS: the programs of the list that this tree builds. To be
# called once every program's directory has been added.
function(vp_find_built_programs)
  set(built)
  foreach(program IN LISTS VP_PROGRAMS)
    if(TARGET ${program})
      list(APPEND built ${program})
    else()
      message(STATUS "${program}: not in this tree, left out of the release")
    endif()
  endforeach()
  set(VP_BUILT_PROGRAMS ${built} PARENT_SCOPE)
endfunction()
