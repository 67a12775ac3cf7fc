# Run at build time (cmake -P): fails the build when a file above the platform
# includes a codec or format library's header, or one of the platform's own
# internal headers, when a file in src/ outside the application includes one of the
# application's headers, and when an include climbs ("../"). Those libraries sit in the system include folder, where
# the compiler would find them from any layer, so this check is what keeps them
# behind src/platform/; the internal headers (a codec's decoder interface, the
# FFmpeg frame, a RAW stream, the pixel engine's node kinds and schedule) sit
# behind the platform's own interface: StillFile, ClipPictureReader, Image.
set(codec_headers "libav[a-z]*/|libsw[a-z]*/|libraw/|jpeglib\\.h|turbojpeg\\.h|png\\.h|tiffio\\.h|tiff\\.h|libheif/|webp/|lcms2\\.h|exiv2/|opencv2/|expat\\.h|openssl/|unicode/")
set(internal_headers "platform/stills/StillDecoder\\.h|platform/raw/RawFileStream\\.h|platform/media/FFmpegSupport\\.h|platform/media/FrameAccess\\.h|platform/media/PixelKernel\\.h|platform/pixel/Node\\.h|platform/pixel/Nodes\\.h|platform/pixel/Schedule\\.h")
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.cpp)
# Adds "file: its include lines" to the list named `list` for the includes of `file`
# whose name (with its opening quote or bracket) starts as `pattern` says.
function(note_includes list file pattern)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*${pattern}")
  if(lines)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    set(${list} ${${list}} "${rel}: ${lines}" PARENT_SCOPE)
  endif()
endfunction()
set(offenders)
set(layer_offenders)
foreach(file ${files})
  # The application and its window sit on top: nothing else in src/ includes them (the
  # subsystems' views and the kit sit below). The layers' include folders stop
  # "app/..." already; an include that climbs ("../") would step around them.
  set(above "([.][.]/)")
  if(file MATCHES "/src/" AND NOT file MATCHES "/src/app/")
    set(above "([.][.]/|app/)")
  endif()
  note_includes(layer_offenders ${file} "\"${above}")
  if(NOT file MATCHES "/src/platform/")
    note_includes(offenders ${file} "(<(${codec_headers})|\"(${internal_headers})\")")
  endif()
endforeach()
if(layer_offenders)
  list(JOIN layer_offenders "\n  " text)
  message(FATAL_ERROR "Only the application (src/app) includes its headers, and no include climbs out of its layer:\n  ${text}")
endif()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Codec headers and the platform's internal headers belong to src/platform only:\n  ${text}")
endif()
file(TOUCH ${STAMP})
