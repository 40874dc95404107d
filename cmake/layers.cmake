# The layers of src/: which folders each folder's files may include. Includes
# run down the layers only:
#
#   {screen, process, io} <- dos <- {dosbox, terminal, config} <- tilesets <- menu
#
# The program's screens (config, tilesets, menu) never include the terminal
# or DOSBox; only the program's main wires those in.
#
# Run as a script (cmake -DROOT=<src> -P layers.cmake) it checks every
# "folder/name" include of ROOT's files against this table and fails, naming
# each include out of place. A folder not in the table is named in a warning
# and left unchecked, until it is given its place here.

set(ZK_LAYER_screen screen)
set(ZK_LAYER_process process)
set(ZK_LAYER_io io)
set(ZK_LAYER_dos dos screen process io)
set(ZK_LAYER_dosbox dosbox xserver dos screen process io)
set(ZK_LAYER_terminal terminal dos screen process io)
set(ZK_LAYER_config config dos screen process io)
set(ZK_LAYER_tilesets tilesets config dos screen process io)
set(ZK_LAYER_menu menu tilesets config dos screen process io)
set(ZK_LAYER_picture picture)
set(ZK_LAYER_xserver xserver process)
set(ZK_LAYER_zkpicture zkpicture picture xserver)
# The program's main: the one file that installs the terminal and DOSBox.
set(ZK_LAYER_FILE_menu/zkmenu_main.cpp ${ZK_LAYER_menu} terminal dosbox)
# Headers only their own folder's files include.
set(ZK_LAYER_PRIVATE dos/dos_detail.h dos/mz_header.h)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
cmake_minimum_required(VERSION 3.25)

file(GLOB_RECURSE zk_layer_files RELATIVE ${ROOT} ${ROOT}/*.h ${ROOT}/*.cpp ${ROOT}/*.inc)
list(SORT zk_layer_files)
set(zk_layer_faults "")
set(zk_layer_strangers "")
foreach(file ${zk_layer_files})
  if(NOT file MATCHES "^([^/]+)/")
    continue()
  endif()
  set(folder ${CMAKE_MATCH_1})
  if(DEFINED ZK_LAYER_FILE_${file})
    set(allowed ${ZK_LAYER_FILE_${file}})
  elseif(DEFINED ZK_LAYER_${folder})
    set(allowed ${ZK_LAYER_${folder}})
  else()
    list(APPEND zk_layer_strangers ${folder})
    continue()
  endif()
  file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^/\"]+/")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^/\"]+)/([^\"]*)\".*" "\\1;\\2" named "${line}")
    list(GET named 0 included)
    list(GET named 1 header)
    if(NOT included IN_LIST allowed)
      string(APPEND zk_layer_faults "\n  src/${file} includes ${included}/ (${folder}/ may include: ${allowed})")
    elseif(NOT included STREQUAL folder AND "${included}/${header}" IN_LIST ZK_LAYER_PRIVATE)
      string(APPEND zk_layer_faults "\n  src/${file} includes ${included}/${header}, which is ${included}/'s own")
    endif()
  endforeach()
endforeach()

if(zk_layer_strangers)
  list(REMOVE_DUPLICATES zk_layer_strangers)
  message(WARNING "Folders not in the layer table (cmake/layers.cmake), their includes unchecked: "
                  "${zk_layer_strangers}")
endif()
if(zk_layer_faults)
  message(FATAL_ERROR "Includes against the layers (cmake/layers.cmake):${zk_layer_faults}")
endif()
