# Narrows the table columns of a manual page pandoc wrote: pandoc sizes them
# for 70 characters, which with man's indent and column gaps overflows an
# 80-column terminal; and left-adjusts the text, since narrow columns cannot
# be justified. Run with -DPAGE=file.
file(READ "${PAGE}" text)
string(REGEX MATCHALL "lw\\([0-9]+\\.[0-9]n\\)" widths "${text}")
list(REMOVE_DUPLICATES widths)
foreach(w IN LISTS widths)
  string(REGEX REPLACE "lw\\(([0-9]+)\\.([0-9])n\\)" "\\1\\2" tenths "${w}")
  math(EXPR tenths "${tenths} * 85 / 100")
  math(EXPR whole "${tenths} / 10")
  math(EXPR frac "${tenths} % 10")
  string(REPLACE "${w}" "lw(${whole}.${frac}N)" text "${text}")
endforeach()
string(REGEX REPLACE "\\.([0-9])N\\)" ".\\1n)" text "${text}")
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.ad l\n" text "${text}")
file(WRITE "${PAGE}" "${text}")
