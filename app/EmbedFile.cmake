# Writes the bytes of INPUT as the definitions of the arrays app::kIcon and
# app::kIconSize in OUTPUT; run at build time so that a changed icon is seen.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
file(WRITE "${OUTPUT}.tmp"
    "#include \"app/AppIdentity.h\"\n"
    "namespace app {\n"
    "const unsigned char kIcon[] = {${bytes}};\n"
    "const std::size_t kIconSize = ${size};\n"
    "}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
