# Writes lcd_font.js, the free firmware's 5 x 7 characters (firmware/font.asm) as the page reads
# them off the LCD for a screen reader (lcd_read.js). A line of the font is
#   DB 70h,88h,98h,0A8h,0C8h,88h,70h  ; 30h 0
# seven rows, bit 7 the leftmost pixel, and the character's code in the comment.
# cmake -DFONT=font.asm -DOUT=lcd_font.js -P lcd_font.cmake
file(STRINGS ${FONT} lines REGEX "^[ \t]*DB[ \t]")
set(glyphs "")
foreach(line ${lines})
  if(line MATCHES "\\(unused\\)" OR NOT line MATCHES ";[ \t]*([0-9A-Fa-f][0-9A-Fa-f])h")
    continue()
  endif()
  set(code ${CMAKE_MATCH_1})
  string(REGEX REPLACE ";.*" "" data "${line}")
  string(REGEX MATCHALL "[0-9A-Fa-f]+h" bytes "${data}")
  list(LENGTH bytes n)
  if(NOT n EQUAL 7)
    continue()
  endif()
  set(row "")
  foreach(b ${bytes})
    string(REGEX REPLACE "h$" "" b "${b}")
    string(APPEND row "0x${b},")
  endforeach()
  string(APPEND glyphs "  [0x${code}, [${row}]],\n")
endforeach()
file(WRITE ${OUT} "// lcd_font.js: written by the build from firmware/font.asm (web/lcd_font.cmake).\n"
                  "export const GLYPHS = [\n${glyphs}];\n")
