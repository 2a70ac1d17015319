# cmake -DINPUT=commands.xml -DOUTPUT=CommandsXml.cpp -P Embed.cmake
# Writes the file's bytes as an array, so no character of the schema needs escaping.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated from commands.xml at build time; do not edit.\n"
"#include <cstddef>\n\n"
"namespace torvane::schema {\n"
"extern const unsigned char kCommandsXml[];\n"
"extern const std::size_t kCommandsXmlSize;\n"
"const unsigned char kCommandsXml[] = {\n  ${bytes}\n};\n"
"const std::size_t kCommandsXmlSize = ${byte_count};\n"
"}  // namespace torvane::schema\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
