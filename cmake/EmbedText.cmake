# Writes OUT: a C++ function SYMBOL() returning the bytes of IN as a string literal.
file(READ "${IN}" content HEX)
string(LENGTH "${content}" hexlen)
math(EXPR len "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${content}")
# Break the literal every 64 bytes so the generated file stays readable by tools.
string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){64})" "\\1\"\n\"" escaped "${escaped}")
file(WRITE "${OUT}" "// Generated from ${IN}; do not edit.\n#include <string_view>\nstd::string_view ${SYMBOL}()\n{\n    static const char data[] =\n\"${escaped}\";\n    return std::string_view(data, ${len});\n}\n")
